#include <csignal>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "Shopify.Core.h"
#include "Shopify.Data.App.h"
#include "Shopify.MutationController.h"
#include "View.Main.h"
#include "WinProductsList.h"

// The end of the program while changes are on their way to the store: a close the merchant
// asked for, and a termination signal that nobody answers.
namespace {
class WinEndingTest : public qel::WinProductsListTest
{
protected:
    void StartList()
    {
        ASSERT_TRUE(StartProgram());
        ShowProductsList();
    }
    // Types a new title into the product's Details tab, leaving it pending.
    void TypeTitle(const QString &AID, const QString &ATitle)
    {
        ASSERT_TRUE(FocusProduct(AID));
        ASSERT_TRUE(ShowTab(QStringLiteral("TFrameProductDetails")));
        ASSERT_NE(TitleEditor(), nullptr);
        TypeInto(TitleEditor(), ATitle);
        if (ATitle.isEmpty())
            QTest::keyClick(TitleEditor(), Qt::Key_Backspace);
        ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    }
    // Asks the program to end that way and runs its message loop as main() does; false when
    // the loop was still running after ATimeoutMs. AElapsedMs: from the ask to the loop's end.
    bool RunUntilEnded(qel::TEndBy ABy, int ATimeoutMs, qint64 *AElapsedMs = nullptr)
    {
        QElapsedTimer ending;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, ABy, &ending] {
            ending.start();
            AskToEnd(ABy);
        });
        QTimer::singleShot(ATimeoutMs, QCoreApplication::instance(),
                           [] { QCoreApplication::exit(99); });
        const bool ended = QApplication::exec() == 0;
        if (AElapsedMs)
            *AElapsedMs = ending.elapsed();
        return ended;
    }
    QString DatabaseFile() const
    {
        return TDataApp::DatabaseFileName(DataRoot() + QStringLiteral("Data"),
                                          Emulator().StoreName());
    }
};

// The products rows that the file's unconfirmed records name, sorted.
QStringList RecordedRows(const QString &ADatabaseFile)
{
    QStringList ids;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("recorded"));
        db.setDatabaseName(ADatabaseFile);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT substr(name, 22) FROM configuration WHERE "
                                          "name LIKE 'unconfirmed.products.%' ORDER BY name")));
        while (q.next())
            ids << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("recorded"));
    ids.sort();
    return ids;
}

TEST_F(WinEndingTest, ASignalDuringARetryEndsTheProgramAndTheNextStartReadsWhatWasLeft)
{
    StartList();
    const QStringList ids = RowIDs();
    const QString sent = ids.value(3);
    const QString blank = ids.value(6);
    const QString blankTitle = StoreTitle(blank);
    const QString typed = QStringLiteral("Sent while the program ends");
    // Two failures, then a reply the store makes at once and holds back past the end.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 2, QStringLiteral("/admin/"), 0,
                                 QStringLiteral("productUpdate")));
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("delay"), 1, QStringLiteral("/admin/"), 60000,
                                 QStringLiteral("productUpdate")));
    TypeTitle(sent, typed);
    Mark();
    ClickApply();
    ASSERT_TRUE(WaitFor([this] { return !Calls(QStringLiteral("productUpdate")).isEmpty(); }));
    // A blank title, which the checks refuse, is left pending beside it.
    TypeTitle(blank, QString());
    ASSERT_TRUE(Core()->MutationController()->IsWorking());

    qint64 elapsed = 0;
    EXPECT_TRUE(RunUntilEnded(qel::TEndBy::Sigterm, 40000, &elapsed))
        << "the program went on running";
    EXPECT_LT(elapsed, 15000);
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(QLatin1Char('\n')).toStdString();
    const QString log = qel::ProgramLogText(DataRoot());
    EXPECT_TRUE(log.contains(QStringLiteral("Not saved at the end of the program: \"%1\" (%2): "
                                            "title (Title can't be empty)")
                                 .arg(blankTitle, blank)))
        << log.right(3000).toStdString();
    ShutDown();
    QStringList expected{sent, blank};
    expected.sort();
    ASSERT_EQ(RecordedRows(DatabaseFile()), expected);

    // The next start of the built program reads both rows from the store again.
    QDir folder(DataRoot());
    ASSERT_TRUE(folder.cdUp());
    QProcess next;
    ASSERT_TRUE(
        StartProgramCopy(next, QStringLiteral(QEL_TILLORA_BINARY), folder.path(), LockDir()));
    const QString told =
        QStringLiteral("2 changes did not reach the store before the program ended");
    const bool read =
        WaitFor([&] { return qel::ProgramLogText(DataRoot()).contains(told); }, 30000);
    if (next.state() != QProcess::NotRunning)
        ::kill(pid_t(next.processId()), SIGTERM);
    EXPECT_TRUE(read) << qel::ProgramLogText(DataRoot()).right(3000).toStdString();
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_TRUE(RecordedRows(DatabaseFile()).isEmpty());
    EXPECT_EQ(StoreTitle(sent), typed);
    EXPECT_EQ(StoreTitle(blank), blankTitle);
}

struct TCloseCase
{
    const char *Name;
    const char *Fault; // on the edit's productUpdate
    int StallMs;
    bool Asked;
};

void PrintTo(const TCloseCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinEndingClose : public WinEndingTest, public ::testing::WithParamInterface<TCloseCase>
{
};

TEST_P(WinEndingClose, AClosingWindowWaitsBrieflyForTheStoreBeforeItAsks)
{
    const TCloseCase &c = GetParam();
    StartList();
    const QString id = RowIDs().value(2);
    const QString typed = QStringLiteral("Saved by the close");
    TypeTitle(id, typed);
    ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 1, QStringLiteral("/admin/"),
                                 c.StallMs, QStringLiteral("productUpdate")));
    QueueAnswer(mrYes);
    // While the close waits, the window is still up.
    bool shownWhileWaiting = false;
    QTimer::singleShot(1000, QCoreApplication::instance(), [&] {
        shownWhileWaiting = MainView() && MainView()->isVisible();
        if (shownWhileWaiting && c.Asked) {
            EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinEndingTest.CloseWaits")));
        }
    });
    EXPECT_TRUE(RunUntilEnded(qel::TEndBy::WindowClose, 40000));
    if (c.Asked) {
        EXPECT_TRUE(shownWhileWaiting);
        EXPECT_EQ(Dialogs(), QStringList{QStringLiteral("Not all task completed. Close app?\n"
                                                        "1 change is still being sent.")});
    } else {
        EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(StoreTitle(id), typed);
    }
}

INSTANTIATE_TEST_SUITE_P(Win, WinEndingClose,
                         ::testing::Values(TCloseCase{"ConfirmedAtOnce", "delay", 20, false},
                                           TCloseCase{"Stalled", "stall", 20000, true}),
                         [](const ::testing::TestParamInfo<TCloseCase> &AInfo) {
                             return AInfo.param.Name;
                         });
} // namespace
