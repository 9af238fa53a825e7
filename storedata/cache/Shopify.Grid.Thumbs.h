#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QImage>
#include <QList>
#include <QString>

#include "Qel.Messaging.h"
#include "Qel.SysUtils.h"
#include "Shopify.Types.h"

class TEntityList;
class IDataConnection;
class ITaskManager;

// The thumbnail source of one grid: for the IDs of the rows on screen it knows each row's
// image address (from the cache tables) and hands out a picture per ID. Main thread only.
class IGridThumbsItem : public virtual IInterface
{
    QEL_INTERFACE(IGridThumbsItem, "{6FF9F43B-09D6-4AD2-90DB-B29516A53BB0}")
public:
    // Trimmed and lower-cased.
    virtual QString GetGridName() const = 0;
    // The picture of the row (the source keeps it): the thumbnail, the loading picture or the
    // no-image picture; nullptr for a blank ID. Valid until the next Refresh or Clear.
    virtual const QImage *GetThumb(const TShopifyID &AID) = 0;
    // Forgets every picture and address, then learns the addresses of AIDs; the IDs without
    // one are asked of the cache task.
    virtual void Refresh(const QList<TShopifyID> &AIDs) = 0;
    virtual void Clear() = 0;
};

// The registry of the grids' thumbnail sources, found by grid name. Main thread.
class IGridThumbsManager : public virtual IInterface
{
    QEL_INTERFACE(IGridThumbsManager, "{E1976FD6-BC77-4042-B166-67FAFE50C3D2}")
public:
    // Appended unless that source is listed already.
    virtual void AddItem(const std::shared_ptr<IGridThumbsItem> &AItem) = 0;
    virtual void RemoveItem(const std::shared_ptr<IGridThumbsItem> &AItem) = 0;
    // The first source whose grid name equals AGridName lower-cased; nullptr when none.
    virtual std::shared_ptr<IGridThumbsItem> FindItem(const QString &AGridName) const = 0;
};

class TGridThumbsManager final : public IGridThumbsManager
{
public:
    void AddItem(const std::shared_ptr<IGridThumbsItem> &AItem) override;
    void RemoveItem(const std::shared_ptr<IGridThumbsItem> &AItem) override;
    std::shared_ptr<IGridThumbsItem> FindItem(const QString &AGridName) const override;

private:
    mutable std::mutex FLock;
    std::vector<std::shared_ptr<IGridThumbsItem>> FItems;
};

// Called on the main thread after a source's pictures changed: a download ended (the row's
// ID) or the addresses were reloaded (an empty ID), so the grid can repaint.
using TGridThumbsChangeEvent = std::function<void(const TShopifyID &AID)>;

// The base of the thumbnail sources. Sources are shared objects: make them with Create, which
// loads the pictures and subscribes to the source's cache-task message.
//
// Downloads run as task-manager jobs that hold only a weak reference to their source and the
// cache folder of the moment they were queued: a download that ends after its source is gone,
// or after the cache moved to another store's folder, is dropped.
class TGridThumbsItem : public IGridThumbsItem, public std::enable_shared_from_this<TGridThumbsItem>
{
public:
    // Only Create makes the key, so every source is made whole.
    class TKey
    {
        friend class TGridThumbsItem;
        TKey() = default;
    };

    TGridThumbsItem(TKey, const QString &AGridName);
    ~TGridThumbsItem() override;
    Q_DISABLE_COPY_MOVE(TGridThumbsItem)

    template <class T> static std::shared_ptr<T> Create(const QString &AGridName)
    {
        auto item = std::make_shared<T>(TKey(), AGridName);
        item->Initialize();
        return item;
    }

    QString GetGridName() const override { return FGridName; }
    const QImage *GetThumb(const TShopifyID &AID) override;
    void Refresh(const QList<TShopifyID> &AIDs) override;
    void Clear() override;

    TGridThumbsChangeEvent OnChange() const { return FOnChange; }
    void SetOnChange(TGridThumbsChangeEvent AEvent) { FOnChange = std::move(AEvent); }

    const QList<TShopifyID> &RefreshIDs() const { return FRefreshIDs; }
    // The image address of an ID; empty when none is known.
    QString ThumbName(const TShopifyID &AID) const;
    bool HasThumbName(const TShopifyID &AID) const { return FThumbName.count(AID) > 0; }
    const QImage &BitmapLoad() const { return FBitmapLoad; }
    const QImage &BitmapNo() const { return FBitmapNo; }

    static constexpr int KThumbSize = 50;

protected:
    // Fills the loading and no-image pictures from the program's resources.
    virtual void LoadImages();
    // Fills FThumbName from the cache tables for FRefreshIDs.
    virtual void LoadThumbNames() = 0;
    virtual void DoClear();
    // Asks for the addresses of IDs that have none (the store's IDs only).
    virtual void RequestMissing(const QList<TShopifyID> &AIDs) = 0;
    // The cache-task message class that makes the source reload its addresses.
    virtual TMessageClass GetMessageClass() const;

    // Runs ASQL (a statement with one "?" per ID at the marker "%1") over FRefreshIDs, a few
    // hundred IDs at a time, into AList; empty when there is no data connection.
    void OpenThumbQuery(const QString &ASQL, TEntityList &AList) const;
    // OpenThumbQuery into a list of ATable keyed on AKeyFields, then FThumbName := id_parent to
    // AUrlField of each row (rows with a blank id_parent are skipped).
    void FillThumbNames(const QString &ASQL, const QString &ATable, const QStringList &AKeyFields,
                        const QString &AUrlField);

    static std::shared_ptr<IDataConnection> DataConnection();
    static std::shared_ptr<ITaskManager> TaskManager();

private:
    void Initialize();
    void ReloadThumbNames();
    void StartDownload(const TShopifyID &AID, const QString &AUrl, const QString &AFileName);
    void DownloadEnded(const TShopifyID &AID, bool ASuccess);
    void Changed(const TShopifyID &AID);

    QString FGridName;
    QList<TShopifyID> FRefreshIDs;
    QImage FBitmapLoad;
    QImage FBitmapNo;
    std::map<TShopifyID, std::unique_ptr<QImage>> FThumbs;
    std::map<TShopifyID, QString> FThumbName;
    // Downloads in flight per ID; the job holds the token, so an entry whose job was freed
    // without an event (cleared at a store switch) expires and the picture can be asked again.
    std::map<TShopifyID, std::weak_ptr<void>> FLoading;
    TGridThumbsChangeEvent FOnChange;
    qel::TMessageSubscription FSubscription;
};

namespace qel {
// Hands the IDs whose image addresses are not cached yet to the cache task of that name
// ("media_cache_task", "image_collections_cache_task"): the task found by name that has not
// completed gets them appended, otherwise a new task of that kind gets them and is started.
// Set where the cache manager is wired; main thread. Without a handler nothing is asked.
using TThumbsRequestMissing =
    std::function<void(const QString &ATaskName, const QList<TShopifyID> &AIDs)>;
void SetThumbsRequestMissing(TThumbsRequestMissing AHandler);
TThumbsRequestMissing ThumbsRequestMissing();
} // namespace qel
