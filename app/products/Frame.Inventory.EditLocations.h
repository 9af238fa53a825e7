#pragma once

#include <QPointer>

#include "Frame.Base.h"
#include "Qel.UITypes.h"
#include "Shopify.Mutations.h"

class QListWidget;
class TQelButton;
class TViewModelInventoryLevels;
class TViewModelLocations;

// The "Edit locations" pop-up's content: the store's active locations as a check list, ticked
// where the item has a level. Apply sends one "inventoryActivate" per newly ticked location and
// one "inventoryDeactivate" per unticked location that has a level, then the levels are read
// again.
class TFrameInventoryEditLocations : public TFrameBase
{
    Q_OBJECT

public:
    explicit TFrameInventoryEditLocations(QWidget *AOwner = nullptr);
    ~TFrameInventoryEditLocations() override;

    // AView owns the levels view model AModelInventoryLevels; the list is filled at once when
    // the locations are loaded, else when they have been.
    void Init(TFrameBase *AView, TViewModelInventoryLevels *AModelInventoryLevels);
    void ApplyChanges();

    QListWidget *ListBox1() const { return FListBox1; }
    TQelButton *BtnOk() const { return FBtnOk; }
    TQelButton *BtnCancel() const { return FBtnCancel; }

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

protected:
    void DoUpdateView(const TModelArgs &Args) override;

private:
    void Fill();
    void Close(TModalResult AResult);
    // The finish of a store change: it reads the levels again.
    TMutationFinishEvent Reread() const;

    TViewModelLocations *FModelLocations = nullptr; // shared, from the model factory
    TViewModelInventoryLevels *FModelInventoryLevels = nullptr;
    QPointer<TFrameBase> FView;
    QListWidget *FListBox1 = nullptr;
    TQelButton *FBtnOk = nullptr;
    TQelButton *FBtnCancel = nullptr;
};
