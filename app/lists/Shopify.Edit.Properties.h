#pragma once

#include <QString>
#include <QVariant>

#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.VerticalGrid.TokenProperties.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Qel.Messaging.h"

class QLineEdit;

// The country drop-down of address rows: each item shows a two-letter code with the country's
// name under it, and the open list has a search box that narrows the items.
class TComboBoxCountries : public TQelComboBox
{
    Q_OBJECT

public:
    explicit TComboBoxCountries(QWidget *AParent = nullptr);
    ~TComboBoxCountries() override;

    // Every country of the table except the codes the store keeps out of address forms.
    void FillCountries();
    // True for the codes the list leaves out.
    static bool IsExcludedCode(const QString &AAlpha2);

    QLineEdit *SearchBox() const { return FSearchBox; }
    // Hides the items whose code and name both miss the text (letter case ignored).
    void ApplySearch(const QString &AText);

    void showPopup() override;

private:
    QLineEdit *FSearchBox = nullptr;
};

// One country item of that list: the text is the code, the detail the name.
struct TListBoxItemCountry
{
    static int Add(QComboBox *ABox, const QString &AAlpha2, const QString &AName);
};

// A check box whose value is the variant's inventory policy: "CONTINUE" when checked, "DENY"
// when not.
class TCheckBoxInventoryPolicy : public TQelCheckBox
{
    Q_OBJECT

public:
    using TQelCheckBox::TQelCheckBox;

    QString InventoryPolicy() const;
    // Checks the box exactly for "CONTINUE".
    void SetInventoryPolicy(const QString &AValue);
};

// Status drop-down: "Active", "Draft", "Archived"; read back as "ACTIVE", "DRAFT", "ARCHIVED".
class TShopifyProductStatusEditProperties : public TVerticalGridRowComboBoxProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowComboBoxProperties::TVerticalGridRowComboBoxProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    // Takes the stored form ("DRAFT") as well as the shown one.
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
};

// A combo edit filled from the shop's product data, refilled whenever that data reloads.
class TShopifyProductDataEditProperties : public TVerticalGridRowComboEditProperties
{
    Q_OBJECT

public:
    explicit TShopifyProductDataEditProperties(QObject *AParent = nullptr);
    ~TShopifyProductDataEditProperties() override;

    void InitEditor(QWidget *AEditor) override;
    // Fills the editor from the product data model when it is loaded; else leaves it.
    void ReloadList();

protected:
    virtual QStringList ListItems() const = 0;

private:
    qel::TMessageSubscription FSubscription;
};

class TShopifyProductVendorEditProperties : public TShopifyProductDataEditProperties
{
    Q_OBJECT

public:
    using TShopifyProductDataEditProperties::TShopifyProductDataEditProperties;

protected:
    QStringList ListItems() const override;
};

class TShopifyProductTypeEditProperties : public TShopifyProductDataEditProperties
{
    Q_OBJECT

public:
    using TShopifyProductDataEditProperties::TShopifyProductDataEditProperties;

protected:
    QStringList ListItems() const override;
};

class TShopifyCountryEditProperties : public TVerticalGridRowComboBoxProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowComboBoxProperties::TVerticalGridRowComboBoxProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
};

// The read-only ID row, in blue.
class TIDEditProperties : public TVerticalGridRowEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowEditProperties::TVerticalGridRowEditProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    static TVerticalGridRowParams DefaultParams();
};

class TInventoryPolicyEditProperties : public TVerticalGridRowCheckBoxProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowCheckBoxProperties::TVerticalGridRowCheckBoxProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
};

class TShopifyProductTagsEditProperties : public TVerticalGridRowTokenProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowTokenProperties::TVerticalGridRowTokenProperties;
    void InitEditor(QWidget *AEditor) override;
};

class TShopifyPriceEditProperties : public TVerticalGridRowFloatEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowFloatEditProperties::TVerticalGridRowFloatEditProperties;
};

class TShopifyWeightEditProperties : public TVerticalGridRowFloatEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowFloatEditProperties::TVerticalGridRowFloatEditProperties;
};

// A drop-down the collection frame fills itself.
class TShopifySortOrderEditProperties : public TVerticalGridRowComboBoxProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowComboBoxProperties::TVerticalGridRowComboBoxProperties;
    void InitEditor(QWidget *AEditor) override;
};

namespace qel {
// Registers the descriptors and the two controls by class name, the inventory policy as the
// bind links' value of its check box, and sets the edit rows' text alignment to leading.
void RegisterEditPropertiesClasses();
} // namespace qel
