/*
 * Shows a notification as a frameless window that closes itself after a while unless the user
 * takes hold of it. Showing it fits the height to the text and starts both the closing timer and
 * the ring that draws the remaining time. Clicking the ring, or pressing on the header, title or
 * icon to drag, stops both and leaves the window open until it is closed. Closing goes through
 * CloseByOwn, because closeEvent refuses other requests while the application runs on. Program and
 * user resizes are told apart by a flag and the last size the program set.
 */
#include "Qel.FMX.Form.Notification.h"

#include <algorithm>
#include <exception>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Dialogs.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Platform.Application.h"
#include "Qel.Logs.h"
#include "Qel.Notification.h"

namespace {
// LayoutParts places the parts with these, and FitHeight derives the text width from the same
// values, so a change has to suit both.
constexpr int Padding = 4;
constexpr int NotificationTextLeft = 62;
constexpr int TextTop = 32;
constexpr int TextRight = 12;
constexpr int TextBottom = 10;
constexpr int HeaderHeight = 32;
constexpr int RingSize = 26;
constexpr int CloseSize = 18;
constexpr int NotificationIconSize = 32;
constexpr int DefaultShowTimeout = 10000;
} // namespace

namespace qel {
TArc::TArc(QWidget *AParent, const QString &AName) : QWidget(AParent)
{
    setObjectName(AName);
}

// The count-down animation drives this through the "EndAngle" property, one repaint for each step.
void TArc::SetEndAngle(qreal AValue)
{
    FEndAngle = AValue;
    update();
}

void TArc::SetStroke(const QColor &AValue)
{
    FStroke = AValue;
    update();
}

// The arc starts at twelve o'clock and the negative span runs clockwise: an end angle of 90 draws
// the quarter from twelve to three, and 0 draws nothing.
void TArc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(FStroke, 2));
    // The inset keeps the 2 pixel pen inside the widget, as half its width falls outside the
    // rectangle.
    const QRectF rect = QRectF(this->rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Qt counts sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(rect, 90 * 16, -qRound(FEndAngle * 16));
}

void TArc::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) &&
        FOnClick)
        FOnClick();
}
} // namespace qel

TFormNotification::TFormNotification(QWidget *AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // An accepted close deletes the object, so pointers to it must be dropped by the time
    // FOnClosed has run.
    setAttribute(Qt::WA_DeleteOnClose);
    // A plain QWidget subclass paints no style sheet background without this.
    setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(this, QStringLiteral("notification.window"));
    setMinimumSize(MinWidth, MinHeight);
    setMaximumHeight(MaxHeight);
    resize(MinWidth, MinHeight);
    FSystemSize = size();

    lMain = new QWidget(this);
    lMain->setObjectName(QStringLiteral("lMain"));
    paClient = new TQelStyledControl(lMain);
    paClient->setObjectName(QStringLiteral("paClient"));
    lText = new QWidget(paClient);
    lText->setObjectName(QStringLiteral("lText"));
    // On the client, not inside lText: the fitted height (text + 45) lets the text reach into
    // the bottom margin, and a child of lText would be cut there.
    lbText = new QLabel(paClient);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setTextFormat(Qt::PlainText);
    lbText->setWordWrap(true);
    lbText->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The label is a sibling lying over lText, so both need the filter for a click anywhere in the
    // text area.
    lText->installEventFilter(this);
    lbText->installEventFilter(this);
    // ApplyStyle and LayoutParts use the parts without a null check, so they have to exist first.
    BuildStyleParts();

    // Only set up here; showEvent starts it, so a toast that is not yet shown loses no time.
    FStopShowTimer.setSingleShot(true);
    FStopShowTimer.setInterval(DefaultShowTimeout);
    connect(&FStopShowTimer, &QTimer::timeout, this, &TFormNotification::CloseByOwn);
    paClient->SetStyleLookup(QStringLiteral("notification.form"));
    ApplyStyle();
    LayoutParts();
}

TFormNotification::~TFormNotification()
{
    // From here on NewPosition does nothing and closeEvent no longer refuses.
    FDestroying = true;
    // An exception leaving a destructor would end the program, so it is logged instead.
    try {
        FStopShowTimer.stop();
        if (FMoveAnimation)
            FMoveAnimation->stop();
        if (FCountDownAnimation)
            FCountDownAnimation->stop();
    } catch (const std::exception &E) {
        qel::HLog(QStringLiteral("TFormNotification"), QStringLiteral("Destroy"),
                  QString::fromUtf8(E.what()));
    }
}

void TFormNotification::BuildStyleParts()
{
    // The parts the style of "notification.form" names; each is optional for the code below.
    FTile = new qel::TRectangle(paClient, QStringLiteral("tile"));
    FTile->SetStrokeKind(qel::TShape::None);
    FTile->setAttribute(Qt::WA_TransparentForMouseEvents);

    FHeader = new QWidget(paClient);
    FHeader->setObjectName(QStringLiteral("header"));
    FHeader->installEventFilter(this);
    FTitleText = new QLabel(FHeader);
    FTitleText->setObjectName(QStringLiteral("title"));
    FTitleText->setTextFormat(Qt::PlainText);
    FTitleText->installEventFilter(this);

    FIcon = new TQelStyledControl(paClient);
    FIcon->setObjectName(QStringLiteral("icon.area"));
    FIcon->resize(NotificationIconSize, NotificationIconSize);
    // Header, title and icon together form the handle by which eventFilter lets the toast be
    // dragged.
    FIcon->installEventFilter(this);

    FButtons = new QWidget(paClient);
    FButtons->setObjectName(QStringLiteral("buttons"));
    FCountDown = new qel::TArc(FButtons, QStringLiteral("CountDown"));
    FCountDown->SetOnClick([this] { StopCountDown(); });
    FCloseButton = new QPushButton(FButtons);
    FCloseButton->setObjectName(QStringLiteral("close"));
    qel::SetStyleLookup(FCloseButton, QStringLiteral("button.notification.close"));
    FCloseButton->setText(QStringLiteral("\u2715"));
    FCloseButton->setFocusPolicy(Qt::NoFocus);
    connect(FCloseButton, &QPushButton::clicked, this, &TFormNotification::CloseByOwn);
}

// Spreads the message kind over the parts: one colour for tile and ring, and the matching icon.
// The layout is redone afterwards.
void TFormNotification::ApplyStyle()
{
    const QColor color = qel::MessageKindColor(FKind);
    FTitleText->setText(FTitle);
    FTile->SetFill(color);
    FCountDown->SetStroke(color);
    qel::ApplyMessageKindIcon(FIcon, FKind);
    LayoutParts();
}

// Works from the window inwards, as each rectangle is taken from the one set before it. There is
// no Qt layout, so a change of size or of the ring's visibility needs another call.
void TFormNotification::LayoutParts()
{
    lMain->setGeometry(rect().adjusted(Padding, Padding, -Padding, -Padding));
    paClient->setGeometry(lMain->rect());
    const QRect client = paClient->rect();
    FTile->setGeometry(0, 0, 4, client.height());
    FIcon->move(16, 16);
    FHeader->setGeometry(0, 0, client.width(), HeaderHeight);
    // Until the user moves the toast the ring's room stays reserved, even when a click has hidden
    // the ring, so the close button does not jump. After a move the area shrinks from 26 to 18
    // pixels and the title gains the difference.
    const bool ring = FCountDown->isVisibleTo(this) || !FIsUserMovedOrResized;
    const int buttonsWidth = ring ? RingSize : CloseSize;
    FButtons->setGeometry(client.width() - buttonsWidth - 6, 4, buttonsWidth, RingSize);
    FCountDown->setGeometry(0, 0, RingSize, RingSize);
    FCloseButton->setGeometry((buttonsWidth - CloseSize) / 2, (RingSize - CloseSize) / 2, CloseSize,
                              CloseSize);
    // The header spans the full width; the buttons must lie above it to receive their clicks.
    FButtons->raise();
    FTitleText->setGeometry(NotificationTextLeft, 8,
                            std::max(0, FButtons->x() - NotificationTextLeft - 4), 20);
    lText->setGeometry(client.adjusted(NotificationTextLeft, TextTop, -TextRight, -TextBottom));
    lbText->setGeometry(lText->x(), lText->y(), lText->width(),
                        lbText->heightForWidth(lText->width()));
    lbText->raise();
}

void TFormNotification::ApplyNotification(const TQelNotification &ANotification)
{
    FKind = ANotification.Kind();
    FTitle = ANotification.Title();
    lbText->setText(ANotification.Text());
    paClient->SetStyleLookup(QStringLiteral("notification.form"));
    ApplyStyle();
    // Last, since the height depends on the new text and on the style.
    FitHeight();
}

void TFormNotification::SetTitle(const QString &AValue)
{
    FTitle = AValue;
    FTitleText->setText(AValue);
}

QString TFormNotification::Text() const
{
    return lbText->text();
}

void TFormNotification::SetText(const QString &AValue)
{
    lbText->setText(AValue);
    FitHeight();
}

QString TFormNotification::AlertIconStyleLookup() const
{
    return FIcon->StyleLookup();
}

void TFormNotification::SetAlertIconStyleLookup(const QString &AValue)
{
    FIcon->SetStyleLookup(AValue);
}

// Only draws the time: the closing itself is up to FStopShowTimer, whose interval showEvent passes
// in here. A value of 0 or less is stored but starts no animation.
void TFormNotification::SetTimeToShow(int AValue)
{
    FTimeToShow = AValue;
    if (AValue <= 0 || !FCountDown)
        return;
    if (FCountDownAnimation)
        FCountDownAnimation->stop();
    FCountDown->SetEndAngle(360);
    auto *animation = new QPropertyAnimation(FCountDown, "EndAngle", FCountDown);
    animation->setDuration(AValue);
    // The ring shrinks evenly: with 10000 ms it stands at 270 degrees after 2500 ms.
    animation->setStartValue(360.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::Linear);
    FCountDownAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Clearing the flag does not start the timer again; only the next show does.
void TFormNotification::SetIsUserMovedOrResized(bool AValue)
{
    FIsUserMovedOrResized = AValue;
    if (!AValue)
        return;
    FStopShowTimer.stop();
    StopCountDown();
}

void TFormNotification::StopCountDown()
{
    FStopShowTimer.stop();
    if (FCountDownAnimation)
        FCountDownAnimation->stop();
    FCountDown->hide();
    LayoutParts();
}

void TFormNotification::CloseByOwn()
{
    // Must be set before close(), which runs closeEvent before it returns.
    FCloseAllowed = true;
    close();
}

// Every resize by the program has to come through here, or resizeEvent takes it for the user's and
// stops the timer. The stored size also covers a resize event that arrives after the flag is
// cleared.
void TFormNotification::SystemResize(const QRect &AGeometry)
{
    FIsSystemResize = true;
    FSystemSize = AGeometry.size();
    setGeometry(AGeometry);
    FIsSystemResize = false;
}

void TFormNotification::FitHeight()
{
    // The style's font first: the height follows the text as drawn.
    ensurePolished();
    lbText->ensurePolished();
    // The same width LayoutParts gives the text: a window of 400 leaves 400 - 8 - 62 - 12 = 318.
    const int textWidth = width() - 2 * Padding - NotificationTextLeft - TextRight;
    const int textHeight = lbText->heightForWidth(std::max(0, textWidth));
    // A text 60 pixels high asks for a height of 105, which is then held between MinHeight and
    // MaxHeight.
    const int height = std::min(std::max(textHeight + 45, int(MinHeight)), int(MaxHeight));
    if (height != this->height())
        SystemResize(QRect(pos(), QSize(width(), height)));
    // Needed even at an unchanged height, because the label's own height follows the new text.
    LayoutParts();
}

void TFormNotification::NewPosition(int ALeft, int ATop, bool AAnimate)
{
    if (FDestroying)
        return;
    // Two running animations would both write the geometry, so the old one ends first and the new
    // one starts from where the toast is now.
    if (FMoveAnimation)
        FMoveAnimation->stop();
    const QRect target(ALeft, ATop, width(), height());
    if (!AAnimate) {
        SystemResize(target);
        return;
    }
    auto *animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(AnimationMs);
    animation->setStartValue(geometry());
    // Start and end have the same size, so the steps only move the window and do not look like a
    // resize by the user.
    animation->setEndValue(target);
    animation->setEasingCurve(QEasingCurve::Linear);
    FMoveAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TFormNotification::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    FitHeight();
    if (FIsUserMovedOrResized)
        return;
    // Timer and ring start together with the same interval, so the ring is empty when the toast
    // closes.
    FStopShowTimer.start();
    SetTimeToShow(FStopShowTimer.interval());
}

void TFormNotification::closeEvent(QCloseEvent *AEvent)
{
    // The application's quit closes every window first and is dropped when one refuses: a
    // toast never keeps the program alive.
    if (!FCloseAllowed && !FDestroying && !QCoreApplication::closingDown() &&
        !qel::IsApplicationQuitting()) {
        AEvent->ignore();
        return;
    }
    AEvent->accept();
    FStopShowTimer.stop();
    // The object is still alive during this call; its deletion follows the accepted close.
    if (FOnClosed)
        FOnClosed(this);
}

void TFormNotification::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    LayoutParts();
    // A size the program did not set is the user's: the toast then stays.
    if (!FIsSystemResize && isVisible() && size() != FSystemSize)
        FStopShowTimer.stop();
}

bool TFormNotification::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const auto type = AEvent->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return QWidget::eventFilter(AWatched, AEvent);
    // The cast holds because the three types let through above are all mouse events.
    auto *mouse = static_cast<QMouseEvent *>(AEvent);
    if (AWatched == lText || AWatched == lbText) {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            FTextPressed = qobject_cast<QWidget *>(AWatched);
        else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
                 FTextPressed == AWatched) {
            // Reset before the handler runs, since the handler gets the toast and may close it.
            FTextPressed = nullptr;
            if (FOnUserClick)
                FOnUserClick(this);
        }
        return true;
    }
    if (AWatched == FHeader || AWatched == FTitleText || AWatched == FIcon) {
        // Screen coordinates, because the window moves under the mouse: pressed at (510, 310) on a
        // toast at (500, 300) the offset is (10, 10), and a mouse at (530, 310) puts the toast at
        // (520, 300).
        const QPoint global = mouse->globalPosition().toPoint();
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // The user takes the toast out of the stack and drags it.
            SetIsUserMovedOrResized(true);
            FDragging = true;
            FDragOffset = global - pos();
        } else if (type == QEvent::MouseMove && FDragging)
            move(global - FDragOffset);
        else if (type == QEvent::MouseButtonRelease)
            FDragging = false;
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}
