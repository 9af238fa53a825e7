/*
 * Builds the setup window and drives an installation from the first click to the exit code. A
 * click on the install or update button leads to DownloadAndInstall, which downloads the
 * installer, has it checked, runs it and starts the installed program, while promotions rotate in
 * the upper half. Progress, cancel and close events arrive while that function is still on the
 * stack, so they act through FDownloader and FCancelPressed, which it reads once the download
 * returns. Failures and cancels go back through ReturnToForm; a finished installation leaves
 * through ExitProgram. InitializeSetupProgram has to run before a window is made.
 */
#include "MI.Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUrl>

#include "MI.Downloader.h"
#include "MI.Environment.h"
#include "MI.FMX.Frame.Agreements.h"
#include "MI.FMX.GoogleAnalytics.h"
#include "MI.FMX.Log.h"
#include "MI.InstallThread.h"
#include "MI.InstallerCheck.h"
#include "Qel.ClientID.h"
#include "Qel.CloseRequest.h"
#include "Qel.FMX.Dialogs.h"
#include "Qel.FMX.Labels.h"
#include "Qel.FMX.Platform.Application.h"
#include "Qel.Logs.h"
#include "Qel.Platform.Posix.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Redirector.h"
#include "Qel.Services.h"
#include "Qel.SystemInfo.Linux.h"
#include "uInstallerCobranding.h"

namespace {
constexpr int KClientWidth = 640;
const char *const KAntivirusHint =
    "If you are using some antivirus program try to turn it off until download is complete.";

QString Tr(const char *AText)
{
    return QCoreApplication::translate("TfmBaseMainForm", AText);
}
// The exit code of a setup whose installed program could not be started.
constexpr int KExitProgramNotStarted = 2;

// A static inside a function is built on first use and returned by reference, so SetExitHook can
// assign to it and ExitProgram sees the same object.
TfmBaseMainForm::TExitHook &ExitHook()
{
    static TfmBaseMainForm::TExitHook hook;
    return hook;
}

// Empty until ShowNextPromo fills it for the first time. The list then outlives a single download,
// and a second attempt only rewinds it.
std::unique_ptr<TPromoInfo> &Promotions()
{
    static std::unique_ptr<TPromoInfo> promotions;
    return promotions;
}

// The first y below the control: a button at y 107 with height 36 gives 143. The page heights are
// built on this.
int Bottom(const QWidget *AControl)
{
    return AControl->y() + AControl->height();
}

QPushButton *Button(const QString &AName, const QString &AText, QWidget *AParent,
                    const QRect &AGeometry)
{
    auto *button = new QPushButton(AText, AParent);
    button->setObjectName(AName);
    button->setGeometry(AGeometry);
    return button;
}

QLabel *Label(const QString &AName, QWidget *AParent, const QRect &AGeometry)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setGeometry(AGeometry);
    // Headings and progress carry outside texts (the version asked for, a server's reason).
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Does nothing when there is no tracker, so callers need no check of their own.
void Track(const QString &AAction, const QString &ALabel)
{
    if (TMIAnalyticTrackerBase *tracker = MIAnalyticsTracker())
        tracker->SendEvent(AAction, ALabel);
}
} // namespace

TfmBaseMainForm::TfmBaseMainForm(const QStringList &AArguments, QWidget *AParent)
    : QWidget(AParent), FArguments(AArguments)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    BuildLayout();
}

TfmBaseMainForm::~TfmBaseMainForm()
{
    Track(QStringLiteral("Close"), QStringLiteral("Mini Installer"));
}

void TfmBaseMainForm::SetExitHook(TExitHook AHook)
{
    ExitHook() = std::move(AHook);
}

// The four parameters are the mode, the installer's address, the offered version and the id of the
// running program. Only the beginning of the first one is compared, in any letter case.
bool TfmBaseMainForm::IsUpdateCommandLine(const QStringList &AArguments)
{
    return AArguments.size() >= 4 &&
           AArguments.at(0).startsWith(QLatin1String("/update"), Qt::CaseInsensitive);
}

// An index outside the list gives an empty string, so FormCreate can ask for the version in
// install mode too, where it may be absent.
QString TfmBaseMainForm::Argument(int AIndex) const
{
    // 1-based, as the command line's parameters are counted.
    return AIndex >= 1 && AIndex <= FArguments.size() ? FArguments.at(AIndex - 1) : QString();
}

QWidget *TfmBaseMainForm::AddTopPage(const QString &AName)
{
    auto *page = new QWidget(pcTop);
    page->setObjectName(AName);
    pcTop->addWidget(page);
    return page;
}

QWidget *TfmBaseMainForm::AddBottomPage(const QString &AName)
{
    auto *page = new QWidget(pcBottom);
    page->setObjectName(AName);
    pcBottom->addWidget(page);
    return page;
}

void TfmBaseMainForm::BuildLayout()
{
    setFixedWidth(KClientWidth);
    pcTop = new QStackedWidget(this);
    pcTop->setObjectName(QStringLiteral("pcTop"));
    tsMain = AddTopPage(QStringLiteral("tsMain"));
    iMainLogo = Label(QStringLiteral("iMainLogo"), tsMain, QRect(0, 0, KClientWidth, 135));
    // The heading takes the logo picture's title line, right of its emblem.
    lbHeader = Label(QStringLiteral("lbHeader"), tsMain, QRect(159, 0, 457, 65));
    lbHeader->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lbHeader->setStyleSheet(QStringLiteral(
        "color: white; background: transparent; font-size: 28px; font-weight: bold;"));
    tsPromo = AddTopPage(QStringLiteral("tsPromo"));
    PromoImage = Label(QStringLiteral("PromoImage"), tsPromo, QRect(0, 0, KClientWidth, 185));
    tsUpdate = AddTopPage(QStringLiteral("tsUpdate"));
    // The "#tsUpdate" selector keeps the background on the page itself; without it the labels on
    // the page would take the colour as well.
    tsUpdate->setStyleSheet(QStringLiteral("#tsUpdate { background-color: #1d2733; }"));
    tsUpdate->setAttribute(Qt::WA_StyledBackground);
    Image2 = Label(QStringLiteral("Image2"), tsUpdate, QRect(0, 0, 150, 135));
    // Two lines hold a long product name and version.
    lUpdateMainLabel = Label(QStringLiteral("lUpdateMainLabel"), tsUpdate, QRect(170, 24, 450, 44));
    lUpdateMainLabel->setWordWrap(true);
    lUpdateMainLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lUpdateMainLabel->setStyleSheet(
        QStringLiteral("color: white; font-size: 15px; font-weight: bold;"));
    llOpenReleaseNotes = new TFormatLabel(tsUpdate);
    llOpenReleaseNotes->setObjectName(QStringLiteral("llOpenReleaseNotes"));
    llOpenReleaseNotes->setGeometry(170, 74, 450, 22);
    llOpenReleaseNotes->SetLinkColor(Qt::white);
    // The translated text is escaped before it goes into the markup, so a "<" or "&" in a
    // translation is shown and not parsed. The "news" target is only a placeholder, as the click
    // handler ignores it.
    llOpenReleaseNotes->SetText(QStringLiteral("<a href=\"news\">%1</a>")
                                    .arg(Tr("Click here to see what's new").toHtmlEscaped()));
    llOpenReleaseNotes->SetOnLinkClick([](TCustomFormatLabel *, const QString &) {
        // The address is built at the click, not with the layout, which is made before FormCreate
        // runs.
        QDesktopServices::openUrl(QUrl(TURLManager::BuildURL(QStringLiteral("get_last_news"))));
    });
    tsOnlineAdds = AddTopPage(QStringLiteral("tsOnlineAdds"));

    prMain = new QProgressBar(this);
    prMain->setObjectName(QStringLiteral("prMain"));
    prMain->setTextVisible(false);
    prMain->setFixedHeight(6);
    prMainMarquee = new QProgressBar(this);
    prMainMarquee->setObjectName(QStringLiteral("prMainMarquee"));
    prMainMarquee->setTextVisible(false);
    prMainMarquee->setFixedHeight(6);
    // One round takes ten seconds: the value climbs from 0 to 100 in the first five and falls back
    // in the next five. The loop count of -1 repeats it until ShowBottomPage stops it.
    FloatAnimation1 = new QPropertyAnimation(prMainMarquee, "value", this);
    FloatAnimation1->setDuration(10000);
    FloatAnimation1->setKeyValueAt(0, 0);
    FloatAnimation1->setKeyValueAt(0.5, 100);
    FloatAnimation1->setKeyValueAt(1, 0);
    FloatAnimation1->setLoopCount(-1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    ShapeLine = new QFrame(pnlBottom);
    ShapeLine->setObjectName(QStringLiteral("ShapeLine"));
    ShapeLine->setFrameShape(QFrame::HLine);
    ShapeLine->setGeometry(0, 0, KClientWidth, 1);
    pcBottom = new QStackedWidget(pnlBottom);
    pcBottom->setObjectName(QStringLiteral("pcBottom"));

    tsInput = AddBottomPage(QStringLiteral("tsInput"));
    FrameAgreements = new TFrameAgreements(tsInput);
    FrameAgreements->move(70, 20);
    btDownload = Button(QStringLiteral("btDownload"), Tr("Proceed to Installation"), tsInput,
                        QRect(220, 107, 200, 36));
    connect(btDownload, &QPushButton::clicked, this, &TfmBaseMainForm::DownloadClick);

    tsProgress = AddBottomPage(QStringLiteral("tsProgress"));
    lbProgress = Label(QStringLiteral("lbProgress"), tsProgress, QRect(40, 20, 560, 22));
    FCancelButton =
        Button(QStringLiteral("FCancelButton"), Tr("Cancel"), tsProgress, QRect(270, 52, 100, 32));
    connect(FCancelButton, &QPushButton::clicked, this, &TfmBaseMainForm::CancelClick);

    tsUpdateBottom = AddBottomPage(QStringLiteral("tsUpdateBottom"));
    btUpdateUpdateBottom = Button(QStringLiteral("btUpdateUpdateBottom"), QString(), tsUpdateBottom,
                                  QRect(150, 20, 230, 36));
    btCancelUpdateBottom = Button(QStringLiteral("btCancelUpdateBottom"), Tr("Cancel"),
                                  tsUpdateBottom, QRect(390, 20, 100, 36));
    connect(btUpdateUpdateBottom, &QPushButton::clicked, this, &TfmBaseMainForm::UpdateClick);
    // Goes through closeEvent, so the exit question is asked here too.
    connect(btCancelUpdateBottom, &QPushButton::clicked, this, &QWidget::close);

    tsProgressMarq = AddBottomPage(QStringLiteral("tsProgressMarq"));
    lbProgressMarguee =
        Label(QStringLiteral("lbProgressMarguee"), tsProgressMarq, QRect(40, 20, 560, 22));
    FCancelMargButton = Button(QStringLiteral("FCancelMargButton"), Tr("Cancel"), tsProgressMarq,
                               QRect(270, 52, 100, 32));
    connect(FCancelMargButton, &QPushButton::clicked, this, &TfmBaseMainForm::CancelMargueeClick);

    // The ToolTip flag makes the hint a window of its own that can reach past the form's edges,
    // which is why it is placed in screen coordinates. The form still owns it.
    FBalloonHint = new QLabel(this, Qt::ToolTip);
    FBalloonHint->setObjectName(QStringLiteral("FBalloonHint"));
    FBalloonHint->setStyleSheet(QStringLiteral(
        "background: #FFFAF0; border: 1px solid #979796; border-radius: 4px; padding: 4px 10px;"));
    FBalloonHint->hide();
    timerHideHint.setInterval(5000);
    connect(&timerHideHint, &QTimer::timeout, this, [this] {
        // QTimer repeats by default; stopping it here makes each hint's timeout a single one.
        timerHideHint.stop();
        HideBalloonHint();
    });
    connect(&timerPromo, &QTimer::timeout, this, [this] {
        // The first tick comes after the 1 ms set by StartPromoRotation; from then on the pictures
        // change every ten seconds.
        timerPromo.setInterval(10000);
        ShowNextPromo();
    });
}

// Must be called from the final class's constructor, after BuildLayout has made the widgets. It
// settles the mode first, because the title and the first pages depend on it.
void TfmBaseMainForm::FormCreate()
{
    FNeedExitConfirmation = true;
    FUpdateMode = IsUpdateCommandLine(FArguments);
    qel::SetAppExceptionHandler([](QObject *, const std::exception &E) {
        // Exceptions of the library's own base class are reported under their class name, others
        // simply as "Exception".
        const auto *qel = dynamic_cast<const EQelException *>(&E);
        if (TMIAnalyticTrackerBase *tracker = MIAnalyticsTracker())
            tracker->SendCrash(qel ? qel->ClassName() : QStringLiteral("Exception"));
    });
    const QString title = FUpdateMode ? Tr("Update - %1").arg(GetDisplayName())
                                      : Tr("%1 Installation").arg(GetDisplayName());
    // Qt appends the display name to window titles on some platforms; an empty one keeps the title
    // as set below.
    QApplication::setApplicationDisplayName(QString());
    setWindowTitle(title);
    // The stack makes its first page, tsInput, current by itself. Were it left visible,
    // ShowBottomPage(tsInput) would take its early return and skip the form's height and the
    // hiding of both bars.
    HideAllPages();
    SetProgressText(QString());
    // "2.1" is shown as "v2.1"; a missing version or "unknown" in any letter case is left out of
    // the heading.
    const QString version = Argument(3);
    const QString versionText =
        !version.isEmpty() && version.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0
            ? QStringLiteral("v") + version
            : QString();
    lUpdateMainLabel->setText(
        Tr("%1 %2 is available for download").arg(GetDisplayName(), versionText));
    // A partner's logo is used only when its data decodes to a picture; otherwise the built-in one
    // is taken.
    const QPixmap logo = [] {
        const TInstallerCobranding &cobranding = GetInstallerCobranding();
        QPixmap pixmap;
        if (cobranding.IsExist() && !cobranding.AboutLogo().isEmpty() &&
            pixmap.loadFromData(cobranding.AboutLogo()))
            return pixmap;
        return QPixmap::fromImage(SetupPicture(QStringLiteral("WELCOME")));
    }();
    iMainLogo->setPixmap(logo);
    // The update page shows the logo's emblem beside its heading.
    Image2->setPixmap(logo.copy(0, 0, 150, 135));
    const QString productType = MIEnvironment() ? MIEnvironment()->ProductType() : QString();
    lbHeader->setText(Tr("%1 Setup Wizard").arg(productType));
    btUpdateUpdateBottom->setText(Tr("Install (%1 will be closed)").arg(productType));
    // The company name may be a partner's, from outside: shown as it is.
    FrameAgreements->lSubscribeToNews->SetPlainText(
        Tr("Send me the latest news and %1 specials").arg(GetCompanyName()));
    if (FUpdateMode) {
        ShowTopPage(tsUpdate);
        ShowBottomPage(tsUpdateBottom);
    } else {
        ShowBottomPage(tsInput);
        ShowTopPage(tsMain);
    }
    // Only this tracker type takes a client id and a window size. Both are set before the "Open"
    // event below goes out. The size is given as a function, so it is read when asked for and not
    // frozen now.
    if (auto *tracker = dynamic_cast<TMIGoogleAnalyticTracker *>(MIAnalyticsTracker())) {
        tracker->SetClientID(MachineClientID());
        tracker->SetMainWindowSize([this] { return size(); });
    }
    Track(QStringLiteral("Open"), QStringLiteral("Mini Installer"));
}

int TfmBaseMainForm::GetTopPageHeight(QWidget *APage) const
{
    if (APage == tsMain || APage == tsUpdate)
        return 135;
    if (APage == tsPromo || APage == tsOnlineAdds)
        return 185;
    return 0;
}

// Measured from the lowest control plus a margin of 40. The install page gives 107 + 36 + 40 + 8 =
// 191, the progress page 52 + 32 + 40 = 124. A page not listed keeps the stack's present height.
int TfmBaseMainForm::GetBottomPageHeight(QWidget *APage) const
{
    if (APage == tsInput)
        return Bottom(btDownload) + 40 + 8;
    if (APage == tsProgress)
        return Bottom(FCancelButton) + 40;
    // With the Cancel button the page is 124 high, without it 20 + 22 + 40 = 82. isVisibleTo is
    // needed because ShowBottomPage measures while the stack is hidden, when isVisible would be
    // false for each control on it.
    if (APage == tsProgressMarq)
        return FCancelMargButton->isVisibleTo(tsProgressMarq) ? Bottom(FCancelMargButton) + 40
                                                              : Bottom(lbProgressMarguee) + 40;
    if (APage == tsUpdateBottom)
        return Bottom(btCancelUpdateBottom) + 40;
    return pcBottom->height();
}

void TfmBaseMainForm::AddPromotions(TPromoInfo &APromotions) const
{
    APromotions.AddItems(10);
}

QString TfmBaseMainForm::GetInstallerName() const
{
    return GetDisplayName() + QStringLiteral(" Mini Installer");
}

QString TfmBaseMainForm::GetFullNameWithVersion() const
{
    return GetCompanyName() + QLatin1Char(' ') + GetInstallerName() + QLatin1Char(' ') +
           TVersion::OfApp().ToString();
}

// With a partner both names are shown, the partner's first, as in "Partner & Company".
QString TfmBaseMainForm::GetCompanyName() const
{
    const QString company = AppEnvironment().CompanyName();
    const TInstallerCobranding &cobranding = GetInstallerCobranding();
    return cobranding.IsExist() ? cobranding.CompanyName() + QStringLiteral(" & ") + company
                                : company;
}

// The page is made current before the height is computed, since UpdateFormHeight measures the
// current page.
void TfmBaseMainForm::ShowTopPage(QWidget *APage)
{
    pcTop->setCurrentWidget(APage);
    APage->show();
    UpdateFormHeight();
}

void TfmBaseMainForm::ShowBottomPage(QWidget *APage)
{
    // DownloadProgress calls this on its reports; returning early spares the page a hide and show
    // each time and keeps the marquee from being started again.
    if (pcBottom->currentWidget() == APage && APage->isVisibleTo(pcBottom))
        return;
    // Hidden until the new height is set, so the page is not drawn at the old one.
    pcBottom->hide();
    pcBottom->setCurrentWidget(APage);
    APage->show();
    UpdateFormHeight();
    pcBottom->show();
    prMain->setVisible(APage == tsProgress);
    prMainMarquee->setVisible(APage == tsProgressMarq);
    if (APage == tsProgressMarq)
        FloatAnimation1->start();
    else
        FloatAnimation1->stop();
    // The progress bars lie on the same edge as this line, so it gives way to them.
    ShapeLine->setVisible(APage != tsProgress && APage != tsProgressMarq);
}

// The window's height is the sum of its two current pages: 135 + 191 = 326 for the first install
// view, 185 + 124 = 309 for a promotion over the progress page. The bars overlap the top of the
// lower panel and add nothing.
void TfmBaseMainForm::UpdateFormHeight()
{
    const int top =
        pcTop->currentWidget() ? GetTopPageHeight(pcTop->currentWidget()) : pcTop->height();
    const int bottom = pcBottom->currentWidget() ? GetBottomPageHeight(pcBottom->currentWidget())
                                                 : pnlBottom->height();
    pcTop->setGeometry(0, 0, KClientWidth, top);
    prMain->setGeometry(0, top, KClientWidth, 6);
    prMainMarquee->setGeometry(0, top, KClientWidth, 6);
    pnlBottom->setGeometry(0, top, KClientWidth, bottom);
    pcBottom->setGeometry(0, 0, KClientWidth, bottom);
    setFixedHeight(top + bottom);
}

void TfmBaseMainForm::HideAllPages()
{
    for (QStackedWidget *stack : {pcTop, pcBottom})
        for (int i = 0; i < stack->count(); ++i)
            stack->widget(i)->hide();
}

// Both progress pages get the text, so it stays the same when DownloadProgress switches between
// them.
void TfmBaseMainForm::SetProgressText(const QString &AText)
{
    lbProgress->setText(AText);
    lbProgressMarguee->setText(AText);
}

void TfmBaseMainForm::ShowBalloonHint(QWidget *AControl, const QString &AText)
{
    HideBalloonHint();
    FBalloonHint->setText(AText);
    FBalloonHint->adjustSize();
    FBalloonHint->resize(FBalloonHint->width(), FBalloonHint->height() + 12);
    // The hint's top left corner goes to the middle of the control's lower edge.
    FBalloonHint->move(AControl->mapToGlobal(QPoint(AControl->width() / 2, AControl->height())));
    FBalloonHint->show();
    // Starting a running timer restarts it, so a new hint gets its full five seconds even if it
    // replaces an older one.
    timerHideHint.start();
}

void TfmBaseMainForm::HideBalloonHint()
{
    FBalloonHint->hide();
}

void TfmBaseMainForm::mousePressEvent(QMouseEvent *AEvent)
{
    HideBalloonHint();
    QWidget::mousePressEvent(AEvent);
}

bool TfmBaseMainForm::ConfirmCancel()
{
    return ConfirmYesNo(Tr("Are you sure you want to cancel progress and exit setup?"),
                        windowTitle());
}

// Ignoring the event keeps the window open. Otherwise a running download is told to stop before
// the event loop is asked to quit, because DownloadAndInstall may still be waiting in
// StartDownload.
void TfmBaseMainForm::closeEvent(QCloseEvent *AEvent)
{
    if (FNeedExitConfirmation) {
        if (!ConfirmYesNo(Tr("Are you sure you want to exit setup?"), windowTitle())) {
            AEvent->ignore();
            return;
        }
    }
    if (FDownloader)
        FDownloader->StopDownload();
    AEvent->accept();
    QCoreApplication::quit();
}

// The text decides the outcome. With a message the user sees it and stays on the form, free to try
// again; an empty one means a cancel, and the window closes.
void TfmBaseMainForm::ReturnToForm(const QString &AMessage)
{
    ShowBottomPage(FUpdateMode ? tsUpdateBottom : tsInput);
    StopPromoRotation();
    if (!AMessage.isEmpty()) {
        ShowMessageDialog(AMessage, TMessageDialogParams::Create(TMsgDlgType::mtWarning)
                                        .Caption(windowTitle())
                                        .Buttons({TMsgDlgBtn::mbOK})
                                        .DefaultButton(TMsgDlgBtn::mbOK));
        return;
    }
    // The cancel was already confirmed, so closeEvent must not ask once more.
    FNeedExitConfirmation = false;
    close();
}

void TfmBaseMainForm::StartPromoRotation()
{
    timerPromo.stop();
    // A 1 ms interval brings the first picture almost at once; the timer's handler then sets the
    // normal pace.
    timerPromo.setInterval(1);
    if (Promotions())
        Promotions()->SetLastPromoIndex(0);
    timerPromo.start();
}

void TfmBaseMainForm::StopPromoRotation()
{
    timerPromo.stop();
    // Puts back the upper page of the current mode, which a promotion may have replaced.
    ShowTopPage(FUpdateMode ? tsUpdate : tsMain);
}

void TfmBaseMainForm::ShowNextPromo()
{
    if (!Promotions()) {
        Promotions() = std::make_unique<TPromoInfo>();
        AddPromotions(*Promotions());
    }
    // With no promotion to show, the upper page stays as it is and the timer simply tries again at
    // its next tick.
    if (const TPromoInfoItem *item = Promotions()->GetNextPromo()) {
        PromoImage->setPixmap(QPixmap::fromImage(item->ImageGraphic()));
        ShowTopPage(tsPromo);
    }
}

void TfmBaseMainForm::DownloadClick()
{
    // Both agreements are needed before anything is downloaded.
    if (!FrameAgreements->chkAgreeWithLicense->isChecked()) {
        ShowBalloonHint(FrameAgreements->chkAgreeWithLicense,
                        Tr("Please agree with the License Agreement."));
        return;
    }
    if (!FrameAgreements->chkPrivacyPolicy->isChecked()) {
        ShowBalloonHint(FrameAgreements->chkPrivacyPolicy,
                        Tr("Please give permission to process your personal data."));
        return;
    }
    HideBalloonHint();
    DownloadAndInstall(MIEnvironment() ? MIEnvironment()->InstallerDownloadURL() : QString(), true);
}

// Asks the running program to close before its update is downloaded. An id that is zero or not a
// number skips the request, and a request nobody takes is only logged: the update goes on either
// way.
void TfmBaseMainForm::UpdateClick()
{
    bool isNumber = false;
    const qint64 processId = Argument(4).toLongLong(&isNumber);
    if (isNumber && processId != 0 && !qel::SendCloseRequest(processId))
        Log::w(QStringLiteral("No running program took the close request"));
    QString url = Argument(2);
    // Added only when absent, so the parameter is not doubled.
    if (!url.contains(QLatin1String("&mini_installer=1")))
        url += QStringLiteral("&mini_installer=1");
    DownloadAndInstall(url, false);
}

// Update mode ends by closing the window. Install mode sets the flag before it cancels the
// downloader, so DownloadAndInstall finds it set when StartDownload returns and takes the silent
// way out.
void TfmBaseMainForm::CancelClick()
{
    if (!ConfirmCancel())
        return;
    if (FUpdateMode) {
        close();
        return;
    }
    FCancelPressed = true;
    if (FDownloader)
        FDownloader->Cancel();
}

void TfmBaseMainForm::CancelMargueeClick()
{
    FCancelPressed = ConfirmCancel();
    if (FCancelPressed && FDownloader)
        FDownloader->Cancel();
}

// Known sizes switch to the measured bar, and a retry tick to the marquee with a countdown. Other
// reports, such as a total of 0, change nothing.
void TfmBaseMainForm::DownloadProgress(qint64 ATotalSize, qint64 AReaded, bool ARetryTick)
{
    if (ATotalSize > 0 && AReaded > 0) {
        ShowBottomPage(tsProgress);
        // QProgressBar counts in int, so larger sizes are capped at INT_MAX; a plain cast could
        // turn them negative.
        prMain->setMaximum(int(qMin<qint64>(ATotalSize, INT_MAX)));
        prMain->setValue(int(qMin<qint64>(AReaded, INT_MAX)));
    } else if (ARetryTick && FDownloader) {
        ShowBottomPage(tsProgressMarq);
        // The seconds left: with a timeout of 30 and a retry index of 12 the text says 18.
        SetProgressText(Tr("Unable to connect. Retrying for %1 seconds...")
                            .arg(FDownloader->GetRetryTimeout() - FDownloader->GetRetryIndex()));
    }
}

// Runs the whole sequence in one call and returns early on a cancel or failure. The temporary
// folder is a local object, so each of those returns removes it.
void TfmBaseMainForm::DownloadAndInstall(const QString &AUrl, bool AWireCancelButtons)
{
    StartPromoRotation();
    prMain->setValue(0);
    ShowBottomPage(tsProgress);
    FCancelButton->setEnabled(true);
    FCancelMargButton->setVisible(true);
    // The installer waits in a folder only this user can read until it runs; every way out
    // removes the folder (an end by signal included, which leaves through the cancel below).
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/Tillorasetup-XXXXXX"));
    const QString file = folder.filePath(qel::ExecutableName(QStringLiteral("installer.exe")));
    QString error;
    SetProgressText(Tr("Downloading"));
    {
        // The inner block ends the downloader's life before the file is checked and run.
        // FDownloader points to it only in here, which is why the cancel and close handlers test
        // the pointer first.
        TDownloader downloader(AUrl, file);
        FDownloader = &downloader;
        // A negative total is how the downloader's report marks a retry tick.
        downloader.SetRetryTimeout(30).SetProgressCallback([this](qint64 ATotal, qint64 AReaded) {
            DownloadProgress(ATotal, AReaded, ATotal < 0);
        });
        FCancelButton->setEnabled(AWireCancelButtons || FUpdateMode);
        downloader.StartDownload();
        // Copied out because the downloader is gone after this block.
        error = downloader.ErrorStr();
        // A cancel by the user is not reported as an exception.
        if (downloader.ExceptionClass().size() && !downloader.IsCancelled())
            if (TMIAnalyticTrackerBase *tracker = MIAnalyticsTracker())
                tracker->SendException(downloader.ExceptionClass());
        FDownloader = nullptr;
    }
    // The check fetches a signature from the server, so it is skipped when the download was
    // cancelled or has already failed.
    if (!FCancelPressed && error.trimmed().isEmpty())
        mi::CheckDownloadedInstaller(file, AUrl, error);
    // Tested before the error, so that a cancelled download closes setup without showing a failure
    // message.
    if (FCancelPressed) {
        QFile::remove(file);
        ReturnToForm(QString());
        return;
    }
    if (!error.trimmed().isEmpty()) {
        Track(QStringLiteral("MiniInstaller"), QStringLiteral("User_downloaded_Kd_fail"));
        ReturnToForm(error.trimmed() + QStringLiteral("\r\n") + Tr(KAntivirusHint));
        return;
    }
    Track(QStringLiteral("MiniInstaller"), FUpdateMode
                                               ? QStringLiteral("User_updated_Kd_success")
                                               : QStringLiteral("User_downloaded_Kd_success"));
    SetProgressText(Tr("Installing"));
    FCancelPressed = false;
    // Has to come before the page is shown: the page's height depends on this button, 82 without
    // it and 124 with it. The download attempt makes the button visible again at its start.
    FCancelMargButton->hide();
    ShowBottomPage(tsProgressMarq);
    QString installError;
    if (!mi::RunInstaller(file, installError)) {
        QFile::remove(file);
        ReturnToForm(installError);
        return;
    }
    const TMIEnvironmentBase *environment = MIEnvironment();
    QString startError;
    // Without an environment the id is empty. The reason for a failure is kept for the message
    // shown below.
    const bool started = mi::StartInstalledProgram(
        environment ? environment->InnoSetupAppID() : QString(), GetProgramExeName(), &startError);
    // The process ends below without leaving this function.
    folder.remove();
    if (!started) {
        InstalledButNotStarted(startError);
        return;
    }
    ExitProgram(0);
}

// The handler holds a QPointer, which turns null when the window is destroyed, so a late signal
// only quits the event loop.
void TfmBaseMainForm::EndOnTerminationSignals()
{
    QPointer<TfmBaseMainForm> self = this;
    qel::QuitOnTerminationSignals([self] {
        if (self)
            self->EndBySignal();
        else
            QCoreApplication::quit();
    });
}

void TfmBaseMainForm::EndBySignal()
{
    Log::i(QStringLiteral("Setup ends on a termination signal"));
    // Both flags are set before close: the first keeps closeEvent from asking, the second sends a
    // waiting DownloadAndInstall down its cancel path once closeEvent has stopped the download.
    FNeedExitConfirmation = false;
    FCancelPressed = true;
    close();
}

void TfmBaseMainForm::InstalledButNotStarted(const QString &AReason)
{
    // Installed, so there is nothing to try again here: the page and a message say what
    // happened, and the exit code tells whoever ran setup that the program is not running.
    const QString message = QStringLiteral("%1 was installed, but it could not be started: %2")
                                .arg(GetDisplayName(), AReason);
    Log::e(message);
    StopPromoRotation();
    SetProgressText(message);
    // The marquee page stays current, so its animation and bar are stopped here by hand;
    // ShowBottomPage would show them again.
    FloatAnimation1->stop();
    prMainMarquee->hide();
    lbProgressMarguee->setWordWrap(true);
    // The label must have its text and word wrap before it is measured, and its new size before
    // UpdateFormHeight reads it. A text 34 high makes the page 20 + 34 + 40 = 94.
    lbProgressMarguee->resize(lbProgressMarguee->width(),
                              lbProgressMarguee->heightForWidth(lbProgressMarguee->width()));
    UpdateFormHeight();
    ShowMessageDialog(message, TMessageDialogParams::Create(TMsgDlgType::mtWarning)
                                   .Caption(windowTitle())
                                   .Buttons({TMsgDlgBtn::mbOK})
                                   .DefaultButton(TMsgDlgBtn::mbOK));
    // Reached after the message is dismissed, so the window stays readable until then.
    ExitProgram(KExitProgramNotStarted);
}

// A hook takes the place of the exit, and then this returns to its caller; callers therefore must
// do nothing more afterwards.
void TfmBaseMainForm::ExitProgram(int AExitCode)
{
    if (ExitHook()) {
        ExitHook()(AExitCode);
        return;
    }
    // std::exit does not unwind the stack, so the window's destructor does not run; the tracker is
    // freed by hand first.
    FreeMIAnalyticsTracker();
    std::exit(AExitCode);
}

TfmMain::TfmMain(const QStringList &AArguments, QWidget *AParent)
    : TfmBaseMainForm(AArguments, AParent)
{
    // The class is final, so the virtual calls in FormCreate already reach the overrides below
    // while this constructor runs.
    FormCreate();
}

void TfmMain::AddPromotions(TPromoInfo &APromotions) const
{
    APromotions.AddItems(5);
}

QString TfmMain::GetProductSite() const
{
    return AppEnvironment().ProductUrl();
}

// The device's serial number comes first; "/etc/machine-id" stands in when that is empty. If
// neither can be read, the id is derived from an empty text.
QString MachineClientID()
{
    QString serial = TQelSystemInfoLinux().DeviceSerialNumber();
    if (serial.isEmpty()) {
        QFile machineId(QStringLiteral("/etc/machine-id"));
        if (machineId.open(QIODevice::ReadOnly))
            serial = QString::fromLatin1(machineId.readAll()).trimmed();
    }
    return qel::ClientIDOf(serial);
}

// The environment is registered first. An override of the data root is applied before the settings
// path is put together from that root.
void InitializeSetupProgram()
{
    RegisterMIEnvironment();
    RegisterMIGoogleAnalytics();
    RegisterKdLoggingService();
    ResetInstallerCobranding();
    const QString dataRoot = qEnvironmentVariable("QEL_DATA_ROOT");
    if (!dataRoot.isEmpty())
        TQelPath::SetDataRootOverride(dataRoot);
    qel::ProgramSettings::SetFileName(qel::AppDataRoot() + QStringLiteral("Tillora.ini"));
    // Given as a function, so the product's code and address are asked from the environment at
    // each use.
    qel::SetURLProductSource([] {
        return qel::TURLProduct{AppEnvironment().ProductCode(), AppEnvironment().ProductUrl()};
    });
}

// The counterpart of InitializeSetupProgram, to be called when the window is gone: the window's
// destructor still sends an event through the tracker freed here.
void FinalizeSetupProgram()
{
    FreeMIAnalyticsTracker();
    qel::SetURLProductSource(nullptr);
    UnregisterKdLoggingService();
}

// The window lives on this function's stack: it is destroyed after the event loop ends and before
// the exit code reaches the caller. Signals are connected before it is shown, so an early one
// already ends setup in order.
int RunSetupProgram(const QStringList &AArguments)
{
    TfmMain window(AArguments);
    window.EndOnTerminationSignals();
    window.show();
    return QApplication::exec();
}
