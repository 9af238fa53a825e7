#pragma once

#include <QPointer>

#include "Frame.Base.h"
#include "Qel.UITypes.h"

class QLabel;
#include "Frame.Inventory.Popup.h"
#include <QToolButton>
class TQelKeyVerticalGrid;
#include "Qel.FMX.VerticalGrid.h"
class TQelDataSet;
class TViewModelInventoryLevels;

// One location block of the quantity frame: the location's name above its "Available" and
// "Incoming" rows; the arrow of "Available" opens the adjust pop-up, whose Apply sends one
// "inventoryAdjustQuantity" at once.
class TFrameInventoryLevelLocation : public TFrameBase
{
    Q_OBJECT

public:
    explicit TFrameInventoryLevelLocation(QWidget *AOwner = nullptr);
    ~TFrameInventoryLevelLocation() override;

    // The levels view model (not owned) and the frame that owns it: the end of an adjustment
    // reaches the view model only while that frame lives.
    void SetViewModel(TViewModelInventoryLevels *AViewModel, TFrameBase *AModelOwner);
    // Shows the levels row the table's cursor stands on: its rows take the values; they
    // are made anew only when there are none yet or the show-IDs flag has changed.
    void RefreshLocationsControls();
    // The component name of a location ID: other characters than letters, digits and "_"
    // become "_", a leading digit gets "_" in front.
    static QString ComponentName(const QString &ALocationID);

    QLabel *Label1() const { return FLabel1; }
    TQelKeyVerticalGrid *Grid() const { return FGrid; }
    TQelVerticalGridRow *RowAvailable() const { return FRowAvailable; }
    TQelVerticalGridRow *RowIncoming() const { return FRowIncoming; }
    QToolButton *AdjustButton() const { return FAdjustButton; }
    TFrameInventoryPopup *AdjustPopup() const { return FAdjustQty; }
    // The block's height: its grid and the label with their margins.
    int BlockHeight() const;

protected:
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("quantity"); }

private:
    void AddLocationRows(TQelDataSet *ALevels, const QString &ALocationID);
    void BindLocationRows(TQelDataSet *ALevels, const QString &ALocationID);
    void OpenAdjust();
    void AdjustClosed(TModalResult AResult);
    void WriteAvailableBack(int AValue);

    TViewModelInventoryLevels *FViewModel = nullptr;
    QPointer<TFrameBase> FModelOwner;
    QPointer<TQelVerticalGridRow> FRowAvailable;
    QPointer<TQelVerticalGridRow> FRowIncoming;
    QPointer<TFrameInventoryPopup> FAdjustQty;
    QPointer<QToolButton> FAdjustButton;
    QLabel *FLabel1 = nullptr;
    TQelKeyVerticalGrid *FGrid = nullptr;
    // The rows there are were made with the show-IDs flag on.
    bool FRowsShowIDs = false;
};
