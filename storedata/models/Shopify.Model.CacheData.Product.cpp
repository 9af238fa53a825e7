#include "Shopify.Model.CacheData.Product.h"

#include "Shopify.Cache.Columns.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.Types.h"

namespace {
const QString KCachedProductsTable = QStringLiteral("products");
} // namespace

void TModelCacheDataProducts::DoRefresh(const TModelArgs &Args)
{
    FWhereSQL.clear();
    TModelParams::ParseArgsValue(Args, QStringLiteral("where"), FWhereSQL);
    TModelCacheData::DoRefresh(Args);
}

QString TModelCacheDataProducts::GetSQLText() const
{
    QString sql = QStringLiteral("SELECT * FROM products");
    if (!FWhereSQL.isEmpty())
        sql += QStringLiteral(" WHERE ") + FWhereSQL;
    return sql;
}

bool TModelCacheDataProducts::DoUpdate(TEntityBase *AEntity)
{
    return Write(AEntity, true);
}

bool TModelCacheDataProducts::UpdateFromStore(TEntityBase *AEntity)
{
    return Write(AEntity, false);
}

bool TModelCacheDataProducts::Write(TEntityBase *AEntity, bool AMarkUnconfirmed)
{
    if (!AEntity)
        return false;
    QStringList ids;
    if (auto *product = dynamic_cast<TEntityProduct *>(AEntity);
        product && product->Selected().size() > 1)
        for (const QVariant &id : product->Selected())
            ids << id.toString();

    if (ids.isEmpty())
        ids << AEntity->GetValueAsString(QStringLiteral("id"));
    const std::shared_ptr<IDataConnection> connection = DataConnection();
    if (!connection)
        return false;
    try {
        return Write(*connection, *AEntity, ids, AMarkUnconfirmed);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("DoUpdate"), ClassName());
        return false;
    }
}

bool TModelCacheDataProducts::Write(IDataConnection &AData, const TEntityBase &AEntity,
                                    const QStringList &AIDs, bool AMarkUnconfirmed)
{
    const QString id = AIDs.value(0);
    // The row and the record of its change on the way to the store go together or not at all.
    qel::TDataTransaction transaction(AData);
    // OR IGNORE: a second save of the same unsent row finds its row in place and must still
    // reach the UPDATE.
    if (AIDs.size() == 1 && qel::IsNewID(id) &&
        !AData.ExecSQL(QStringLiteral("INSERT OR IGNORE INTO products (id) VALUES (?)"), {id}))
        return false;
    if (!UpdateCache(AEntity, KCachedProductsTable, qel::ProductColumns().Names(qel::KMerchant),
                     AIDs.size() > 1 ? AIDs : QStringList()))
        return false;
    // A mass edit sends no change for the rows the store does not know yet.
    for (const QString &changed : AIDs)
        if (AMarkUnconfirmed && (AIDs.size() == 1 || !TShopifyIDHelper::IsLocal(changed)) &&
            !qel::TUnconfirmedChanges::Mark(AData, KCachedProductsTable, changed))
            return false;
    transaction.Commit();
    return true;
}

void TModelCacheDataProducts::DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource)
{
    CopyIdToImage(ATarget, ASource);
    TModelCacheData::DoCopyRecord(ATarget, ASource);
}
