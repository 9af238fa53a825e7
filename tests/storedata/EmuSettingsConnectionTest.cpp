#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include "ChildProcess.h"
#include "Qel.Notification.h"
#include "Qel.ProgramSettings.h"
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
        auto LSettings = std::make_shared<TAppSettings>(FDir.filePath(QStringLiteral("s.dat")));
        TConfigItem *LItem = LSettings->CreateItem();
        LItem->SetConfigName(QStringLiteral("Demo"));
        LItem->SetStoreName(Emulator().StoreName());
        LItem->SetApiKey(QStringLiteral("key"));
        LItem->SetApiPass(AToken);
        LSettings->SetDisableEvents(true);
        LSettings->Activate(QStringLiteral("Demo"));
        return LSettings;
    }

    QTemporaryDir FDir;
};

struct TSilentCase
{
    const char *Name;
    TAppSilentMode Mode;
    bool RightToken;
    int Toasts;
};

void PrintTo(const TSilentCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EmuSettingsConnectionTest : public EmuSettingsConnection,
                                  public ::testing::WithParamInterface<TSilentCase>
{
};

TEST_P(EmuSettingsConnectionTest, ShowsItsResultUnlessSilent)
{
    const TSilentCase &LCase = GetParam();
    TViewModelSettings LModel(
        StoreSettings(LCase.RightToken ? Emulator().Token() : QStringLiteral("shpat_revoked")));
    auto LToasts = std::make_shared<TToastRecorder>();
    LModel.SetNotificationCenter(LToasts);
    int LControlsRead = 0;
    LModel.SetOnControlsToSettings([&LControlsRead] { ++LControlsRead; });

    EXPECT_EQ(LModel.TestConnection(LCase.Mode), LCase.RightToken);
    EXPECT_EQ(LControlsRead, 1);
    ASSERT_EQ(int(LToasts->Toasts.size()), LCase.Toasts);
    if (LCase.Toasts == 0)
        return;
    const TToastRecorder::TToast &LToast = LToasts->Toasts.front();
    if (LCase.RightToken) {
        EXPECT_EQ(LToast.Kind, TMsgDlgType::mtConfirmation);
        EXPECT_TRUE(LToast.Text.startsWith(QStringLiteral("Store name: ")));
        EXPECT_TRUE(LToast.Text.contains(QStringLiteral("\r\nEmail: ")));
    } else {
        EXPECT_EQ(LToast.Kind, TMsgDlgType::mtError);
        EXPECT_EQ(LToast.Text, QStringLiteral("StatusCode: 401; StatusText: Unauthorized"));
    }
}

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
    const QString LReady = FDir.filePath(QStringLiteral("ready.json"));
    {
        QFile LFile(LReady);
        ASSERT_TRUE(LFile.open(QIODevice::WriteOnly));
        LFile.write(QJsonDocument(Emulator().ReadyInfo()).toJson(QJsonDocument::Compact));
    }
    const QString LAppData = FDir.filePath(QStringLiteral("AppData"));
    const qel::test::TChildResult LNode = qel::test::RunChild(
        QStringLiteral("node"),
        {qel::StoreEmulator::ScriptDir() + QStringLiteral("/demo-settings.js"),
         QStringLiteral("--ready"), LReady, QStringLiteral("--appdata"), LAppData});
    ASSERT_TRUE(LNode.Ok()) << LNode.Error.toStdString() << ' ' << LNode.Errors.toStdString();

    TAppSettings LSettings(LAppData + QStringLiteral("/settings.dat"));
    LSettings.LoadSettings();
    ASSERT_TRUE(LSettings.LoadError().isEmpty());
    ASSERT_NE(LSettings.ActiveConfig(), nullptr);
    EXPECT_EQ(LSettings.ApiPass(), Emulator().Token());
    EXPECT_EQ(LSettings.StoreName(), Emulator().StoreName());
}
} // namespace
