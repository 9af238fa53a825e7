#pragma once

#include "Frame.Base.h"
#include "Qel.FMX.NumberBox.h"
#include "Qel.UITypes.h"

class QLabel;
class TQelButton;

namespace qel {
// A number box for whole quantities: a typed fraction is cut off (2.7 keeps 2), never rounded,
// and the wheel does not change it.
class TWholeNumberBox : public TQelNumberBox
{
    Q_OBJECT

public:
    explicit TWholeNumberBox(QWidget *AParent = nullptr);

    // The value as a whole number.
    int IntValue() const;

protected:
    double valueFromText(const QString &AText) const override;
    QString textFromValue(double AValue) const override;
};
} // namespace qel

// The adjust pop-up's content: "Adjust by" and "New" follow each other around the quantity the
// pop-up opened with.
class TFrameInventoryAdjustQuantity : public TFrameBase
{
    Q_OBJECT

public:
    explicit TFrameInventoryAdjustQuantity(QWidget *AOwner = nullptr);

    double OldValue = 0;
    // The quantity the pop-up opens with: "New" shows it.
    void Init(double AValue);
    // "Adjust by" back to 0, with the focus (each showing).
    void ResetAdjust();

    qel::TWholeNumberBox *NumberBoxAdjQty() const { return FNumberBoxAdjQty; }
    qel::TWholeNumberBox *NumberBoxNewQty() const { return FNumberBoxNewQty; }
    TQelButton *BtnOk() const { return FBtnOk; }
    TQelButton *BtnCancel() const { return FBtnCancel; }

private:
    void AdjustChanged();
    void NewChanged();
    void Close(TModalResult AResult);

    qel::TWholeNumberBox *FNumberBoxAdjQty = nullptr;
    qel::TWholeNumberBox *FNumberBoxNewQty = nullptr;
    TQelButton *FBtnOk = nullptr;
    TQelButton *FBtnCancel = nullptr;
};
