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
// location that stocks the item.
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
    TFrameInventoryPopup *EditLocationsPopup() const { return FFrameEditLocations; }

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;
    // Opens "Edit locations" (its button's click).
    void EditLocations();

protected:
    void DoUpdateView(const TModelArgs &Args) override;
    IInterface *GetViewModelObject() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("quantity"); }

private:
    void RebuildLocations();
    void FreeLocations();
    void UpdateHeight();

    std::unique_ptr<TViewModelInventoryLevels> FViewModel;
    std::vector<QPointer<TFrameInventoryLevelLocation>> FLocationFrames;
    QPointer<TFrameInventoryPopup> FFrameEditLocations;
    QWidget *FLayout1 = nullptr;
    TQelButton *FButton1 = nullptr;
};
