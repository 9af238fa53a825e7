/*
 * Keeps a column of location blocks in step with the levels table and opens the pop-up that edits
 * the item's locations. A refresh or a message from the view model marks the layout stale; the
 * blocks are laid out at once if the frame is visible, otherwise at its next show event. Laying
 * out walks the table, takes a block for each row, reuses blocks by name and sets the rest aside
 * as spares. The blocks share this frame's view model and read the row under its cursor, so each
 * is refreshed before the cursor moves on.
 */
#include "Frame.Inventory.Quantity.h"

#include <algorithm>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Frame.Inventory.EditLocations.h"
#include "Frame.Inventory.LevelLocation.h"
#include "Frame.Inventory.Popup.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.MainThread.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.ViewModel.InventoryLevels.h"

namespace {
QString TrFrameInventoryQuantity(const char *AText)
{
    return QCoreApplication::translate("TFrameInventoryQuantity", AText);
}
} // namespace

TFrameInventoryQuantity::TFrameInventoryQuantity(QWidget *AOwner)
    : TFrameBind(AOwner), FViewModel(std::make_unique<TViewModelInventoryLevels>())
{
    FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                   &TFrameBase::OnViewModelMessaging));
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    FLayout1 = new QWidget(LayoutClient());
    FLayout1->setObjectName(QStringLiteral("Layout1"));
    FLayout1->setFixedHeight(36);
    auto *bar = new QHBoxLayout(FLayout1);
    bar->setContentsMargins(0, 2, 0, 2);
    FButton1 = new TQelButton(FLayout1);
    FButton1->setObjectName(QStringLiteral("Button1"));
    FButton1->SetText(TrFrameInventoryQuantity("Edit locations"));
    qel::SetStyleLookup(FButton1, QStringLiteral("toolbutton"));
    if (TdmStyles *styles = TdmStyles::Instance())
        FButton1->setIcon(styles->ImageList()->Icon(14));
    // There is no inventory item yet; RebuildLocations enables the button once there is one.
    FButton1->setEnabled(false);
    bar->addWidget(FButton1);
    bar->addStretch(1);
    layout->addWidget(FLayout1);
    // The stretch stays last: PlaceLocationFrames inserts the blocks between the bar and it.
    layout->addStretch(1);
    connect(FButton1, &QPushButton::clicked, this, [this] { EditLocations(); });
}

TFrameInventoryQuantity::~TFrameInventoryQuantity()
{
    // Done first, so that no message starts a new layout while the blocks are being let go.
    FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                     &TFrameBase::OnViewModelMessaging));
    FreeLocations();
}

QString TFrameInventoryQuantity::GetViewTitle()
{
    return TrFrameInventoryQuantity("Quantity");
}

IInterface *TFrameInventoryQuantity::GetViewModelObject()
{
    return FViewModel.get();
}

void TFrameInventoryQuantity::DoUpdateView(const TModelArgs &Args)
{
    FViewModel->Refresh(Args);
    // Shows what the table holds right now; rows that arrive later come in through vmDataShown.
    RebuildLocations();
}

void TFrameInventoryQuantity::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID,
                                                   TMessageBase *AData)
{
    switch (AMsgID) {
    case qel::vmDataShown:
        RebuildLocations();
        break;
    case qel::vmEditing:
    case qel::vmEditEnded:
        if (TViewModel *parent = ParentViewModel())
            parent->ForwardMessage(Sender, AMsgID, AData);
        if (AMsgID == qel::vmEditEnded) {
            // Once more after the listener call has finished.
            QPointer<TFrameInventoryQuantity> self = this;
            // The frame may be gone by the time the queued call runs, so it holds a guarded
            // pointer instead of this.
            TMainThread::Queue([self] {
                if (self)
                    self->RebuildLocations();
            });
        }
        break;
    default:
        TFrameBase::OnViewModelMessaging(Sender, AMsgID, AData);
        break;
    }
}

void TFrameInventoryQuantity::FreeLocations()
{
    // A block may be in its own event (the adjust pop-up); it goes after that.
    for (auto *frames : {&FLocationFrames, &FSpareFrames}) {
        for (const QPointer<TFrameInventoryLevelLocation> &frame : *frames)
            if (frame) {
                frame->hide();
                // Without a parent the block is not deleted along with this frame's children but
                // only by its own deferred deletion.
                frame->setParent(nullptr);
                frame->deleteLater();
            }
        frames->clear();
    }
}

// Cheap to call often: five calls while the frame is hidden lead to one layout when it is shown.
void TFrameInventoryQuantity::RebuildLocations()
{
    // Locations belong to one inventory item; without one there is nothing to change.
    FButton1->setEnabled(!FViewModel->InventoryID().isEmpty());
    // Laying blocks out costs most of a product change: a hidden tab does it when shown.
    FLocationsStale = true;
    if (isVisible())
        LayOutLocations();
}

void TFrameInventoryQuantity::showEvent(QShowEvent *AEvent)
{
    TFrameBind::showEvent(AEvent);
    if (FLocationsStale)
        LayOutLocations();
}

// With blocks A and B on show and levels for B and C, B is taken over, C comes from the spares or
// is made, and A, left in the old list, is hidden and becomes a spare.
void TFrameInventoryQuantity::LayOutLocations()
{
    FLocationsStale = false;
    std::vector<QPointer<TFrameInventoryLevelLocation>> shown;
    TQelDataSet *levels = FViewModel->ViewData();
    if (levels->Active()) {
        // Keeps linked controls from following the cursor through the walk. The loop is left only
        // by its condition or the break, so EnableControls below is reached either way.
        levels->DisableControls();
        levels->First();
        while (!levels->Eof()) {
            const QString locationID =
                levels->FieldByName(QStringLiteral("location_id"))->AsString();
            // Blocks are found by location ID, so a row without one ends the walk and the rows
            // after it get no block.
            if (locationID.isEmpty())
                break;
            TFrameInventoryLevelLocation *frame = TakeLocationFrame(locationID);
            frame->RefreshLocationsControls();
            shown.emplace_back(frame);
            levels->Next();
        }
        levels->EnableControls();
    }
    for (const QPointer<TFrameInventoryLevelLocation> &frame : FLocationFrames)
        if (frame) {
            frame->hide();
            FSpareFrames.push_back(frame);
        }
    const bool moved = shown != FLocationFrames;
    FLocationFrames = std::move(shown);
    if (moved)
        PlaceLocationFrames();
    UpdateHeight();
}

// Looks among the blocks on show first, then among the spares. The block found leaves its list, so
// one layout can't hand it out twice.
TFrameInventoryLevelLocation *TFrameInventoryQuantity::TakeLocationFrame(const QString &ALocationID)
{
    const QString name = TFrameInventoryLevelLocation::ComponentName(ALocationID);
    for (auto *frames : {&FLocationFrames, &FSpareFrames}) {
        const auto found =
            std::find_if(frames->begin(), frames->end(), [&name](const auto &AFrame) {
                return AFrame && AFrame->objectName() == name;
            });
        if (found != frames->end()) {
            TFrameInventoryLevelLocation *frame = *found;
            frames->erase(found);
            // Set again because two IDs can share a component name; the tag has to hold the ID of
            // the current row.
            SetFrameTagString(frame, ALocationID);
            return frame;
        }
    }
    auto *frame = new TFrameInventoryLevelLocation(LayoutClient());
    frame->AfterConstruction();
    SetFrameTagString(frame, ALocationID);
    // Must come before the first refresh, which starts the grid's row keys with this name.
    frame->setObjectName(name);
    // This frame owns the view model, so it is also the one whose life the block checks before a
    // reload.
    frame->SetViewModel(FViewModel.get(), this);
    return frame;
}

void TFrameInventoryQuantity::PlaceLocationFrames()
{
    // Below the button bar, in the order of the levels.
    auto *layout = static_cast<QVBoxLayout *>(LayoutClient()->layout());
    // Spares leave the layout but stay children of the client area, ready for reuse.
    for (const QPointer<TFrameInventoryLevelLocation> &frame : FSpareFrames)
        layout->removeWidget(frame);
    // Index 0 is the button bar. Two blocks get 1 and 2, which moves the stretch to 3; each is
    // removed before it is inserted, so it never sits in the layout twice.
    int index = 1;
    for (const QPointer<TFrameInventoryLevelLocation> &frame : FLocationFrames) {
        layout->removeWidget(frame);
        layout->insertWidget(index++, frame);
        frame->Show();
    }
}

// With the bar at 36 and two blocks of 70 the height is 36 + 1 + 72 + 72 = 181. The block heights
// must be final, so this comes after the refreshes.
void TFrameInventoryQuantity::UpdateHeight()
{
    int height = FLayout1->height() + 1;
    for (const QPointer<TFrameInventoryLevelLocation> &frame : FLocationFrames)
        if (frame)
            height += frame->height() + 2;
    setFixedHeight(height);
}

// The pop-up is made once and reused; Init runs before each showing, so the list fits the current
// item.
void TFrameInventoryQuantity::EditLocations()
{
    if (FViewModel->InventoryID().isEmpty())
        return;
    if (!FFrameEditLocations) {
        auto *content = new TFrameInventoryEditLocations;
        content->AfterConstruction();
        FFrameEditLocations = new TFrameInventoryPopup(this, content, QSize(287, 165));
        FFrameEditLocations->setObjectName(QStringLiteral("EditLocationsPopup"));
    }
    auto *content = static_cast<TFrameInventoryEditLocations *>(FFrameEditLocations->Content());
    content->Init(this, FViewModel.get());
    // The modal loop may outlive this frame. The pop-up is its child and holds the content, so the
    // one check covers the content too.
    QPointer<TFrameInventoryQuantity> self = this;
    const TModalResult result = FFrameEditLocations->Popup(FButton1, false);
    if (self && TFrameInventoryPopup::IsPositive(result))
        content->ApplyChanges();
}
