/*
 * Supplies the editors that vertical grid rows use for store fields, and the two controls some of
 * them create. A row descriptor makes its widget in CreateEditor, prepares it in InitEditor and
 * moves values through SetEditorData and GetEditorData, which translate between the shown and the
 * stored form where the two differ. Vendor and product type lists come from a shared product data
 * model and are refilled by a message once it has loaded. The registration at the end makes the
 * classes available by name and gives bind links an adapter for the policy check box.
 */
#include "Shopify.Edit.Properties.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "Qel.Countries.h"
#include "Qel.Data.Bind.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.TokenEdit.h"
#include "Shopify.Classes.h"
#include "Shopify.Model.Product.Data.h"
#include "Shopify.Types.h"

namespace {
// In pixels. After the delegate's margins of 6 above and below, 48 remain, so the code and the
// name get 24 each.
constexpr int CountryPickerItemHeight = 60;

// The context string is the key under which these texts are filed in the translations; changing it
// here alone would leave them untranslated.
QString TrShopifyEditProperties(const char *AText)
{
    return QCoreApplication::translate("Shopify.Edit.Properties", AText);
}

// Draws a country item as its code over its name.
class TCountryItemDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
               const QModelIndex &AIndex) const override
    {
        QStyleOptionViewItem option = AOption;
        initStyleOption(&option, AIndex);
        option.text.clear();
        QStyledItemDelegate::paint(APainter, option, AIndex);
        const QRect area = AOption.rect.adjusted(12, 6, -12, -6);
        const QRect top(area.left(), area.top(), area.width(), area.height() / 2);
        // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1. For an item
        // 60 high at y 0 the area covers 6 to 53, top covers 6 to 29 and bottom starts at 30. With
        // an odd height the name gets the spare pixel.
        const QRect bottom(area.left(), top.bottom() + 1, area.width(),
                           area.height() - top.height());
        // The view paints its items with one painter, so the bold font must not outlast this item.
        APainter->save();
        QFont font = AOption.font;
        font.setBold(true);
        APainter->setFont(font);
        APainter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, AIndex.data().toString());
        APainter->setFont(AOption.font);
        APainter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
                           AIndex.data(qel::ItemDetailRole).toString());
        APainter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        // The width stays the base's. The height is replaced because the base measures only the
        // code and leaves no room for the name under it.
        QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
        size.setHeight(CountryPickerItemHeight);
        return size;
    }
};

// Reads and writes the policy text of the check box; a click or Space is the merchant's change.
class TInventoryPolicyAdapter final : public TQelControlAdapter
{
public:
    explicit TInventoryPolicyAdapter(TCheckBoxInventoryPolicy *ABox)
        : TQelControlAdapter(ABox), FBox(ABox)
    {
    }
    QVariant Value() const override { return FBox ? FBox->InventoryPolicy() : QVariant(); }
    void SetValue(const QVariant &AValue) override
    {
        if (FBox)
            FBox->SetInventoryPolicy(AValue.toString());
    }
    QMetaObject::Connection ConnectUserChange(QObject *AContext,
                                              std::function<void()> AHandler) override
    {
        // AContext bounds the connection: once it is destroyed the handler is no longer called, so
        // whatever AHandler captures has to live only as long as AContext.
        return QObject::connect(FBox.data(), &TQelCheckBox::UserToggled, AContext,
                                [AHandler] { AHandler(); });
    }

private:
    // Turns null when the check box is destroyed before the adapter; Value then gives an invalid
    // QVariant and SetValue does nothing.
    QPointer<TCheckBoxInventoryPolicy> FBox;
};

// Gives null both when there is no model and when its state is not done, so callers have a single
// test for "no lists yet" and do not read lists in the middle of a load.
TModelProductData *LoadedProductData()
{
    TModelProductData *model = ModelFactory().ModelOf<TModelProductData>(false);
    return model && TModelStateHelper::IsDone(model->State()) ? model : nullptr;
}
} // namespace

// --- TComboBoxCountries -----------------------------------------------------------------------

TComboBoxCountries::TComboBoxCountries(QWidget *AParent) : TQelComboBox(AParent)
{
    // The ordinary drop-down look: the style name without "Countries".
    QString style = qel::StyleLookup(this);
    qel::SetStyleLookup(this, style.remove(QStringLiteral("Countries")));
    // ApplySearch hides rows through setRowHidden, which QListView has and QAbstractItemView
    // lacks. The view must be set before the delegate, because the lines below reach it through
    // view().
    setView(new QListView(this));
    view()->setItemDelegate(new TCountryItemDelegate(view()));
    view()->setProperty("styleLookup", QStringLiteral("listboxitem.country"));
}

TComboBoxCountries::~TComboBoxCountries() = default;

bool TComboBoxCountries::IsExcludedCode(const QString &AAlpha2)
{
    static const QStringList excluded{QStringLiteral("AS"), QStringLiteral("AQ"),
                                      QStringLiteral("GU"), QStringLiteral("FM"),
                                      QStringLiteral("VI")};
    // Upper-casing the argument makes "gu" match "GU"; the list itself must therefore stay in
    // upper case.
    return excluded.contains(AAlpha2.toUpper());
}

void TComboBoxCountries::FillCountries()
{
    // The previous state is restored rather than simply switched on, so a caller that has already
    // stopped painting keeps it stopped. Clearing first lets the list be filled again without
    // duplicates.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    clear();
    for (const TCountries::TCountryInfo &country : TCountries::Items())
        if (!IsExcludedCode(country.Alpha2))
            TListBoxItemCountry::Add(this, country.Alpha2, country.Name);
    setUpdatesEnabled(updates);
}

void TComboBoxCountries::ApplySearch(const QString &AText)
{
    auto *list = qobject_cast<QListView *>(view());
    if (!list)
        return;
    // Blank text shows everything again. Typing "us" keeps US by its code and Australia by its
    // name.
    const QString text = AText.trimmed();
    for (int i = 0; i < count(); ++i) {
        const bool match =
            text.isEmpty() || itemText(i).contains(text, Qt::CaseInsensitive) ||
            itemData(i, qel::ItemDetailRole).toString().contains(text, Qt::CaseInsensitive);
        // Rows are hidden, not removed, so count, item indexes and the current item stay the same
        // while a search is on.
        list->setRowHidden(i, !match);
    }
}

void TComboBoxCountries::showPopup()
{
    // The popup's frame exists once a view is set; the search box goes above the list.
    QWidget *popup = view()->parentWidget();
    // Made once, at the first opening, and owned by the popup. If the popup has no box layout,
    // FSearchBox stays null and the list opens without a search.
    if (!FSearchBox && popup)
        if (auto *layout = qobject_cast<QBoxLayout *>(popup->layout())) {
            FSearchBox = new QLineEdit(popup);
            FSearchBox->setObjectName(QStringLiteral("SearchBox"));
            FSearchBox->setPlaceholderText(TrShopifyEditProperties("Search"));
            FSearchBox->setClearButtonEnabled(true);
            layout->insertWidget(0, FSearchBox);
            connect(FSearchBox, &QLineEdit::textChanged, this, &TComboBoxCountries::ApplySearch);
        }
    // Clearing text left from the last opening fires textChanged, and ApplySearch then unhides all
    // rows. This comes before the popup is shown, so the list opens complete.
    if (FSearchBox)
        FSearchBox->clear();
    TQelComboBox::showPopup();
    // Focus moves only after the popup is shown, so that typing goes to the search box and not to
    // the list.
    if (FSearchBox)
        FSearchBox->setFocus();
}

int TListBoxItemCountry::Add(QComboBox *ABox, const QString &AAlpha2, const QString &AName)
{
    return AddComboBoxItem(ABox, AAlpha2, AName);
}

// --- TCheckBoxInventoryPolicy -----------------------------------------------------------------

QString TCheckBoxInventoryPolicy::InventoryPolicy() const
{
    return IsChecked() ? qel::InventoryPolicyContinue : qel::InventoryPolicyDeny;
}

void TCheckBoxInventoryPolicy::SetInventoryPolicy(const QString &AValue)
{
    // An empty field or a lower-case "continue" leaves the box unchecked, and InventoryPolicy then
    // reads it back as "DENY".
    SetIsChecked(AValue == qel::InventoryPolicyContinue);
}

// --- product status ---------------------------------------------------------------------------

QWidget *TShopifyProductStatusEditProperties::CreateEditor(QWidget *AOwner)
{
    auto *box = qobject_cast<QComboBox *>(TVerticalGridRowComboBoxProperties::CreateEditor(AOwner));
    if (!box)
        return nullptr;
    box->setUpdatesEnabled(false);
    for (const QString &status :
         {qel::ProductStatusActive, qel::ProductStatusDraft, qel::ProductStatusArchived})
        // The store's value as the item's data: a bind link finds and writes "ACTIVE", not
        // the text shown.
        box->addItem(TShopifyProductStatusHelper::DisplayText(status), status);
    box->setUpdatesEnabled(true);
    return box;
}

QVariant TShopifyProductStatusEditProperties::GetEditorData(QWidget *AEditor) const
{
    // A value that is not a string, such as the invalid variant of an editor without data, is
    // passed on untouched; FromText is asked about text only.
    const QVariant value = TVerticalGridRowComboBoxProperties::GetEditorData(AEditor);
    if (value.typeId() != QMetaType::QString)
        return value;
    // Upper case without the merchant's locale: a Turkish "i" must still give "ARCHIVED".
    return TShopifyProductStatusHelper::FromText(value.toString());
}

void TShopifyProductStatusEditProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    // The base gets the text shown in the list: "DRAFT" goes in as its display text, the same
    // string CreateEditor gave the item. A null or empty value bypasses DisplayText and reaches
    // the base as an empty string.
    const QString text = AData.toString();
    TVerticalGridRowComboBoxProperties::SetEditorData(
        AEditor, text.isEmpty() ? text : TShopifyProductStatusHelper::DisplayText(text));
}

// --- vendor and product type ------------------------------------------------------------------

TShopifyProductDataEditProperties::TShopifyProductDataEditProperties(QObject *AParent)
    : TVerticalGridRowComboEditProperties(AParent)
{
    // Sent on the main thread when the shop's lists have been loaded.
    FSubscription = qel::TMessageSubscription::Make<TMessageProductDataRefresh>(
        [this](const void *, const TMessageProductDataRefresh &) { ReloadList(); });
}

TShopifyProductDataEditProperties::~TShopifyProductDataEditProperties()
{
    // The message handler holds a bare this, so it must not outlive the object. It is dropped
    // before the members and the base class are destroyed.
    FSubscription.Reset();
}

void TShopifyProductDataEditProperties::InitEditor(QWidget *AEditor)
{
    // ReloadList takes its box from Editor(), not from AEditor, so it relies on the row's editor
    // being known by now. If the product data is not loaded yet, the refresh message fills the
    // list later.
    TVerticalGridRowComboEditProperties::InitEditor(AEditor);
    ReloadList();
}

void TShopifyProductDataEditProperties::ReloadList()
{
    auto *box = qobject_cast<TQelStyledComboEdit *>(Editor());
    // Without loaded data the method leaves before clear(), so the items already in the list stay.
    if (!box || !LoadedProductData())
        return;
    // The row's value stays: a typed value need not be in the list.
    const QString text = box->currentText();
    const bool updates = box->updatesEnabled();
    box->setUpdatesEnabled(false);
    // Blocks the box's signals to the end of the method. clear() wipes the edit text, which is why
    // it was read beforehand, and SetData puts it back; without the blocker a listener could take
    // these steps for an edit of the record.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(ListItems());
    box->SetData(text);
    box->setUpdatesEnabled(updates);
}

QStringList TShopifyProductVendorEditProperties::ListItems() const
{
    // The model is looked up again although ReloadList has just checked it, so the method also
    // holds when called alone and then gives an empty list.
    const TModelProductData *model = LoadedProductData();
    return model ? model->Vendors() : QStringList();
}

QStringList TShopifyProductTypeEditProperties::ListItems() const
{
    const TModelProductData *model = LoadedProductData();
    return model ? model->ProductTypes() : QStringList();
}

// --- country ----------------------------------------------------------------------------------

QWidget *TShopifyCountryEditProperties::CreateEditor(QWidget *AOwner)
{
    // Made directly instead of through the base's CreateEditor, because the row needs the box with
    // the search and the two-part items. The item height is set in two places, by this style sheet
    // and by the delegate's sizeHint; a change has to consider both.
    auto *box = new TComboBoxCountries(AOwner);
    box->setStyleSheet(
        QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(FItemHeight));
    box->FillCountries();
    return box;
}

// --- ID ---------------------------------------------------------------------------------------

QWidget *TIDEditProperties::CreateEditor(QWidget *AOwner)
{
    QWidget *editor = TVerticalGridRowEditProperties::CreateEditor(AOwner);
    // Only a line edit is coloured; another widget, or null, is returned as the base gave it.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setStyleSheet(QStringLiteral("color: #0000FF;"));
    return editor;
}

TVerticalGridRowParams TIDEditProperties::DefaultParams()
{
    // The caption is only a default: IDRowParams sets its own over it and keeps the read-only
    // setting.
    return TVerticalGridRowParams::Create(RowPropertiesClass<TIDEditProperties>())
        .SetCaption(TrShopifyEditProperties("ID"))
        .SetReadOnly();
}

// --- inventory policy -------------------------------------------------------------------------

QWidget *TInventoryPolicyEditProperties::CreateEditor(QWidget *AOwner)
{
    return new TCheckBoxInventoryPolicy(AOwner);
}

QVariant TInventoryPolicyEditProperties::GetEditorData(QWidget *AEditor) const
{
    auto *box = qobject_cast<TCheckBoxInventoryPolicy *>(AEditor);
    // A widget of another class gives an invalid variant, not "DENY", so a missing check box is
    // not mistaken for a policy.
    return box ? QVariant(box->InventoryPolicy()) : QVariant();
}

void TInventoryPolicyEditProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (auto *box = qobject_cast<TCheckBoxInventoryPolicy *>(AEditor))
        box->SetInventoryPolicy(AData.toString());
}

// --- tags and sort order ----------------------------------------------------------------------

void TShopifyProductTagsEditProperties::InitEditor(QWidget *AEditor)
{
    TVerticalGridRowTokenProperties::InitEditor(AEditor);
    if (auto *tokens = qobject_cast<TCustomTokenEdit *>(AEditor)) {
        tokens->SetTextPrompt(TrShopifyEditProperties("Tags name"));
        tokens->SetMinTokenLength(0);
    }
    // Applies to whatever widget the row has, token edit or not. A fixed height sets both minimum
    // and maximum, so a layout cannot stretch the editor as tags are added.
    if (AEditor)
        AEditor->setFixedHeight(98);
}

void TShopifySortOrderEditProperties::InitEditor(QWidget *AEditor)
{
    // The collection frame fills the list; there is nothing of its own to reload.
    TVerticalGridRowComboBoxProperties::InitEditor(AEditor);
}

namespace qel {
void RegisterEditPropertiesClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    // The strings are the lookup keys. They do not follow a renamed class by themselves and have
    // to be changed along with it.
    registry.Register<TComboBoxCountries>(QStringLiteral("TComboBoxCountries"));
    registry.Register<TCheckBoxInventoryPolicy>(QStringLiteral("TCheckBoxInventoryPolicy"));
    registry.Register<TShopifyProductStatusEditProperties>(
        QStringLiteral("TShopifyProductStatusEditProperties"));
    registry.Register<TShopifyProductVendorEditProperties>(
        QStringLiteral("TShopifyProductVendorEditProperties"));
    registry.Register<TShopifyProductTypeEditProperties>(
        QStringLiteral("TShopifyProductTypeEditProperties"));
    registry.Register<TShopifyCountryEditProperties>(
        QStringLiteral("TShopifyCountryEditProperties"));
    registry.Register<TIDEditProperties>(QStringLiteral("TIDEditProperties"));
    registry.Register<TInventoryPolicyEditProperties>(
        QStringLiteral("TInventoryPolicyEditProperties"));
    registry.Register<TShopifyProductTagsEditProperties>(
        QStringLiteral("TShopifyProductTagsEditProperties"));
    registry.Register<TShopifyPriceEditProperties>(QStringLiteral("TShopifyPriceEditProperties"));
    registry.Register<TShopifyWeightEditProperties>(QStringLiteral("TShopifyWeightEditProperties"));
    registry.Register<TShopifySortOrderEditProperties>(
        QStringLiteral("TShopifySortOrderEditProperties"));
    // With this pairing a bind link exchanges policy text with the check box instead of a checked
    // state.
    TControlAdapters::Instance().Register<TCheckBoxInventoryPolicy, TInventoryPolicyAdapter>();
    // A shared default, not a setting of the classes above. AlignLeading follows the layout
    // direction: left in left-to-right layouts, right in right-to-left ones.
    DefaultEditTextAlign() = Nullable<Qt::Alignment>(Qt::AlignLeading | Qt::AlignVCenter);
}
} // namespace qel
