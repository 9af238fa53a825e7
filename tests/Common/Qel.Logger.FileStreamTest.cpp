/*
 * Checks the logger that writes one file per day, and the Log functions that pass entries to it
 * through the service registry. The fixture builds loggers on a temporary folder with a clock the
 * test controls, so time stamps and file names can be compared exactly. The tests cover line
 * layout, change of day, removal of old logs, unusable folders and locking. Log holds on to the
 * service it has found, so each test must clear both the registry and Log when it ends.
 */
#include <gtest/gtest.h>

#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Qel.Logger.FileStream.h"
#include "Qel.Logs.h"
#include "Qel.Services.h"

namespace {
const QDateTime FixedTime(QDate(2024, 3, 5), QTime(7, 8, 9, 12));

// Builds the expected name from the program's name and the date, with an ending such as
// "_2024-03-05.log".
QString LogName(const QDate &ADate)
{
    return FileNameWithoutExt(TQelPath::AppFileName()) + QLatin1Char('_') +
           ADate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

QByteArray ReadLogFile(const QString &AFile)
{
    QFile file(AFile);
    // Opened without text mode, so CR LF reaches the comparisons unchanged. A file that cannot be
    // opened gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Touch(const QString &AFile, const QDateTime &AModified)
{
    QDir().mkpath(QFileInfo(AFile).absolutePath());
    QFile file(AFile);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old\r\n");
    // The text must reach the file before its time is set; a later write would renew the
    // modification time.
    file.flush();
    ASSERT_TRUE(file.setFileTime(AModified, QFileDevice::FileModificationTime));
}

class LoggerFile : public ::testing::Test
{
protected:
    std::shared_ptr<TQelLoggerFile> Make(const QDateTime &ANow = FixedTime)
    {
        auto logger = std::make_shared<TQelLoggerFile>();
        FNow = ANow;
        // The clock reads FNow at each call, so a test can move the time after the logger is made.
        // It refers to the fixture, so the logger must not be used after the fixture is gone.
        logger->SetClock([this] { return FNow; });
        // Comes after the clock, because setting the folder already opens the file named after the
        // current date.
        logger->SetLogDir(FDir.path());
        return logger;
    }
    QString FileOf(const QDate &ADate) const { return FDir.filePath(LogName(ADate)); }
    void TearDown() override
    {
        // Taking the service out of the registry is not enough, since Log may still hold it;
        // Finalize makes it let go, so no later test writes to this logger.
        TQelServices::Remove(ILoggingService::IID());
        Log::Finalize();
    }

    QTemporaryDir FDir;
    QDateTime FNow;
};

struct LevelCase
{
    const char *Name;
    TLogLevel Level;
    const char *Line;
};

class LoggerLevels : public LoggerFile, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(LoggerLevels, LineLayout)
{
    auto logger = Make();
    logger->Log(QStringLiteral("hello"), GetParam().Level);
    EXPECT_EQ(ReadLogFile(FileOf(FixedTime.date())), QByteArray(GetParam().Line));
}

// Levels 1 to 5 have tags of five characters, so "[INFO ]" is padded and the texts line up. Levels
// outside that range, here 0 and 6, are still written, but without a tag.
INSTANTIATE_TEST_SUITE_P(
    Tags, LoggerLevels,
    ::testing::Values(LevelCase{"Debug", 1, "05.03.2024 07:08:09.012 [DEBUG] - hello\r\n"},
                      LevelCase{"Info", 2, "05.03.2024 07:08:09.012 [INFO ] - hello\r\n"},
                      LevelCase{"Warning", 3, "05.03.2024 07:08:09.012 [WARNG] - hello\r\n"},
                      LevelCase{"Error", 4, "05.03.2024 07:08:09.012 [ERROR] - hello\r\n"},
                      LevelCase{"Exception", 5, "05.03.2024 07:08:09.012 [EXCEP] - hello\r\n"},
                      LevelCase{"Zero", 0, "05.03.2024 07:08:09.012 - hello\r\n"},
                      LevelCase{"Six", 6, "05.03.2024 07:08:09.012 - hello\r\n"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(LoggerFile, EmptyEntryAndLineBreaksAndAppending)
{
    {
        auto logger = Make();
        // An empty text writes a bare line end with no time stamp or tag.
        logger->Log(QString(), 2);
        // The line feed inside the text stays as it is; only the end of the entry gets CR LF.
        logger->Log(QStringLiteral("a\nb"), 2);
    }
    auto again = Make(); // a second run of the same day appends
    again->Log(QStringLiteral("next run"), 1);
    EXPECT_EQ(ReadLogFile(FileOf(FixedTime.date())),
              QByteArray("\r\n05.03.2024 07:08:09.012 [INFO ] - a\nb\r\n"
                         "05.03.2024 07:08:09.012 [DEBUG] - next run\r\n"));
}

TEST_F(LoggerFile, NewFileAfterMidnight)
{
    auto logger = Make(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 998)));
    logger->Log(QStringLiteral("late"), 2);
    // Only 3 ms pass between the entries, but the date changes, so the second one must go to a new
    // file while the first file stays as it was.
    FNow = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 1));
    logger->Log(QStringLiteral("early"), 2);
    EXPECT_EQ(ReadLogFile(FileOf(QDate(2024, 3, 5))),
              QByteArray("05.03.2024 23:59:59.998 [INFO ] - late\r\n"));
    EXPECT_EQ(ReadLogFile(FileOf(QDate(2024, 3, 6))),
              QByteArray("06.03.2024 00:00:00.001 [INFO ] - early\r\n"));
    EXPECT_EQ(logger->LogFileName(), FileOf(QDate(2024, 3, 6)));
}

TEST_F(LoggerFile, FileCreatedEarlierWithTodaysNameStillAppends)
{
    // The clock says tomorrow: the file carries tomorrow's name but was created today. Where the
    // file system keeps creation times it is reopened on every entry; either way nothing is lost.
    const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
    auto logger = Make(tomorrow);
    logger->Log(QStringLiteral("one"), 2);
    logger->Log(QStringLiteral("two"), 2);
    logger->Log(QStringLiteral("three"), 2);
    const QList<QByteArray> lines = ReadLogFile(FileOf(tomorrow.date())).split('\n');
    // Three entries, each ending in a line feed, split into four parts, the last of them empty.
    // The CR stays at the end of each line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(" - one\r"));
    EXPECT_TRUE(lines[2].endsWith(" - three\r"));
}

TEST_F(LoggerFile, DeletesOldLogsInSubfoldersToo)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString kept = FDir.filePath(QStringLiteral("keep.log"));
    const QString old = FDir.filePath(QStringLiteral("old.log"));
    const QString subOld = FDir.filePath(QStringLiteral("sub/deeper/old.log"));
    const QString notLog = FDir.filePath(QStringLiteral("old.txt"));
    const QString fourDays = FDir.filePath(QStringLiteral("sub/four.log"));
    // One hour short of 15 days old, so it stays under the default period, while the next file,
    // one minute past 15 days, is removed. The text file is far older but is kept because it is
    // not a log.
    Touch(kept, now.addDays(-14).addSecs(-23 * 3600));
    Touch(old, now.addDays(-15).addSecs(-60));
    Touch(subOld, now.addDays(-40));
    Touch(notLog, now.addDays(-40));
    Touch(fourDays, now.addDays(-4));

    auto logger = Make(now);
    logger->Log(QStringLiteral("x"), 2);
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_FALSE(QFile::exists(subOld));
    EXPECT_TRUE(QFile::exists(notLog));
    EXPECT_TRUE(QFile::exists(fourDays));

    // With 3 days the files aged 4 and almost 15 days both go, without another entry being
    // written. The log in use must survive.
    logger->SetLogsLifePeriod(3); // at once
    EXPECT_FALSE(QFile::exists(fourDays));
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(logger->LogFileName()));
}

TEST_F(LoggerFile, NoDeletionWhenSwitchedOff)
{
    const QString old = FDir.filePath(QStringLiteral("old.log"));
    Touch(old, QDateTime::currentDateTime().addDays(-30));
    auto logger = std::make_shared<TQelLoggerFile>();
    // Must be switched off before the folder is set, as the clean-up may start there. That is why
    // this test does not use Make.
    logger->SetDeleteOldLogs(false);
    logger->SetLogDir(FDir.path());
    EXPECT_TRUE(QFile::exists(old));
}

TEST_F(LoggerFile, LogDirSetterIgnoresSameFolderAndEmptyText)
{
    auto logger = Make();
    const QString opened = logger->LogFileName();
    ASSERT_FALSE(opened.isEmpty());
    // Blanks around the path and a difference in case still count as the same folder, and an empty
    // text is ignored, so the open file stays in use.
    logger->SetLogDir(QStringLiteral("  ") + FDir.path().toUpper() + QStringLiteral(" "));
    logger->SetLogDir(QString());
    EXPECT_EQ(logger->LogDir(), FDir.path());
    EXPECT_EQ(logger->LogFileName(), opened);
}

TEST_F(LoggerFile, NothingWrittenWithoutFolderOrWithUnusableFolder)
{
    TQelLoggerFile none;
    none.Log(QStringLiteral("dropped"), 2);
    EXPECT_TRUE(none.LogFileName().isEmpty());

    // A plain file stands where a folder would be needed, so "file/logs" cannot be created. The
    // entry is dropped without an exception and no file name is reported.
    QFile blocker(FDir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TQelLoggerFile blocked(FDir.filePath(QStringLiteral("file/logs")));
    blocked.Log(QStringLiteral("dropped"), 2);
    EXPECT_TRUE(blocked.LogFileName().isEmpty());
}

TEST_F(LoggerFile, AllThreadsShareOneLock)
{
    auto logger = Make();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 30; ++i)
                logger->Log(QStringLiteral("thread %1 entry %2").arg(t).arg(i), 1);
        });
    for (auto &thread : threads)
        thread.join();
    const QList<QByteArray> lines = ReadLogFile(FileOf(FixedTime.date())).split('\n');
    // 4 threads times 30 entries make 120 lines, plus the empty part after the last line feed. The
    // loop below finds entries that were mixed together; the order of the threads is left open.
    ASSERT_EQ(lines.size(), 121);
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(lines[i].startsWith("05.03.2024 07:08:09.012 [DEBUG] - thread "))
            << lines[i].constData();
}

// A logger that writes a header through Log when it starts a file: the lock is taken again by
// the same thread, and BeginUpdate/EndUpdate nest.
class THeaderLogger final : public TQelLoggerFile
{
protected:
    void DoNewLogFile() override { ::Log::i(QStringLiteral("header")); }
};

TEST_F(LoggerFile, SameThreadTakesTheLockAgain)
{
    auto logger = std::make_shared<THeaderLogger>();
    logger->SetClock([] { return FixedTime; });
    TQelServices::Add<ILoggingService>(logger);
    logger->BeginUpdate();
    // No folder is set yet, so this entry is lost and is missing from the expected text.
    Log::i(QStringLiteral("first"));
    logger->BeginUpdate();
    // Once there is a folder, a new file is started and the header is written through Log by the
    // thread that is already inside the logger. A lock that the same thread could not take twice
    // would hang here.
    logger->SetLogDir(FDir.path());
    Log::i(QStringLiteral("second"));
    logger->EndUpdate();
    logger->EndUpdate();
    EXPECT_EQ(ReadLogFile(FileOf(FixedTime.date())),
              QByteArray("05.03.2024 07:08:09.012 [INFO ] - header\r\n"
                         "05.03.2024 07:08:09.012 [INFO ] - second\r\n"));
}

// --- the Log entry points
TEST_F(LoggerFile, LogFormsAndKeptService)
{
    auto logger = Make();
    // No service is registered yet, so this entry is dropped and does not appear below.
    Log::d(QStringLiteral("before registration"));
    TQelServices::Add<ILoggingService>(logger);
    // With an empty argument list the text is taken literally, so "%" and "%s" need no escaping.
    Log::d(QStringLiteral("100% done %s"), {});
    Log::w(QStringLiteral("%d of %s"), {3, QStringLiteral("five")});
    Log::Exception(EConvertError(QStringLiteral("bad value")), QStringLiteral("TFoo.Bar"));
    Log::Exception(std::runtime_error("plain"));
    // Text given for "%d" raises an exception, and no line is written for the entry.
    EXPECT_THROW(Log::e(QStringLiteral("%d"), {QStringLiteral("x")}), EConvertError);
    // Removed from the registry at shut-down: entries still reach the file.
    TQelServices::Remove(ILoggingService::IID());
    Log::i(QStringLiteral("after removal"));
    EXPECT_EQ(
        ReadLogFile(FileOf(FixedTime.date())),
        QByteArray(
            "05.03.2024 07:08:09.012 [DEBUG] - 100% done %s\r\n"
            "05.03.2024 07:08:09.012 [WARNG] - 3 of five\r\n"
            "05.03.2024 07:08:09.012 [EXCEP] - Exception EConvertError message: bad value "
            "[TFoo.Bar]\r\n"
            "05.03.2024 07:08:09.012 [EXCEP] - Exception std::runtime_error message: plain\r\n"
            "05.03.2024 07:08:09.012 [INFO ] - after removal\r\n"));
}

TEST_F(LoggerFile, NoServiceNoFormatting)
{
    auto logger = Make();
    // Drops a service that Log may still hold, so that the next call really finds none.
    Log::Finalize();
    // With no service the entry is neither formatted (this format would throw) nor kept for
    // a service that comes later.
    EXPECT_NO_THROW(Log::i(QStringLiteral("%d"), {QStringLiteral("not formatted")}));
    TQelServices::Add<ILoggingService>(logger);
    // The earlier miss must not be remembered: a service registered afterwards is used from the
    // next entry on.
    Log::i(QStringLiteral("registered"));
    EXPECT_EQ(ReadLogFile(FileOf(FixedTime.date())),
              QByteArray("05.03.2024 07:08:09.012 [INFO ] - registered\r\n"));
}

TEST(Log, ObjToString)
{
    EXPECT_EQ(Log::ObjToString(static_cast<const QObject *>(nullptr)), QStringLiteral("Nil"));
    const QObject object;
    const QString text = Log::ObjToString(&object);
    EXPECT_TRUE(text.startsWith(QStringLiteral("QObject@"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char(')')));
    // The address is written in hexadecimal and padded with blanks to eight places, so 0xAB
    // becomes six blanks and "AB".
    EXPECT_EQ(Log::ObjToString(QStringLiteral("T"), reinterpret_cast<const void *>(0xAB)),
              QStringLiteral("T@      AB)"));
}
} // namespace
