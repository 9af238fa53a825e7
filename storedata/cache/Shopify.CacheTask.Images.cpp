/*
 * Fetches details for lists of IDs through the GraphQL nodes query and stores them, with a shared
 * base for the waiting list and one task each for product media and collection images. A round
 * runs in a fixed order: BuildQuery takes a batch, BuildVariables turns that batch into the
 * query's variables, and DoUpdateCacheData stores the reply and finishes the batch. The waiting
 * list and the batch in flight share one mutex, because IDs can be appended while a round runs.
 * Completion is decided under that same mutex, so no ID is accepted by a task that has already
 * ended.
 */
#include "Shopify.CacheTask.Images.h"

#include "Qel.GraphQL.h"
#include "Qel.JsonWriter.h"
#include "Qel.Messaging.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Classes.h"

namespace {
// Both the query's field and the key ReadNodes looks up in the reply.
const QString KNodes = QStringLiteral("nodes");
// A field with its arguments, added as plain text; the reply carries it under the bare name
// transformedSrc.
const QString KThumbSrc = QStringLiteral("transformedSrc(maxWidth: 300, maxHeight: 300)");

// "query NAME($ids: [ID!]!) { nodes(ids: $ids) { ...FRAGMENT } }" with the fragment on ATYPE
// that AFields fills in.
QString NodesQuery(const QString &AName, const QString &AFragment, const QString &AType,
                   const std::function<void(TGraphQLObject *)> &AFields)
{
    auto root = TGraphQLObject::Query(AName);
    // The IDs travel as a variable, so the query text stays the same for every batch of a kind.
    root->AddVariable(QStringLiteral("ids"), QStringLiteral("[ID!]!"))
        ->EnterField(KNodes)
        ->AddArgument(QStringLiteral("ids"), TGQLParam(QStringLiteral("ids")))
        ->AddFragment(AFragment);
    AFields(root->EnterFragmentDefinition(AFragment, AType));
    return root->ToString();
}

// The "nodes" of the reply, read as AList; false when the reply has none.
template <class TList> bool ReadNodes(const qel::TJson &AData, TList &AList)
{
    // Checked before loading, so that a reply without the array is told apart from one whose array
    // is empty: the latter still counts as read.
    const auto node = AData.find(KNodes.toStdString());
    if (node == AData.end() || !node->is_array())
        return false;
    AList.LoadFromJson(AData);
    return true;
}
} // namespace

// --- TShopifyIDCacheTask -------------------------------------------------------------------------

bool TShopifyIDCacheTask::AppendCacheIDs(const QStringList &AList)
{
    std::lock_guard guard(FLock);
    // The body completes under this lock, so an ID is either fetched or refused here.
    const TQelTaskStatus status = Status();
    if (status == TQelTaskStatus::Complete || status == TQelTaskStatus::Error)
        return false;
    // The list grows during the loop, so repeats within AList are dropped too: with A, B waiting,
    // appending B, C, C leaves A, B, C. An ID of the batch in flight also counts as waiting and is
    // not queued a second time.
    for (const QString &id : AList)
        if (!FCacheIDs.contains(id))
            FCacheIDs.append(id);
    // True also when every ID was waiting already: the task will fetch them.
    return true;
}

bool TShopifyIDCacheTask::CompleteWhenNothingToFetch()
{
    // The emptiness check and the status change share one lock with AppendCacheIDs. An append
    // comes either before the check, and the task goes on, or after it, and is refused.
    std::lock_guard guard(FLock);
    if (!FCacheIDs.isEmpty())
        return false;
    SetStatus(TQelTaskStatus::Complete);
    return true;
}

QStringList TShopifyIDCacheTask::CacheIDs() const
{
    std::lock_guard guard(FLock);
    return FCacheIDs;
}

int TShopifyIDCacheTask::CacheIDsCount() const
{
    std::lock_guard guard(FLock);
    return int(FCacheIDs.size());
}

QStringList TShopifyIDCacheTask::TakeBatch()
{
    std::lock_guard guard(FLock);
    // The IDs are copied, not removed: 250 waiting IDs go out as 100, 100 and 50, provided each
    // batch is finished before the next is taken. A batch that was never finished is still at the
    // front and is taken again.
    FExecIDs = FCacheIDs.mid(0, KBatchSize);
    return FExecIDs;
}

bool TShopifyIDCacheTask::FinishBatch()
{
    std::lock_guard guard(FLock);
    // Every ID asked for leaves the list, even one the reply had no data for; otherwise it would
    // be requested again without end. IDs are unique in the list, so removing one occurrence is
    // enough.
    for (const QString &id : std::as_const(FExecIDs))
        FCacheIDs.removeOne(id);
    FExecIDs.clear();
    return !FCacheIDs.isEmpty();
}

bool TShopifyIDCacheTask::FinishBatchAndNotify(TMessageBase *AMessage)
{
    bool more = false;
    {
        std::lock_guard guard(FLock);
        // Repeats FinishBatch instead of calling it, because the mutex is not recursive and the
        // status must change before it is released.
        for (const QString &id : std::as_const(FExecIDs))
            FCacheIDs.removeOne(id);
        FExecIDs.clear();
        more = !FCacheIDs.isEmpty();
        if (!more)
            SetStatus(TQelTaskStatus::Complete);
    }
    // Sent after the lock is released: a receiver running inside this call that asked for CacheIDs
    // or appended IDs would otherwise deadlock.
    TMessageManager::DefaultManager().SendMessage(this, AMessage);
    return more;
}

QString TShopifyIDCacheTask::BuildVariables()
{
    std::lock_guard guard(FLock);
    // FExecIDs is set by TakeBatch, so the query has to be built before its variables.
    if (FExecIDs.isEmpty())
        return QString();
    qel::TJson ids = qel::TJson::array();
    for (const QString &id : std::as_const(FExecIDs))
        ids.push_back(id.toStdString());
    qel::TJson variables = qel::TJson::object();
    variables["ids"] = std::move(ids);
    return QString::fromLatin1(qel::JsonToText(variables));
}

// --- TProductMediaCacheTask ----------------------------------------------------------------------

TProductMediaCacheTask::~TProductMediaCacheTask()
{
    // Each concrete task stops itself, while its own overrides and the base's mutex and lists
    // still exist.
    StopBeforeDestroy();
}

QString TProductMediaCacheTask::UpsertSQL()
{
    return qel::MediaColumns().UpsertSQL(qel::KFill);
}

QString TProductMediaCacheTask::BuildQuery()
{
    // The returned list is not needed here; the call matters because it sets the batch that
    // BuildVariables reads.
    TakeBatch();
    return NodesQuery(
        QStringLiteral("getProductByIDs"), QStringLiteral("ProductMedia"),
        QStringLiteral("Product"), [](TGraphQLObject *AProduct) {
            // The product's id is requested because it becomes id_parent of the media rows. With
            // 50 media a product, a full batch of 100 products can bring up to 5,000 rows.
            AProduct->AddField(QStringLiteral("id"))
                ->EnterField(QStringLiteral("media"))
                ->AddArgument(QStringLiteral("first"), 50)
                ->EnterField(QStringLiteral("edges"))
                ->EnterField(QStringLiteral("node"))
                ->Add([](TGraphQLObject *ANode) {
                    // Media is an interface in the schema, and each concrete type keeps its
                    // address in a different field, hence one inline fragment per type. The fields
                    // added after this lambda are common to all of them.
                    ANode->EnterInlineFragment(QStringLiteral("MediaImage"))
                        ->AddField(QStringLiteral("id"))
                        ->EnterField(QStringLiteral("image"))
                        ->AddField(QStringLiteral("url"));
                    for (const QString &type : {QStringLiteral("Video"), QStringLiteral("Model3d")})
                        ANode->EnterInlineFragment(type)
                            ->AddField(
                                QStringList{QStringLiteral("id"), QStringLiteral("filename")})
                            ->EnterField(QStringLiteral("originalSource"))
                            ->AddField(QStringLiteral("url"));
                    ANode->EnterInlineFragment(QStringLiteral("ExternalVideo"))
                        ->AddField(QStringList{QStringLiteral("id"), QStringLiteral("originUrl")});
                })
                ->AddField(QStringList{QStringLiteral("alt"), QStringLiteral("mediaContentType"),
                                       QStringLiteral("status")})
                ->EnterField(QStringLiteral("preview"))
                ->EnterField(QStringLiteral("image"))
                ->AddField(QStringList{QStringLiteral("url"), KThumbSrc});
        });
}

bool TProductMediaCacheTask::DoUpdateCacheData(const qel::TJson &AData)
{
    TShopifyProductNodes products;
    // Leaving here skips FinishBatchAndNotify, so the batch's IDs keep waiting.
    if (!ReadNodes(AData, products))
        return false;
    {
        // The block ends the page writer's life before the broadcast below, so receivers that
        // reload find the page already committed.
        qel::TCachePageWriter page =
            BeginPage(*DataConnection(), UpsertSQL(), QStringLiteral("TProductMediaCacheTask"));
        for (const auto &product : products.Nodes()) {
            if (!product) // deleted in the store meanwhile
                continue;
            // Positions start at 1 for each product and count only the edges present: first, null,
            // second gives 1 and 2.
            int position = 0;
            for (const auto &edge : product->Media().Edges()) {
                if (!edge)
                    continue;
                const TShopifyMedia &media = edge->Node();
                const int at = ++position;
                const qel::TMediaRow row{&media, product->ID(), at, media.Alt()};
                const bool written = page.Write([&row](QSqlQuery &AQuery) {
                    qel::MediaColumns().Bind(AQuery, row, qel::KFill);
                });
                if (!written)
                    break; // the rest of this product's media is skipped
            }
        }
        CommitPage(page);
    }
    return FinishBatchAndNotify(new TMessageProductCacheTaskChange());
}

// --- TCollectionImagesCacheTask ------------------------------------------------------------------

TCollectionImagesCacheTask::~TCollectionImagesCacheTask()
{
    StopBeforeDestroy();
}

QString TCollectionImagesCacheTask::UpsertSQL()
{
    const QStringList columns{QStringLiteral("id"),
                              QStringLiteral("id_parent"),
                              QStringLiteral("altText"),
                              QStringLiteral("width"),
                              QStringLiteral("height"),
                              QStringLiteral("url"),
                              QStringLiteral("transformedSrc")};
    // The list's order matters: mid(2) drops id and id_parent, the key columns, from the third
    // argument. A new column goes after them and needs a matching bindValue in DoUpdateCacheData.
    return qel::CacheUpsertSQL(QStringLiteral("collection_image"), columns, columns.mid(2));
}

QString TCollectionImagesCacheTask::BuildQuery()
{
    TakeBatch();
    return NodesQuery(QStringLiteral("getNodeByIDs"), QStringLiteral("NodeImage"),
                      QStringLiteral("Collection"), [](TGraphQLObject *ACollection) {
                          // The collection's own id is stored as id_parent, next to the image's
                          // id.
                          ACollection->AddField(QStringLiteral("id"))
                              ->EnterField(QStringLiteral("image"))
                              ->AddField(
                                  QStringList{QStringLiteral("id"), QStringLiteral("altText"),
                                              QStringLiteral("width"), QStringLiteral("height"),
                                              QStringLiteral("url"), KThumbSrc});
                      });
}

bool TCollectionImagesCacheTask::DoUpdateCacheData(const qel::TJson &AData)
{
    TShopifyCollectionNodes collections;
    if (!ReadNodes(AData, collections))
        return false;
    {
        qel::TCachePageWriter page =
            BeginPage(*DataConnection(), UpsertSQL(), QStringLiteral("TCollectionImagesCacheTask"));
        for (const auto &collection : collections.Nodes()) {
            if (!collection || collection->Image().ID().isEmpty())
                continue; // deleted in the store meanwhile, or without an image
            const TShopifyImage &image = collection->Image();
            // The result is not looked at, unlike for media: a collection has a single row here,
            // so the loop simply goes on to the next one.
            page.Write([&](QSqlQuery &AQuery) {
                AQuery.bindValue(QStringLiteral(":id"), image.ID());
                AQuery.bindValue(QStringLiteral(":id_parent"), collection->ID());
                AQuery.bindValue(QStringLiteral(":altText"), image.AltText());
                AQuery.bindValue(QStringLiteral(":width"), image.Width());
                AQuery.bindValue(QStringLiteral(":height"), image.Height());
                AQuery.bindValue(QStringLiteral(":url"), image.URL());
                AQuery.bindValue(QStringLiteral(":transformedSrc"), image.TransformedSrc());
            });
        }
        CommitPage(page);
    }
    // Reached only after the commit, since this call may mark the task Complete.
    return FinishBatchAndNotify(new TMessageCollectionCacheTaskChange());
}
