/*
 * Tests the release notes view against a made-up update reply: the version text, the delayed
 * loading of the note, the start of the updater and the fallback to the browser. SetCheckReply
 * puts the reply into the process-wide TCheckNewVersion, which the view reads, so a test sets it
 * before it shows the view or clicks download. The fixture redirects the runtime folder, the data
 * root and the opening of addresses to its own places and puts them back afterwards. A small shell
 * script plays the updater and records how it was started.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "Qel.CheckNewVersion.h"
#include "Qel.Environment.h"
#include "Qel.Redirector.h"
#include "Qel.Shell.h"
#include "Qel.SysUtils.h"
#include "Settings.Classes.h"
#include "Shopify.Environment.h"
#include "View.ReleaseNotes.h"

namespace {
// The update service's reply: flag, two fields, version, hash, note in Base64.
void SetCheckReply(const QString &AVersion, const QString &ANote)
{
    // Base64 has no | in it, so no note text can add a field to the reply.
    const QString reply = QStringLiteral("1|a|b|%1|hash|%2")
                              .arg(AVersion, QString::fromLatin1(ANote.toUtf8().toBase64()));
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(TCheckNewVersion::Instance().Request().ParseResult(reply));
}

struct VersionCase
{
    const char *Name;
    QString Sent;
    QString Expected;
};

// Lets googletest print a case by name instead of as raw bytes.
void PrintTo(const VersionCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiReleaseNotesVersion : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(GuiReleaseNotesVersion, VersionTextOfTheCheck)
{
    SetCheckReply(GetParam().Sent, QStringLiteral("note"));
    EXPECT_EQ(TViewReleaseNotes::NewVersionText(), GetParam().Expected);
}

// Only a zero build number is dropped: 2023.8.1.0 becomes 2023.8.1, while 2023.8.0.120 keeps its
// inner zero. All zeros read as unknown.
INSTANTIATE_TEST_SUITE_P(
    Versions, GuiReleaseNotesVersion,
    ::testing::Values(
        VersionCase{"Known", QStringLiteral("2023.8.0.120"), QStringLiteral("2023.8.0.120")},
        VersionCase{"ZeroBuildDropped", QStringLiteral("2023.8.1.0"), QStringLiteral("2023.8.1")},
        VersionCase{"AllZero", QStringLiteral("0.0.0.0"), QStringLiteral("unknown")}),
    [](const ::testing::TestParamInfo<VersionCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

class GuiReleaseNotes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterShopifyEnvironment();
        RegisterSettingsClasses();
        // Parallel test processes share one runtime folder: each gets its own, or one's
        // clean-up removes another's updater copy.
        FOldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit());
        TQelPath::SetDataRootOverride(FRoot.path());
        // Addresses are recorded instead of opened, and true reports success to the caller. The
        // lambda holds this, so TearDown has to remove it.
        qel::SetShellOpenHandler([this](const QString &ATarget) {
            FOpened.append(ATarget);
            return true;
        });
        FView = qobject_cast<TViewReleaseNotes *>(
            TFrameBase::GetFrameViewClass(QStringLiteral("TViewReleaseNotes")).Create());
        ASSERT_NE(FView, nullptr);
        FView->resize(900, 611);
        // Taken before a test sets its reply; the tests later expect this same address, so a reply
        // must not change it.
        FUrl = TURLManager::DownloadUpdate(TCheckNewVersion::Instance().Request().ProductVersion());
        // A leftover copy would spoil the check that nothing was copied; the path is asked for
        // only after the runtime folder is set.
        QFile::remove(TViewReleaseNotes::UpdaterCopyPath());
    }

    void TearDown() override
    {
        // Still runs when SetUp stopped early, and deleting a null FView does nothing.
        delete FView;
        qel::SetShellOpenHandler(nullptr);
        TViewReleaseNotes::SetUpdaterDir(QString());
        // Has to come before the old runtime folder is restored, or the path could point
        // elsewhere.
        QFile::remove(TViewReleaseNotes::UpdaterCopyPath());
        TQelPath::SetDataRootOverride(QString());
        // qgetenv gives a null array for an unset variable and an empty one for a blank value, so
        // both states are restored as they were.
        if (FOldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", FOldRuntime);
    }

    // A stand-in for the updater that writes its arguments and data root, one a line.
    QString WriteRecorderStub()
    {
        const QString stub = FUpdater.filePath(QStringLiteral("updater"));
        QFile file(stub);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // $0 is the path the script was started by. It writes there under a temporary name and
        // moves the result to calls last, so the test waiting for calls finds it complete.
        file.write("#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; "
                   "printf 'ROOT=%s\\n' \"$QEL_DATA_ROOT\"; } > \"$0.out.tmp\" && "
                   "mv \"$0.out.tmp\" '" +
                   FUpdater.filePath(QStringLiteral("calls")).toUtf8() + "'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TViewReleaseNotes::SetUpdaterDir(FUpdater.path());
        return stub;
    }

    QTemporaryDir FRoot;
    QTemporaryDir FUpdater;
    QTemporaryDir FRuntime;
    QByteArray FOldRuntime;
    QStringList FOpened;
    QString FUrl;
    TViewReleaseNotes *FView = nullptr;
};

TEST_F(GuiReleaseNotes, NoteLoadsAfterEachShowing)
{
    SetCheckReply(QStringLiteral("2023.8.0.120"), QStringLiteral("<p>First note</p>"));
    FView->Show();
    EXPECT_FALSE(FView->Browser()->isVisibleTo(FView));
    EXPECT_TRUE(FView->AfterShowTimer()->isActive());
    EXPECT_EQ(FView->AfterShowTimer()->interval(), 300);
    // The wait runs the event loop, and 3000 ms leaves the 300 ms timer ample room.
    QTRY_VERIFY_WITH_TIMEOUT(FView->Browser()->isVisibleTo(FView), 3000);
    EXPECT_TRUE(FView->Browser()->toPlainText().contains(QStringLiteral("First note")));

    FView->Hide();
    SetCheckReply(QStringLiteral("2023.8.0.121"), QStringLiteral("<p>Second note</p>"));
    FView->Show();
    EXPECT_FALSE(FView->Browser()->isVisibleTo(FView));
    QTRY_VERIFY_WITH_TIMEOUT(FView->Browser()->isVisibleTo(FView), 3000);
    EXPECT_TRUE(FView->Browser()->toPlainText().contains(QStringLiteral("Second note")));
    EXPECT_FALSE(FView->Browser()->toPlainText().contains(QStringLiteral("First note")));
}

TEST_F(GuiReleaseNotes, DownloadStartsAUserOnlyCopyWithTheFourArguments)
{
    SetCheckReply(QStringLiteral("2023.8.0.120"), QStringLiteral("note"));
    const QString stub = WriteRecorderStub();
    const QString copy = TViewReleaseNotes::UpdaterCopyPath();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(copy.endsWith(QStringLiteral("_updater")));
    // Never the shared temporary folder itself.
    EXPECT_NE(QFileInfo(copy).absolutePath() + QLatin1Char('/'), TQelPath::TempDir());
    {
        // An older copy is replaced.
        QFile old(copy);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    FView->DownloadButton()->click();
    const QString calls = FUpdater.filePath(QStringLiteral("calls"));
    // The updater is a separate process, so its output arrives some time after the click.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(calls), 10000);
    QFile file(calls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, QStringList({QStringLiteral("/update"), FUrl, QStringLiteral("2023.8.0.120"),
                                  QString::number(QCoreApplication::applicationPid()),
                                  QStringLiteral("ROOT=") + qel::AppDataRoot()}));
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    QFile original(stub);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), original.readAll());
    // Keeps just the read and write bits of group and others for the folder of the copy; a folder
    // with mode 0700 gives the empty value expected.
    EXPECT_EQ(QFileInfo(QFileInfo(copy).absolutePath()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_F(GuiReleaseNotes, WithoutAnUpdaterTheAddressOpensOnceAndNothingStarts)
{
    SetCheckReply(QStringLiteral("2023.8.0.120"), QStringLiteral("note"));
    TViewReleaseNotes::SetUpdaterDir(FUpdater.path());
    FView->DownloadButton()->click();
    EXPECT_EQ(FOpened, QStringList{FUrl});
    EXPECT_FALSE(QFileInfo::exists(TViewReleaseNotes::UpdaterCopyPath()));
}

TEST_F(GuiReleaseNotes, AnUpdaterThatCannotStartFallsBackToTheBrowser)
{
    SetCheckReply(QStringLiteral("2023.8.0.120"), QStringLiteral("note"));
    // The file exists, but it has neither an execute permission nor a #! line.
    QFile file(FUpdater.filePath(QStringLiteral("updater")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program");
    file.close();
    TViewReleaseNotes::SetUpdaterDir(FUpdater.path());
    FView->DownloadButton()->click();
    EXPECT_EQ(FOpened, QStringList{FUrl});
}

TEST_F(GuiReleaseNotes, CancelAndCloseHideTheView)
{
    for (QPushButton *button : {FView->CancelButton(), FView->CloseButton()}) {
        FView->Show();
        button->click();
        EXPECT_FALSE(FView->VisibleState());
    }
}
} // namespace
