/*
 * Lets a window be moved, maximised, restored, minimised and closed through ordinary widgets that
 * are handed in one by one. The first control that is not null decides which window they act on,
 * and an event filter on that window and on the title area handles dragging, double clicks and the
 * maximised size. FAppResRect links the parts: Maximize stores the normal geometry in it, Restore
 * uses and empties it, and a double click reads it to choose between the two.
 */
#include "Shopify.MainViewCtrls.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

// window() gives the outermost ancestor at this moment, so a control has to be inside its window
// before it is assigned.
void TMainViewCtrls::TakeForm(QWidget *AControl)
{
    if (FMainForm || !AControl)
        return;
    FMainForm = AControl->window();
    FMainForm->installEventFilter(this);
}

void TMainViewCtrls::AssignTitleArea(QWidget *AControl)
{
    if (AControl == FTitleArea)
        return;
    if (FTitleArea)
        FTitleArea->removeEventFilter(this);
    FTitleArea = AControl;
    TakeForm(AControl);
    if (AControl)
        AControl->installEventFilter(this);
}

void TMainViewCtrls::AssignSizeGrip(QWidget *AControl)
{
    FSizeGrip = AControl;
    TakeForm(AControl);
    UpdateButtons();
}

void TMainViewCtrls::AssignSystemClose(QAbstractButton *AControl)
{
    FSystemClose = AControl;
    TakeForm(AControl);
    if (!AControl)
        return;
    // Out of the click's handler: the close may ask a question and frees the window.
    connect(AControl, &QAbstractButton::clicked, this, [this] {
        if (FMainForm)
            QMetaObject::invokeMethod(FMainForm, &QWidget::close, Qt::QueuedConnection);
    });
}

void TMainViewCtrls::AssignSystemMax(QAbstractButton *AControl)
{
    FSystemMax = AControl;
    TakeForm(AControl);
    if (AControl)
        connect(AControl, &QAbstractButton::clicked, this, [this] { Maximize(); });
    UpdateButtons();
}

void TMainViewCtrls::AssignSystemMin(QAbstractButton *AControl)
{
    FSystemMin = AControl;
    TakeForm(AControl);
    if (AControl)
        connect(AControl, &QAbstractButton::clicked, this, [this] {
            if (FMainForm)
                FMainForm->showMinimized();
        });
}

void TMainViewCtrls::AssignSystemRes(QAbstractButton *AControl)
{
    FSystemRes = AControl;
    TakeForm(AControl);
    if (!AControl)
        return;
    AControl->hide();
    connect(AControl, &QAbstractButton::clicked, this, [this] { Restore(); });
}

void TMainViewCtrls::Maximize()
{
    if (!FMainForm)
        return;
    // Read first, since geometry() gives the maximised rectangle afterwards.
    FAppResRect = FMainForm->geometry();
    FMainForm->showMaximized();
    UpdateButtons();
}

void TMainViewCtrls::Restore()
{
    if (!FMainForm)
        return;
    FMainForm->showNormal();
    UpdateButtons();
    // Comes after showNormal: while the window is still maximised, a resize would lead to
    // FitToWorkArea and be overruled. Emptying the rectangle lets the next double click maximise
    // again.
    if (!FAppResRect.isEmpty()) {
        FMainForm->setGeometry(FAppResRect);
        FAppResRect = QRect();
    }
}

void TMainViewCtrls::UpdateButtons()
{
    const bool maximized = FMainForm && FMainForm->isMaximized();
    if (FSystemMax)
        FSystemMax->setVisible(!maximized);
    if (FSizeGrip)
        FSizeGrip->setVisible(!maximized);
    if (FSystemRes)
        FSystemRes->setVisible(maximized);
}

void TMainViewCtrls::FitToWorkArea()
{
    const QScreen *screen = FMainForm->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QSize minimum = FMainForm->minimumSize();
    // With a work area of 1280 x 680 and a minimum of 1300 x 600, the minimum becomes 1280 x 600;
    // otherwise Qt would hold the window wider than the area.
    if (area.width() < minimum.width() || area.height() < minimum.height()) {
        minimum = minimum.boundedTo(area.size());
        FMainForm->setMinimumSize(minimum);
    }
    const QSize size =
        area.size().expandedTo(FMainForm->minimumSize()).boundedTo(FMainForm->maximumSize());
    const QRect target(area.topLeft(), size);
    // setGeometry sends another resize that leads back here while the window is maximised; the
    // comparison ends that round.
    if (FMainForm->geometry() != target)
        FMainForm->setGeometry(target);
}

bool TMainViewCtrls::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FMainForm && AEvent->type() == QEvent::Resize && FMainForm->isMaximized())
        FitToWorkArea();
    if (AWatched == FTitleArea && FMainForm) {
        // Cast per case: the title area gets other events than the mouse's too.
        switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton &&
                !FMainForm->isMaximized() && FMainForm->windowHandle())
                FMainForm->windowHandle()->startSystemMove();
            break;
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
                // A stored rectangle counts as maximised even if the window state says otherwise,
                // as there is then a geometry to go back to.
                if (!FMainForm->isMaximized() && FAppResRect.isEmpty())
                    Maximize();
                else
                    Restore();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}
