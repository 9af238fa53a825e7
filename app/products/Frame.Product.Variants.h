#pragma once

#include <memory>

#include <QPointer>

#include "Frame.Base.h"
#include "Qel.FMX.Validator.h"

class QSplitter;
class QTabWidget;
class TBindingsList;
class TLinkGridToDataSource;
class TQelDataSetModel;
class TQelGrid;
class TQelKeyVerticalGrid;
class TQelValidator;
class TQelVerticalGridRow;
class TViewModelVariants;
class IValidator;

// The variants of the focused product (or of every selected product in a mass edit): a grid
// edited in place, the focused variant's record editor on "Variant Details" and its inventory
// on "Quantity". The view model is a child of the products list's, so one Apply covers both.
class TFrameProductVariants : public TFrameBase
{
    Q_OBJECT

public:
    static constexpr int HSCodeMaxLength = 13;

    explicit TFrameProductVariants(QWidget *AOwner = nullptr);
    ~TFrameProductVariants() override;

    TViewModelVariants *ViewModel() const { return FViewModel; }
    // The frame works on AViewModel, which the caller keeps, instead of a view model of its
    // own; only before AfterConstruction.
    void SetViewModel(TViewModelVariants *AViewModel) { FViewModel = AViewModel; }
    TFrameBase *FrameInventory() const { return FFrameInventory; }
    const QString &ActiveInventoryID() const { return FActiveInventoryID; }
    TQelGrid *DataG() const { return FDataG; }
    TQelKeyVerticalGrid *VariantDetails() const { return FVariantDetails; }
    QTabWidget *TabControlDetail() const { return FTabControlDetail; }
    // The checks of the focused variant (a price, numbers that read as numbers); on only
    // while a variant is focused.
    IValidator *Validator() const;
    TQelValidator *PriceValidator() const { return FValidator; }

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

    // An HS code is cut to its first 13 characters, with a warning toast; true when it was.
    static bool CutHSCode(QString &AText);

protected:
    void AfterCreateView() override;
    void SetupView() override;
    void DoUpdateView(const TModelArgs &Args) override;
    void DoBeginUpdate() override;
    void DoEndUpdate() override;
    IInterface *GetViewModelObject() override;

private:
    void AddDetailRows();
    // Registers a number row's editor with the validator: AValidators, then its conversion.
    void AddNumberValidation(TQelVerticalGridRow *ARow, TValueValidators AValidators = {});
    void CreateInventoryFrame();
    void SetupGridColumns();
    void LinkDetailRows();
    void VariantChanged();
    void UpdateInventory();
    void SetupHSCode();
    QString FocusedInventoryID() const;
    bool ReloadMark(const TModelArgs &Args) const;

    std::unique_ptr<TViewModelVariants> FOwnViewModel; // when none was handed in
    TViewModelVariants *FViewModel = nullptr;
    QPointer<TFrameBase> FFrameInventory;
    QString FActiveInventoryID;
    TLinkGridToDataSource *FLinkGridToDS = nullptr;
    TQelDataSetModel *FBindSourceDB = nullptr;
    TBindingsList *FBindingsList = nullptr;   // the grid link
    TBindingsList *FDetailBindings = nullptr; // the detail rows' links
    bool FReloadMark = false;
    TQelValidator *FValidator = nullptr;
    bool FSavedValidatorEnabled = false;

    QWidget *FPnlClient = nullptr;
    TQelGrid *FDataG = nullptr;
    QSplitter *FSplVarDetails = nullptr;
    QTabWidget *FTabControlDetail = nullptr;
    TQelKeyVerticalGrid *FVariantDetails = nullptr;
};
