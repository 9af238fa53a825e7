/*
 * Downloads an installer from the store emulator with TDownloader, checks it with
 * mi::CheckDownloadedInstaller and compares the resulting error text, file and requests. The suite
 * starts the emulator with a small fake installer to serve, and each test gets a temporary folder
 * of its own for the result. DownloadAndCheck carries the whole path for the emulator tests; they
 * differ in the fault they arm on the emulator beforehand and in the retry period. The
 * parameterized fixtures add nothing but their case type.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include "MI.Downloader.h"
#include "MI.InstallerCheck.h"
#include "Qel.ProgramSettings.h"
#include "StoreEmulator.h"

namespace {
// An ELF header is all the type check reads; the rest stands in for the program.
QByteArray FakeInstaller()
{
    // The literal is split because a hex escape takes in as many hex digits as follow, and the E
    // of ELF is one. The explicit 7 counts the bytes of both parts, so the whole file is 7 + 2000
    // = 2007 bytes.
    return QByteArray("\x7f"
                      "ELF\x02\x01\x01",
                      7) +
           QByteArray(2000, 'p');
}

class EmuMIDownload : public qel::StoreEmulatorTest
{
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder outlives this function: the emulator is given the path of the file
        // in it and serves it during the tests that follow.
        static QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("fake-installer"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(FakeInstaller());
        out.close();
        qel::StoreEmulatorOptions options;
        options.ExtraArguments = {QStringLiteral("--installer"), file};
        StartSuite(options);
    }

    void SetUp() override
    {
        StoreEmulatorTest::SetUp();
        UseProgramSettings();
        // The check needs the public key matching the emulator's signatures, so it is taken from
        // the running emulator.
        qel::ProgramSettings::SetValue(QStringLiteral("Update/SignaturePublicKey"),
                                       Emulator().SigningPublicKey());
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("installer"));
    }

    // Downloads the installer and checks it; the error text, "" for a good file.
    QString DownloadAndCheck(const QString &AUrl, int ARetryTimeout = 30)
    {
        TDownloader downloader(AUrl, FFile);
        downloader.SetRetryTimeout(ARetryTimeout);
        // One retry step lasts 50 ms here, so the default period of 30 steps is over in about a
        // second and a half.
        downloader.SetRetryIntervalMs(50);
        downloader.SetProgressCallback([this](qint64 ATotal, qint64 AReaded) {
            FProgress.append(qMakePair(ATotal, AReaded));
        });
        // A download that never gives up is stopped here, so the test fails instead of hanging.
        QTimer::singleShot(60000, &downloader, [&downloader] { downloader.StopDownload(); });
        // Returns when the download has ended, which is why the error can be read on the next
        // line. The timer above still fires meanwhile.
        downloader.StartDownload();
        QString error = downloader.ErrorStr();
        // The file is checked only if the download itself left no error; otherwise the download's
        // text is kept and returned. Blank text counts as no error.
        if (error.trimmed().isEmpty())
            mi::CheckDownloadedInstaller(FFile, AUrl, error);
        return error;
    }

    QTemporaryDir FDir;
    QString FFile;
    // Steps as (total, read) in the order reported. A countdown tick between attempts comes as
    // (-1, -1).
    QList<QPair<qint64, qint64>> FProgress;
};

TEST_F(EmuMIDownload, ASignedInstallerIsKeptAndMadeExecutable)
{
    EXPECT_EQ(DownloadAndCheck(Emulator().InstallerUrl()), QString());
    QFile file(FFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), FakeInstaller());
    EXPECT_TRUE(QFileInfo(FFile).isExecutable());
    EXPECT_FALSE(QFile::exists(FFile + QStringLiteral(".sig")));
    ASSERT_FALSE(FProgress.isEmpty());
    // The last step must report the full size on both sides, here (2007, 2007).
    EXPECT_EQ(FProgress.last(),
              qMakePair(qint64(FakeInstaller().size()), qint64(FakeInstaller().size())));
    const QJsonArray requests = Emulator().Requests(QStringLiteral("/maker/download"));
    // One request for the installer and one for its signature, whose path begins with the same
    // text.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).toObject().value(QStringLiteral("method")).toString(),
              QStringLiteral("POST"));
}

TEST_F(EmuMIDownload, AnErrorReplyShowsItsOwnText)
{
    ASSERT_TRUE(
        Emulator().SetMaker({{QStringLiteral("updateError"), QStringLiteral("Limit reached")}}));
    EXPECT_EQ(DownloadAndCheck(Emulator().InstallerUrl()), QStringLiteral("Limit reached"));
    EXPECT_FALSE(QFileInfo(FFile).isExecutable());
}

struct TDownloadFailureCase
{
    const char *Name;
    const char *FaultPath; // relative to the installer path
};

class EmuMIDownloadFailure : public EmuMIDownload,
                             public ::testing::WithParamInterface<TDownloadFailureCase>
{
};

TEST_P(EmuMIDownloadFailure, IsUnableToDownload)
{
    // An empty FaultPath hits the installer itself, ".sig" its signature, which is requested from
    // the same path with that ending.
    const QString path =
        QUrl(Emulator().InstallerUrl()).path() + QString::fromLatin1(GetParam().FaultPath);
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 5, path));
    EXPECT_EQ(DownloadAndCheck(Emulator().InstallerUrl()),
              QStringLiteral("Unable to download installer."));
    EXPECT_FALSE(QFileInfo(FFile).isExecutable());
}

// The generator makes the case name the last part of the test name, as in
// Emu/EmuMIDownloadFailure.IsUnableToDownload/NoSignature. GoogleTest accepts just letters, digits
// and underscores there, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Emu, EmuMIDownloadFailure,
                         ::testing::Values(TDownloadFailureCase{"HtmlServerError", ""},
                                           TDownloadFailureCase{"NoSignature", ".sig"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuMIDownload, NoConnectionCountsDownThenGivesTheLastError)
{
    // A port nothing listens on: every attempt fails until the retry period is over.
    const QString url = QStringLiteral("http://127.0.0.1:9/maker/download/tillora-installer");
    const QString error = DownloadAndCheck(url, 3);
    EXPECT_FALSE(error.trimmed().isEmpty());
    // Picks the countdown ticks out of the progress steps. A period of 3 gives 4 of them, because
    // the final tick is the one that ends the wait.
    int ticks = 0;
    for (const auto &step : FProgress)
        ticks += step == qMakePair(qint64(-1), qint64(-1)) ? 1 : 0;
    EXPECT_EQ(ticks, 4) << "the worker ends on the tick after the last of the period";
}

struct TCutReplyCase
{
    const char *Name;
    int Cuts; // replies that announce the whole installer and break off halfway
    const char *Error;
};

class EmuMIDownloadCut : public EmuMIDownload, public ::testing::WithParamInterface<TCutReplyCase>
{
};

TEST_P(EmuMIDownloadCut, AReplyEndingShortOfItsLengthIsAFailedAttempt)
{
    const TCutReplyCase &c = GetParam();
    // The path is the installer's own, so the signature request is not cut. A count of 1 spoils
    // the first attempt alone, while 100000 outlasts the retry period.
    ASSERT_TRUE(
        Emulator().Fault(QStringLiteral("cut"), c.Cuts, QUrl(Emulator().InstallerUrl()).path()));
    // A retry period (one second) that leaves room for a few attempts.
    EXPECT_EQ(DownloadAndCheck(Emulator().InstallerUrl(), 20), QString::fromLatin1(c.Error));
    const qsizetype attempts = Emulator().Requests(QUrl(Emulator().InstallerUrl()).path()).size();
    // Looks at the first character: an empty Error marks the case that must succeed in the end.
    if (*c.Error) {
        // How many attempts fit into the period depends on timing, so just a lower bound is
        // checked; two prove that a cut reply is retried.
        EXPECT_GE(attempts, 2);
        EXPECT_FALSE(QFileInfo(FFile).isExecutable());
    } else {
        // The cut attempt, the whole one, its signature.
        EXPECT_EQ(attempts, 3);
        QFile file(FFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), FakeInstaller());
    }
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuMIDownloadCut,
                         ::testing::Values(TCutReplyCase{"OnceThenWhole", 1, ""},
                                           TCutReplyCase{"EveryTime", 100000,
                                                         "Unable to download installer."}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TLargeReplyCase
{
    const char *Name;
    bool Chunked; // no length announced: the limit stops the transfer on its way
};

// GoogleTest finds this by argument-dependent lookup. Without it the case would be printed as raw
// bytes, with a pointer value that can change between runs.
void PrintTo(const TLargeReplyCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuMIDownloadLarge : public EmuMIDownload,
                           public ::testing::WithParamInterface<TLargeReplyCase>
{
};

TEST_P(EmuMIDownloadLarge, StopsAtTheSizeLimitOnceAndKeepsNothing)
{
    // The limit is 1 MB and the reply 16 MB, so a transfer that ran to its end would be far from
    // the bound checked below.
    qel::ProgramSettings::SetValue(QStringLiteral("Update/MaxInstallerMB"), 1);
    const qint64 bytes = 16 * 1024 * 1024;
    const QJsonObject fault =
        Emulator().Control("POST", QStringLiteral("fault"),
                           {{QStringLiteral("type"), QStringLiteral("large")},
                            {QStringLiteral("count"), 5},
                            {QStringLiteral("path"), QUrl(Emulator().InstallerUrl()).path()},
                            {QStringLiteral("bytes"), double(bytes)},
                            {QStringLiteral("chunked"), GetParam().Chunked}});
    ASSERT_FALSE(fault.isEmpty());
    EXPECT_EQ(DownloadAndCheck(Emulator().InstallerUrl()),
              QStringLiteral("Unable to download installer."));
    // Five replies are armed, yet one request is expected: an oversized installer is not retried,
    // unlike a cut one.
    EXPECT_EQ(Emulator().Requests(QUrl(Emulator().InstallerUrl()).path()).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(FFile));
    // The largest read count shows how far the transfer got. It may pass the 1 MB limit by what
    // was already on its way, but must stay within 2 MB.
    qint64 received = 0;
    for (const auto &step : FProgress)
        received = qMax(received, step.second);
    EXPECT_LE(received, 2 * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Emu, EmuMIDownloadLarge,
                         ::testing::Values(TLargeReplyCase{"LengthAnnounced", false},
                                           TLargeReplyCase{"Streamed", true}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(SignatureUrlTest, SigGoesOnThePathBeforeTheQuery)
{
    EXPECT_EQ(
        mi::SignatureUrl(QStringLiteral("https://h.example/d/setup.php?x=1&mini_installer=1")),
        QStringLiteral("https://h.example/d/setup.php.sig?x=1&mini_installer=1"));
}
} // namespace
