/*
 * Builds a fixed-size window from hand-placed children and runs it in two modes told apart by
 * FIsAboutMode. During start-up UpdateMessage pushes texts to the screen while the main thread is
 * busy, and clicks leave the window open. ShowAbout sets the flag; from then on a press outside
 * the web link, or lost activation, leads to HideSplash, which records mrOk and closes. FPainted
 * ties paintEvent and hideEvent to UpdateMessage, deciding how a message is drawn.
 */
#include "View.Splash.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include "Qel.Environment.h"
#include "Qel.Exceptions.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Labels.h"
#include "Qel.FMX.Objects.h"
#include "Qel.PathIcons.h"
#include "Qel.Shell.h"
#include "Qel.SysUtils.h"

namespace {
constexpr int SplashWidth = 500;
constexpr int SplashHeight = 300;

QLabel *SmallLabel(QWidget *AParent, const QString &AName)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The environment's texts; empty when no environment is registered.
QString EnvironmentText(QString (TAppEnvironment::*AGetter)() const)
{
    try {
        return (AppEnvironment().*AGetter)();
    } catch (const EQelException &) {
        // Only EQelException becomes an empty text. The constructor reads these texts once, so an
        // environment registered later does not fill labels already built.
        return QString();
    }
}
} // namespace

TViewSplash::TViewSplash(QWidget *AOwner)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ViewSplash"));
    qel::SetStyleLookup(this, QStringLiteral("view.splash"));
    setAttribute(Qt::WA_StyledBackground);
    setGeometry(x(), y(), SplashWidth, SplashHeight);
    setFixedSize(SplashWidth, SplashHeight);

    bg = new TQelStyledControl(this);
    bg->setObjectName(QStringLiteral("bg"));
    bg->SetStyleLookup(QStringLiteral("background_splash_style"));
    bg->setGeometry(rect());
    // Presses pass through the background to the window itself, where mousePressEvent handles
    // them.
    bg->setAttribute(Qt::WA_TransparentForMouseEvents);

    ControlLogo = new TQelStyledControl(this);
    ControlLogo->setObjectName(QStringLiteral("ControlLogo"));
    ControlLogo->SetStyleLookup(QStringLiteral("logo_splash"));
    ControlLogo->setGeometry(40, 56, 420, 64);
    ControlLogo->installEventFilter(this);
    auto *logoIcon = new qel::TPath(ControlLogo, QStringLiteral("ImgPath"));
    logoIcon->SetData(TPathIcons::Instance().GetPathData(QStringLiteral("PATH_PRODUCTS")));
    logoIcon->SetFill(QColor(0x1e, 0x8e, 0x5a));
    logoIcon->setGeometry(0, 4, 56, 56);
    logoIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *logoText = new QLabel(EnvironmentText(&TAppEnvironment::ProductName), ControlLogo);
    logoText->setObjectName(QStringLiteral("text"));
    logoText->setGeometry(68, 0, 352, 64);
    logoText->setAttribute(Qt::WA_TransparentForMouseEvents);

    lblVersion = SmallLabel(this, QStringLiteral("lblVersion"));
    lblVersion->setGeometry(40, 140, 420, 18);
    lblWebUrl = SmallLabel(this, QStringLiteral("lblWebUrl"));
    lblWebUrl->setGeometry(40, 160, 420, 18);
    lblWebUrl->setCursor(Qt::PointingHandCursor);
    lblWebUrl->installEventFilter(this);
    // Only the host is kept: a path is dropped, and a text without a scheme gives an empty label,
    // which lblWebUrlClick ignores.
    lblWebUrl->setText(QUrl(EnvironmentText(&TAppEnvironment::ProductUrl)).host());
    lblCompany = SmallLabel(this, QStringLiteral("lblCompany"));
    lblCompany->setGeometry(40, 180, 420, 18);
    lblCompany->setText(EnvironmentText(&TAppEnvironment::CompanyName));

    LabelLog = new TFormatLabel(this);
    LabelLog->setObjectName(QStringLiteral("LabelLog"));
    LabelLog->setGeometry(29, 256, 442, 20);

    // With an available area of 1920 x 1040 at the origin, the centres are (959, 519) and (249,
    // 149), so the window moves to (710, 370).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TViewSplash::~TViewSplash()
{
    qel::MarkDestroying(this);
}

void TViewSplash::ShowSplash()
{
    show();
}

void TViewSplash::HideSplash()
{
    LabelLog->SetPlainText(QString());
    if (FIsAboutMode)
        FModalResult = mrOk;
    close();
}

void TViewSplash::ShowAbout()
{
    // A splash still on screen is not turned into the About window; mode and result stay as they
    // were.
    if (isVisible())
        return;
    FModalResult = mrNone;
    FIsAboutMode = true;
    show();
}

void TViewSplash::UpdateMessage(const QString &AMessage)
{
    // Start-up texts are the program's own, but they may carry a store's name.
    LabelLog->SetPlainText(AMessage);
    if (!isVisible())
        return;
    // Painted at once even while the main thread is busy starting up. Once the window is on
    // the screen only the text is painted: handling messages then would also paint the main
    // window, which is to be painted first when it holds its list.
    if (FPainted) {
        LabelLog->repaint();
        return;
    }
    // The first message after a show needs the event loop to get the whole window painted, which
    // sets FPainted. User input stays queued meanwhile, so no click is handled in the middle of
    // start-up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Positions are accepted and dropped; progress shows only as text.
void TViewSplash::UpdatePosition(qint64)
{
}

void TViewSplash::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    raise();
    // Closing on a switch to another window depends on losing activation, so the window has to
    // gain it first.
    activateWindow();
    lblVersion->setText(QCoreApplication::translate("TViewSplash", "Version: %1")
                            .arg(TVersion::OfApp().ToString()));
}

void TViewSplash::hideEvent(QHideEvent *AEvent)
{
    QWidget::hideEvent(AEvent);
    // The next show starts unpainted, so its first message must run the event loop again.
    FPainted = false;
}

void TViewSplash::paintEvent(QPaintEvent *AEvent)
{
    QWidget::paintEvent(AEvent);
    FPainted = true;
}

void TViewSplash::mousePressEvent(QMouseEvent *AEvent)
{
    QWidget::mousePressEvent(AEvent);
    FormMouseDown();
}

void TViewSplash::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    // ActivationChange comes for gaining and losing activation alike, hence the isActiveWindow
    // test; one that arrives when the window is already hidden must not close it again.
    if (AEvent->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        FormDeactivate();
}

bool TViewSplash::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == ControlLogo && AEvent->type() == QEvent::MouseButtonPress) {
        FormMouseDown();
        return true;
    }
    // The press is swallowed because it would otherwise reach mousePressEvent and close the About
    // window before the release opens the link.
    if (AWatched == lblWebUrl && AEvent->type() == QEvent::MouseButtonPress)
        return true;
    if (AWatched == lblWebUrl && AEvent->type() == QEvent::MouseButtonRelease) {
        lblWebUrlClick();
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TViewSplash::FormDeactivate()
{
    if (FIsAboutMode)
        HideSplash();
}

void TViewSplash::FormMouseDown()
{
    if (FIsAboutMode)
        HideSplash();
}

void TViewSplash::lblWebUrlClick()
{
    if (!lblWebUrl->text().isEmpty())
        OpenURL(QStringLiteral("https://") + lblWebUrl->text());
}
