#pragma once

#include <functional>

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "Qel.UITypes.h"

class QLabel;
class QPropertyAnimation;
class QPushButton;
class TQelNotification;
class TQelStyledControl;
namespace qel {
class TRectangle;

// A ring drawn from twelve o'clock clockwise over EndAngle degrees (the toast's countdown).
class TArc final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal EndAngle READ EndAngle WRITE SetEndAngle)

public:
    explicit TArc(QWidget *AParent = nullptr, const QString &AName = QString());

    qreal EndAngle() const { return FEndAngle; }
    void SetEndAngle(qreal AValue);
    QColor Stroke() const { return FStroke; }
    void SetStroke(const QColor &AValue);

    const std::function<void()> &OnClick() const { return FOnClick; }
    void SetOnClick(std::function<void()> AValue) { FOnClick = std::move(AValue); }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    qreal FEndAngle = 360;
    QColor FStroke = Qt::gray;
    std::function<void()> FOnClick;
};
} // namespace qel

class TFormNotification;
using TFormNotificationEvent = std::function<void(TFormNotification *ASender)>;

// One toast: a frameless tool window, shown without taking the activation, that closes itself
// after its time-out, on its close button or when its text is clicked. Any other close request
// is refused, except the application's quit.
class TFormNotification : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MinWidth = 200;
    static constexpr int MinHeight = 70;
    static constexpr int MaxHeight = 1024;
    static constexpr int AnimationMs = 200;

    explicit TFormNotification(QWidget *AOwner = nullptr);
    ~TFormNotification() override;

    // Copies kind, title and text and applies the style again.
    void ApplyNotification(const TQelNotification &ANotification);
    // Moves the window to (ALeft, ATop) as a system move, at once or over 0.2 s.
    void NewPosition(int ALeft, int ATop, bool AAnimate);
    // Runs after a new toast is shown.
    virtual void FixShow() {}
    // Closes the toast as its close button does.
    void CloseByOwn();

    QString Title() const { return FTitle; }
    void SetTitle(const QString &AValue);
    QString Text() const;
    void SetText(const QString &AValue);
    int TimeToShow() const { return FTimeToShow; }
    void SetTimeToShow(int AValue);
    bool IsUserMovedOrResized() const { return FIsUserMovedOrResized; }
    void SetIsUserMovedOrResized(bool AValue);
    QString AlertIconStyleLookup() const;
    void SetAlertIconStyleLookup(const QString &AValue);
    TMsgDlgType Kind() const { return FKind; }
    // The notification's name the toast shows.
    QString TagString() const { return FTagString; }
    void SetTagString(const QString &AValue) { FTagString = AValue; }

    QTimer &StopShowTimer() { return FStopShowTimer; }
    const std::function<void(TFormNotification *)> &OnClosed() const { return FOnClosed; }
    void SetOnClosed(TFormNotificationEvent AValue) { FOnClosed = std::move(AValue); }
    const TFormNotificationEvent &OnUserClick() const { return FOnUserClick; }
    void SetOnUserClick(TFormNotificationEvent AValue) { FOnUserClick = std::move(AValue); }

    // The elements of the toast (tests).
    QWidget *TextArea() const { return lText; }
    QLabel *TextLabel() const { return lbText; }
    QWidget *Header() const { return FHeader; }
    qel::TArc *CountDown() const { return FCountDown; }
    QPushButton *CloseButton() const { return FCloseButton; }
    QWidget *ButtonsArea() const { return FButtons; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildStyleParts();
    void ApplyStyle();
    void LayoutParts();
    void FitHeight();
    void StopCountDown();
    void SystemResize(const QRect &AGeometry);

    QWidget *lMain = nullptr;
    TQelStyledControl *paClient = nullptr;
    QWidget *lText = nullptr;
    QLabel *lbText = nullptr;
    bool FIsSystemResize = false;
    QSize FSystemSize; // the size the program set last
    bool FIsUserMovedOrResized = false;
    bool FCloseAllowed = false;
    bool FDestroying = false;
    QTimer FStopShowTimer;
    TFormNotificationEvent FOnClosed;
    TFormNotificationEvent FOnUserClick;
    int FTimeToShow = 0;
    qel::TArc *FCountDown = nullptr;
    QPointer<QPropertyAnimation> FCountDownAnimation;
    QPointer<QPropertyAnimation> FMoveAnimation;
    QWidget *FHeader = nullptr;
    QLabel *FTitleText = nullptr;
    TQelStyledControl *FIcon = nullptr;
    QPushButton *FCloseButton = nullptr;
    QWidget *FButtons = nullptr;
    qel::TRectangle *FTile = nullptr;
    TMsgDlgType FKind = TMsgDlgType::mtInformation;
    QString FTitle;
    QString FTagString;
    QPoint FDragOffset;
    bool FDragging = false;
    QPointer<QWidget> FTextPressed;
};
