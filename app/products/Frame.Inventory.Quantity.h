#pragma once

#include <memory>
#include <vector>

#include <QPointer>

#include "Frame.Bind.h"

class TFrameInventoryLevelLocation;
#include "Frame.Inventory.Popup.h"
class TQelButton;
class TViewModelInventoryLevels;

// The quantity part of the inventory tab: the "Edit locations" button over one block per
// location that stocks the item. A block stays while its location does and takes the values of
// each item shown; while the frame is hidden the blocks wait until it is shown again.
class TFrameInventoryQuantity : public TFrameBind
{
    Q_OBJECT

public:
    explicit TFrameInventoryQuantity(QWidget *AOwner = nullptr);
    ~TFrameInventoryQuantity() override;

    TViewModelInventoryLevels *ViewModel() const { return FViewModel.get(); }
    const std::vector<QPointer<TFrameInventoryLevelLocation>> &LocationFrames() const
    {
        return FLocationFrames;
    }
    TQelButton *Button1() const { return FButton1; }
    // The blocks are behind the levels table (laid out when the frame is shown).
    bool LocationsStale() const { return FLocationsStale; }
    TFrameInventoryPopup *EditLocationsPopup() const { return FFrameEditLocations; }

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;
    // Opens "Edit locations" (its button's click).
    void EditLocations();

protected:
    void DoUpdateView(const TModelArgs &Args) override;
    IInterface *GetViewModelObject() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("quantity"); }
    void showEvent(QShowEvent *AEvent) override;

private:
    // The blocks follow the levels table now when the frame is seen, else once it is shown.
    void RebuildLocations();
    void LayOutLocations();
    // The block of ALocationID, kept from before or new.
    TFrameInventoryLevelLocation *TakeLocationFrame(const QString &ALocationID);
    void PlaceLocationFrames();
    void FreeLocations();
    void UpdateHeight();

    std::unique_ptr<TViewModelInventoryLevels> FViewModel;
    std::vector<QPointer<TFrameInventoryLevelLocation>> FLocationFrames;
    // Blocks of locations not shown now, hidden, for when their location comes back.
    std::vector<QPointer<TFrameInventoryLevelLocation>> FSpareFrames;
    QPointer<TFrameInventoryPopup> FFrameEditLocations;
    QWidget *FLayout1 = nullptr;
    TQelButton *FButton1 = nullptr;
    bool FLocationsStale = false;
};
