#include <csignal>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Qel.CloseRequest.h"
#include "Qel.FMX.Form.Notification.h"
#include "Qel.Notification.h"
#include "Shopify.Core.h"
#include "WinHarness.h"

namespace {
using qel::TEndBy;

struct TEndCase
{
    const char *Name;
    TEndBy By;
};

void PrintTo(const TEndCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

int VisibleToasts()
{
    int count = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        count += qobject_cast<TFormNotification *>(top) && top->isVisible() ? 1 : 0;
    return count;
}

// The program's message loop, as its main() runs it, with toasts on screen when it is asked to
// end; then its next start, the built program on the same data and single-instance lock.
class WinQuitTest : public qel::WinHarnessTest, public ::testing::WithParamInterface<TEndCase>
{
protected:
    static int Count(const QString &AText, const QString &AWhat) { return int(AText.count(AWhat)); }
};

TEST_P(WinQuitTest, ToastsOnScreenNeverKeepTheProgramRunning)
{
    ASSERT_TRUE(StartProgram());
    const std::shared_ptr<IQelNotificationCenter> centre = Core()->NotificationCenter();
    ASSERT_NE(centre, nullptr);
    centre->ShowInfo(QStringLiteral("The merchant has not closed this toast"));
    centre->ShowError(QStringLiteral("Nor this one"));
    ASSERT_TRUE(WaitFor([] { return VisibleToasts() == 2; }));
    // Taking a picture runs the event loop, in which a toast may go: each is held by a guard.
    QList<QPointer<QWidget>> toasts;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<TFormNotification *>(top) && top->isVisible())
            toasts << top;
    for (const QPointer<QWidget> &toast : toasts) {
        if (toast) {
            EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinQuitTest.Toast"), toast));
        }
    }

    const TEndBy by = GetParam().By;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, by] { AskToEnd(by); });
    // A loop a toast holds open would run on for ever.
    QTimer::singleShot(30000, QCoreApplication::instance(), [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0) << "the program went on running with its toasts";
    EXPECT_EQ(VisibleToasts(), 0);
    const QString log = qel::ProgramLogText(DataRoot());
    EXPECT_TRUE(log.contains(QStringLiteral("\"TMainView\" FormClose complete")));
    EXPECT_TRUE(log.contains(QStringLiteral("TCore.Finallize")));
    EXPECT_TRUE(log.contains(QStringLiteral(" finalizing...")));
    // What main() does once the loop has ended: the core, and with it the lock, goes.
    ShutDown();

    QDir folder(DataRoot());
    ASSERT_TRUE(folder.cdUp());
    QProcess next;
    ASSERT_TRUE(
        StartProgramCopy(next, QStringLiteral(QEL_TILLORA_BINARY), folder.path(), LockDir()));
    const QString shown = QStringLiteral("\"TMainView\" FormShow complete");
    const bool started =
        WaitFor([&] { return Count(qel::ProgramLogText(DataRoot()), shown) == 2; }, 30000);
    if (next.state() != QProcess::NotRunning)
        ::kill(pid_t(next.processId()), SIGTERM);
    EXPECT_TRUE(started) << "the next start did not come up";
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_EQ(next.exitCode(), 0);
    // Its process ends without the libraries' teardown: by then the log ends with the end
    // banner, and the lock and the close-request socket are gone, so the next start is normal.
    QStringList lines;
    for (const QString &line : qel::ProgramLogText(DataRoot()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("*****"))) << lines.last().toStdString();
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(QStringLiteral(" finalizing...")));
    EXPECT_EQ(QDir(LockDir()).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(
        QFileInfo::exists(QDir::temp().filePath(qel::CloseRequestServerName(next.processId()))));
}

INSTANTIATE_TEST_SUITE_P(Win, WinQuitTest,
                         ::testing::Values(TEndCase{"WindowClose", TEndBy::WindowClose},
                                           TEndCase{"CloseRequest", TEndBy::CloseRequest},
                                           TEndCase{"Sigterm", TEndBy::Sigterm}),
                         [](const ::testing::TestParamInfo<TEndCase> &AInfo) {
                             return AInfo.param.Name;
                         });
} // namespace
