/*
 * Checks how the settings view model tests a store connection, and whether a settings file written
 * by a Node script can be read back. For the connection, settings are built with the emulator's
 * store name and a right or wrong token, and TestConnection runs in one of the silent modes. A
 * recorder takes the place of the notification center, so the toasts can be counted and compared
 * with a table of cases. The file test starts the script as a child process and loads its output
 * into TAppSettings.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "ChildProcess.h"
#include "Qel.Notification.h"
#include "Qel.ProgramSettings.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Settings.h"
#include "Shopify.ViewModel.Settings.h"
#include "StoreEmulator.h"

namespace {
// Toast requests as they were made.
class TToastRecorder final : public IQelNotificationCenter
{
public:
    struct TToast
    {
        TMsgDlgType Kind;
        QString Text;
    };

    std::unique_ptr<TQelNotification> CreateNotification() override
    {
        return std::make_unique<TQelNotification>();
    }
    void Show(TQelNotification *) override {}
    void Cancel(const QString &) override {}
    void CancelAll() override {}
    // The other Show methods that take a text end up here, so a toast gives one entry whichever of
    // them the model calls. Only kind and text are kept.
    void ShowAlert(TMsgDlgType AKind, const QString &AText, const QString &, const QString &,
                   const QString &, bool) override
    {
        Toasts.push_back({AKind, AText});
    }
    void ShowError(const QString &AText, const QString &, const QString &, const QString &) override
    {
        ShowAlert(TMsgDlgType::mtError, AText, {}, {}, {}, true);
    }
    void ShowInfo(const QString &AText, const QString &, const QString &, const QString &) override
    {
        ShowAlert(TMsgDlgType::mtInformation, AText, {}, {}, {}, true);
    }
    void ShowWarning(const QString &AText, const QString &, const QString &,
                     const QString &) override
    {
        ShowAlert(TMsgDlgType::mtWarning, AText, {}, {}, {}, true);
    }
    void ShowSuccess(const QString &AText, const QString &, const QString &,
                     const QString &) override
    {
        // Success is stored as mtConfirmation, the kind the test expects for a right token.
        ShowAlert(TMsgDlgType::mtConfirmation, AText, {}, {}, {}, true);
    }

    std::vector<TToast> Toasts;
};

class EmuSettingsConnection : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        qel::StoreEmulatorTest::SetUp();
        UseProgramSettings();
    }

    std::shared_ptr<TAppSettings> StoreSettings(const QString &AToken)
    {
        auto settings = std::make_shared<TAppSettings>(FDir.filePath(QStringLiteral("s.dat")));
        TConfigItem *item = settings->CreateItem();
        item->SetConfigName(QStringLiteral("Demo"));
        item->SetStoreName(Emulator().StoreName());
        item->SetApiKey(QStringLiteral("key"));
        item->SetApiPass(AToken);
        // This is set before Activate, so that the activation already runs with events disabled.
        settings->SetDisableEvents(true);
        // The name must be the one given to the item above, as that is how the configuration is
        // found.
        settings->Activate(QStringLiteral("Demo"));
        return settings;
    }

    // GoogleTest builds a new fixture for each test, so no settings file is carried over to the
    // next one.
    QTemporaryDir FDir;
};

struct TSilentCase
{
    const char *Name;
    TAppSilentMode Mode;
    bool RightToken;
    int Toasts;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const TSilentCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The parameters are added in a derived class, so the file test below can use the same setup
// without them.
class EmuSettingsConnectionTest : public EmuSettingsConnection,
                                  public ::testing::WithParamInterface<TSilentCase>
{
};

TEST_P(EmuSettingsConnectionTest, ShowsItsResultUnlessSilent)
{
    const TSilentCase &testCase = GetParam();
    TViewModelSettings model(
        StoreSettings(testCase.RightToken ? Emulator().Token() : QStringLiteral("shpat_revoked")));
    auto toasts = std::make_shared<TToastRecorder>();
    model.SetNotificationCenter(toasts);
    int controlsRead = 0;
    model.SetOnControlsToSettings([&controlsRead] { ++controlsRead; });

    // The mode affects only the toasts: the returned value follows the token in every case.
    EXPECT_EQ(model.TestConnection(testCase.Mode), testCase.RightToken);
    // The controls are read into the settings exactly once, in the silent modes too.
    EXPECT_EQ(controlsRead, 1);
    // This must stop the test on a mismatch, because front() below needs an entry.
    ASSERT_EQ(int(toasts->Toasts.size()), testCase.Toasts);
    if (testCase.Toasts == 0)
        return;
    const TToastRecorder::TToast &toast = toasts->Toasts.front();
    if (testCase.RightToken) {
        EXPECT_EQ(toast.Kind, TMsgDlgType::mtConfirmation);
        EXPECT_TRUE(toast.Text.startsWith(QStringLiteral("Store name: ")));
        EXPECT_TRUE(toast.Text.contains(QStringLiteral("\r\nEmail: ")));
    } else {
        EXPECT_EQ(toast.Kind, TMsgDlgType::mtError);
        // The store name fills both %1 places. With the name "a" and the domain ".b", the text
        // reads: The store "a" at a.b refused the access token.
        EXPECT_EQ(toast.Text, QStringLiteral("The store \"%1\" at %1%2 refused the access token.")
                                  .arg(Emulator().StoreName(), qel::ShopifyAdminDomain()));
    }
}

// SilentOnTrueResult hides a success but still shows a failure, and SilentOnFalseResult hides the
// failure. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Emu, EmuSettingsConnectionTest,
    ::testing::Values(
        TSilentCase{"NonSilentSuccess", TAppSilentMode::NonSilent, true, 1},
        TSilentCase{"NonSilentFailure", TAppSilentMode::NonSilent, false, 1},
        TSilentCase{"SilentFailure", TAppSilentMode::Silent, false, 0},
        TSilentCase{"SilentOnTrueSuccess", TAppSilentMode::SilentOnTrueResult, true, 0},
        TSilentCase{"SilentOnTrueFailure", TAppSilentMode::SilentOnTrueResult, false, 1},
        TSilentCase{"SilentOnFalseFailure", TAppSilentMode::SilentOnFalseResult, false, 0}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EmuSettingsConnection, ReadsTheFileTheDemoWrites)
{
    // The demo writes its settings file with its own encryption; both must agree.
    const QString ready = FDir.filePath(QStringLiteral("ready.json"));
    {
        // The inner block closes the file, and so writes it out, before the child process reads
        // it.
        QFile file(ready);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(Emulator().ReadyInfo()).toJson(QJsonDocument::Compact));
    }
    const QString appData = FDir.filePath(QStringLiteral("AppData"));
    const qel::test::TChildResult node = qel::test::RunChild(
        QStringLiteral("node"),
        {qel::StoreEmulator::ScriptDir() + QStringLiteral("/demo-settings.js"),
         QStringLiteral("--ready"), ready, QStringLiteral("--appdata"), appData});
    // If the script fails, its own error output is added to the message.
    ASSERT_TRUE(node.Ok()) << node.Error.toStdString() << ' ' << node.Errors.toStdString();

    TAppSettings settings(appData + QStringLiteral("/settings.dat"));
    settings.LoadSettings();
    ASSERT_TRUE(settings.LoadError().isEmpty());
    ASSERT_NE(settings.ActiveConfig(), nullptr);
    // The token comes back equal only if the script and TAppSettings agree on the encryption.
    EXPECT_EQ(settings.ApiPass(), Emulator().Token());
    EXPECT_EQ(settings.StoreName(), Emulator().StoreName());
}
} // namespace
