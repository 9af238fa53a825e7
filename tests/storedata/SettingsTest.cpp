/*
 * Exercises saving, loading, activating and editing the connection settings against a real file in
 * a temporary folder. The fixture gives each test its own folder and records the name carried by
 * each activation message. The tests on TAppSettings cover the file's format, tolerated and
 * damaged input, and the messages. Those on TViewModelSettings cover the editing path: changes go
 * into a working copy, and UpdateSettings writes the file before the switch is announced. When
 * that write fails, the shared settings stay as they were.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Qel.Crypt.h"
#include "Qel.Messaging.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.Settings.h"
#include "Shopify.ViewModel.Settings.h"

namespace {
// A missing file and an empty one both give an empty array, so a test that must tell them apart
// also checks that the file exists.
QByteArray ReadAll(const QString &AFileName)
{
    QFile LFile(AFileName);
    if (!LFile.open(QIODevice::ReadOnly))
        return {};
    return LFile.readAll();
}

// A failed ASSERT in here leaves only this helper, not the calling test, though the test is still
// marked as failed. The file is closed on return, so a later load sees the full text.
void WriteAll(const QString &AFileName, const QByteArray &AText)
{
    QFile LFile(AFileName);
    ASSERT_TRUE(LFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    LFile.write(AText);
}

// Returns the keys in the order of the object. The expected lists aren't alphabetical (ConfigName,
// StoreName, ApiKey), so comparing them checks the order in which the file was written.
std::vector<std::string> Keys(const qel::TJson &AObject)
{
    std::vector<std::string> LKeys;
    for (auto LIt = AObject.begin(); LIt != AObject.end(); ++LIt)
        LKeys.push_back(LIt.key());
    return LKeys;
}

class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Built-in cipher texts only.
        qel::ProgramSettings::SetFileName(QString());
        FActivations = qel::TMessageSubscription::Make<TMessageConfigActivate>(
            [this](const void *, const TMessageConfigActivate &AMessage) {
                // A message without a connection is recorded as an empty string, so the length of
                // the list is still the number of messages.
                FActivated << (AMessage.Value() ? AMessage.Value()->ConfigName() : QString());
            });
    }
    QString FileName() const { return FDir.filePath(QStringLiteral("settings.dat")); }

    // Adds the connections without activating either: Items(0) is the main store and Items(1) the
    // outlet. The second covers the odd values: a non-ASCII name, an empty key, and ShowIDs left
    // at its default, which the round trip expects to be false.
    void AddTwo(TAppSettings &ASettings)
    {
        TConfigItem *LFirst = ASettings.CreateItem();
        LFirst->SetConfigName(QStringLiteral("Main store"));
        LFirst->SetStoreName(QStringLiteral("main-store"));
        LFirst->SetApiKey(QStringLiteral("key-of-main"));
        LFirst->SetApiPass(QStringLiteral("shpat_mainsecret0001"));
        LFirst->SetShowIDs(true);
        TConfigItem *LSecond = ASettings.CreateItem();
        LSecond->SetConfigName(QStringLiteral("Outlet \u00e9t\u00e9"));
        LSecond->SetStoreName(QStringLiteral("outlet"));
        LSecond->SetApiKey(QString());
        LSecond->SetApiPass(QStringLiteral("shpat_outletsecret02"));
    }

    // Deleted with its contents when the fixture is destroyed, so no file is left over for the
    // next test.
    QTemporaryDir FDir;
    qel::TMessageSubscription FActivations;
    QStringList FActivated;
};

TEST_F(Settings, RoundTripOfTwoConnectionsKeepsOrderAndNoPlainSecret)
{
    {
        // The block ends this object's life before the file is read, so the checks below rest on
        // what was saved.
        TAppSettings LSettings(FileName());
        AddTwo(LSettings);
        ASSERT_TRUE(LSettings.Activate(QStringLiteral("Outlet \u00e9t\u00e9")));
        LSettings.SaveSattings();
    }
    const QByteArray LText = ReadAll(FileName());
    for (const char *LSecret : {"key-of-main", "shpat_mainsecret0001", "shpat_outletsecret02"})
        EXPECT_FALSE(LText.contains(LSecret)) << LSecret;
    // ASCII only: the non-ASCII name is escaped.
    EXPECT_TRUE(LText.contains("Outlet \\u00e9t\\u00e9"));
    // The lower bound of 32 also rules out line breaks and tabs, so the file has to be a single
    // line. The cast matters where char is signed, as bytes from 128 up would be negative there.
    for (const char LChar : LText)
        EXPECT_TRUE(uchar(LChar) >= 32 && uchar(LChar) < 128);
    const QFile::Permissions LOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // No group or other bit may be left after the mask: the file is for its owner alone.
    EXPECT_EQ(QFile::permissions(FileName()) & LOthers, QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(FileName()) & QFile::ReadOwner);

    const qel::TJson LRoot = qel::TJson::parse(LText.toStdString());
    EXPECT_EQ(Keys(LRoot), (std::vector<std::string>{"ActiveConfig", "ConfigList"}));
    EXPECT_EQ(LRoot["ActiveConfig"], "Outlet \u00e9t\u00e9");
    ASSERT_EQ(LRoot["ConfigList"].size(), 2u);
    for (const qel::TJson &LItem : LRoot["ConfigList"])
        EXPECT_EQ(Keys(LItem), (std::vector<std::string>{"ConfigName", "StoreName", "ApiKey",
                                                         "ApiPass", "ShowIDs"}));
    const qel::TJson &LFirst = LRoot["ConfigList"][0];
    // The stored value has to equal a fresh Encrypt call, which requires the same arguments to
    // give the same cipher text each time.
    EXPECT_EQ(QString::fromStdString(LFirst["ApiPass"].get<std::string>()),
              TCrypt::Encrypt(QStringLiteral("shpat_mainsecret0001"), QStringLiteral("lk_Dovre"),
                              QStringLiteral("HARBOR_WILLOWS7Q")));
    EXPECT_EQ(LFirst["ShowIDs"], true);

    // A second object loads the file, so the values below can only have come through it.
    TAppSettings LBack(FileName());
    LBack.LoadSettings();
    EXPECT_TRUE(LBack.LoadError().isEmpty());
    ASSERT_EQ(LBack.ItemCount(), 2);
    EXPECT_EQ(LBack.Items(0)->ConfigName(), QStringLiteral("Main store"));
    EXPECT_EQ(LBack.Items(0)->StoreName(), QStringLiteral("main-store"));
    EXPECT_EQ(LBack.Items(0)->ApiKey(), QStringLiteral("key-of-main"));
    EXPECT_EQ(LBack.Items(0)->ApiPass(), QStringLiteral("shpat_mainsecret0001"));
    EXPECT_TRUE(LBack.Items(0)->ShowIDs());
    EXPECT_EQ(LBack.Items(1)->ApiKey(), QString());
    EXPECT_EQ(LBack.Items(1)->ApiPass(), QStringLiteral("shpat_outletsecret02"));
    EXPECT_FALSE(LBack.Items(1)->ShowIDs());
    EXPECT_EQ(LBack.ConfigName(), QStringLiteral("Outlet \u00e9t\u00e9"));
    // The active connection is one of the list's own items and not a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(LBack.ActiveConfig(), LBack.Items(1));
}

// Shared by the good and the damaged files. The damaged-file test reads only Name and Text and
// expects no items in each case.
struct TGoodFileCase
{
    const char *Name;
    QByteArray Text;
    int Items;
    QString Active;
};

void PrintTo(const TGoodFileCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Settings already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SettingsGoodFile : public Settings, public ::testing::WithParamInterface<TGoodFileCase>
{
};

TEST_P(SettingsGoodFile, Loads)
{
    WriteAll(FileName(), GetParam().Text);
    TAppSettings LSettings(FileName());
    LSettings.LoadSettings();
    EXPECT_TRUE(LSettings.LoadError().isEmpty()) << LSettings.LoadError().toStdString();
    EXPECT_EQ(LSettings.ItemCount(), GetParam().Items);
    EXPECT_EQ(LSettings.ConfigName(), GetParam().Active);
    // Loading a good file must leave it in place and make no ".bad" copy.
    EXPECT_TRUE(QFile::exists(FileName()));
    EXPECT_FALSE(QFile::exists(FileName() + QStringLiteral(".bad")));
}

// These files load without an error although something is unusual or absent. The active name
// matches in any letter case and is reported as the connection spells it: "main STORE" gives "Main
// Store". A missing list means no connections, and an active name that is blank or unknown leaves
// none active while the items stay loaded.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsGoodFile,
    ::testing::Values(
        TGoodFileCase{"ActiveNameInOtherCase",
                      R"({"ActiveConfig":"main STORE","ConfigList":[{"ConfigName":"Main Store",)"
                      R"("StoreName":"main","ShowIDs":false}]})",
                      1, QStringLiteral("Main Store")},
        TGoodFileCase{
            "WithByteOrderMark",
            "\xef\xbb\xbf{\"ActiveConfig\":\"A\",\"ConfigList\":[{\"ConfigName\":\"A\"}]}", 1,
            QStringLiteral("A")},
        TGoodFileCase{"WithoutConfigList", R"({"ActiveConfig":"A"})", 0, QString()},
        TGoodFileCase{"ActiveNamesNoConnection",
                      R"({"ActiveConfig":"Gone","ConfigList":[{"ConfigName":"A"}]})", 1, QString()},
        TGoodFileCase{"BlankActive", R"({"ActiveConfig":"  ","ConfigList":[{"ConfigName":"A"}]})",
                      1, QString()}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

class SettingsDamagedFile : public Settings, public ::testing::WithParamInterface<TGoodFileCase>
{
};

TEST_P(SettingsDamagedFile, IsKeptAsideAndReported)
{
    WriteAll(FileName(), GetParam().Text);
    TAppSettings LSettings(FileName());
    LSettings.LoadSettings();
    EXPECT_EQ(LSettings.ItemCount(), 0);
    EXPECT_EQ(LSettings.ActiveConfig(), nullptr);
    EXPECT_TRUE(LSettings.LoadError().contains(QStringLiteral("settings.dat")))
        << LSettings.LoadError().toStdString();
    EXPECT_TRUE(LSettings.LoadError().contains(QStringLiteral("settings.dat.bad")));
    // The damaged file is moved and not copied: its old name is free afterwards, and the ".bad"
    // file holds the same bytes.
    EXPECT_FALSE(QFile::exists(FileName()));
    EXPECT_EQ(ReadAll(FileName() + QStringLiteral(".bad")), GetParam().Text);
    EXPECT_TRUE(FActivated.isEmpty());

    // A first run from here saves a fresh file and leaves the damaged copy alone.
    AddTwo(LSettings);
    LSettings.SaveSattings();
    TAppSettings LBack(FileName());
    LBack.LoadSettings();
    EXPECT_EQ(LBack.ItemCount(), 2);
    EXPECT_EQ(ReadAll(FileName() + QStringLiteral(".bad")), GetParam().Text);
}

// Valid JSON of the wrong shape counts as damaged, just like text that breaks off. One bad entry
// rejects the whole file: in ItemIsNoObject the good connection A stands before the 7, yet no item
// is kept.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDamagedFile,
    ::testing::Values(
        TGoodFileCase{"NoJson", "{\"ActiveConfig\":\"A\",\"ConfigList\":[{\"Conf", 0, QString()},
        TGoodFileCase{"NoObject", "[1,2,3]", 0, QString()},
        TGoodFileCase{"ListIsNoArray", R"({"ConfigList":{"ConfigName":"A"}})", 0, QString()},
        TGoodFileCase{"ItemIsNoObject", R"({"ConfigList":[{"ConfigName":"A"},7]})", 0, QString()},
        TGoodFileCase{"ItemValueOfWrongKind",
                      R"({"ActiveConfig":"A","ConfigList":[{"ConfigName":"A","ShowIDs":{"x":1}}]})",
                      0, QString()},
        TGoodFileCase{"NoText", "\xff\xfe\x00\xd8{}", 0, QString()}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(Settings, EveryDamagedFileKeepsItsOwnCopy)
{
    // Each round puts a new damaged file under the same name. The first becomes ".bad", and the
    // later ones get a number, ".1.bad" and ".2.bad", so no earlier copy is overwritten.
    const QByteArray LTexts[] = {"{\"ConfigList\":[{\"Conf", "[1]", "\xff\xfe\x00\xd8{}"};
    for (const QByteArray &LText : LTexts) {
        WriteAll(FileName(), LText);
        TAppSettings LSettings(FileName());
        LSettings.LoadSettings();
        EXPECT_EQ(LSettings.ItemCount(), 0);
        EXPECT_FALSE(QFile::exists(FileName()));
    }
    EXPECT_EQ(ReadAll(FileName() + QStringLiteral(".bad")), LTexts[0]);
    EXPECT_EQ(ReadAll(FileName() + QStringLiteral(".1.bad")), LTexts[1]);
    EXPECT_EQ(ReadAll(FileName() + QStringLiteral(".2.bad")), LTexts[2]);

    // The merchant is told which copy holds this file.
    WriteAll(FileName(), "no json");
    TAppSettings LFourth(FileName());
    LFourth.LoadSettings();
    EXPECT_TRUE(LFourth.LoadError().contains(QStringLiteral("settings.dat.3.bad")))
        << LFourth.LoadError().toStdString();
    EXPECT_EQ(ReadAll(FileName() + QStringLiteral(".3.bad")), QByteArray("no json"));
}

TEST_F(Settings, FailedSaveOfTheWorkingCopyChangesNothing)
{
    // A folder where the file should be: the write fails.
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("settings.dat")));
    auto LGlobal = std::make_shared<TAppSettings>(FileName());
    AddTwo(*LGlobal);
    LGlobal->Activate(QStringLiteral("Main store"));
    // Drops the message from the activation just above, so the list shows only what the working
    // copy causes.
    FActivated.clear();

    TViewModelSettings LModel(LGlobal);
    ASSERT_TRUE(LModel.ActivateConfig(QStringLiteral("Outlet \u00e9t\u00e9")));
    ASSERT_TRUE(LModel.RenameConfig(QStringLiteral("Outlet renamed")));
    QString LError;
    // The failed write is reported through both the result and the error text, which names the
    // file. The shared object must still have its old active name and its old item names
    // afterwards.
    EXPECT_FALSE(LModel.UpdateSettings(&LError));
    EXPECT_TRUE(LError.contains(QStringLiteral("settings.dat"))) << LError.toStdString();
    EXPECT_TRUE(FActivated.isEmpty());
    EXPECT_EQ(LGlobal->ConfigName(), QStringLiteral("Main store"));
    EXPECT_EQ(LGlobal->Items(1)->ConfigName(), QStringLiteral("Outlet \u00e9t\u00e9"));
    EXPECT_TRUE(QFileInfo(FileName()).isDir());
    // The edits stay in the copy for another try.
    EXPECT_EQ(LModel.ActiveConfigName(), QStringLiteral("Outlet renamed"));
}

TEST_F(Settings, SwitchIsAnnouncedOnlyAfterTheFileNamesTheNewStore)
{
    auto LGlobal = std::make_shared<TAppSettings>(FileName());
    AddTwo(*LGlobal);
    LGlobal->Activate(QStringLiteral("Main store"));
    LGlobal->SaveSattings();
    FActivated.clear();
    QByteArray LFileAtAnnouncement;
    // The probe reads the file from inside the announcement, which shows what a receiver would
    // find on disk at that moment. The result is checked without waiting, so the message has to be
    // delivered before UpdateSettings returns.
    const qel::TMessageSubscription LProbe =
        qel::TMessageSubscription::Make<TMessageConfigActivate>(
            [this, &LFileAtAnnouncement](const void *, const TMessageConfigActivate &) {
                LFileAtAnnouncement = ReadAll(FileName());
            });

    TViewModelSettings LModel(LGlobal);
    ASSERT_TRUE(LModel.ActivateConfig(QStringLiteral("Outlet \u00e9t\u00e9")));
    EXPECT_TRUE(LModel.UpdateSettings());
    EXPECT_EQ(FActivated, QStringList{QStringLiteral("Outlet \u00e9t\u00e9")});
    // Stops here if the probe never ran or found no file, since parsing an empty text would throw.
    ASSERT_FALSE(LFileAtAnnouncement.isEmpty());
    EXPECT_EQ(qel::TJson::parse(LFileAtAnnouncement.toStdString())["ActiveConfig"],
              "Outlet \u00e9t\u00e9");
}

TEST_F(Settings, MissingFileIsAFirstRun)
{
    TAppSettings LSettings(FileName());
    LSettings.LoadSettings();
    EXPECT_EQ(LSettings.ItemCount(), 0);
    EXPECT_TRUE(LSettings.LoadError().isEmpty());
    // Saving with no connections still writes both keys, as compact JSON without spaces.
    LSettings.SaveSattings();
    EXPECT_EQ(ReadAll(FileName()), QByteArray(R"({"ActiveConfig":"","ConfigList":[]})"));
}

TEST_F(Settings, ActivationBroadcastsUnlessDisabled)
{
    TAppSettings LSettings(FileName());
    AddTwo(LSettings);
    EXPECT_TRUE(LSettings.Activate(QStringLiteral("MAIN store")));
    // An unknown name doesn't just fail: it also clears the active connection, as the next line
    // checks.
    EXPECT_FALSE(LSettings.Activate(QStringLiteral("nothing")));
    EXPECT_EQ(LSettings.ActiveConfig(), nullptr);
    LSettings.SetDisableEvents(true);
    EXPECT_TRUE(LSettings.Activate(QStringLiteral("Main store")));
    // Of the three calls only the first sent a message: the second matched nothing and the third
    // ran with events disabled. The message carries the stored spelling, not the "MAIN store" that
    // was asked for.
    EXPECT_EQ(FActivated, QStringList{QStringLiteral("Main store")});
    // Removing the active item must also clear the active pointer, which would otherwise point to
    // a removed connection.
    EXPECT_TRUE(LSettings.RemoveItem(LSettings.ActiveConfig()));
    EXPECT_EQ(LSettings.ActiveConfig(), nullptr);
    EXPECT_EQ(LSettings.ItemCount(), 1);
}

TEST_F(Settings, WorkingCopyChangesNothingUntilApplied)
{
    auto LGlobal = std::make_shared<TAppSettings>(FileName());
    AddTwo(*LGlobal);
    LGlobal->Activate(QStringLiteral("Main store"));
    FActivated.clear();

    TViewModelSettings LModel(LGlobal);
    EXPECT_EQ(LModel.ActiveConfigName(), QStringLiteral("Main store"));
    // Choosing the connection that is already active returns false and doesn't count as a change.
    EXPECT_FALSE(LModel.ActivateConfig(QStringLiteral("Main store")));
    EXPECT_FALSE(LModel.IsSettingsChange());
    EXPECT_TRUE(LModel.ActivateConfig(QStringLiteral("outlet \u00e9t\u00e9")));
    EXPECT_TRUE(LModel.IsSettingsChange());
    EXPECT_TRUE(LModel.RenameConfig(QStringLiteral("Outlet renamed")));
    EXPECT_TRUE(FActivated.isEmpty());
    EXPECT_EQ(LGlobal->ConfigName(), QStringLiteral("Main store"));
    EXPECT_EQ(LGlobal->Items(1)->ConfigName(), QStringLiteral("Outlet \u00e9t\u00e9"));

    // The switch and the rename are applied together, so there is one message and it already has
    // the new name.
    LModel.UpdateSettings();
    EXPECT_EQ(FActivated, QStringList{QStringLiteral("Outlet renamed")});
    EXPECT_EQ(LGlobal->ConfigName(), QStringLiteral("Outlet renamed"));
    const qel::TJson LSaved = qel::TJson::parse(ReadAll(FileName()).toStdString());
    EXPECT_EQ(LSaved["ActiveConfig"], "Outlet renamed");

    // The deletion touches only the copy. RestoreSettings takes the copy back to the applied
    // state, with both connections and the renamed one active.
    EXPECT_TRUE(LModel.DeleteConfig());
    EXPECT_EQ(LModel.ActiveConfig(), nullptr);
    LModel.RestoreSettings();
    EXPECT_FALSE(LModel.IsSettingsChange());
    EXPECT_EQ(LModel.Settings().ItemCount(), 2);
    EXPECT_EQ(LModel.ActiveConfigName(), QStringLiteral("Outlet renamed"));
}

TEST_F(Settings, SettingsModeChangeIsAnnounced)
{
    auto LGlobal = std::make_shared<TAppSettings>(FileName());
    TViewModelSettings LModel(LGlobal);
    QList<int> LSent;
    LModel.SetMessageSender([&LSent](int AMessage) { LSent << AMessage; });
    // This call sends nothing, so the single entry expected below comes from the change to
    // FirstRun.
    LModel.SetSettingsMode(TAppSettingsMode::Normal);
    LModel.SetSettingsMode(TAppSettingsMode::FirstRun);
    EXPECT_EQ(LSent, QList<int>{0x1701});
}
} // namespace
