#include "Shopify.Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "Qel.JsonWriter.h"
#include "Qel.Logs.h"
#include "Qel.Rest.JSON.h"
#include "Shopify.Classes.h"

namespace {
const TJsonOptions KLoadOptions{joDateIsUTC, joDateFormatISO8601, joIndentCaseCamel};
const TJsonOptions KSaveOptions{joIndentCasePreserve};

QString TrSettings(const char *AText)
{
    return QCoreApplication::translate("TAppSettings", AText);
}
} // namespace

std::shared_ptr<ICryptor> JSONCryptFieldInterceptorShopify::Cryptor() const
{
    return TShopifyCryptor::Default();
}

// ---------------------------------------------------------------------------------------------

void TConfigItem::Assign(const TConfigItem &ASource)
{
    if (&ASource == this)
        return;
    FConfigName = ASource.FConfigName;
    FStoreName = ASource.FStoreName;
    FApiKey = ASource.FApiKey;
    FApiPass = ASource.FApiPass;
    FShowIDs = ASource.FShowIDs;
}

std::unique_ptr<TConfigItem> TConfigItem::Clone() const
{
    auto LCopy = std::make_unique<TConfigItem>();
    LCopy->Assign(*this);
    return LCopy;
}

bool TConfigItem::GetEqualName(const QString &AConfigName) const
{
    // A key of the file: the same match under every locale.
    return FConfigName.compare(AConfigName, Qt::CaseInsensitive) == 0;
}

TShopifyCredentials TConfigItem::Credentials() const
{
    return TShopifyCredentials::Create(FStoreName, FApiKey, FApiPass);
}

// ---------------------------------------------------------------------------------------------

TFileAppSettingsStorage::TFileAppSettingsStorage(TAppSettings &ASettings, const QString &AFileName)
    : TAppSettingsStorage(ASettings), FFileName(AFileName)
{
}

void TFileAppSettingsStorage::DoLoad()
{
    TAppSettings &LSettings = Settings();
    FLoadError.clear();
    FSaveRefused = false;
    LSettings.Clear();
    if (!QFileInfo::exists(FFileName))
        return;

    QFile LFile(FFileName);
    if (!LFile.open(QIODevice::ReadOnly)) {
        KeepDamagedFile(LFile.errorString());
        return;
    }
    const QByteArray LBytes = LFile.readAll();
    LFile.close();

    QStringDecoder LDecoder(
        QStringConverter::encodingForData(LBytes).value_or(QStringConverter::Utf8));
    const QString LText = LDecoder.decode(LBytes);
    if (LDecoder.hasError()) {
        KeepDamagedFile(QStringLiteral("not a text"));
        return;
    }
    const QByteArray LUtf8 = LText.toUtf8();
    const qel::TJson LRoot = qel::TJson::parse(LUtf8.begin(), LUtf8.end(), nullptr, false);
    if (LRoot.is_discarded() || !LRoot.is_object()) {
        KeepDamagedFile(QStringLiteral("no JSON object"));
        return;
    }

    // Read everything first, so a damaged item leaves no half-loaded list behind.
    std::vector<std::unique_ptr<TConfigItem>> LItems;
    const auto LList = LRoot.find("ConfigList");
    if (LList != LRoot.end() && !LList->is_null()) {
        if (!LList->is_array()) {
            KeepDamagedFile(QStringLiteral("\"ConfigList\" is no list"));
            return;
        }
        for (const qel::TJson &LElement : *LList) {
            if (!LElement.is_object()) {
                KeepDamagedFile(QStringLiteral("a connection is no JSON object"));
                return;
            }
            auto LItem = std::make_unique<TConfigItem>();
            try {
                TQelJson::JsonToObject(*LItem, LElement, KLoadOptions);
            } catch (const std::exception &E) {
                KeepDamagedFile(QString::fromUtf8(E.what()));
                return;
            }
            LItems.push_back(std::move(LItem));
        }
    }
    LSettings.FItems = std::move(LItems);

    const auto LActive = LRoot.find("ActiveConfig");
    if (LActive != LRoot.end() && LActive->is_string()) {
        const QString LName = QString::fromStdString(LActive->get<std::string>());
        if (!LName.trimmed().isEmpty())
            LSettings.Activate(LName);
    }
}

void TFileAppSettingsStorage::KeepDamagedFile(const QString &AReason)
{
    // An earlier copy may hold the only record of older connections: never overwritten.
    const QString LBadName = FreeDamagedName(FFileName, KMaxDamagedCopies);
    Log::e(QStringLiteral("TAppSettings.LoadSettings: the settings file \"") + FFileName +
           QStringLiteral("\" cannot be read: ") + AReason);
    const bool LKept = !LBadName.isEmpty() &&
                       (QFile::rename(FFileName, LBadName) || QFile::copy(FFileName, LBadName));
    if (LKept) {
        QFile::setPermissions(LBadName, QFile::ReadOwner | QFile::WriteOwner);
        FLoadError =
            TrSettings("The settings file \"%1\" is damaged. It was kept as \"%2\" and the "
                       "program starts without store connections.")
                .arg(QDir::toNativeSeparators(FFileName), QDir::toNativeSeparators(LBadName));
    } else {
        FSaveRefused = true;
        FLoadError =
            TrSettings("The settings file \"%1\" is damaged and could not be kept aside. It "
                       "will not be overwritten; the program starts without store connections.")
                .arg(QDir::toNativeSeparators(FFileName));
    }
    Log::w(FLoadError);
}

void TFileAppSettingsStorage::DoSave()
{
    SaveContent(Settings());
}

void TFileAppSettingsStorage::SaveContent(const TAppSettings &ASettings)
{
    if (FSaveRefused)
        throw EAppSettingsError(QStringLiteral("The damaged settings file \"%1\" is not "
                                               "overwritten")
                                    .arg(QDir::toNativeSeparators(FFileName)));
    qel::TJson LRoot = qel::TJson::object();
    LRoot["ActiveConfig"] =
        ASettings.FActiveConfig ? ASettings.FActiveConfig->ConfigName().toStdString() : "";
    qel::TJson LList = qel::TJson::array();
    for (const auto &LItem : ASettings.FItems)
        LList.push_back(TQelJson::ObjectToJsonValue(LItem.get(), KSaveOptions));
    LRoot["ConfigList"] = LList;
    const QByteArray LText = qel::JsonToText(LRoot);

    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    QSaveFile LFile(FFileName);
    if (!LFile.open(QIODevice::WriteOnly))
        throw EAppSettingsError(QStringLiteral("The settings file \"%1\" cannot be written: %2")
                                    .arg(QDir::toNativeSeparators(FFileName), LFile.errorString()));
    // The secrets are encrypted with a key every copy of the program knows: user only.
    LFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    LFile.write(LText);
    if (!LFile.commit())
        throw EAppSettingsError(QStringLiteral("The settings file \"%1\" cannot be written: %2")
                                    .arg(QDir::toNativeSeparators(FFileName), LFile.errorString()));
    QFile::setPermissions(FFileName, QFile::ReadOwner | QFile::WriteOwner);
}

// ---------------------------------------------------------------------------------------------

TAppSettings::TAppSettings(const QString &AFileName)
    : FSettingsStorage(std::make_unique<TFileAppSettingsStorage>(
          *this, AFileName.isEmpty() ? TShopifyPath::GetSettingsFileName() : AFileName))
{
}

TAppSettings::~TAppSettings()
{
    FActiveConfig = nullptr;
    FItems.clear();
}

std::shared_ptr<TAppSettings> TAppSettings::Instance()
{
    static std::shared_ptr<TAppSettings> LInstance;
    if (!LInstance) {
        LInstance = std::make_shared<TAppSettings>();
        LInstance->LoadSettings();
    }
    return LInstance;
}

std::shared_ptr<TAppSettings> AppSettings()
{
    return TAppSettings::Instance();
}

void TAppSettings::LoadSettings()
{
    FSettingsStorage->LoadSettings();
}

void TAppSettings::SaveSattings()
{
    FSettingsStorage->SaveSettings();
}

void TAppSettings::SaveSattingsOf(const TAppSettings &ASource)
{
    FSettingsStorage->SaveContent(ASource);
}

QString TAppSettings::LoadError() const
{
    return FSettingsStorage->LoadError();
}

QString TAppSettings::FileName() const
{
    return FSettingsStorage->FileName();
}

TConfigItem *TAppSettings::CreateItem()
{
    FItems.push_back(std::make_unique<TConfigItem>());
    return FItems.back().get();
}

bool TAppSettings::RemoveItem(TConfigItem *AItem)
{
    for (auto LIt = FItems.begin(); LIt != FItems.end(); ++LIt) {
        if (LIt->get() != AItem)
            continue;
        if (FActiveConfig == AItem)
            FActiveConfig = nullptr;
        FItems.erase(LIt);
        return true;
    }
    return false;
}

bool TAppSettings::Activate(const QString &AConfigName)
{
    FActiveConfig = nullptr;
    for (const auto &LItem : FItems)
        if (LItem->GetEqualName(AConfigName)) {
            FActiveConfig = LItem.get();
            break;
        }
    if (!FActiveConfig) {
        Log::w(QStringLiteral("TAppSettings.Activate: ConfigName [") + AConfigName +
               QStringLiteral("] is missing!!!"));
        return false;
    }
    if (!FDisableEvents)
        TMessageManager::DefaultManager().SendMessage(this,
                                                      new TMessageConfigActivate(FActiveConfig));
    return true;
}

void TAppSettings::Assign(const TAppSettings &ASource)
{
    if (&ASource == this)
        return;
    Clear();
    for (const auto &LItem : ASource.FItems)
        FItems.push_back(LItem->Clone());
    if (ASource.FActiveConfig)
        Activate(ASource.FActiveConfig->ConfigName());
}

void TAppSettings::Clear()
{
    FActiveConfig = nullptr;
    FItems.clear();
}

void TAppSettings::GetConfigNames(QStringList &AList) const
{
    AList.clear();
    for (const auto &LItem : FItems)
        AList.append(LItem->ConfigName());
}

QString TAppSettings::ConfigName() const
{
    return FActiveConfig ? FActiveConfig->ConfigName() : QString();
}

QString TAppSettings::StoreName() const
{
    return FActiveConfig ? FActiveConfig->StoreName() : QString();
}

QString TAppSettings::ApiKey() const
{
    return FActiveConfig ? FActiveConfig->ApiKey() : QString();
}

QString TAppSettings::ApiPass() const
{
    return FActiveConfig ? FActiveConfig->ApiPass() : QString();
}

bool TAppSettings::ShowIDs() const
{
    return FActiveConfig && FActiveConfig->ShowIDs();
}
