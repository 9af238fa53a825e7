/*
 * Lets a screen edit a private clone of the application settings and then commit or discard it.
 * The constructor fills FSettings from the global object, and the config methods change that clone
 * only. UpdateSettings carries the clone to the file and then to the global object, while
 * RestoreSettings copies the global object back over it. TestConnection uses the clone's
 * credentials, so values can be tried before they are saved.
 */
#include "Shopify.ViewModel.Settings.h"

#include <QCoreApplication>

#include "Qel.Logs.h"
#include "Qel.Notification.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"
#include "Shopify.Services.h"

TViewModelSettings::TViewModelSettings(std::shared_ptr<TAppSettings> AGlobal)
    : FGlobal(std::move(AGlobal))
{
    FSettings = std::make_unique<TAppSettings>(Global()->FileName());
    // Set before Assign, so that the copying itself already runs with events off.
    FSettings->SetDisableEvents(true);
    FSettings->Assign(*Global());
}

TViewModelSettings::~TViewModelSettings() = default;

std::shared_ptr<TAppSettings> TViewModelSettings::Global()
{
    // Looked up on first use when the constructor got none, then kept, so later calls work on the
    // same object.
    if (!FGlobal)
        FGlobal = AppSettings();
    return FGlobal;
}

std::shared_ptr<IQelNotificationCenter> TViewModelSettings::NotificationCenter() const
{
    if (FNotificationCenter)
        return FNotificationCenter;
    const std::shared_ptr<ICore> LCore = AppCore();
    // Null when there is no core; callers have to check.
    return LCore ? LCore->NotificationCenter() : nullptr;
}

bool TViewModelSettings::ActivateConfig(const QString &AConfigName)
{
    if (AConfigName == FSettings->ConfigName())
        return false;
    const bool LResult = FSettings->Activate(AConfigName);
    FIsSettingsChange = true;
    return LResult;
}

bool TViewModelSettings::AddNewConfig(const QString &AConfigName, TConfigItem *&AConfigItem)
{
    AConfigItem = FSettings->CreateItem();
    // The name is set before Activate, which is given only the name and not the item.
    AConfigItem->SetConfigName(AConfigName);
    return FSettings->Activate(AConfigName);
}

bool TViewModelSettings::AddNewConfig(const QString &AConfigName)
{
    TConfigItem *LItem = nullptr;
    const bool LResult = AddNewConfig(AConfigName, LItem);
    FIsSettingsChange = true;
    return LResult;
}

bool TViewModelSettings::RenameConfig(const QString &ANewConfigName)
{
    TConfigItem *LItem = FSettings->ActiveConfig();
    if (!LItem)
        return false;
    LItem->SetConfigName(ANewConfigName);
    FIsSettingsChange = true;
    return true;
}

bool TViewModelSettings::DeleteConfig()
{
    TConfigItem *LItem = FSettings->ActiveConfig();
    if (!LItem)
        return false;
    return FSettings->RemoveItem(LItem);
}

bool TViewModelSettings::TestConnection(TAppSilentMode ASilentMode)
{
    // Lets the screen write its current control values into the clone before the credentials are
    // read from it.
    if (FOnControlsToSettings)
        FOnControlsToSettings();
    auto LConnection = std::make_unique<TShopifyConnection>();
    if (TConfigItem *LItem = FSettings->ActiveConfig())
        LConnection->SetCredentials(LItem->Credentials());
    auto LShop = std::make_unique<TShopifyShop>();
    QString LMessage;
    const bool LResult = LConnection->TestConnection(LMessage, LShop.get());

    // Suppose only IsSilentOnTrueResult holds. A passed test makes the second term !(true &&
    // true), which is false, so nothing is shown; a failed one makes it !(false && true) and the
    // third !(true && false), both true, so the error appears.
    const bool LShow = !TAppSilentModeHelper::IsSilent(ASilentMode) &&
                       !(LResult && TAppSilentModeHelper::IsSilentOnTrueResult(ASilentMode)) &&
                       !(!LResult && TAppSilentModeHelper::IsSilentOnFalseResult(ASilentMode));
    // The centre is looked up only when something is to be shown. Without one the message is
    // skipped and the result is still returned.
    const std::shared_ptr<IQelNotificationCenter> LCenter = LShow ? NotificationCenter() : nullptr;
    if (LCenter) {
        if (LResult)
            LCenter->ShowSuccess(
                QCoreApplication::translate("TViewModelSettings", "Store name: %1\r\nEmail: %2")
                    .arg(LShop->Name(), LShop->Email()));
        else
            LCenter->ShowError(LMessage);
    }
    return LResult;
}

bool TViewModelSettings::UpdateSettings(QString *AError)
{
    const std::shared_ptr<TAppSettings> LGlobal = Global();
    // The file first: a store switch is announced only once the file names the new store.
    try {
        LGlobal->SaveSattingsOf(*FSettings);
    } catch (const EAppSettingsError &E) {
        Log::e(QStringLiteral("TViewModelSettings.UpdateSettings: ") + E.Message());
        if (AError)
            *AError = E.Message();
        // Leaves before Assign, so the global settings keep their old values when the file could
        // not be written.
        return false;
    }
    LGlobal->Assign(*FSettings);
    return true;
}

void TViewModelSettings::RestoreSettings()
{
    FSettings->Assign(*Global());
    FIsSettingsChange = false;
}

void TViewModelSettings::SetSettingsMode(TAppSettingsMode AValue)
{
    if (AValue == FSettingsMode)
        return;
    // Stored before the message goes out, so a receiver that reads SettingsMode gets the new
    // value. Setting the same mode again sends nothing.
    FSettingsMode = AValue;
    if (FMessageSender)
        FMessageSender(MsgSettingsModeChanged);
}
