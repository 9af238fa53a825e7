#include "Qel.FMX.NumberBox.h"

#include <algorithm>

#include <QKeyEvent>
#include <QWheelEvent>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"

TQelNumberBox::TQelNumberBox(QWidget *AParent)
    : QDoubleSpinBox(AParent), FModel(new TQelNumberBoxModel(this))
{
    qel::SetStyleLookup(this, QStringLiteral("numberboxstyle"));
    setObjectName(QString());
    setRange(0, 100);
    setDecimals(0);
    setAccelerated(false);
    connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
        if (FUserAction)
            emit UserChanged();
    });
}

namespace {
// Marks what runs inside as the merchant's action.
class TUserAction
{
public:
    explicit TUserAction(bool &AFlag) : FFlag(AFlag), FOld(AFlag) { FFlag = true; }
    ~TUserAction() { FFlag = FOld; }

private:
    bool &FFlag;
    bool FOld;
};
} // namespace

void TQelNumberBox::stepBy(int ASteps)
{
    TUserAction action(FUserAction);
    QDoubleSpinBox::stepBy(ASteps);
}

TQelNumberBox::~TQelNumberBox() = default;

void TQelNumberBox::SetVertIncrement(double AValue)
{
    FModel->VertIncrement = std::max(AValue, 0.0);
}

void TQelNumberBox::keyPressEvent(QKeyEvent *AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Not a step: the key goes on to the parent (a grid moves its row).
        AEvent->ignore();
        return;
    default: {
        TUserAction action(FUserAction);
        QDoubleSpinBox::keyPressEvent(AEvent);
    }
    }
}

void TQelNumberBox::wheelEvent(QWheelEvent *AEvent)
{
    const int delta = AEvent->angleDelta().y();
    // A wheel that reaches the box was taken by no event filter before it.
    if (!FModel->UseMouseWheel || delta == 0) {
        AEvent->ignore();
        return;
    }
    TUserAction action(FUserAction);
    setValue(value() + (delta > 0 ? 1 : -1) * FModel->VertIncrement);
    AEvent->accept();
}

namespace qel {
void RegisterNumberBoxClasses()
{
    TClassRegistry::Instance().Register<TQelNumberBox>(QStringLiteral("TQelNumberBox"));
}
} // namespace qel
