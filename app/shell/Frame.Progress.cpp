#include "Frame.Progress.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QTimer>

#include "Qel.FMX.Controls.h"

TFrameProgress::TFrameProgress(QObject *AOwner) : QWidget(qobject_cast<QWidget *>(AOwner))
{
    setObjectName(QStringLiteral("FrameProgress"));
    resize(320, 240);
    auto *layout = new QGridLayout(this);
    FIndicator = new QWidget(this);
    FIndicator->setObjectName(QStringLiteral("AniIndicator"));
    FIndicator->setFixedSize(64, 64);
    qel::SetStyleLookup(FIndicator, QStringLiteral("ani.indicator.logo"));
    layout->addWidget(FIndicator, 0, 0, Qt::AlignCenter);
    FAnimation = new QTimer(this);
    FAnimation->setInterval(50);
    connect(FAnimation, &QTimer::timeout, FIndicator, qOverload<>(&QWidget::update));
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
    // One pass of the queue, so the overlay paints before the work starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
