/*
 * Shows the main fields of one product in a vertical grid and checks its title and vendor. The
 * field links tie the row editors to the bind source, while the validator marks editors whose text
 * is empty. DoUpdateView sets the current product; DoBeginUpdate and DoEndUpdate switch links and
 * validator off and back around a change of data, and ValidateNow then brings the marks up to
 * date. ValidatorValidate decides when an empty field is let through, as for a new product or a
 * mass edit.
 */
#include "Frame.Product.Details.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Frame.FieldLinks.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Edit.Grid.h"
#include "Shopify.Edit.Properties.h"
#include "Shopify.Edit.Rows.h"
#include "Shopify.ViewModel.h"

namespace {
QString TrFrameProductDetails(const char *AText)
{
    return QCoreApplication::translate("TFrameProductDetails", AText);
}

// Product ids with a meaning of their own: the first stands for a mass edit, and an id that begins
// with the second, such as newid_1, belongs to a product just added.
const QString MassEditorID = QStringLiteral("mass_editor");
const QString NewIDPrefix = QStringLiteral("newid_");
} // namespace

TFrameProductDetails::TFrameProductDetails(QWidget *AOwner, QObject *ABindSource)
    : TFrameBind(AOwner, ABindSource)
{
    FValidator = new TQelValidator(this);
    FValidator->SetOnValidate([this](QObject *, QWidget *AControl, QString &, bool &AHandled) {
        ValidatorValidate(AControl, AHandled);
    });

    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    vgData =
        qel::NewRecordGrid(LayoutClient(), QStringLiteral("vgData"), {.NamesColumnWidth = 150});
    layout->addWidget(vgData);
    CreateRows();

    // CreateRows must have run by now, as it takes these two editors from their rows.
    RegisterValidation(FTitleEditor, QStringLiteral("title"), TrFrameProductDetails("Title"));
    RegisterValidation(FVendorEditor, QStringLiteral("vendor"), TrFrameProductDetails("Vendor"));

    FLinks = new qel::TFrameFieldLinks(this);
    // The id row exists only when ShowIDs() is on, so a field without a row is skipped.
    for (const char *field : {"id", "title", "descriptionHtml", "status", "vendor", "productType"})
        if (TQelVerticalGridRow *row = vgData->GetRow(QString::fromLatin1(field)))
            FLinks->Add(QString::fromLatin1(field), row->InlineEditor());
    // The base class got the source before the links existed, so they are given it here. Later
    // changes come through DoSetBindSourceDB.
    FLinks->SetBindSource(ABindSource);
}

TFrameProductDetails::~TFrameProductDetails()
{
    // The callback captures this frame. Taking it off first keeps the validator from calling into
    // a frame that is being destroyed.
    FValidator->SetOnValidate(nullptr);
}

// Each row is named after its field, and the constructor finds the rows by these names to link
// them. A renamed row would silently lose its link.
void TFrameProductDetails::CreateRows()
{
    auto params = [](TRowPropertiesClass AClass, const QString &ACaption) {
        return TVerticalGridRowParams::Create(std::move(AClass)).SetCaption(ACaption);
    };
    if (ShowIDs())
        vgData->AddRow(QStringLiteral("id"), IDRowParams());
    vgData->AddRow(QStringLiteral("status"),
                   params(RowPropertiesClass<TShopifyProductStatusEditProperties>(),
                          TrFrameProductDetails("Product status")));
    vgData->AddRow(
        QStringLiteral("title"),
        params(RowPropertiesClass<TVerticalGridRowEditProperties>(), TrFrameProductDetails("Title"))
            .SetRequired());
    vgData->AddRow(QStringLiteral("descriptionHtml"),
                   params(RowPropertiesClass<TVerticalGridRowMemoProperties>(),
                          TrFrameProductDetails("Description")));
    vgData->AddRow(QStringLiteral("vendor"),
                   params(RowPropertiesClass<TShopifyProductVendorEditProperties>(),
                          TrFrameProductDetails("Vendor"))
                       .SetRequired());
    vgData->AddRow(QStringLiteral("productType"),
                   params(RowPropertiesClass<TShopifyProductTypeEditProperties>(),
                          TrFrameProductDetails("Product type")));
    FTitleEditor = vgData->GetRow(QStringLiteral("title"))->InlineEditor();
    FVendorEditor = vgData->GetRow(QStringLiteral("vendor"))->InlineEditor();
}

void TFrameProductDetails::RegisterValidation(QWidget *AEditor, const QString &AFieldName,
                                              const QString &AName)
{
    if (!AEditor)
        return;
    // The tag ties the editor to its field: ValidatorValidate and ValidateNow read the name back
    // from it.
    SetFrameTagString(AEditor, AFieldName);
    FValidator->AddControl(AEditor, {std::make_shared<TEmptyTextValidator>(AName, true)}, QString(),
                           nullptr, TPlacement::Top, QStringLiteral("ValidatorImage"),
                           TValidationTypes(vtOnChange | vtOnExit));
}

QString TFrameProductDetails::GetViewTitle()
{
    return TrFrameProductDetails("Details");
}

// Goes from the bind source to its parent frame and on to that frame's view model. No source, or a
// parent that is not a TFrameBase, gives null, so callers test the result.
TViewModelChanges *TFrameProductDetails::ListViewModel() const
{
    QObject *source = BindSourceDB();
    auto *owner = source ? qobject_cast<TFrameBase *>(source->parent()) : nullptr;
    return owner ? owner->CastViewModelAs<TViewModelChanges>() : nullptr;
}

// Setting AHandled settles the check here; leaving it alone lets the empty text check decide. The
// cases run from the widest to the narrowest: an insert in progress, a mass edit, then the vendor
// of a new product.
void TFrameProductDetails::ValidatorValidate(QWidget *AControl, bool &AHandled)
{
    const QString field = FrameTagString(AControl);
    if (field.isEmpty())
        return;
    TViewModelChanges *list = ListViewModel();
    if (list && list->IsInserting()) {
        // A product just added starts blank: no marks until the merchant saves.
        AHandled = true;
        // The title gets the focus whichever of the two editors is being checked.
        if (FTitleEditor)
            FTitleEditor->setFocus();
        return;
    }
    // Either the special id or a selection in the list view counts as a mass edit.
    const bool massEdit = FProductID == MassEditorID ||
                          (list && list->SelectedIDs() && !list->SelectedIDs()->isEmpty());
    if (massEdit && FieldUntouched(field)) {
        // Only the fields the merchant edits must be filled.
        AHandled = true;
        return;
    }
    // A new product may be left without a vendor but not without a title. With the id newid_1, an
    // empty vendor passes here while an empty title still goes to the empty text check.
    if (FProductID.startsWith(NewIDPrefix) && AControl == FVendorEditor)
        AHandled = true;
}

void TFrameProductDetails::DoUpdateView(const TModelArgs &Args)
{
    const QString productID = TModelParams::ParseArgsValue(Args, QStringLiteral("ProductID"));
    // Another product, or a list read anew (a filter, a page), is shown from its first row on,
    // wherever the details were scrolled to before.
    bool reload = false;
    if (productID != FProductID ||
        (TModelParamsHelper::ParseArgsReloadData(Args, reload) && reload))
        vgData->verticalScrollBar()->setValue(0);
    // Stored before ValidateNow, because the checks judge the fields by this id.
    FProductID = productID;
    // Without a product the frame and the validator are both off, and ValidateNow then returns at
    // once.
    const bool hasProduct = !FProductID.isEmpty();
    setEnabled(hasProduct);
    FValidator->SetEnabled(hasProduct);
    ValidateNow();
    // A product just added is shown once the insert is over: its blank title waits for typing.
    if (FProductID.startsWith(NewIDPrefix) && FieldUntouched(QStringLiteral("title")) &&
        FTitleEditor)
        FTitleEditor->setFocus();
}

void TFrameProductDetails::ValidateNow()
{
    if (!FValidator->Enabled())
        return;
    if (TViewModelChanges *list = ListViewModel(); list && list->IsInserting())
        return;
    // A product just added is marked by its first save or the merchant's edit, not by being
    // shown again: the list refreshes its tabs once more after the insert.
    const bool blankNew = FProductID.startsWith(NewIDPrefix);
    // With the id newid_1 and no title yet, the title editor is passed over, while a vendor that
    // has a value is still checked.
    for (QWidget *editor : {FTitleEditor.data(), FVendorEditor.data()})
        if (editor && !(blankNew && FieldUntouched(FrameTagString(editor))))
            FValidator->ValidateControl(editor, false);
}

// A missing data set or field also counts as untouched, so a mass edit puts no marks on a field
// that cannot be read.
bool TFrameProductDetails::FieldUntouched(const QString &AFieldName) const
{
    TQelDataSet *data = qel::BindSourceDataSet(BindSourceDB());
    TQelField *value = data ? data->FindField(AFieldName) : nullptr;
    return !value || value->IsNull();
}

void TFrameProductDetails::DoBeginUpdate()
{
    FLinks->SetActive(false);
    // The state is kept because the validator may already be off for want of a product, and
    // DoEndUpdate must not turn it on then.
    FValidatorWasEnabled = FValidator->Enabled();
    FValidator->SetEnabled(false);
    TFrameBind::DoBeginUpdate();
}

// Undoes DoBeginUpdate in reverse order. ValidateNow has to come after the validator is restored,
// since it does nothing while that is off.
void TFrameProductDetails::DoEndUpdate()
{
    TFrameBind::DoEndUpdate();
    FValidator->SetEnabled(FValidatorWasEnabled);
    FLinks->SetActive(true);
    ValidateNow();
}

void TFrameProductDetails::DoSetBindSourceDB(QObject *AValue)
{
    // The base class takes the source first, because ValidateNow reads the record through
    // BindSourceDB().
    TFrameBind::DoSetBindSourceDB(AValue);
    FLinks->SetBindSource(AValue);
    ValidateNow();
}

bool TFrameProductDetails::IsValid()
{
    return FValidator->IsValid();
}

bool TFrameProductDetails::Validate()
{
    return FValidator->Validate();
}
