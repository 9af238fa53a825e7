/*
 * Shows the release note of a new version as HTML and hands the update over to a separate updater
 * process. Showing the view starts a short timer, whose timeout fills the browser from the shared
 * TCheckNewVersion response, so that response has to be there before the view is shown. A click on
 * the download button saves pending edits, builds the address, copies the updater into a folder of
 * the user's own and starts the copy detached. When that fails, the address itself is opened. The
 * updater's folder is state of the whole process, kept behind a mutex.
 */
#include "View.ReleaseNotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMutex>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Qel.CheckNewVersion.h"
#include "Qel.Environment.h"
#include "Qel.Exceptions.h"
#include "Qel.FMX.Controls.h"
#include "Qel.PathIcons.h"
#include "Qel.Platform.Posix.h"
#include "Qel.Redirector.h"
#include "Qel.Shell.h"
#include "Qel.SysUtils.h"
#include "Settings.Controls.h"
#include "Shopify.Classes.h"
#include "View.Main.h"

namespace {
// Guards GUpdaterDir, which belongs to no single view: SetUpdaterDir and UpdaterDir both hold it
// while they touch the string.
QMutex GUpdaterDirLock;
QString GUpdaterDir;

QString TrViewReleaseNotes(const char *AText)
{
    return QCoreApplication::translate("TViewReleaseNotes", AText);
}

// File names are appended straight to the result. "/run/user/1000" becomes "/run/user/1000/", and
// a path that already ends in a slash stays as it is. An empty path would turn into the root "/",
// so callers rule that out first.
QString WithDelimiter(const QString &APath)
{
    return APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
}

// The folder exists (made when missing), is no link, belongs to this user and is closed to
// everyone else; another user cannot have put a file of his own into it.
bool IsUserOnlyFolder(const QString &APath)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(APath);
    // EEXIST is no failure: a folder that was there before is judged by the checks below just like
    // a new one. Trying to create it first also leaves no gap between asking whether it exists and
    // making it.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    // lstat describes a link itself, not its target, so a link to a folder fails the S_ISDIR test
    // below.
    if (::lstat(path.constData(), &info) != 0)
        return false;
    // 077 masks the rights of the group and of others: mode 0700 leaves 0 and passes, 0755 leaves
    // 055 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
#else
    return QDir().mkpath(APath);
#endif
}

// Keeps the folder names of two users apart when they share one temporary folder.
QString UserId()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}
} // namespace

TViewReleaseNotes::TViewReleaseNotes(QWidget *AOwner) : TViewContent(AOwner)
{
    resize(900, 611);
    auto *rootLayout = new QVBoxLayout(LayoutClient());
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto *background = new QWidget(LayoutClient());
    background->setObjectName(QStringLiteral("pnlBackground"));
    background->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(background, QStringLiteral("pushpanel"));
    rootLayout->addWidget(background);
    auto *backgroundLayout = new QHBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 16, 0, 16);

    pnlClient = new QWidget(background);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlClient->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(pnlClient, QStringLiteral("container.with.border"));
    pnlClient->setFixedWidth(700);
    pnlClient->setFixedHeight(578);
    // Equal stretches on both sides keep the fixed 700 wide panel centred when the view is wider.
    backgroundLayout->addStretch(1);
    backgroundLayout->addWidget(pnlClient, 0, Qt::AlignTop);
    backgroundLayout->addStretch(1);
    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    auto *lHeader = new QWidget(pnlClient);
    lHeader->setObjectName(QStringLiteral("lHeader"));
    lHeader->setFixedHeight(32);
    auto *header = new QHBoxLayout(lHeader);
    header->setContentsMargins(0, 0, 0, 0);
    auto *lblCaption = new QLabel(TrViewReleaseNotes("Release notes"), lHeader);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    header->addWidget(lblCaption, 1);
    btnClose = new QPushButton(QStringLiteral("X"), lHeader);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    qel::SetStyleLookup(btnClose, QStringLiteral("button.close"));
    btnClose->setFixedSize(32, 32);
    header->addWidget(btnClose);
    layout->addWidget(lHeader);
    layout->addSpacing(16);

    WebBrowser = new QTextBrowser(pnlClient);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setFrameShape(QFrame::NoFrame);
    // Links leave for the browser; the page itself never loads anything from outside.
    WebBrowser->setOpenLinks(false);
    // QUrl keeps the scheme in lower case, so plain comparison is enough. A link with another
    // scheme, such as file or mailto, does nothing.
    connect(WebBrowser, &QTextBrowser::anchorClicked, this, [](const QUrl &AUrl) {
        if (AUrl.scheme() == QLatin1String("https") || AUrl.scheme() == QLatin1String("http"))
            OpenURL(AUrl.toString());
    });
    layout->addWidget(WebBrowser, 1);
    layout->addSpacing(16);

    auto *lBottom = new QWidget(pnlClient);
    lBottom->setObjectName(QStringLiteral("lBottom"));
    lBottom->setFixedHeight(32);
    auto *bottom = new QHBoxLayout(lBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(16);
    bottom->addStretch(1);
    btnDownload = new QPushButton(TrViewReleaseNotes("Download now"), lBottom);
    btnDownload->setObjectName(QStringLiteral("btnDownload"));
    qel::SetStyleLookup(btnDownload, QStringLiteral("button.green"));
    qel::SetDesignedButtonSize(btnDownload, 140, 32);
    btnDownload->setIcon(QIcon(
        QPixmap::fromImage(qel::PathIconImage(QStringLiteral("PATH_DOWNLOAD"), 16, Qt::white))));
    bottom->addWidget(btnDownload);
    btnCancel = new QPushButton(TrViewReleaseNotes("Cancel"), lBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFixedSize(80, 32);
    bottom->addWidget(btnCancel);
    layout->addWidget(lBottom);

    TimerAfterShow = new QTimer(this);
    TimerAfterShow->setObjectName(QStringLiteral("TimerAfterShow"));
    TimerAfterShow->setInterval(300);
    TimerAfterShow->setSingleShot(true);
    connect(TimerAfterShow, &QTimer::timeout, this, [this] {
        TimerAfterShow->stop();
        ShowReleaseNote();
    });
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Hide(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { Hide(); });
}

void TViewReleaseNotes::DoShow()
{
    TViewContent::DoShow();
    // The page is loaded once the view has its size.
    WebBrowser->setVisible(false);
    // Starting a timer that is already running restarts it, so two quick shows load the note once.
    TimerAfterShow->start();
}

void TViewReleaseNotes::ShowReleaseNote()
{
    // The note is put in as it came, as HTML, after the two style blocks.
    const QStringList lines{
        QStringLiteral("<style> html { position:fixed; overflow:hidden; -ms-overflow-style: "
                       "none; border:0px; } </style>"),
        QStringLiteral("<style> body { display: block; margin: 0px; } </style>"),
        TCheckNewVersion::Instance().Request().Response().ReleaseNote};
    WebBrowser->setHtml(lines.join(QLatin1Char('\n')));
    WebBrowser->setVisible(true);
}

// The word stands in for an empty version so that the updater's third argument is never an empty
// string.
QString TViewReleaseNotes::NewVersionText()
{
    const TVersion version =
        TVersion::Create(TCheckNewVersion::Instance().Request().Response().NewVersion);
    return version.IsEmpty() ? QStringLiteral("unknown") : version.ToString();
}

// The folder is stored unchecked; UpdaterDir decides at each call what an empty one means.
void TViewReleaseNotes::SetUpdaterDir(const QString &AFolder)
{
    QMutexLocker lock(&GUpdaterDirLock);
    GUpdaterDir = AFolder;
}

// The result must end with a delimiter because DownloadNewVersion appends the file name directly.
// AppDir() is used as it comes and has to bring its own.
QString TViewReleaseNotes::UpdaterDir()
{
    QMutexLocker lock(&GUpdaterDirLock);
    return GUpdaterDir.isEmpty() ? TQelPath::AppDir() : WithDelimiter(GUpdaterDir);
}

QString TViewReleaseNotes::UpdaterCopyDir()
{
    // The shared temporary folder is no place for it: another user could put his own program
    // there under the copy's name first.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime folder has to pass the same check as the one made here; if it doesn't, the
    // search goes on with the temporary folder.
    if (!runtime.isEmpty() && IsUserOnlyFolder(runtime))
        return WithDelimiter(runtime);
    // With "/tmp" and user id 1000 this gives "/tmp/tillora-updater-1000".
    const QString own = QDir::tempPath() + QStringLiteral("/tillora-updater-") + UserId();
    return IsUserOnlyFolder(own) ? WithDelimiter(own) : QString();
}

// completeBaseName drops the last suffix alone: "Editor.v2.exe" gives "Editor.v2_updater.exe"
// before ExecutableName adapts it. An empty result means that no folder was found, and
// DownloadNewVersion treats it as an error.
QString TViewReleaseNotes::UpdaterCopyPath()
{
    const QString dir = UpdaterCopyDir();
    if (dir.isEmpty())
        return QString();
    return dir + qel::ExecutableName(QFileInfo(TQelPath::AppFileName()).completeBaseName() +
                                     QStringLiteral("_updater.exe"));
}

bool TViewReleaseNotes::DownloadNewVersion(const QString &AURL)
{
    const QString updater = UpdaterDir() + qel::ExecutableName(QStringLiteral("updater.exe"));
    // A missing updater is an ordinary case, so it returns before the try block and nothing is
    // logged.
    if (!QFileInfo::exists(qel::AddExtendedLengthPrefix(updater)))
        return false;
    try {
        const QString version = NewVersionText();
        const QString copy = UpdaterCopyPath();
        if (copy.isEmpty())
            throw EInOutError(QStringLiteral("No folder of the user's own for the updater"));
        const QString copyPath = qel::AddExtendedLengthPrefix(copy);
        const QFileInfo old(copyPath);
        // QFile::copy never overwrites, so an old copy has to go first. exists() follows links and
        // is false for a dangling one, hence the extra isSymLink(); remove() deletes the link, not
        // its target.
        if ((old.exists() || old.isSymLink()) && !QFile::remove(copyPath))
            throw EInOutError(QStringLiteral("Cannot delete the old updater copy ") + copy);
        if (!QFile::copy(qel::AddExtendedLengthPrefix(updater), copyPath))
            throw EInOutError(QStringLiteral("Cannot copy the updater to ") + copy);
        QFile::setPermissions(copyPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess process;
        process.setProgram(copy);
        // The arguments go as a list, so spaces or "&" in the address need no quoting. Their order
        // is part of the agreement with the updater.
        process.setArguments({QStringLiteral("/update"), AURL, version,
                              QString::number(QCoreApplication::applicationPid())});
        // The copy runs away from the program's folder: it finds the program's settings
        // (certificates, addresses, signature key) through the data root.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QEL_DATA_ROOT"), qel::AppDataRoot());
        process.setProcessEnvironment(environment);
        // A detached process outlives this one, which it must, since it later asks this program to
        // close. True says that it started, not that the update succeeded.
        if (!process.startDetached())
            throw EInOutError(QStringLiteral("Cannot start the updater: ") + process.errorString());
        return true;
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("DownloadNewVersion"));
        return false;
    }
}

void TViewReleaseNotes::btnDownloadClick()
{
    // The updater closes the program soon: the edits left pending are saved before it starts.
    if (!SaveMainViewPendingChanges())
        return;
    const QString url =
        TURLManager::DownloadUpdate(TCheckNewVersion::Instance().Request().ProductVersion());
    // The fallback covers a missing updater as well as a failed copy or start; the user can still
    // fetch the update from the address.
    if (!DownloadNewVersion(url))
        OpenURL(url);
}
