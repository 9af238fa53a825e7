#include "Shopify.Grid.Thumbs.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QSet>
#include <QSizeF>

#include "Qel.Entity.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.FMX.Platform.h"
#include "Qel.MainThread.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Services.h"
#include "Shopify.Tasks.Http.h"

namespace {
// Well below SQLite's limit of bound parameters per statement.
constexpr qsizetype CIdsPerQuery = 500;

std::mutex GRequestMissingLock;
qel::TThumbsRequestMissing GRequestMissing;
} // namespace

namespace qel {
void SetThumbsRequestMissing(TThumbsRequestMissing AHandler)
{
    std::lock_guard LGuard(GRequestMissingLock);
    GRequestMissing = std::move(AHandler);
}

TThumbsRequestMissing ThumbsRequestMissing()
{
    std::lock_guard LGuard(GRequestMissingLock);
    return GRequestMissing;
}
} // namespace qel

// ---- TGridThumbsManager ----

void TGridThumbsManager::AddItem(const std::shared_ptr<IGridThumbsItem> &AItem)
{
    if (!AItem)
        return;
    std::lock_guard LGuard(FLock);
    if (std::find(FItems.begin(), FItems.end(), AItem) == FItems.end())
        FItems.push_back(AItem);
}

void TGridThumbsManager::RemoveItem(const std::shared_ptr<IGridThumbsItem> &AItem)
{
    std::shared_ptr<IGridThumbsItem> LRemoved;
    {
        std::lock_guard LGuard(FLock);
        auto it = std::find(FItems.begin(), FItems.end(), AItem);
        if (it == FItems.end())
            return;
        LRemoved = std::move(*it);
        FItems.erase(it);
    }
    // A source may be freed here; outside the lock, since its destructor may wait.
}

std::shared_ptr<IGridThumbsItem> TGridThumbsManager::FindItem(const QString &AGridName) const
{
    const QString LName = AGridName.toLower();
    std::lock_guard LGuard(FLock);
    for (const auto &LItem : FItems)
        if (LItem->GetGridName() == LName)
            return LItem;
    return nullptr;
}

// ---- TGridThumbsItem ----

TGridThumbsItem::TGridThumbsItem(TKey, const QString &AGridName)
    : FGridName(AGridName.trimmed().toLower())
{
}

TGridThumbsItem::~TGridThumbsItem()
{
    // After this no reload is started; one already queued finds the source gone.
    FSubscription.Reset();
}

void TGridThumbsItem::Initialize()
{
    LoadImages();
    // Cache tasks send on their pool thread; the reload rewrites what the grid reads on the
    // main thread, so it runs there. Only a weak reference travels, so a source freed
    // meanwhile is left alone.
    const std::weak_ptr<TGridThumbsItem> LSelf = weak_from_this();
    TMessageManager &LManager = TMessageManager::DefaultManager();
    const TMessageClass LClass = GetMessageClass();
    FSubscription = qel::TMessageSubscription(
        LManager, LClass,
        LManager.SubscribeToMessage(LClass, [LSelf](const void *, const TMessageBase &) {
            const auto LReload = [LSelf] {
                if (const auto LItem = LSelf.lock())
                    LItem->ReloadThumbNames();
            };
            if (TMainThread::IsMainThread())
                LReload();
            else
                TMainThread::Queue(LReload);
        }));
}

void TGridThumbsItem::LoadImages()
{
    FBitmapLoad = qel::ResourcePicture(QStringLiteral("thumb_load_image"));
    FBitmapNo = qel::ResourcePicture(QStringLiteral("thumb_no_image"));
}

TMessageClass TGridThumbsItem::GetMessageClass() const
{
    return MessageClassOf<TMessageCacheTask>();
}

void TGridThumbsItem::ReloadThumbNames()
{
    try {
        LoadThumbNames();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("LoadThumbNames"));
    }
    Changed(TShopifyID());
}

QString TGridThumbsItem::ThumbName(const TShopifyID &AID) const
{
    const auto it = FThumbName.find(AID);
    return it != FThumbName.end() ? it->second : QString();
}

void TGridThumbsItem::Clear()
{
    DoClear();
}

void TGridThumbsItem::DoClear()
{
    FRefreshIDs.clear();
    FThumbName.clear();
    FThumbs.clear();
}

void TGridThumbsItem::Refresh(const QList<TShopifyID> &AIDs)
{
    Clear();
    FRefreshIDs = AIDs;
    try {
        LoadThumbNames();
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("Refresh"));
    }

    // Local rows (new, mass edit) are unknown to the store: asking for them would only make
    // the cache task's request fail.
    QList<TShopifyID> LMissing;
    QSet<TShopifyID> LSeen;
    for (const TShopifyID &LID : std::as_const(FRefreshIDs)) {
        if (TShopifyIDHelper::IsLocal(LID) || HasThumbName(LID) || LSeen.contains(LID))
            continue;
        LSeen.insert(LID);
        LMissing.append(LID);
    }
    if (!LMissing.isEmpty())
        RequestMissing(LMissing);
}

const QImage *TGridThumbsItem::GetThumb(const TShopifyID &AID)
{
    if (AID.trimmed().isEmpty())
        return nullptr;
    if (const auto it = FThumbs.find(AID); it != FThumbs.end())
        return it->second.get();

    const QString LUrl = ThumbName(AID);
    if (LUrl.trimmed().isEmpty())
        return &FBitmapNo;
    // An address that gives no safe file name can never be cached.
    const QString LFileName = TUtils::Url2FileName(LUrl);
    if (LFileName.isEmpty())
        return &FBitmapNo;

    if (ImageCache().GetExists(LFileName)) {
        try {
            auto LBitmap = LoadThumbnailBitmap(ImageCache().GetFilePath(LFileName),
                                               QSizeF(CThumbSize, CThumbSize), true);
            if (LBitmap) {
                const QImage *LResult = LBitmap.get();
                FThumbs[AID] = std::move(LBitmap);
                return LResult;
            }
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(this, E, QStringLiteral("GetThumb"));
            // Decoded once per ID: the damaged file is not read again until the next Refresh.
            FThumbs[AID] = std::make_unique<QImage>(FBitmapLoad);
            return FThumbs[AID].get();
        }
    }
    StartDownload(AID, LUrl, LFileName);
    return &FBitmapLoad;
}

void TGridThumbsItem::StartDownload(const TShopifyID &AID, const QString &AUrl,
                                    const QString &AFileName)
{
    // One download per row at a time, however often the grid repaints it.
    if (const auto it = FLoading.find(AID); it != FLoading.end() && !it->second.expired())
        return;
    const QString LCacheDir = ImageCache().CacheDir();
    if (AFileName.isEmpty() || LCacheDir.trimmed().isEmpty() || ImageCache().GetExists(AFileName))
        return;
    const std::shared_ptr<ITaskManager> LManager = TaskManager();
    if (!LManager)
        return;

    auto LToken = std::make_shared<char>(0);
    const std::weak_ptr<TGridThumbsItem> LSelf = weak_from_this();
    auto LTask = std::make_unique<TTaskHttpDownload>();
    LTask->SetID(AID);
    LTask->SetUrl(AUrl);
    LTask->SetFileName(AFileName);
    LTask->SetOnComplete([LSelf, LCacheDir, LToken](TTaskBase *ASender) {
        const auto LItem = LSelf.lock();
        if (!LItem)
            return; // its grid is gone
        auto *LDownload = static_cast<TTaskHttpDownload *>(ASender);
        QByteArray LData;
        if (QIODevice *LStream = LDownload->Stream()) {
            LStream->seek(0);
            LData = LStream->readAll();
        }
        // A picture of a store the cache has left is dropped; that is no failure of the row.
        const bool LMoved = ImageCache().CacheDir().trimmed() != LCacheDir.trimmed();
        const bool LStored =
            !LMoved && !LData.isEmpty() &&
            ImageCache().AddToFolder(LCacheDir, LDownload->FileName(), LData, true);
        LItem->DownloadEnded(LDownload->ID(), LStored || LMoved);
    });
    LTask->SetOnError([LSelf, LToken](TTaskBase *ASender) {
        if (const auto LItem = LSelf.lock())
            LItem->DownloadEnded(static_cast<TTaskHttpDownload *>(ASender)->ID(), false);
    });
    FLoading[AID] = LToken;
    LManager->AddTask(std::move(LTask));
}

void TGridThumbsItem::DownloadEnded(const TShopifyID &AID, bool ASuccess)
{
    FLoading.erase(AID);
    if (!ASuccess && FThumbs.find(AID) == FThumbs.end())
        FThumbs[AID] = std::make_unique<QImage>(FBitmapNo);
    Changed(AID);
}

void TGridThumbsItem::Changed(const TShopifyID &AID)
{
    if (!FOnChange)
        return;
    try {
        FOnChange(AID);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("OnChange"));
    }
}

void TGridThumbsItem::OpenThumbQuery(const QString &ASQL, TEntityList &AList) const
{
    const std::shared_ptr<IDataConnection> LConnection = DataConnection();
    if (!LConnection)
        return;
    QStringList LIDs;
    for (const TShopifyID &LID : FRefreshIDs)
        if (!LID.trimmed().isEmpty() && !LIDs.contains(LID))
            LIDs.append(LID);
    // The IDs come from the store, so they are bound, never written into the text.
    for (qsizetype LStart = 0; LStart < LIDs.size(); LStart += CIdsPerQuery) {
        const QStringList LChunk = LIDs.mid(LStart, CIdsPerQuery);
        QStringList LMarks;
        QVariantList LParams;
        for (const QString &LID : LChunk) {
            LMarks.append(QStringLiteral("?"));
            LParams.append(LID);
        }
        QString LSQL = ASQL;
        LSQL.replace(QStringLiteral("%1"), LMarks.join(QStringLiteral(", ")));
        LConnection->OpenQuery(LSQL, AList, LParams);
    }
}

void TGridThumbsItem::FillThumbNames(const QString &ASQL, const QString &ATable,
                                     const QStringList &AKeyFields, const QString &AUrlField)
{
    TEntityList LList(ATable, AKeyFields);
    OpenThumbQuery(ASQL, LList);
    FThumbName.clear();
    for (const QString &LKey : LList.ItemsList().Keys()) {
        const TEntityBase *LRow = LList.ItemsList().TryGetValue(LKey);
        const QString LParent =
            LRow ? LRow->GetValueAsString(QStringLiteral("id_parent")) : QString();
        if (!LParent.trimmed().isEmpty())
            FThumbName[LParent] = LRow->GetValueAsString(AUrlField);
    }
}

std::shared_ptr<IDataConnection> TGridThumbsItem::DataConnection()
{
    std::shared_ptr<IDataConnection> LResult;
    if (PlatformServiceSupports<IDataConnection>(LResult) && LResult)
        return LResult;
    if (const std::shared_ptr<ICore> LCore = AppCore())
        return LCore->DataConnection();
    return nullptr;
}

std::shared_ptr<ITaskManager> TGridThumbsItem::TaskManager()
{
    if (const std::shared_ptr<ICore> LCore = AppCore())
        if (auto LManager = LCore->TaskManager())
            return LManager;
    std::shared_ptr<ITaskManager> LResult;
    PlatformServiceSupports<ITaskManager>(LResult);
    return LResult;
}
