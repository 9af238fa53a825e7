/*
 * Keeps the list of store connections in memory and moves it to and from one JSON file.
 * TAppSettings owns the items and points at the active one; its storage object reads and writes
 * the file and fills the list directly. A load empties the settings first, parses the whole file,
 * then installs the list and activates the stored name, which sends an activation message unless
 * events are disabled. An unreadable file is moved or copied aside; if neither works, later saves
 * are refused until the next load. The shared instance is created and loaded on first request.
 */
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

// Loading and saving of both secret fields go through this one cryptor, so a change of it would
// leave the values in existing files unreadable.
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

// The class forbids copying, so a copy is a default item filled by Assign. A new field must be
// added to Assign as well, or clones silently lose it.
std::unique_ptr<TConfigItem> TConfigItem::Clone() const
{
    auto copy = std::make_unique<TConfigItem>();
    copy->Assign(*this);
    return copy;
}

bool TConfigItem::GetEqualName(const QString &AConfigName) const
{
    // A key of the file: the same match under every locale.
    return FConfigName.compare(AConfigName, Qt::CaseInsensitive) == 0;
}

// Returns a snapshot without checking it: blank fields pass through, and later edits of this item
// do not reach the result.
TShopifyCredentials TConfigItem::Credentials() const
{
    return TShopifyCredentials::Create(FStoreName, FApiKey, FApiPass);
}

// ---------------------------------------------------------------------------------------------

TFileAppSettingsStorage::TFileAppSettingsStorage(TAppSettings &ASettings, const QString &AFileName)
    : TAppSettingsStorage(ASettings), FFileName(AFileName)
{
}

// A missing file is the normal first run: it gives empty settings and no error text. Each later
// failure goes through KeepDamagedFile and returns with the list still empty.
void TFileAppSettingsStorage::DoLoad()
{
    TAppSettings &settings = Settings();
    FLoadError.clear();
    // Lifted on each load, so saving works again once the file could be read or put aside.
    FSaveRefused = false;
    settings.Clear();
    if (!QFileInfo::exists(FFileName))
        return;

    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        KeepDamagedFile(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // Closed before the checks below, since KeepDamagedFile may have to rename the file and
    // Windows refuses that while it is open.
    file.close();

    // The encoding is taken from a byte order mark, and without one the bytes are read as UTF-8. A
    // file that an editor stored as UTF-16 with its mark therefore still loads.
    QStringDecoder decoder(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    // The decoding happens in this conversion to QString, so hasError can be asked only
    // afterwards.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        KeepDamagedFile(QStringLiteral("not a text"));
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // With exceptions switched off, a syntax error comes back as a discarded value, which the next
    // test catches together with valid JSON that is no object, such as a bare list.
    const qel::TJson root = qel::TJson::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        KeepDamagedFile(QStringLiteral("no JSON object"));
        return;
    }

    // Read everything first, so a damaged item leaves no half-loaded list behind.
    std::vector<std::unique_ptr<TConfigItem>> items;
    // A missing or null list counts as no connections; another type, such as a string, marks the
    // file as damaged.
    const auto list = root.find("ConfigList");
    if (list != root.end() && !list->is_null()) {
        if (!list->is_array()) {
            KeepDamagedFile(QStringLiteral("\"ConfigList\" is no list"));
            return;
        }
        for (const qel::TJson &element : *list) {
            if (!element.is_object()) {
                KeepDamagedFile(QStringLiteral("a connection is no JSON object"));
                return;
            }
            auto item = std::make_unique<TConfigItem>();
            try {
                TQelJson::JsonToObject(*item, element, KLoadOptions);
            } catch (const std::exception &E) {
                KeepDamagedFile(QString::fromUtf8(E.what()));
                return;
            }
            items.push_back(std::move(item));
        }
    }
    // FActiveConfig is still null from Clear, so replacing the items leaves no pointer into the
    // old list.
    settings.FItems = std::move(items);

    const auto active = root.find("ActiveConfig");
    if (active != root.end() && active->is_string()) {
        const QString name = QString::fromStdString(active->get<std::string>());
        // SaveContent writes an empty name when nothing is active. Skipping blank names here
        // avoids the warning Activate would log for them.
        if (!name.trimmed().isEmpty())
            settings.Activate(name);
    }
}

void TFileAppSettingsStorage::KeepDamagedFile(const QString &AReason)
{
    // An earlier copy may hold the only record of older connections: never overwritten.
    const QString badName = FreeDamagedName(FFileName, KMaxDamagedCopies);
    Log::e(QStringLiteral("TAppSettings.LoadSettings: the settings file \"") + FFileName +
           QStringLiteral("\" cannot be read: ") + AReason);
    // Renaming is tried first because it frees the original name. If only the copy succeeds, the
    // damaged original stays in place and the next save replaces it.
    const bool kept = !badName.isEmpty() &&
                      (QFile::rename(FFileName, badName) || QFile::copy(FFileName, badName));
    if (kept) {
        // The kept file may still contain the stored credentials, so it gets the same owner-only
        // access as the live one.
        QFile::setPermissions(badName, QFile::ReadOwner | QFile::WriteOwner);
        FLoadError =
            TrSettings("The settings file \"%1\" is damaged. It was kept as \"%2\" and the "
                       "program starts without store connections.")
                .arg(QDir::toNativeSeparators(FFileName), QDir::toNativeSeparators(badName));
    } else {
        // Makes SaveContent throw, because the damaged file is now the sole record of the
        // connections.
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

// The source may be another settings object than the one this storage serves, as in
// SaveSattingsOf; the file name and the refusal flag are still this storage's own.
void TFileAppSettingsStorage::SaveContent(const TAppSettings &ASettings)
{
    if (FSaveRefused)
        throw EAppSettingsError(QStringLiteral("The damaged settings file \"%1\" is not "
                                               "overwritten")
                                    .arg(QDir::toNativeSeparators(FFileName)));
    qel::TJson root = qel::TJson::object();
    root["ActiveConfig"] =
        ASettings.FActiveConfig ? ASettings.FActiveConfig->ConfigName().toStdString() : "";
    qel::TJson list = qel::TJson::array();
    for (const auto &item : ASettings.FItems)
        list.push_back(TQelJson::ObjectToJsonValue(item.get(), KSaveOptions));
    root["ConfigList"] = list;
    const QByteArray text = qel::JsonToText(root);

    // Creates the folder on a first save. The result is not tested, as a missing folder shows up
    // when the file is opened.
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    // The text goes to a temporary file that replaces the old one in commit. Leaving earlier,
    // through an exception for instance, keeps the old file whole.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EAppSettingsError(QStringLiteral("The settings file \"%1\" cannot be written: %2")
                                    .arg(QDir::toNativeSeparators(FFileName), file.errorString()));
    // The secrets are encrypted with a key every copy of the program knows: user only.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A failed write is remembered by QSaveFile and makes commit return false, so the one check
    // below covers both.
    file.write(text);
    if (!file.commit())
        throw EAppSettingsError(QStringLiteral("The settings file \"%1\" cannot be written: %2")
                                    .arg(QDir::toNativeSeparators(FFileName), file.errorString()));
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
    // The active pointer does not own its item; it is cleared before the items it may point to are
    // destroyed.
    FActiveConfig = nullptr;
    FItems.clear();
}

std::shared_ptr<TAppSettings> TAppSettings::Instance()
{
    static std::shared_ptr<TAppSettings> instance;
    if (!instance) {
        // The object is stored before it is loaded, so a listener that asks for the settings
        // during the activation message gets this one instead of starting a second load.
        instance = std::make_shared<TAppSettings>();
        instance->LoadSettings();
    }
    return instance;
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
    // The list holds pointers, so the returned address survives further growth. It ends with
    // RemoveItem, Clear, Assign or a load.
    FItems.push_back(std::make_unique<TConfigItem>());
    return FItems.back().get();
}

// Searches by address, not by name; an item of another settings object gives false. On success the
// item is destroyed and AItem must not be used again.
bool TAppSettings::RemoveItem(TConfigItem *AItem)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->get() != AItem)
            continue;
        if (FActiveConfig == AItem)
            FActiveConfig = nullptr;
        FItems.erase(it);
        return true;
    }
    return false;
}

bool TAppSettings::Activate(const QString &AConfigName)
{
    // Cleared before the search, so an unknown name also deactivates the connection that was
    // active until now.
    FActiveConfig = nullptr;
    for (const auto &item : FItems)
        if (item->GetEqualName(AConfigName)) {
            FActiveConfig = item.get();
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
    // Without this test, Clear would destroy the very items that are about to be copied.
    if (&ASource == this)
        return;
    Clear();
    for (const auto &item : ASource.FItems)
        FItems.push_back(item->Clone());
    // The source's pointer belongs to its own items, so the active one is found again by name
    // among the clones.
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
    for (const auto &item : FItems)
        AList.append(item->ConfigName());
}

// Without an active connection this and the next three getters return an empty string, and ShowIDs
// returns false. Callers that must tell that from an empty field have to ask ActiveConfig.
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
