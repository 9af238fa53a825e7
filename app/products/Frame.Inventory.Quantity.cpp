#include "Frame.Inventory.Quantity.h"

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
    FButton1->setEnabled(false);
    bar->addWidget(FButton1);
    bar->addStretch(1);
    layout->addWidget(FLayout1);
    layout->addStretch(1);
    connect(FButton1, &QPushButton::clicked, this, [this] { EditLocations(); });
}

TFrameInventoryQuantity::~TFrameInventoryQuantity()
{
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
    for (const QPointer<TFrameInventoryLevelLocation> &frame : FLocationFrames)
        if (frame) {
            frame->hide();
            frame->setParent(nullptr);
            frame->deleteLater();
        }
    FLocationFrames.clear();
}

void TFrameInventoryQuantity::RebuildLocations()
{
    FreeLocations();
    // Locations belong to one inventory item; without one there is nothing to change.
    FButton1->setEnabled(!FViewModel->InventoryID().isEmpty());
    TQelDataSet *levels = FViewModel->ViewData();
    if (!levels->Active()) {
        UpdateHeight();
        return;
    }
    auto *layout = static_cast<QVBoxLayout *>(LayoutClient()->layout());
    levels->DisableControls();
    levels->First();
    while (!levels->Eof()) {
        const QString locationID = levels->FieldByName(QStringLiteral("location_id"))->AsString();
        if (locationID.isEmpty())
            break;
        auto *frame = new TFrameInventoryLevelLocation(LayoutClient());
        frame->AfterConstruction();
        FLocationFrames.emplace_back(frame);
        SetFrameTagString(frame, locationID);
        frame->setObjectName(TFrameInventoryLevelLocation::ComponentName(locationID));
        frame->SetViewModel(FViewModel.get(), this);
        layout->insertWidget(layout->count() - 1, frame);
        frame->RefreshLocationsControls();
        frame->Show();
        levels->Next();
    }
    levels->EnableControls();
    UpdateHeight();
}

void TFrameInventoryQuantity::UpdateHeight()
{
    int height = FLayout1->height() + 1;
    for (const QPointer<TFrameInventoryLevelLocation> &frame : FLocationFrames)
        if (frame)
            height += frame->height() + 2;
    setFixedHeight(height);
}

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
    QPointer<TFrameInventoryQuantity> self = this;
    const TModalResult result = FFrameEditLocations->Popup(FButton1, false);
    if (self && TFrameInventoryPopup::IsPositive(result))
        content->ApplyChanges();
}
