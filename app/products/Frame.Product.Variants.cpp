/*
 * Shows a product's variants in a grid above a set of tabs, which hold the editors of the focused
 * variant and an inventory frame. The constructor builds the controls, AfterCreateView attaches
 * the view model and its data set, and SetupView then adds the columns and links the editors, so
 * it needs the first two done. Grid, editors and inventory frame all follow the current record of
 * one data set. FActiveInventoryID keeps the item last sent to the inventory frame, which lets
 * DoUpdateView and VariantChanged avoid asking for the same item twice.
 */
#include "Frame.Product.Variants.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Frame.Bind.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Qel.Notification.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.Edit.Grid.h"
#include "Shopify.Edit.Rows.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.ViewModel.Variants.h"

namespace {
QString TrFrameProductVariants(const char *AText)
{
    return QCoreApplication::translate("TFrameProductVariants", AText);
}

const QString KVariantInventoryItemID = QStringLiteral("inventory_item_id");
// One name serves as the key of the detail row and as the field name, so SetupHSCode can reach
// both the editor and the stored value.
const QString KHSCode = QStringLiteral("harmonizedSystemCode");
} // namespace

TFrameProductVariants::TFrameProductVariants(QWidget *AOwner) : TFrameBase(AOwner)
{
    resize(450, 650);
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FPnlClient = new QWidget(LayoutClient());
    FPnlClient->setObjectName(QStringLiteral("pnlClient"));
    qel::SetStyleLookup(FPnlClient, QStringLiteral("container.with.border"));
    FPnlClient->setAttribute(Qt::WA_StyledBackground);
    auto *clientLayout = new QVBoxLayout(FPnlClient);
    clientLayout->setContentsMargins(1, 3, 1, 3);
    layout->addWidget(FPnlClient);

    FSplVarDetails = new QSplitter(Qt::Vertical, FPnlClient);
    FSplVarDetails->setObjectName(QStringLiteral("splVarDetails"));
    qel::SetStyleLookup(FSplVarDetails, QStringLiteral("splitter.horizontal"));
    FSplVarDetails->setChildrenCollapsible(false);
    clientLayout->addWidget(FSplVarDetails);

    FDataG = new TQelGrid(FSplVarDetails);
    FDataG->setObjectName(QStringLiteral("DataG"));
    qel::SetStyleLookup(FDataG, QStringLiteral("grid_noborder_style"));
    FDataG->setSelectionBehavior(QAbstractItemView::SelectRows);
    FDataG->setSelectionMode(QAbstractItemView::SingleSelection);
    FDataG->setTabKeyNavigation(true);
    FDataG->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    FSplVarDetails->addWidget(FDataG);

    FTabControlDetail = new QTabWidget(FSplVarDetails);
    FTabControlDetail->setObjectName(QStringLiteral("TabControlDetail"));
    FTabControlDetail->setMinimumHeight(280);
    FTabControlDetail->setContentsMargins(0, 8, 0, 0);
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabItem1"));
    auto *tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    FVariantDetails =
        qel::NewRecordGrid(tab, QStringLiteral("vgVariantDetails"), {.NamesColumnWidth = 180});
    tabLayout->addWidget(FVariantDetails);
    FTabControlDetail->addTab(tab, TrFrameProductVariants("Variant Details"));
    if (TdmStyles *styles = TdmStyles::Instance())
        FTabControlDetail->setTabIcon(0, styles->ImageList()->Icon(4));
    FSplVarDetails->addWidget(FTabControlDetail);
    // Extra height goes to the grid, while the tabs keep theirs. The starting sizes, 350 and 300,
    // add up to the frame's initial height of 650.
    FSplVarDetails->setStretchFactor(0, 1);
    FSplVarDetails->setSizes({350, 300});

    FValidator = new TQelValidator(this);
    // Validation stays off until DoUpdateView finds a focused inventory item, so empty editors are
    // not checked before there is a record.
    FValidator->SetEnabled(false);
    // The model starts without a data set, which AfterCreateView supplies. The grid link and the
    // detail links live in separate lists, because each list is deleted and rebuilt on its own.
    FBindSourceDB = new TQelDataSetModel(nullptr, this);
    FBindingsList = new TBindingsList(this);
    FDetailBindings = new TBindingsList(this);
    // Leaving a row with an edit saves it before the cursor moves (connected before the link,
    // so it runs first).
    connect(FDataG->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &ACurrent) {
                // The data set still stands on the old row here. Going from row 1 to row 3 gives 1
                // != 3 and saves row 1; when the grid only follows a cursor that has already
                // moved, the rows are equal and nothing is saved.
                TQelDataSet *data = FViewModel->ViewData();
                if (ACurrent.isValid() && data->Active() && data->CurrentRow() != ACurrent.row())
                    FViewModel->AutoProcessChanges();
            });
}

TFrameProductVariants::~TFrameProductVariants()
{
    // Everything that could call back into this frame is disconnected first: the auto width, the
    // message subscription and the data change handler, which captures this. The view model may
    // belong to someone else and live on after the frame.
    TGridAutoWidth::Instance().Remove(FDataG);
    if (FViewModel) {
        FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                         &TFrameBase::OnViewModelMessaging));
        if (FViewModel->ViewData())
            FViewModel->ViewData()->SetOnDataChange(nullptr);
    }
    // The inventory frame may be bound to FBindSourceDB, so it goes before it. The frame's own
    // view model goes last, because the bindings and the bind source refer to its data set.
    delete FFrameInventory.data();
    delete FDetailBindings;
    delete FBindingsList;
    delete FBindSourceDB;
    FOwnViewModel.reset();
}

IInterface *TFrameProductVariants::GetViewModelObject()
{
    return FViewModel;
}

void TFrameProductVariants::AfterCreateView()
{
    // A view model that was set earlier is used without being owned. Otherwise the frame creates
    // one, and FOwnViewModel keeps it alive until the destructor.
    if (!FViewModel) {
        FOwnViewModel = std::make_unique<TViewModelVariants>();
        FViewModel = FOwnViewModel.get();
    }
    FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                   &TFrameBase::OnViewModelMessaging));
    TQelDataSet *data = FViewModel->ViewData();
    FBindSourceDB->SetDataSet(data);
    // A change that names a field concerns one value of the record and is ignored here. A change
    // without a field can mean another current record, so the inventory item is compared again.
    data->SetOnDataChange([this](TQelDataSet *, TQelField *AField) {
        if (!AField)
            VariantChanged();
    });
    FLinkGridToDS = CreateLinkGridToDataSource(FBindingsList, FDataG, data);
    AddDetailRows();
    CreateInventoryFrame();
}

// Only creates the rows; LinkDetailRows connects their editors to the fields when SetupView runs.
void TFrameProductVariants::AddDetailRows()
{
    using P = TVerticalGridRowParams;
    // Each setter changes its record: every row starts from a fresh one.
    const auto text = [] {
        return P::Create(RowPropertiesClass<TVerticalGridRowEditProperties>());
    };
    const auto check = [] {
        return P::Create(RowPropertiesClass<TVerticalGridRowCheckBoxProperties>());
    };
    TQelKeyVerticalGrid *grid = FVariantDetails;
    if (ShowIDs())
        grid->AddRow(QStringLiteral("id"), IDRowParams(TrFrameProductVariants("ID")));
    grid->AddRow(QStringLiteral("title"),
                 text().SetCaption(TrFrameProductVariants("Options name")));
    grid->AddRow(QStringLiteral("sku"), text().SetCaption(TrFrameProductVariants("SKU")));
    grid->AddRow(QStringLiteral("barcode"),
                 text()
                     .SetCaption(TrFrameProductVariants("Barcode"))
                     .SetDetails(TrFrameProductVariants("ISBN, UPC, GTIN, etc.")));
    // Price is the one number row that must not be empty, so it gets a validator for empty text.
    // The other price rows and the weight pass none and get only the number check.
    AddNumberValidation(grid->AddRow(QStringLiteral("price"),
                                     PriceRowParams(TrFrameProductVariants("Price")).SetRequired()),
                        {std::make_shared<TEmptyTextValidator>(TrFrameProductVariants("Price"))});
    AddNumberValidation(grid->AddRow(QStringLiteral("compareAtPrice"),
                                     PriceRowParams(TrFrameProductVariants("Compare at price"))));
    AddNumberValidation(grid->AddRow(QStringLiteral("unitCost"),
                                     PriceRowParams(TrFrameProductVariants("Cost per item"))));
    grid->AddRow(QStringLiteral("taxable"),
                 check()
                     .SetCaption(TrFrameProductVariants("Charge tax on this variant"))
                     .SetDetails(TrFrameProductVariants("Not displayed for customers"))
                     .SetValue(true));
    grid->AddRow(QStringLiteral("requiresShipping"),
                 check().SetCaption(TrFrameProductVariants("Physical product")).SetValue(true));
    AddNumberValidation(
        grid->AddRow(QStringLiteral("weight"), WeightRowParams(TrFrameProductVariants("Weight"))));
    grid->AddRow(QStringLiteral("countryCodeOfOrigin"),
                 CountryRowParams(TrFrameProductVariants("Country/Region of origin")));
    grid->AddRow(KHSCode, text()
                              .SetCaption(TrFrameProductVariants("HS code"))
                              .SetDetails(TrFrameProductVariants("HS (Harmonized System) code")));
}

// Adds the number check after the validators the caller passed, so for the price the order is
// empty text, then number. A row without an inline editor gets no validation.
void TFrameProductVariants::AddNumberValidation(TQelVerticalGridRow *ARow,
                                                TValueValidators AValidators)
{
    if (!ARow || !ARow->InlineEditor())
        return;
    // A text that is no number is marked and never saved in place of what it shows.
    AValidators << std::make_shared<TEditorDataValidator>(ARow->InlineEditor());
    FValidator->AddControl(ARow->InlineEditor(), AValidators, QString(), nullptr, TPlacement::Top,
                           QStringLiteral("ValidatorImage"));
}

void TFrameProductVariants::CreateInventoryFrame()
{
    // The inventory frame is found by its class name. If none can be created, the pointer stays
    // null, the tab is left out and UpdateInventory does nothing.
    const TFrameClass inventoryClass = GetFrameViewClass(QStringLiteral("TFrameInventoryMain"));
    FFrameInventory = inventoryClass.Create(nullptr);
    if (!FFrameInventory)
        return;
    // Bound to the focused variant through this frame's bind source.
    if (auto *bound = qobject_cast<TFrameBind *>(FFrameInventory.data()))
        bound->SetBindSourceDB(FBindSourceDB);
    // The frame was created without a parent; adding it as a page makes it a child of the tab
    // control.
    const int index = FTabControlDetail->addTab(FFrameInventory, FFrameInventory->DisplayName());
    FTabControlDetail->widget(index)->setProperty("TagString", FFrameInventory->ClassName());
    if (TdmStyles *styles = TdmStyles::Instance())
        FTabControlDetail->setTabIcon(
            index, styles->ImageList()->Icon(styles->ImageIndex(QStringLiteral("quantity"))));
    // Handed over before Show, so the inventory frame already has its parent view model when it is
    // shown.
    FFrameInventory->SetParentViewModel(FViewModel);
    FFrameInventory->Show();
    // Showing the page itself would lay it over the current tab.
    FFrameInventory->setVisible(FTabControlDetail->currentWidget() == FFrameInventory);
}

void TFrameProductVariants::SetupView()
{
    // Each of these steps can run more than once: the first two replace the links they made
    // before, and the third marks the editor it has connected.
    SetupGridColumns();
    LinkDetailRows();
    SetupHSCode();
}

void TFrameProductVariants::SetupGridColumns()
{
    // The links are off while the columns change. The call further down turns on the list that is
    // current by then, which may be a fresh one.
    SetBindingsActive(FBindingsList, false);
    while (!FLinkGridToDS->Columns().empty()) {
        // The link has no removal of its own: a fresh link replaces it.
        delete FBindingsList;
        FBindingsList = new TBindingsList(this);
        FLinkGridToDS = CreateLinkGridToDataSource(FBindingsList, FDataG, FViewModel->ViewData());
    }
    // The text is translated as written and put in capitals afterwards, so the lookup uses "price"
    // and the header of an untranslated column shows "PRICE".
    const auto caption = [](const char *AText) { return TrFrameProductVariants(AText).toUpper(); };
    AddLinkGridColumn(FLinkGridToDS, TColumnParams::Create(QStringLiteral("image"))
                                         .SetCaption(QString())
                                         .SetColumnStyle(QStringLiteral("ColumnThumb"))
                                         .SetFixedWidth(50));
    AddLinkGridColumn(FLinkGridToDS, TColumnParams::Create(QStringLiteral("title"))
                                         .SetCaption(caption("Variant"))
                                         .SetWidth(130));
    // Typed prices follow the user's locale through the number cell.
    AddLinkGridColumn(FLinkGridToDS, TColumnParams::Create(QStringLiteral("price"))
                                         .SetCaption(caption("price"))
                                         .SetColumnStyle(QStringLiteral("FloatColumn"))
                                         .SetWidth(63));
    AddLinkGridColumn(FLinkGridToDS, TColumnParams::Create(QStringLiteral("inventoryQuantity"))
                                         .SetCaption(caption("Quantity"))
                                         .SetWidth(63)
                                         .SetReadOnly(true));
    AddLinkGridColumn(
        FLinkGridToDS,
        TColumnParams::Create(QStringLiteral("sku")).SetCaption(caption("sku")).SetWidth(90));
    SetBindingsActive(FBindingsList, true);
    // Done after the links are turned on; a link column that has no grid column is passed over.
    for (const auto &column : FLinkGridToDS->Columns())
        if (TQelGridColumn *gridColumn = column->GridColumn())
            gridColumn->SetCellMargins(QMarginsF(8, 2, 8, 2));
    if (!TGridAutoWidth::Instance().IsRegistered(FDataG)) {
        TGridAutoWidth::Instance().Add(FDataG, FLinkGridToDS);
        // A resized header sets its link column, within that column's limits.
        FDataG->Model()->SetModelData(
            QStringLiteral("on_column_resize"),
            QVariant::fromValue<TColumnResizeEvent>([this](TQelGridColumn *AColumn, float AWidth) {
                if (!FLinkGridToDS || !AColumn)
                    return;
                // The grid column's index is used as the position in the link's columns. With the
                // five columns added above, 0 to 4 are accepted and other values are ignored.
                const int index = AColumn->Index();
                if (index < 0 || index >= int(FLinkGridToDS->Columns().size()))
                    return;
                SetClampedColumnWidth(FLinkGridToDS->Columns()[size_t(index)].get(), AWidth);
            }));
    }
}

void TFrameProductVariants::LinkDetailRows()
{
    // Deleting the whole list drops the earlier links, so a second run does not link an editor to
    // its field twice.
    SetBindingsActive(FDetailBindings, false);
    delete FDetailBindings;
    FDetailBindings = new TBindingsList(this);
    TQelDataSet *data = FViewModel->ViewData();
    // A row without an inline editor, or whose field is not in the data set, stays unlinked and
    // the others still work.
    for (TQelVerticalGridRow *row : FVariantDetails->Rows())
        if (row->InlineEditor() && data->FindField(row->TagString()))
            CreateLinkControlToField(FDetailBindings, row->TagString(), row->InlineEditor(), data);
    SetBindingsActive(FDetailBindings, true);
}

// Shortens the text in place and returns true only if something was cut; a text exactly at the
// limit is left alone. The caller uses the result to decide whether to write back and warn.
bool TFrameProductVariants::CutHSCode(QString &AText)
{
    if (AText.size() <= HSCodeMaxLength)
        return false;
    AText.truncate(HSCodeMaxLength);
    return true;
}

void TFrameProductVariants::SetupHSCode()
{
    TQelVerticalGridRow *row = FVariantDetails->GetRow(KHSCode);
    auto *edit = row ? qobject_cast<QLineEdit *>(row->InlineEditor()) : nullptr;
    // The property marks an editor that is already connected. Without it each further SetupView
    // would add another handler and the warning would appear several times.
    if (!edit || edit->property("HSCodeChecked").toBool())
        return;
    edit->setProperty("HSCodeChecked", true);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        QString text = edit->text();
        if (!CutHSCode(text))
            return;
        // setText does not emit editingFinished, so this handler is not entered again.
        edit->setText(text);
        TQelDataSet *data = FViewModel->ViewData();
        // The field is written too, because the editor's link may already have stored the long
        // text. The data set must be in edit state for that, and an inactive or empty one has no
        // record to write to.
        if (data->Active() && !data->IsEmpty()) {
            if (!data->IsEditing())
                data->Edit();
            data->FieldByName(KHSCode)->SetValue(text);
        }
        if (const auto center = GetNotificationCenter())
            center->ShowWarning(
                TrFrameProductVariants("HS code can't be more than 13 numbers long."),
                TrFrameProductVariants("Validate"));
    });
}

// An empty result stands for "no item": the data set is inactive or has no records, or the field
// is null.
QString TFrameProductVariants::FocusedInventoryID() const
{
    TQelDataSet *data = FViewModel->ViewData();
    if (!data->Active() || data->IsEmpty())
        return QString();
    const TQelField *field = data->FieldByName(KVariantInventoryItemID);
    return field->IsNull() ? QString() : field->AsString();
}

bool TFrameProductVariants::ReloadMark(const TModelArgs &Args) const
{
    bool reload = false;
    TModelParamsHelper::ParseArgsReloadData(Args, reload);
    return reload;
}

void TFrameProductVariants::DoUpdateView(const TModelArgs &Args)
{
    const bool reload = ReloadMark(Args);
    // Set before the refresh, because the refresh can change the current record and so reach
    // UpdateInventory through VariantChanged, which passes this mark on.
    FReloadMark = reload;
    FViewModel->Refresh(Args);
    // The load's own data change and code 6 (which comes back here) may have shown this item
    // already; a second update would ask the store for it twice.
    FReloadMark = reload;
    // If the load moved from item A to B, VariantChanged has already stored and sent B, so the ids
    // are equal and nothing more is sent. A reload sends the item even when it is the same.
    const QString id = FocusedInventoryID();
    if (id != FActiveInventoryID || reload) {
        FActiveInventoryID = id;
        UpdateInventory();
    }
    // With no focused item there is nothing to validate, so the checks go off again.
    FValidator->SetEnabled(!FActiveInventoryID.isEmpty());
}

IValidator *TFrameProductVariants::Validator() const
{
    return FValidator;
}

void TFrameProductVariants::UpdateInventory()
{
    // An empty id is sent as well, so the inventory frame also learns when no item is focused.
    if (FFrameInventory)
        FFrameInventory->UpdateView({{QStringLiteral("InventoryID"), FActiveInventoryID},
                                     TModelParamsHelper::ReloadData(FReloadMark)});
}

void TFrameProductVariants::VariantChanged()
{
    const QString id = FocusedInventoryID();
    if (id == FActiveInventoryID)
        return;
    // The id is stored before the update, so a data change raised during the update for the same
    // item returns at the comparison above.
    FActiveInventoryID = id;
    UpdateInventory();
}

void TFrameProductVariants::DoBeginUpdate()
{
    // The state is saved rather than assumed to be on: a validator that was off before the update
    // is put back to off by DoEndUpdate.
    FSavedValidatorEnabled = FValidator->Enabled();
    FValidator->SetEnabled(false);
}

void TFrameProductVariants::DoEndUpdate()
{
    FValidator->SetEnabled(FSavedValidatorEnabled);
}

void TFrameProductVariants::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID,
                                                 TMessageBase *AData)
{
    // The base class handles every message first. Only the start and end of editing go on to the
    // parent view model, with the sender unchanged, so the parent can follow edits made in a
    // variant.
    TFrameBase::OnViewModelMessaging(Sender, AMsgID, AData);
    if (AMsgID == qel::vmEditing || AMsgID == qel::vmEditEnded)
        if (TViewModel *parent = ParentViewModel())
            parent->ForwardMessage(Sender, AMsgID, AData);
}
