/*
 * Runs the setup helpers against real files, child processes and a registry that lives in a
 * temporary folder. The shared fixture points the program settings at an ini file in that folder
 * and stores the registry root there, so this must happen before a test opens a key. The tests
 * follow the steps of an installation: recognise a program file, verify its signature, run it,
 * then find and start what it installed. Shell scripts and system programs stand in for real
 * installers, so a POSIX system with the openssl tool is needed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "ChildProcess.h"
#include "MI.InstallThread.h"
#include "Qel.Platform.Posix.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Registry.h"
#include "Qel.Signature.h"

namespace {
const QString KAppID = QStringLiteral("{23682A8E-B673-4D26-A4D7-2238B6740F3B}");

// Gives true only if the file opened and every byte was accepted, so a short write counts as a
// failure. Opening for writing cuts an existing file to nothing first, which lets a test replace
// contents under the same name. The local QFile closes on return, so the bytes are on hand for
// whoever opens the file next.
bool WriteFile(const QString &AName, const QByteArray &ABytes)
{
    QFile file(AName);
    return file.open(QIODevice::WriteOnly) && file.write(ABytes) == ABytes.size();
}

// A folder of its own for the registry stand-in and the files of each test.
class SetupFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The file name comes first, so that the registry root set next is stored in this test's
        // own ini file.
        qel::ProgramSettings::SetFileName(FDir.filePath(QStringLiteral("Tillora.ini")));
        qel::ProgramSettings::SetValue(QStringLiteral("Registry/Root"),
                                       FDir.filePath(QStringLiteral("reg")));
    }
    // Runs before FDir is destroyed, so the settings let go of the ini file while its folder still
    // exists.
    void TearDown() override { qel::ProgramSettings::SetFileName(QString()); }
    QString Path(const QString &AName) const { return FDir.filePath(AName); }

    QTemporaryDir FDir;
};

using RegistryTest = SetupFilesTest;

TEST_F(RegistryTest, ValuesPersistUnderTheirKeyAndUnsafePathsAreRefused)
{
    qel::TRegistry writer(qel::TRegistry::TRootKey::LocalMachine);
    ASSERT_TRUE(writer.OpenKey(QStringLiteral("SOFTWARE\\Vendor\\App_is1"), true));
    ASSERT_TRUE(
        writer.WriteString(QStringLiteral("Inno Setup: App Path"), QStringLiteral("/opt/x")));

    // The writer is still open here, so a value must be visible to a second object without closing
    // the first.
    qel::TRegistry reader(qel::TRegistry::TRootKey::LocalMachine);
    ASSERT_TRUE(reader.OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Vendor\\App_is1")));
    EXPECT_TRUE(reader.ValueExists(QStringLiteral("Inno Setup: App Path")));
    EXPECT_EQ(reader.ReadString(QStringLiteral("Inno Setup: App Path")), QStringLiteral("/opt/x"));
    EXPECT_FALSE(reader.ValueExists(QStringLiteral("Other")));
    // A default-constructed registry looks under a different root, where the same path must not
    // exist.
    EXPECT_FALSE(qel::TRegistry().OpenKeyReadOnly(QStringLiteral("SOFTWARE\\Vendor\\App_is1")))
        << "another hive";

    // The create flag is true, so a refusal can't be put down to a key that is merely absent. The
    // paths hold parent steps, a forward slash, an empty part between two backslashes, and
    // nothing.
    for (const char *bad : {"SOFTWARE\\..\\..\\etc", "SOFTWARE\\a/b", "SOFTWARE\\\\x", ""})
        EXPECT_FALSE(writer.OpenKey(QString::fromLatin1(bad), true)) << bad;
}

struct ExecutableCase
{
    const char *Name;
    QByteArray Head;
    bool Executable;
};

class ExecutableTest : public ::testing::TestWithParam<ExecutableCase>
{
};

TEST_P(ExecutableTest, OnlyElfProgramsCount)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("installer"));
    // The zeros make even a five-byte head a file of 69 bytes.
    ASSERT_TRUE(WriteFile(file, GetParam().Head + QByteArray(64, '\0')));
    EXPECT_EQ(mi::IsExecutableFile(file), GetParam().Executable);
}

// The literal is split after \x7f because E is also a hex digit and would be read as part of the
// escape. The fifth byte is the ELF class: 1 means 32-bit, 2 means 64-bit, and 7 is neither, so
// the right magic alone is not enough.
INSTANTIATE_TEST_SUITE_P(
    Files, ExecutableTest,
    ::testing::Values(ExecutableCase{"Elf32",
                                     QByteArray("\x7f"
                                                "ELF\x01",
                                                5),
                                     true},
                      ExecutableCase{"Elf64",
                                     QByteArray("\x7f"
                                                "ELF\x02",
                                                5),
                                     true},
                      ExecutableCase{"ElfBadClass",
                                     QByteArray("\x7f"
                                                "ELF\x07",
                                                5),
                                     false},
                      ExecutableCase{"Script", "#!/bin/sh\necho hi\n", false},
                      ExecutableCase{"HtmlErrorPage", "<html><body>500</body></html>", false},
                      ExecutableCase{"ErrorReply", "error|Limit reached", false}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

using SignatureTest = SetupFilesTest;

TEST_F(SignatureTest, OnlyTheSignedBytesVerify)
{
    const QString key = Path(QStringLiteral("key.pem"));
    const QString pub = Path(QStringLiteral("pub.pem"));
    const QString file = Path(QStringLiteral("installer"));
    const QString sig = Path(QStringLiteral("installer.sig"));
    ASSERT_TRUE(WriteFile(file, QByteArray(5000, 'i')));
    const auto openssl = [](const QStringList &AArguments) {
        return qel::test::RunChild(QStringLiteral("openssl"), AArguments).Ok();
    };
    // Each step needs the file made by the one before: the private key, then its public half, then
    // a signature over the SHA-256 digest of the installer. A failure therefore ends the test at
    // once.
    ASSERT_TRUE(openssl({QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                         QStringLiteral("RSA"), QStringLiteral("-out"), key}));
    ASSERT_TRUE(openssl({QStringLiteral("pkey"), QStringLiteral("-in"), key,
                         QStringLiteral("-pubout"), QStringLiteral("-out"), pub}));
    ASSERT_TRUE(openssl({QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"),
                         key, QStringLiteral("-out"), sig, file}));

    EXPECT_TRUE(qel::VerifyFileSignature(file, sig, pub));
    // The signature still belongs to the first 5000 bytes, and the file now has 5008.
    ASSERT_TRUE(WriteFile(file, QByteArray(5000, 'i') + "tampered"));
    EXPECT_FALSE(qel::VerifyFileSignature(file, sig, pub));
    EXPECT_FALSE(qel::VerifyFileSignature(file, Path(QStringLiteral("missing.sig")), pub));
    EXPECT_FALSE(qel::VerifyFileSignature(file, sig, Path(QStringLiteral("missing.pem"))));
    // Unlike the missing files above, this one exists and can be read but holds no key.
    EXPECT_FALSE(qel::VerifyFileSignature(file, sig, file)) << "not a key";
}

using InstallerTest = SetupFilesTest;

TEST_F(InstallerTest, ExitCodeAndStartFailureBecomeTheErrorText)
{
    // Starts with old text to show that a successful run clears it.
    QString error = QStringLiteral("old");
    EXPECT_TRUE(mi::RunInstaller(QStringLiteral("/bin/true"), error));
    EXPECT_TRUE(error.isEmpty());
    // This program ends with code 1, which is the number expected in the text.
    EXPECT_FALSE(mi::RunInstaller(QStringLiteral("/bin/false"), error));
    EXPECT_EQ(error, QStringLiteral("Installation failed (exit code 1)."));
    EXPECT_FALSE(mi::RunInstaller(Path(QStringLiteral("no-such-installer")), error));
    EXPECT_EQ(error, QStringLiteral("Unable to start the installer."));
}

// The first two flags choose which uninstall keys get written, and Started is the expected
// outcome. Executable defaults to true, so only the case that needs a program without the execute
// right names it.
struct KeyCase
{
    const char *Name;
    bool Wow6432;
    bool Ordinary;
    bool Started;
    bool Executable = true;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from SetupFilesTest.
class InstalledProgramTest : public SetupFilesTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(InstalledProgramTest, IsFoundThroughTheUninstallKey)
{
    const QString folder = Path(QStringLiteral("installed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = Path(QStringLiteral("started"));
    const QString program =
        QDir(folder).filePath(qel::ExecutableName(QStringLiteral("Tillora.exe")));
    // The program leaves a marker file when it runs, so the test can tell a real start from a mere
    // return value of true.
    ASSERT_TRUE(WriteFile(program, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n"));
    QFile::setPermissions(program,
                          QFile::ReadOwner | QFile::WriteOwner |
                              (GetParam().Executable ? QFile::ExeOwner : QFile::Permissions()));
    const QStringList keys = mi::UninstallKeys(KAppID);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_TRUE(keys.at(0).startsWith(QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft\\")));
    EXPECT_TRUE(keys.at(1).endsWith(KAppID + QStringLiteral("_is1")));
    for (int i = 0; i < 2; ++i) {
        // Index 0 is the WOW6432Node key and index 1 the ordinary one. With OrdinaryKeyAlone only
        // index 1 is written, so the lookup has to go on past the first key.
        if (!(i == 0 ? GetParam().Wow6432 : GetParam().Ordinary))
            continue;
        qel::TRegistry registry(qel::TRegistry::TRootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey(keys.at(i), true));
        ASSERT_TRUE(registry.WriteString(QStringLiteral("Inno Setup: App Path"), folder));
    }

    QString error;
    EXPECT_EQ(mi::StartInstalledProgram(KAppID, QStringLiteral("Tillora.exe"), &error),
              GetParam().Started);
    // A program that is not started always says why.
    EXPECT_EQ(error.isEmpty(), GetParam().Started) << error.toStdString();
    if (GetParam().Started) {
        // The started program runs on its own, so its marker may appear late. The loop looks up to
        // 100 times, 50 ms apart, about 5 seconds in all, and stops as soon as the file is there.
        for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
            QThread::msleep(50);
        EXPECT_TRUE(QFile::exists(marker));
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, InstalledProgramTest,
                         ::testing::Values(KeyCase{"Wow6432NodeKey", true, false, true},
                                           KeyCase{"OrdinaryKeyAlone", false, true, true},
                                           KeyCase{"NoKey", false, false, false},
                                           KeyCase{"ProgramThatCannotRun", true, false, false,
                                                   false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
