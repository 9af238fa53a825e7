#pragma once

#include <memory>

#include <QPointer>

#include "Frame.Bind.h"

class QScrollArea;
class TBindingsList;
class TFrameInventoryQuantity;
class TQelDataSet;
class TQelDataSetModel;
class TQelKeyVerticalGrid;
#include "Qel.FMX.VerticalGrid.h"
class TViewModelInventoryItem;

// The "Quantity" tab of the variants frame: the focused variant's inventory rows (bound to the
// variant record of the bind source it is given) above the quantity frame with its location
// blocks. Updated with ("InventoryID", the variant's inventory item) and ("ReloadData", ...).
class TFrameInventoryMain : public TFrameBind
{
    Q_OBJECT

public:
    explicit TFrameInventoryMain(QWidget *AOwner = nullptr);
    ~TFrameInventoryMain() override;

    TViewModelInventoryItem *ViewModel() const { return FViewModel.get(); }
    TFrameInventoryQuantity *FrameQuantity() const { return FFrameQuantity; }
    TQelKeyVerticalGrid *Grid() const { return FGrid; }

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

protected:
    // The bind source is a data set model over the variant table.
    void DoSetBindSourceDB(QObject *AValue) override;
    void AfterCreateView() override;
    void SetupView() override;
    void DoUpdateView(const TModelArgs &Args) override;
    IInterface *GetViewModelObject() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("quantity"); }
    // The rows follow the variant only while the tab is shown: each check box they set again
    // restyles itself, twice for every product passed.
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    void AddRows();
    void LinkRows();
    TQelDataSet *ParentDataSet() const;

    std::unique_ptr<TViewModelInventoryItem> FViewModel;
    TFrameInventoryQuantity *FFrameQuantity = nullptr;
    TQelDataSetModel *FBindSourceDB = nullptr; // own, over the item's table
    QPointer<TQelVerticalGridRow> LRowInventoryID;
    QScrollArea *FScrollBox1 = nullptr;
    TQelKeyVerticalGrid *FGrid = nullptr;
    TBindingsList *FBindingsList = nullptr;
};
