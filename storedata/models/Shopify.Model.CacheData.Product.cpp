#include "Shopify.Model.CacheData.Product.h"

#include "Shopify.Data.Connection.h"
#include "Shopify.Model.Entity.h"

const QStringList &TModelCacheDataProducts::UpdateColumns()
{
    static const QStringList columns{
        QStringLiteral("id"),          QStringLiteral("handle"),
        QStringLiteral("title"),       QStringLiteral("status"),
        QStringLiteral("productType"), QStringLiteral("vendor"),
        QStringLiteral("seo_title"),   QStringLiteral("seo_description"),
        QStringLiteral("tags"),        QStringLiteral("descriptionHtml")};
    return columns;
}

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
    if (!AEntity)
        return false;
    QStringList ids;
    if (auto *product = dynamic_cast<TEntityProduct *>(AEntity);
        product && product->Selected().size() > 1)
        for (const QVariant &id : product->Selected())
            ids << id.toString();

    const QString id = AEntity->GetValueAsString(QStringLiteral("id"));
    if (ids.isEmpty() && qel::IsNewID(id)) {
        auto connection = DataConnection();
        // OR IGNORE: a second save of the same unsent row finds its row in place and must
        // still reach the UPDATE.
        if (!connection ||
            !connection->ExecSQL(QStringLiteral("INSERT OR IGNORE INTO products (id) VALUES (?)"),
                                 {id}))
            return false;
    }
    return UpdateCache(*AEntity, QStringLiteral("products"), UpdateColumns(), ids);
}

void TModelCacheDataProducts::DoCopyRecord(TQelDataSet *ATarget, TQelDataSet *ASource)
{
    CopyIdToImage(ATarget, ASource);
    TModelCacheData::DoCopyRecord(ATarget, ASource);
}
