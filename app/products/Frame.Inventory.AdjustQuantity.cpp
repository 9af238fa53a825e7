/*
 * Keeps a change and the resulting quantity in step around a fixed starting quantity, and closes
 * the pop-up with the user's answer. A user's edit in one box runs AdjustChanged or NewChanged,
 * which sets the other box with its signals blocked, so the update does not come back. Init and
 * ResetAdjust belong together at an opening: the first sets the starting quantity and "New", the
 * second puts the change back to 0.
 */
#include "Frame.Inventory.AdjustQuantity.h"

#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Frame.Inventory.Popup.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.StdCtrls.h"

namespace {
QString TrFrameInventoryAdjustQuantity(const char *AText)
{
    return QCoreApplication::translate("TFrameInventoryAdjustQuantity", AText);
}

// The limits of a 32-bit integer, so that the cast in IntValue stays within int.
constexpr double MinQuantity = std::numeric_limits<qint32>::min();
constexpr double MaxQuantity = std::numeric_limits<qint32>::max();

QWidget *LabelledLine(QWidget *AParent, const QString &AName, const QString &ACaption,
                      QWidget *ABox)
{
    auto *line = new QWidget(AParent);
    line->setObjectName(AName);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(ACaption, line);
    label->setObjectName(AName == QLatin1String("Layout1") ? QStringLiteral("Label1")
                                                           : QStringLiteral("Label2"));
    layout->addWidget(label, 1);
    ABox->setParent(line);
    ABox->setFixedSize(100, 30);
    layout->addWidget(ABox);
    return line;
}
} // namespace

namespace qel {
TWholeNumberBox::TWholeNumberBox(QWidget *AParent) : TQelNumberBox(AParent)
{
    // Decimals let a fraction be typed at all; valueFromText then cuts it off.
    setDecimals(6);
    setRange(MinQuantity, MaxQuantity);
    SetUseMouseWheel(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

int TWholeNumberBox::IntValue() const
{
    // A value set by code does not pass through valueFromText and may hold a fraction. The cut
    // goes toward zero: 2.7 gives 2 and -2.7 gives -2.
    return int(std::trunc(value()));
}

double TWholeNumberBox::valueFromText(const QString &AText) const
{
    return std::trunc(TQelNumberBox::valueFromText(AText));
}

QString TWholeNumberBox::textFromValue(double AValue) const
{
    // A copy, so the box's own locale stays unchanged. 12500 appears without a group separator,
    // and the cast to a whole number keeps the six decimals out of the text.
    QLocale plain = locale();
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(qint64(std::trunc(AValue)));
}
} // namespace qel

TFrameInventoryAdjustQuantity::TFrameInventoryAdjustQuantity(QWidget *AOwner) : TFrameBase(AOwner)
{
    resize(287, 125);
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    FNumberBoxAdjQty = new qel::TWholeNumberBox;
    FNumberBoxAdjQty->setObjectName(QStringLiteral("NumberBoxAdjQty"));
    FNumberBoxNewQty = new qel::TWholeNumberBox;
    FNumberBoxNewQty->setObjectName(QStringLiteral("NumberBoxNewQty"));
    layout->addWidget(LabelledLine(LayoutClient(), QStringLiteral("Layout1"),
                                   TrFrameInventoryAdjustQuantity("Adjust by"), FNumberBoxAdjQty));
    layout->addSpacing(8);
    layout->addWidget(LabelledLine(LayoutClient(), QStringLiteral("Layout2"),
                                   TrFrameInventoryAdjustQuantity("New"), FNumberBoxNewQty));
    layout->addStretch(1);

    // Sets FBtnOk and FBtnCancel, so it has to come before the connects below.
    layout->addWidget(CreateApplyCancelFooter(LayoutClient(), FBtnOk, FBtnCancel));

    connect(FNumberBoxAdjQty, &TQelNumberBox::UserChanged, this, [this] { AdjustChanged(); });
    connect(FNumberBoxNewQty, &TQelNumberBox::UserChanged, this, [this] { NewChanged(); });
    connect(FBtnOk, &QPushButton::clicked, this, [this] { Close(mrOk); });
    connect(FBtnCancel, &QPushButton::clicked, this, [this] { Close(mrCancel); });
}

void TFrameInventoryAdjustQuantity::Init(double AValue)
{
    OldValue = AValue;
    const QSignalBlocker blocker(FNumberBoxNewQty);
    FNumberBoxNewQty->setValue(AValue);
}

void TFrameInventoryAdjustQuantity::ResetAdjust()
{
    {
        // With the signal blocked "New" is not recalculated; it keeps what Init or the last edit
        // put there.
        const QSignalBlocker blocker(FNumberBoxAdjQty);
        FNumberBoxAdjQty->setValue(0);
    }
    FNumberBoxAdjQty->setFocus();
    // With the 0 selected, the first typed digit replaces it.
    FNumberBoxAdjQty->selectAll();
}

void TFrameInventoryAdjustQuantity::AdjustChanged()
{
    const QSignalBlocker blocker(FNumberBoxNewQty);
    // Starting from 10, an adjustment of -3 shows 7. OldValue is a double, so the sum cannot
    // overflow an int.
    FNumberBoxNewQty->setValue(FNumberBoxAdjQty->IntValue() + OldValue);
}

void TFrameInventoryAdjustQuantity::NewChanged()
{
    const QSignalBlocker blocker(FNumberBoxAdjQty);
    // The reverse way: starting from 10, a typed 7 gives -3.
    FNumberBoxAdjQty->setValue(FNumberBoxNewQty->IntValue() - OldValue);
}

void TFrameInventoryAdjustQuantity::Close(TModalResult AResult)
{
    // Outside a pop-up there is nothing to close, and the click has no effect.
    if (TFrameInventoryPopup *popup = TFrameInventoryPopup::Of(this))
        popup->CloseWith(AResult);
}
