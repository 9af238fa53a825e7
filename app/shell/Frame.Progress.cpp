#include "Frame.Progress.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QTimer>

#include "Qel.FMX.Controls.h"

namespace {
// The running indicator: an arc that turns a step on every tick of the overlay's animation,
// over a faint ring, in the colour its style gives.
class TAniIndicator final : public QWidget
{
public:
    explicit TAniIndicator(QWidget *AParent) : QWidget(AParent) {}

    void Step()
    {
        FAngle = (FAngle + StepAngle) % 360;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = palette().color(QPalette::WindowText);
        QColor ring = color;
        ring.setAlpha(50);
        const qreal side = std::min(width(), height()) - 2 * PenWidth;
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        painter.setPen(QPen(ring, PenWidth));
        painter.drawEllipse(box);
        painter.setPen(QPen(color, PenWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(box, -FAngle * 16, ArcAngle * 16);
    }

private:
    static constexpr int StepAngle = 30;
    static constexpr int ArcAngle = 100;
    static constexpr qreal PenWidth = 5;
    int FAngle = 0;
};
} // namespace

TFrameProgress::TFrameProgress(QObject *AOwner) : QWidget(qobject_cast<QWidget *>(AOwner))
{
    setObjectName(QStringLiteral("FrameProgress"));
    resize(320, 240);
    auto *layout = new QGridLayout(this);
    auto *indicator = new TAniIndicator(this);
    FIndicator = indicator;
    FIndicator->setObjectName(QStringLiteral("AniIndicator"));
    FIndicator->setFixedSize(64, 64);
    qel::SetStyleLookup(FIndicator, QStringLiteral("ani.indicator.logo"));
    layout->addWidget(FIndicator, 0, 0, Qt::AlignCenter);
    FAnimation = new QTimer(this);
    FAnimation->setInterval(50);
    connect(FAnimation, &QTimer::timeout, this, [indicator] { indicator->Step(); });
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    FitParent();
    hide();
}

bool TFrameProgress::IsAnimating() const
{
    return FAnimation->isActive();
}

void TFrameProgress::ShowSplash()
{
    FitParent();
    raise();
    show();
    FAnimation->start();
    // Painted with the next pass of the event loop, which comes at once when the list waits for
    // the store; a page that comes from the cache hides the overlay before it is ever painted,
    // so the window is not painted twice, once with the overlay over an empty grid.
}

void TFrameProgress::HideSplash()
{
    hide();
    FAnimation->stop();
}

bool TFrameProgress::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == parentWidget() && AEvent->type() == QEvent::Resize)
        FitParent();
    return QWidget::eventFilter(AWatched, AEvent);
}

void TFrameProgress::FitParent()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}
