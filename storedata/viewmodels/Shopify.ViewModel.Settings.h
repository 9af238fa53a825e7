#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "Shopify.Classes.h"
#include "Shopify.Settings.h"

class IQelNotificationCenter;

// The working copy that the settings screen edits: changes stay in the copy until
// UpdateSettings, and its activations broadcast nothing.
class TViewModelSettings
{
public:
    // Sent through MessageSender when the settings mode changes.
    static constexpr int MsgSettingsModeChanged = 0x1701;
    using TMessageSender = std::function<void(int AMessageID)>;
    using TNotifyEvent = std::function<void()>;

    // AGlobal: the settings the copy is taken from and applied to (the process-wide ones).
    explicit TViewModelSettings(std::shared_ptr<TAppSettings> AGlobal = nullptr);
    ~TViewModelSettings();
    Q_DISABLE_COPY_MOVE(TViewModelSettings)

    TAppSettings &Settings() { return *FSettings; }

    // False when AConfigName is already the active name (exactly).
    bool ActivateConfig(const QString &AConfigName);
    bool AddNewConfig(const QString &AConfigName);
    bool AddNewConfig(const QString &AConfigName, TConfigItem *&AConfigItem);
    bool RenameConfig(const QString &ANewConfigName);
    bool DeleteConfig();
    TConfigItem *ActiveConfig() const { return FSettings->ActiveConfig(); }
    QString ActiveConfigName() const { return FSettings->ConfigName(); }
    void RefillConfigNames(QStringList &AList) const { FSettings->GetConfigNames(AList); }

    // Tests the copy's active connection and shows the result as a toast unless ASilentMode
    // forbids it.
    bool TestConnection(TAppSilentMode ASilentMode);
    // Saves the copy as the settings file, then applies it to the process-wide settings (whose
    // activation broadcasts). A failed write changes nothing: false, the reason in AError.
    bool UpdateSettings(QString *AError = nullptr);
    void RestoreSettings();

    bool IsSettingsChange() const { return FIsSettingsChange; }
    void SetIsSettingsChange(bool AValue) { FIsSettingsChange = AValue; }
    TAppSettingsMode SettingsMode() const { return FSettingsMode; }
    void SetSettingsMode(TAppSettingsMode AValue);

    const TMessageSender &MessageSender() const { return FMessageSender; }
    void SetMessageSender(TMessageSender AValue) { FMessageSender = std::move(AValue); }
    const TNotifyEvent &OnSettingsToControls() const { return FOnSettingsToControls; }
    void SetOnSettingsToControls(TNotifyEvent AValue) { FOnSettingsToControls = std::move(AValue); }
    const TNotifyEvent &OnControlsToSettings() const { return FOnControlsToSettings; }
    void SetOnControlsToSettings(TNotifyEvent AValue) { FOnControlsToSettings = std::move(AValue); }

    // Where the test results go; without one, the core's notification centre.
    void SetNotificationCenter(std::shared_ptr<IQelNotificationCenter> AValue)
    {
        FNotificationCenter = std::move(AValue);
    }

private:
    std::shared_ptr<TAppSettings> Global();
    std::shared_ptr<IQelNotificationCenter> NotificationCenter() const;

    std::shared_ptr<TAppSettings> FGlobal;
    std::unique_ptr<TAppSettings> FSettings;
    std::shared_ptr<IQelNotificationCenter> FNotificationCenter;
    TMessageSender FMessageSender;
    TNotifyEvent FOnSettingsToControls;
    TNotifyEvent FOnControlsToSettings;
    TAppSettingsMode FSettingsMode = TAppSettingsMode::Normal;
    bool FIsSettingsChange = false;
};
