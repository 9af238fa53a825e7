#include "Shopify.Grid.Thumbs.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QFileInfo>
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
constexpr qsizetype KIdsPerQuery = 500;

std::mutex GRequestMissingLock;
qel::TThumbsRequestMissing GRequestMissing;
} // namespace

namespace qel {
void SetThumbsRequestMissing(TThumbsRequestMissing AHandler)
{
    std::lock_guard guard(GRequestMissingLock);
    GRequestMissing = std::move(AHandler);
}

TThumbsRequestMissing ThumbsRequestMissing()
{
    std::lock_guard guard(GRequestMissingLock);
    return GRequestMissing;
}
} // namespace qel

// ---- TGridThumbsManager ----

void TGridThumbsManager::AddItem(const std::shared_ptr<IGridThumbsItem> &AItem)
{
    if (!AItem)
        return;
    std::lock_guard guard(FLock);
    if (std::find(FItems.begin(), FItems.end(), AItem) == FItems.end())
        FItems.push_back(AItem);
}

void TGridThumbsManager::RemoveItem(const std::shared_ptr<IGridThumbsItem> &AItem)
{
    std::shared_ptr<IGridThumbsItem> removed;
    {
        std::lock_guard guard(FLock);
        auto it = std::find(FItems.begin(), FItems.end(), AItem);
        if (it == FItems.end())
            return;
        removed = std::move(*it);
        FItems.erase(it);
    }
    // A source may be freed here; outside the lock, since its destructor may wait.
}

std::shared_ptr<IGridThumbsItem> TGridThumbsManager::FindItem(const QString &AGridName) const
{
    const QString name = AGridName.toLower();
    std::lock_guard guard(FLock);
    for (const auto &item : FItems)
        if (item->GetGridName() == name)
            return item;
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
    const std::weak_ptr<TGridThumbsItem> self = weak_from_this();
    TMessageManager &manager = TMessageManager::DefaultManager();
    const TMessageClass messageClass = GetMessageClass();
    FSubscription = qel::TMessageSubscription(
        manager, messageClass,
        manager.SubscribeToMessage(messageClass, [self](const void *, const TMessageBase &) {
            const auto reload = [self] {
                if (const auto item = self.lock())
                    item->ReloadThumbNames();
            };
            if (TMainThread::IsMainThread())
                reload();
            else
                TMainThread::Queue(reload);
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
    QList<TShopifyID> missing;
    QSet<TShopifyID> seen;
    for (const TShopifyID &id : std::as_const(FRefreshIDs)) {
        if (TShopifyIDHelper::IsLocal(id) || HasThumbName(id) || seen.contains(id))
            continue;
        seen.insert(id);
        missing.append(id);
    }
    if (!missing.isEmpty())
        RequestMissing(missing);
}

const QImage *TGridThumbsItem::GetThumb(const TShopifyID &AID)
{
    if (AID.trimmed().isEmpty())
        return nullptr;
    if (const auto it = FThumbs.find(AID); it != FThumbs.end())
        return it->second.get();

    const QString url = ThumbName(AID);
    if (url.trimmed().isEmpty())
        return &FBitmapNo;
    // An address that gives no safe file name can never be cached.
    const QString fileName = TUtils::Url2FileName(url);
    if (fileName.isEmpty())
        return &FBitmapNo;

    if (ImageCache().GetExists(fileName)) {
        try {
            auto bitmap = LoadThumbnailBitmap(ImageCache().GetFilePath(fileName),
                                              QSizeF(KThumbSize, KThumbSize), true);
            if (bitmap) {
                const QImage *result = bitmap.get();
                FThumbs[AID] = std::move(bitmap);
                return result;
            }
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(this, E, QStringLiteral("GetThumb"));
            // Decoded once per ID: the damaged file is not read again until the next Refresh.
            FThumbs[AID] = std::make_unique<QImage>(FBitmapLoad);
            return FThumbs[AID].get();
        }
    }
    StartDownload(AID, url, fileName);
    return &FBitmapLoad;
}

void TGridThumbsItem::StartDownload(const TShopifyID &AID, const QString &AUrl,
                                    const QString &AFileName)
{
    // One download per row at a time, however often the grid repaints it.
    if (const auto it = FLoading.find(AID); it != FLoading.end() && !it->second.expired())
        return;
    const QString cacheDir = ImageCache().CacheDir();
    if (AFileName.isEmpty() || cacheDir.trimmed().isEmpty() || ImageCache().GetExists(AFileName))
        return;
    const std::shared_ptr<ITaskManager> manager = TaskManager();
    if (!manager)
        return;

    auto token = std::make_shared<char>(0);
    const std::weak_ptr<TGridThumbsItem> self = weak_from_this();
    auto task = std::make_unique<TTaskHttpDownload>();
    task->SetID(AID);
    task->SetUrl(AUrl);
    task->SetFileName(AFileName);
    // Streamed into a file beside its place, and stopped past the size of any real picture.
    task->SetStreamFolder(cacheDir);
    task->SetMaxBytes(TImageCache::MaxDownloadBytes());
    task->SetOnComplete([self, cacheDir, token](TTaskBase *ASender) {
        const auto item = self.lock();
        if (!item)
            return; // its grid is gone; the file goes with the job
        auto *download = static_cast<TTaskHttpDownload *>(ASender);
        const QString file = download->StreamFileName();
        if (QIODevice *stream = download->Stream())
            stream->close();
        // A picture of a store the cache has left is dropped; that is no failure of the row.
        const bool moved = ImageCache().CacheDir().trimmed() != cacheDir.trimmed();
        const bool stored = !moved && QFileInfo(file).size() > 0 &&
                            ImageCache().MoveToFolder(cacheDir, download->FileName(), file, true);
        item->DownloadEnded(download->ID(), stored || moved);
    });
    task->SetOnError([self, token](TTaskBase *ASender) {
        if (const auto item = self.lock())
            item->DownloadEnded(static_cast<TTaskHttpDownload *>(ASender)->ID(), false);
    });
    FLoading[AID] = token;
    manager->AddTask(std::move(task));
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
    const std::shared_ptr<IDataConnection> connection = DataConnection();
    if (!connection)
        return;
    QStringList ids;
    for (const TShopifyID &id : FRefreshIDs)
        if (!id.trimmed().isEmpty() && !ids.contains(id))
            ids.append(id);
    // The IDs come from the store, so they are bound, never written into the text.
    for (qsizetype start = 0; start < ids.size(); start += KIdsPerQuery) {
        const QStringList chunk = ids.mid(start, KIdsPerQuery);
        QStringList marks;
        QVariantList params;
        for (const QString &id : chunk) {
            marks.append(QStringLiteral("?"));
            params.append(id);
        }
        QString sql = ASQL;
        sql.replace(QStringLiteral("%1"), marks.join(QStringLiteral(", ")));
        connection->OpenQuery(sql, AList, params);
    }
}

void TGridThumbsItem::FillThumbNames(const QString &ASQL, const QString &ATable,
                                     const QStringList &AKeyFields, const QString &AUrlField)
{
    TEntityList list(ATable, AKeyFields);
    OpenThumbQuery(ASQL, list);
    FThumbName.clear();
    for (const QString &key : list.ItemsList().Keys()) {
        const TEntityBase *row = list.ItemsList().TryGetValue(key);
        const QString parent = row ? row->GetValueAsString(QStringLiteral("id_parent")) : QString();
        if (!parent.trimmed().isEmpty())
            FThumbName[parent] = row->GetValueAsString(AUrlField);
    }
}

std::shared_ptr<IDataConnection> TGridThumbsItem::DataConnection()
{
    std::shared_ptr<IDataConnection> result;
    if (PlatformServiceSupports<IDataConnection>(result) && result)
        return result;
    if (const std::shared_ptr<ICore> core = AppCore())
        return core->DataConnection();
    return nullptr;
}

std::shared_ptr<ITaskManager> TGridThumbsItem::TaskManager()
{
    if (const std::shared_ptr<ICore> core = AppCore())
        if (auto manager = core->TaskManager())
            return manager;
    std::shared_ptr<ITaskManager> result;
    PlatformServiceSupports<ITaskManager>(result);
    return result;
}
