#pragma once

#include <exception>
#include <memory>
#include <typeinfo>

#include <QString>

#include "Qel.Crypt.h"
#include "Qel.Messaging.h"
#include "Qel.SQL.h"
#include "Qel.SysUtils.h"
#include "Shopify.Types.h"

// The mode in which the main window opens.
enum class TAppRunMode
{
    FirstRun,
    Settings,
    Data
};

// The layout of the settings screen.
enum class TAppSettingsMode
{
    FirstRun,
    Normal
};

// Whether a connection test shows its result.
enum class TAppSilentMode
{
    NonSilent,
    Silent,
    SilentOnTrueResult,
    SilentOnFalseResult
};

class TAppSettingsModeHelper final
{
public:
    TAppSettingsModeHelper() = delete;
    static bool IsFirstRun(TAppSettingsMode AMode) { return AMode == TAppSettingsMode::FirstRun; }
    static bool IsNormal(TAppSettingsMode AMode) { return AMode == TAppSettingsMode::Normal; }
};

class TAppSilentModeHelper final
{
public:
    TAppSilentModeHelper() = delete;
    static bool IsSilent(TAppSilentMode AMode) { return AMode == TAppSilentMode::Silent; }
    static bool IsSilentOnTrueResult(TAppSilentMode AMode)
    {
        return AMode == TAppSilentMode::SilentOnTrueResult;
    }
    static bool IsSilentOnFalseResult(TAppSilentMode AMode)
    {
        return AMode == TAppSilentMode::SilentOnFalseResult;
    }
};

// Announces a loaded thumbnail (view-model listener code 1001).
struct TImageLoadInfo
{
    const void *FSender = nullptr; // the object that asked
    TShopifyID FId;
    QString FFileName; // the image file in the image cache
    QString FUrl;

    static TImageLoadInfo Create(const void *ASender, const TShopifyID &AId,
                                 const QString &AFileName, const QString &AUrl);
    static TImageLoadInfo Create(const TImageLoadInfo &ASource) { return ASource; }
    void Assign(const TImageLoadInfo &ASource) { *this = ASource; }
    // True when the ID, the file name or the address is blank.
    bool IsEmpty() const;
};

// Base of the layer's plain objects.
class TShopifyObj
{
public:
    TShopifyObj() = default;
    virtual ~TShopifyObj() = default;

    static bool HAssigned(const TShopifyObj *AObject) { return AObject != nullptr; }
    void HLog(const QString &AMethod, const QString &AText) const;
};

// ---- Broadcast messages (sent through TMessageManager::DefaultManager()) ----

// The core announces the run mode.
class TMessageRunApp : public TMessage<TAppRunMode>
{
public:
    using TMessage::TMessage;
};

// Currently available API points read from a reply.
class TMessageThrottleSetNewValue : public TMessage<int>
{
public:
    using TMessage::TMessage;
};

// The throttle manager's points changed.
class TMessageThrottleChanged : public TMessage<int>
{
public:
    using TMessage::TMessage;
};

// Number of bulk operations queued or running.
class TMessageBulkChanged : public TMessage<int>
{
public:
    using TMessage::TMessage;
};

// Item count of a list.
class TMessageCountChange : public TMessage<int>
{
public:
    explicit TMessageCountChange(int AValue, bool AMore = false) : TMessage(AValue), FMore(AMore) {}
    // Sent by a fill that has more pages to store.
    bool More() const { return FMore; }

private:
    bool FMore = false;
};

// Row count of the products table after a stored page.
class TMessageProductCountChange : public TMessageCountChange
{
public:
    using TMessageCountChange::TMessageCountChange;
};

class TMessageCollectionCountChange : public TMessageCountChange
{
public:
    using TMessageCountChange::TMessageCountChange;
};

class TMessageLocationsCountChange : public TMessageCountChange
{
public:
    using TMessageCountChange::TMessageCountChange;
};

// A list or lookup is to be (or was) reloaded.
class TMessageDataRefresh : public TMessageBase
{
};

// Products filter applied.
class TMessageProductsRefresh : public TMessageDataRefresh
{
};

// Collections filter applied.
class TMessageCollectionsRefresh : public TMessageDataRefresh
{
};

// Locations filter applied.
class TMessageLocationsRefresh : public TMessageDataRefresh
{
};

// The shop's vendors, tags and product types were reloaded.
class TMessageProductDataRefresh : public TMessageDataRefresh
{
};

// The custom collections were reloaded.
class TMessageCollectionsManualRefresh : public TMessageDataRefresh
{
};

// A product mass change was sent.
class TMessageMassChangerProductsRefresh : public TMessageDataRefresh
{
};

// A variant mass change was sent or its bulk operation ended.
class TMessageMassChangerVariantsRefresh : public TMessage<bool>
{
public:
    using TMessage::TMessage;
};

// Carried before a save; any receiver may call Abort to cancel the save. Receivers get the
// message as const, so the flag is mutable; once set it stays set for later receivers.
class TMessabeBeforeSave : public TMessageBase
{
public:
    TMessabeBeforeSave() = default;
    bool Value() const { return FValue; }
    void Abort() const { FValue = true; }

private:
    mutable bool FValue = false;
};

// A cache task stored new rows.
class TMessageCacheTask : public TMessageBase
{
};

// The media cache task stored rows; product and variant thumbnails reload.
class TMessageProductCacheTaskChange : public TMessageCacheTask
{
};

// The collection images cache task stored rows; collection thumbnails reload.
class TMessageCollectionCacheTaskChange : public TMessageCacheTask
{
};

// ---- Folders ----

// The program's data folders, each created when asked for. The root is "AppData" beside the
// program when that folder exists (portable mode), else the per-user data folder with
// "Orbisk" and "Vantrel for Shopify".
class TShopifyPath final
{
public:
    TShopifyPath() = delete;
    // The data root with a trailing separator (TQelPath::SetDataRootOverride moves it).
    static QString GetRootDir();
    // The root rule over given folders, nothing created.
    static QString RootDirIn(const QString &AAppDir, const QString &AUserDataDir);
    static QString GetDataDir(bool AInclPathDelim);
    static QString GetLogDir();
    // "settings.dat" under the root (the file itself is not created).
    static QString GetSettingsFileName();
    // Raise qel::EInvalidStoreName unless the store name is one DNS label.
    static QString GetCacheImageDir(const QString &AStoreName);
    static QString GetCacheThumbDir(const QString &AStoreName);

private:
    static QString GetStoreCacheDir(const QString &AStoreName);
};

namespace qel {
QEL_DECLARE_EXCEPTION(EShopifyPathError, EQelException);
} // namespace qel

// ---- Utilities ----

class TUtils final
{
public:
    TUtils() = delete;
    // One safe file-name component for an image address: the last non-blank path segment.
    // Empty for a blank or unparseable address and for ".", ".." or a segment with a separator;
    // callers then skip the file.
    static QString Url2FileName(const QString &AUrl);

    // The layer's one exception logger: the method name gets the class name and "." in front
    // unless it already begins with it.
    static void ExceptionLog(const std::exception &E, const QString &AMethodName,
                             const QString &AClassName = QString());
    template <class T>
    static void ExceptionLog(const T *ASelf, const std::exception &E, const QString &AMethodName)
    {
        ExceptionLog(E, AMethodName, ASelf ? qel::ClassNameOf(typeid(*ASelf)) : QString());
    }

    static bool HAssigned(const void *AObject) { return AObject != nullptr; }
    static void HLog(const QString &AMethod, const QString &AText);
};

// ---- SQL builder helpers of the thumbnail queries ----

class TSQLBuilderHelper final
{
public:
    TSQLBuilderHelper() = delete;
    // "FROM (" CR LF sub-select CR LF ") "
    static TSQLBuilder &FromSelect(TSQLBuilder &ABuilder, const QString &ASQL);
    // " (left=right) "
    static TSQLBuilder &Equal(TSQLBuilder &ABuilder, const QString &ALeft, const QString &ARight);
    static TSQLBuilder &EqualFields(TSQLBuilder &ABuilder, const QString &ATable1,
                                    const QString &AField1, const QString &ATable2,
                                    const QString &AField2);
    static TSQLBuilder &OnJoin(TSQLBuilder &ABuilder);
    static TSQLBuilder &TableAs(TSQLBuilder &ABuilder, const QString &ATable,
                                const QString &AAlias);
};

// ---- The settings file's cryptor ----

// Encrypts with the key and vector settings ("Crypt/Key", "Crypt/Vector"; defaults "lk_Dovre"
// and "HARBOR_WILLOWS7Q"), read on each call so a changed setting takes effect.
class TShopifyCryptor final : public ICryptor
{
public:
    QString EncryptString(const QString &AStr) override;
    QString DecryptString(const QString &AStr) override;

    // The process-wide instance.
    static std::shared_ptr<ICryptor> Default();
};
