#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "Qel.Exceptions.h"
#include "Qel.JSON.Crypt.h"
#include "Qel.Messaging.h"
#include "Qel.SysUtils.h"
#include "Shopify.Types.h"

// The settings file's encrypted fields use the program's cryptor.
class JSONCryptFieldInterceptorShopify final : public JSONCryptFieldInterceptor
{
public:
    std::shared_ptr<ICryptor> Cryptor() const override;
};

// One store connection. ApiKey and ApiPass are plain in memory and encrypted in the file.
class TConfigItem : public qel::TJsonReflected
{
public:
    TConfigItem() = default;
    ~TConfigItem() override = default;
    Q_DISABLE_COPY_MOVE(TConfigItem)

    void Assign(const TConfigItem &ASource);
    std::unique_ptr<TConfigItem> Clone() const;
    // Names compared without regard to case.
    bool GetEqualName(const QString &AConfigName) const;
    TShopifyCredentials Credentials() const;

    QString ConfigName() const { return FConfigName; }
    void SetConfigName(const QString &AValue) { FConfigName = AValue; }
    QString StoreName() const { return FStoreName; }
    void SetStoreName(const QString &AValue) { FStoreName = AValue; }
    QString ApiKey() const { return FApiKey; }
    void SetApiKey(const QString &AValue) { FApiKey = AValue; }
    QString ApiPass() const { return FApiPass; }
    void SetApiPass(const QString &AValue) { FApiPass = AValue; }
    bool ShowIDs() const { return FShowIDs; }
    void SetShowIDs(bool AValue) { FShowIDs = AValue; }

private:
    QString FConfigName;
    QString FStoreName;
    QString FApiKey;
    QString FApiPass;
    bool FShowIDs = false;
    QEL_JSON_FIELDS(TConfigItem, qel::TJsonReflected, QEL_FIELD(FConfigName), QEL_FIELD(FStoreName),
                    QEL_FIELD(FApiKey, JsonCryptAttribute<JSONCryptFieldInterceptorShopify>()),
                    QEL_FIELD(FApiPass, JsonCryptAttribute<JSONCryptFieldInterceptorShopify>()),
                    QEL_FIELD(FShowIDs))
};

// A store connection became active (sent on the main thread, the settings as sender).
class TMessageConfigActivate : public TMessage<TConfigItem *>
{
public:
    using TMessage::TMessage;
};

class IAppSettings : public virtual IInterface
{
    QEL_INTERFACE(IAppSettings, "{6CBD831C-AA79-4C69-BBD5-C8C7F4A4C4DC}")
public:
    virtual void Clear() = 0;
};

// A settings file that cannot be saved.
QEL_DECLARE_EXCEPTION(EAppSettingsError, EQelException);

class TAppSettings;

// Loads and saves the settings it serves.
class TAppSettingsStorage
{
public:
    explicit TAppSettingsStorage(TAppSettings &ASettings) : FSettings(ASettings) {}
    virtual ~TAppSettingsStorage() = default;
    Q_DISABLE_COPY_MOVE(TAppSettingsStorage)

    void LoadSettings() { DoLoad(); }
    void SaveSettings() { DoSave(); }

protected:
    virtual void DoLoad() = 0;
    virtual void DoSave() = 0;
    TAppSettings &Settings() { return FSettings; }

private:
    TAppSettings &FSettings;
};

// "settings.dat": one JSON object, ASCII with \u escapes. It is written through a temporary
// file that replaces the old one, readable by its user only. A file that cannot be read is
// logged, kept beside as "settings.dat.bad" (or, when that exists, the first free one of
// "settings.dat.1.bad", "settings.dat.2.bad", ...), and the settings start empty as on a first
// run; LoadError then tells what happened.
class TFileAppSettingsStorage final : public TAppSettingsStorage
{
public:
    TFileAppSettingsStorage(TAppSettings &ASettings, const QString &AFileName);

    static constexpr int KMaxDamagedCopies = 1000;

    QString FileName() const { return FFileName; }
    // Empty unless the last load met a damaged file.
    QString LoadError() const { return FLoadError; }
    // Writes ASource's connections and active name to this file; raises EAppSettingsError.
    void SaveContent(const TAppSettings &ASource);

protected:
    void DoLoad() override;
    void DoSave() override;

private:
    void KeepDamagedFile(const QString &AReason);

    QString FFileName;
    QString FLoadError;
    bool FSaveRefused = false; // a damaged file that could not be kept is never overwritten
};

// The store connections and which one is active. Main thread only.
class TAppSettings : public IAppSettings
{
public:
    // AFileName: the settings file (empty: "settings.dat" in the data root). Nothing is loaded
    // here; Instance loads at once.
    explicit TAppSettings(const QString &AFileName = QString());
    ~TAppSettings() override;
    Q_DISABLE_COPY_MOVE(TAppSettings)

    // The process-wide settings, created and loaded on first use.
    static std::shared_ptr<TAppSettings> Instance();

    void LoadSettings();
    // Raises EAppSettingsError when the file cannot be written.
    void SaveSattings();
    // Writes ASource's connections to this settings' file; nothing in memory changes. Raises
    // EAppSettingsError as SaveSattings.
    void SaveSattingsOf(const TAppSettings &ASource);
    // The text for the merchant when the last load met a damaged file; empty otherwise.
    QString LoadError() const;
    QString FileName() const;

    TConfigItem *CreateItem();
    bool RemoveItem(TConfigItem *AItem);
    // The first item of that name (without regard to case) becomes active; false and a warning
    // when there is none.
    bool Activate(const QString &AConfigName);
    void Assign(const TAppSettings &ASource);
    void Clear() override;
    void GetConfigNames(QStringList &AList) const;

    bool DisableEvents() const { return FDisableEvents; }
    void SetDisableEvents(bool AValue) { FDisableEvents = AValue; }

    TConfigItem *ActiveConfig() const { return FActiveConfig; }
    QString ConfigName() const;
    QString StoreName() const;
    QString ApiKey() const;
    QString ApiPass() const;
    bool ShowIDs() const;
    int ItemCount() const { return int(FItems.size()); }
    TConfigItem *Items(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }

private:
    friend class TFileAppSettingsStorage;

    std::vector<std::unique_ptr<TConfigItem>> FItems;
    TConfigItem *FActiveConfig = nullptr;
    std::unique_ptr<TFileAppSettingsStorage> FSettingsStorage;
    bool FDisableEvents = false;
};

// The process-wide settings (TAppSettings::Instance).
std::shared_ptr<TAppSettings> AppSettings();
