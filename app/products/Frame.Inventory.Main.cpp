/*
 * Shows the focused variant's inventory fields in a grid and puts the quantity frame with its
 * location blocks below it in one scroll box. The grid's values come from the variant table of the
 * bind source through links, not from the frame's own item view model, which is refreshed
 * separately. The links are made anew for each bind source and are active only while the frame is
 * visible. Edit messages and confirmed totals travel the other way, up to the parent view model.
 */
#include "Frame.Inventory.Main.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Frame.Inventory.Quantity.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Edit.Grid.h"
#include "Shopify.Edit.Rows.h"
#include "Shopify.Settings.h"
#include "Shopify.ViewModel.InventoryItem.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "Shopify.ViewModel.Variants.h"

namespace {
QString TrFrameInventoryMain(const char *AText)
{
    return QCoreApplication::translate("TFrameInventoryMain", AText);
}

const QString KInventoryItemID = QStringLiteral("inventory_item_id");
} // namespace

TFrameInventoryMain::TFrameInventoryMain(QWidget *AOwner)
    : TFrameBind(AOwner), FViewModel(std::make_unique<TViewModelInventoryItem>())
{
    // The listener is the pair of object and method, so the destructor builds the same pair to
    // unsubscribe. The method is virtual, so messages arrive in this class's override.
    FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                   &TFrameBase::OnViewModelMessaging));
    FBindSourceDB = new TQelDataSetModel(nullptr, this);
    FBindingsList = new TBindingsList(this);
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    FScrollBox1 = new QScrollArea(LayoutClient());
    FScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    FScrollBox1->setWidgetResizable(true);
    FScrollBox1->setFrameShape(QFrame::NoFrame);
    layout->addWidget(FScrollBox1);
    // Made without a parent: the scroll area takes ownership in setWidget below.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBox1Content"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(4);
    // As high as its rows: the scroll box scrolls, the grid never does.
    FGrid = qel::NewRecordGrid(content, QStringLiteral("vgData"),
                               {.NamesColumnWidth = 180, .AutoHeight = true});
    contentLayout->addWidget(FGrid);
    FFrameQuantity = new TFrameInventoryQuantity(content);
    FFrameQuantity->AfterConstruction();
    // The quantity frame forwards its edit messages to its parent view model, which is the item's.
    FFrameQuantity->SetParentViewModel(FViewModel.get());
    // The variants grid shows the quantity the store confirmed, not the one it had.
    FFrameQuantity->ViewModel()->SetOnStoreLevels([this](const TShopifyID &AItemID, int ATotal) {
        // Looked up at each call, since the parent is not known yet during construction. With no
        // parent, or one of another type, the total is ignored.
        if (auto *variants = dynamic_cast<TViewModelVariants *>(ParentViewModel()))
            variants->ShowConfirmedQuantity(AItemID, ATotal);
    });
    contentLayout->addWidget(FFrameQuantity);
    contentLayout->addStretch(1);
    FScrollBox1->setWidget(content);
    FFrameQuantity->Show();
}

TFrameInventoryMain::~TFrameInventoryMain()
{
    FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                     &TFrameBase::OnViewModelMessaging));
    // The links refer to the row editors, so they go before the child widgets are destroyed.
    delete FBindingsList;
    FBindingsList = nullptr;
}

QString TFrameInventoryMain::GetViewTitle()
{
    return TrFrameInventoryMain("Quantity");
}

IInterface *TFrameInventoryMain::GetViewModelObject()
{
    return FViewModel.get();
}

// Answers null when there is no bind source or it is not a data set model; LinkRows then makes no
// links.
TQelDataSet *TFrameInventoryMain::ParentDataSet() const
{
    auto *model = qobject_cast<TQelDataSetModel *>(BindSourceDB());
    return model ? model->DataSet() : nullptr;
}

// The base class stores the source first, because LinkRows reads it back through ParentDataSet.
// The old links point at the previous table, so they are switched off and thrown away with their
// list. A frame not in the visible state keeps an empty list, which SetupView fills later.
void TFrameInventoryMain::DoSetBindSourceDB(QObject *AValue)
{
    TFrameBind::DoSetBindSourceDB(AValue);
    FFrameQuantity->SetBindSourceDB(AValue);
    SetBindingsActive(FBindingsList, false);
    delete FBindingsList;
    FBindingsList = new TBindingsList(this);
    if (VisibleState())
        LinkRows();
}

// The rows must exist before LinkRows, which walks through them.
void TFrameInventoryMain::AfterCreateView()
{
    FBindSourceDB->SetDataSet(FViewModel->ViewData());
    AddRows();
}

void TFrameInventoryMain::AddRows()
{
    // With IDs switched off, LRowInventoryID stays null.
    if (ShowIDs())
        LRowInventoryID =
            FGrid->AddRow(KInventoryItemID, IDRowParams(TrFrameInventoryMain("Inventory ID")));
    FGrid->AddRow(
        QStringLiteral("tracked"),
        TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowCheckBoxProperties>())
            .SetCaption(TrFrameInventoryMain("Track quantity"))
            .SetValue(true));
    FGrid->AddRow(
        QStringLiteral("inventoryPolicy"),
        InventoryPolicyRowParams(TrFrameInventoryMain("Out of stock"),
                                 TrFrameInventoryMain("Continue selling when out of stock")));
    // Shown from the variant only: the quantity changes through the location blocks.
    FGrid->AddRow(
        QStringLiteral("inventoryQuantity"),
        TVerticalGridRowParams::Create(RowPropertiesClass<TVerticalGridRowIntEditProperties>())
            .SetCaption(TrFrameInventoryMain("Quantity"))
            .SetValue(0)
            .SetReadOnly());
}

void TFrameInventoryMain::SetupView()
{
    // Links are made only into an empty list, so a repeated call adds no second link to a row,
    // while a call that found no table before gets another try.
    if (FBindingsList->Links().empty())
        LinkRows();
}

// Takes each row's tag string as the name of a variant field. A row without an editor, or whose
// field the variant table lacks, stays unlinked and keeps its starting value, such as 0 for the
// quantity.
void TFrameInventoryMain::LinkRows()
{
    TQelDataSet *variant = ParentDataSet();
    if (!variant)
        return;
    for (TQelVerticalGridRow *row : FGrid->Rows()) {
        const QString field = row->TagString();
        if (row->InlineEditor() && variant->FindField(field))
            CreateLinkControlToField(FBindingsList, field, row->InlineEditor(), variant);
    }
    // New links start in the state that fits the frame, as showEvent and hideEvent switch them
    // only at the next change.
    SetBindingsActive(FBindingsList, isVisible());
}

void TFrameInventoryMain::showEvent(QShowEvent *AEvent)
{
    TFrameBind::showEvent(AEvent);
    // Turned on, the links show the focused variant at once.
    SetBindingsActive(FBindingsList, true);
}

void TFrameInventoryMain::hideEvent(QHideEvent *AEvent)
{
    TFrameBind::hideEvent(AEvent);
    SetBindingsActive(FBindingsList, false);
}

// Both get the same arguments, so the item and its levels are asked for under one inventory ID and
// one reload flag.
void TFrameInventoryMain::DoUpdateView(const TModelArgs &Args)
{
    FViewModel->Refresh(Args);
    FFrameQuantity->UpdateView(Args);
}

void TFrameInventoryMain::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID,
                                               TMessageBase *AData)
{
    switch (AMsgID) {
    case qel::vmEditing:
    case qel::vmEditEnded:
        // Passed on with the original sender, so that the variants' side learns of edits made
        // here; without a parent the message ends here.
        if (TViewModel *parent = ParentViewModel())
            parent->ForwardMessage(Sender, AMsgID, AData);
        break;
    case qel::vmDataShown:
        // The item's loads end without a view of their own to refresh.
        break;
    default:
        TFrameBase::OnViewModelMessaging(Sender, AMsgID, AData);
        break;
    }
}
