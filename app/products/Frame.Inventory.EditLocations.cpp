/*
 * Lists the active locations with a tick at those where the inventory item is stocked, and turns
 * changed ticks into store mutations. Init hands over the levels and starts the filling, at once
 * or when the locations model reports its data; each item keeps its location id and its first
 * state. OK and Cancel only close the pop-up with a result. Nothing is sent until ApplyChanges is
 * called, which compares each tick with that first state.
 */
#include "Frame.Inventory.EditLocations.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

#include "Frame.Inventory.Popup.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Model.API.InventoryLevels.h"
#include "Shopify.Model.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "Shopify.ViewModel.Locations.h"

namespace {
constexpr int LocationIDRole = Qt::UserRole + 2;   // the item's tag string
constexpr int InitialStateRole = Qt::UserRole + 3; // the item's tag: 1 checked, 0 not
constexpr int KItemHeight = 30;
} // namespace

TFrameInventoryEditLocations::TFrameInventoryEditLocations(QWidget *AOwner) : TFrameBase(AOwner)
{
    resize(375, 270);
    FModelLocations = ModelFactory().ModelOf<TViewModelLocations>();
    // The listener is this frame as a TFrameBase together with the base's handler; the destructor
    // has to build the same pair to take it off again.
    FModelLocations->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                        &TFrameBase::OnViewModelMessaging));

    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    FListBox1 = new QListWidget(LayoutClient());
    FListBox1->setObjectName(QStringLiteral("ListBox1"));
    qel::SetStyleLookup(FListBox1, QStringLiteral("transparentlistboxstyle"));
    layout->addWidget(FListBox1, 1);

    layout->addWidget(CreateApplyCancelFooter(LayoutClient(), FBtnOk, FBtnCancel));
    connect(FBtnOk, &QPushButton::clicked, this, [this] { Close(mrOk); });
    connect(FBtnCancel, &QPushButton::clicked, this, [this] { Close(mrCancel); });
}

TFrameInventoryEditLocations::~TFrameInventoryEditLocations()
{
    // The shared model may outlive the factory's clearing at the end; it is looked up again.
    if (TViewModelLocations *locations = ModelFactory().ModelOf<TViewModelLocations>(false))
        locations->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                        &TFrameBase::OnViewModelMessaging));
}

void TFrameInventoryEditLocations::Init(TFrameBase *AView,
                                        TViewModelInventoryLevels *AModelInventoryLevels)
{
    FView = AView;
    FModelInventoryLevels = AModelInventoryLevels;
    FListBox1->clear();
    // Loaded locations are shown at once. An inactive or empty set is fetched first, and the list
    // stays empty until vmDataShown arrives.
    if (FModelLocations->ViewData()->Active() && !FModelLocations->ViewData()->IsEmpty())
        UpdateView();
    else
        FModelLocations->Refresh({});
}

void TFrameInventoryEditLocations::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID,
                                                        TMessageBase *AData)
{
    // Only the list's end matters here: the refresh codes of a shared model drive no progress.
    if (AMsgID == qel::vmDataShown)
        UpdateView();
    Q_UNUSED(Sender)
    Q_UNUSED(AData)
}

void TFrameInventoryEditLocations::DoUpdateView(const TModelArgs &Args)
{
    Q_UNUSED(Args)
    Fill();
}

// Rebuilds the list from the two data sets, so ticks not yet applied are lost whenever it runs
// again.
void TFrameInventoryEditLocations::Fill()
{
    FListBox1->clear();
    TQelDataSet *locations = FModelLocations->ViewData();
    TQelDataSet *levels = FModelInventoryLevels ? FModelInventoryLevels->ViewData() : nullptr;
    if (!locations->Active() || !levels)
        return;
    // Locating in the levels must not move the block the quantity frame stands on.
    std::vector<QString> levelLocations;
    // Inactive levels leave the vector empty, and every listed location then starts unticked.
    for (int row = 0; levels->Active() && row < levels->RowCount(); ++row)
        levelLocations.push_back(
            levels->RowValue(row, levels->FieldByName(QStringLiteral("location_id"))->Index())
                .toString());
    for (int row = 0; row < locations->RowCount(); ++row) {
        const auto value = [&](const char *AField) {
            return locations->RowValue(row, locations->FieldByName(QLatin1String(AField))->Index());
        };
        // A location that is not active is left out even when it is stocked, so ApplyChanges
        // cannot touch its level.
        if (!value("isActive").toBool())
            continue;
        const QString id = value("id").toString();
        const bool stocked =
            std::find(levelLocations.begin(), levelLocations.end(), id) != levelLocations.end();
        auto *item = new QListWidgetItem(value("name").toString(), FListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(stocked ? Qt::Checked : Qt::Unchecked);
        item->setData(LocationIDRole, id);
        item->setData(InitialStateRole, stocked ? 1 : 0);
        // A list item stretches across the list; only its height is its own.
        item->setSizeHint(QSize(0, KItemHeight));
    }
}

void TFrameInventoryEditLocations::Close(TModalResult AResult)
{
    if (TFrameInventoryPopup *popup = TFrameInventoryPopup::Of(this))
        popup->CloseWith(AResult);
}

// Sends one mutation for each item whose tick differs from its first state. With A stocked and B
// and C not, unticking A and ticking B deactivates A's level and activates B, while C is passed
// over. Each mutation carries its own Reread, so two changes ask for two reloads. Without levels
// from Init nothing is sent.
void TFrameInventoryEditLocations::ApplyChanges()
{
    if (!FModelInventoryLevels)
        return;
    const QString itemID = FModelInventoryLevels->InventoryID();
    TQelDataSet *levels = FModelInventoryLevels->ViewData();
    for (int i = 0; i < FListBox1->count(); ++i) {
        const QListWidgetItem *item = FListBox1->item(i);
        const bool checked = item->checkState() == Qt::Checked;
        if (checked == (item->data(InitialStateRole).toInt() == 1))
            continue;
        const QString locationID = item->data(LocationIDRole).toString();
        // Activating names the item and the location. Deactivating needs the id of the level
        // itself, so its row is located first, and a location without a row is skipped.
        if (checked)
            TModelInventoryLevelsApiData::Activate(itemID, locationID, item->text(), Reread());
        else if (levels->Active() && levels->Locate(QStringLiteral("location_id"), locationID))
            TModelInventoryLevelsApiData::Deactivate(
                levels->FieldByName(QStringLiteral("id"))->AsString(), item->text(), Reread());
    }
}

TMutationFinishEvent TFrameInventoryEditLocations::Reread() const
{
    // The levels' owner may be gone when the store answers (a row change, a store switch).
    QPointer<TFrameBase> view = FView;
    TViewModelInventoryLevels *levels = FModelInventoryLevels;
    // The callback captures nothing of this frame, which may be gone by then as well. The levels
    // are a plain pointer used only after the check of the view, so they must live at least as
    // long as the view does.
    return [view, levels](TShopifyMutation *, TShopifyPayload *) {
        if (!view)
            return;
        // The id is read when the answer comes, not when the mutation is sent, so the item the
        // levels stand for by then is reloaded.
        levels->Refresh({{QStringLiteral("InventoryID"), levels->InventoryID()},
                         TModelParamsHelper::ReloadData(true)});
    };
}
