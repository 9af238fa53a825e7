#include "Shopify.CacheTask.Images.h"

#include "Qel.GraphQL.h"
#include "Qel.JsonWriter.h"
#include "Qel.Messaging.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Classes.h"

namespace {
const QString KNodes = QStringLiteral("nodes");
const QString KThumbSrc = QStringLiteral("transformedSrc(maxWidth: 300, maxHeight: 300)");

// "query NAME($ids: [ID!]!) { nodes(ids: $ids) { ...FRAGMENT } }" with the fragment on ATYPE
// that AFields fills in.
QString NodesQuery(const QString &AName, const QString &AFragment, const QString &AType,
                   const std::function<void(TGraphQLObject *)> &AFields)
{
    auto LRoot = TGraphQLObject::Query(AName);
    LRoot->AddVariable(QStringLiteral("ids"), QStringLiteral("[ID!]!"))
        ->EnterField(KNodes)
        ->AddArgument(QStringLiteral("ids"), TGQLParam(QStringLiteral("ids")))
        ->AddFragment(AFragment);
    AFields(LRoot->EnterFragmentDefinition(AFragment, AType));
    return LRoot->ToString();
}

// The "nodes" of the reply, read as AList; false when the reply has none.
template <class TList> bool ReadNodes(const qel::TJson &AData, TList &AList)
{
    const auto LNode = AData.find(KNodes.toStdString());
    if (LNode == AData.end() || !LNode->is_array())
        return false;
    AList.LoadFromJson(AData);
    return true;
}
} // namespace

// --- TShopifyIDCacheTask -------------------------------------------------------------------------

bool TShopifyIDCacheTask::AppendCacheIDs(const QStringList &AList)
{
    std::lock_guard LGuard(FLock);
    // The body completes under this lock, so an ID is either fetched or refused here.
    const TQelTaskStatus LStatus = Status();
    if (LStatus == TQelTaskStatus::Complete || LStatus == TQelTaskStatus::Error)
        return false;
    for (const QString &LId : AList)
        if (!FCacheIDs.contains(LId))
            FCacheIDs.append(LId);
    return true;
}

bool TShopifyIDCacheTask::CompleteWhenNothingToFetch()
{
    std::lock_guard LGuard(FLock);
    if (!FCacheIDs.isEmpty())
        return false;
    SetStatus(TQelTaskStatus::Complete);
    return true;
}

QStringList TShopifyIDCacheTask::CacheIDs() const
{
    std::lock_guard LGuard(FLock);
    return FCacheIDs;
}

int TShopifyIDCacheTask::CacheIDsCount() const
{
    std::lock_guard LGuard(FLock);
    return int(FCacheIDs.size());
}

QStringList TShopifyIDCacheTask::TakeBatch()
{
    std::lock_guard LGuard(FLock);
    FExecIDs = FCacheIDs.mid(0, CBatchSize);
    return FExecIDs;
}

bool TShopifyIDCacheTask::FinishBatch()
{
    std::lock_guard LGuard(FLock);
    for (const QString &LId : std::as_const(FExecIDs))
        FCacheIDs.removeOne(LId);
    FExecIDs.clear();
    return !FCacheIDs.isEmpty();
}

bool TShopifyIDCacheTask::FinishBatchAndNotify(TMessageBase *AMessage)
{
    bool LMore = false;
    {
        std::lock_guard LGuard(FLock);
        for (const QString &LId : std::as_const(FExecIDs))
            FCacheIDs.removeOne(LId);
        FExecIDs.clear();
        LMore = !FCacheIDs.isEmpty();
        if (!LMore)
            SetStatus(TQelTaskStatus::Complete);
    }
    TMessageManager::DefaultManager().SendMessage(this, AMessage);
    return LMore;
}

QString TShopifyIDCacheTask::BuildVariables()
{
    std::lock_guard LGuard(FLock);
    if (FExecIDs.isEmpty())
        return QString();
    qel::TJson LIds = qel::TJson::array();
    for (const QString &LId : std::as_const(FExecIDs))
        LIds.push_back(LId.toStdString());
    qel::TJson LVariables = qel::TJson::object();
    LVariables["ids"] = std::move(LIds);
    return QString::fromLatin1(qel::JsonToText(LVariables));
}

// --- TProductMediaCacheTask ----------------------------------------------------------------------

TProductMediaCacheTask::~TProductMediaCacheTask()
{
    StopBeforeDestroy();
}

QString TProductMediaCacheTask::UpsertSQL()
{
    return qel::MediaColumns().UpsertSQL(qel::CFill);
}

QString TProductMediaCacheTask::BuildQuery()
{
    TakeBatch();
    return NodesQuery(
        QStringLiteral("getProductByIDs"), QStringLiteral("ProductMedia"),
        QStringLiteral("Product"), [](TGraphQLObject *AProduct) {
            AProduct->AddField(QStringLiteral("id"))
                ->EnterField(QStringLiteral("media"))
                ->AddArgument(QStringLiteral("first"), 50)
                ->EnterField(QStringLiteral("edges"))
                ->EnterField(QStringLiteral("node"))
                ->Add([](TGraphQLObject *ANode) {
                    ANode->EnterInlineFragment(QStringLiteral("MediaImage"))
                        ->AddField(QStringLiteral("id"))
                        ->EnterField(QStringLiteral("image"))
                        ->AddField(QStringLiteral("url"));
                    for (const QString &LType :
                         {QStringLiteral("Video"), QStringLiteral("Model3d")})
                        ANode->EnterInlineFragment(LType)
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
    TShopifyProductNodes LProducts;
    if (!ReadNodes(AData, LProducts))
        return false;
    {
        qel::TCachePageWriter LPage =
            BeginPage(*DataConnection(), UpsertSQL(), QStringLiteral("TProductMediaCacheTask"));
        for (const auto &LProduct : LProducts.Nodes()) {
            if (!LProduct) // deleted in the store meanwhile
                continue;
            int LPosition = 0;
            for (const auto &LEdge : LProduct->Media().Edges()) {
                if (!LEdge)
                    continue;
                const TShopifyMedia &LMedia = LEdge->Node();
                const int LAt = ++LPosition;
                const qel::TMediaRow LRow{&LMedia, LProduct->ID(), LAt, LMedia.Alt()};
                const bool LWritten = LPage.Write([&LRow](QSqlQuery &AQuery) {
                    qel::MediaColumns().Bind(AQuery, LRow, qel::CFill);
                });
                if (!LWritten)
                    break; // the rest of this product's media is skipped
            }
        }
        CommitPage(LPage);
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
    const QStringList LColumns{QStringLiteral("id"),
                               QStringLiteral("id_parent"),
                               QStringLiteral("altText"),
                               QStringLiteral("width"),
                               QStringLiteral("height"),
                               QStringLiteral("url"),
                               QStringLiteral("transformedSrc")};
    return qel::CacheUpsertSQL(QStringLiteral("collection_image"), LColumns, LColumns.mid(2));
}

QString TCollectionImagesCacheTask::BuildQuery()
{
    TakeBatch();
    return NodesQuery(QStringLiteral("getNodeByIDs"), QStringLiteral("NodeImage"),
                      QStringLiteral("Collection"), [](TGraphQLObject *ACollection) {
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
    TShopifyCollectionNodes LCollections;
    if (!ReadNodes(AData, LCollections))
        return false;
    {
        qel::TCachePageWriter LPage =
            BeginPage(*DataConnection(), UpsertSQL(), QStringLiteral("TCollectionImagesCacheTask"));
        for (const auto &LCollection : LCollections.Nodes()) {
            if (!LCollection || LCollection->Image().ID().isEmpty())
                continue; // deleted in the store meanwhile, or without an image
            const TShopifyImage &LImage = LCollection->Image();
            LPage.Write([&](QSqlQuery &AQuery) {
                AQuery.bindValue(QStringLiteral(":id"), LImage.ID());
                AQuery.bindValue(QStringLiteral(":id_parent"), LCollection->ID());
                AQuery.bindValue(QStringLiteral(":altText"), LImage.AltText());
                AQuery.bindValue(QStringLiteral(":width"), LImage.Width());
                AQuery.bindValue(QStringLiteral(":height"), LImage.Height());
                AQuery.bindValue(QStringLiteral(":url"), LImage.URL());
                AQuery.bindValue(QStringLiteral(":transformedSrc"), LImage.TransformedSrc());
            });
        }
        CommitPage(LPage);
    }
    return FinishBatchAndNotify(new TMessageCollectionCacheTaskChange());
}
