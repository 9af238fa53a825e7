/*
 * Removes media rows in two ways: row by row through the loaded dataset, or with one DELETE on the
 * images table for a list of IDs. The second way works on the connection and leaves the loaded
 * dataset as it is.
 */
#include "Shopify.Model.CacheData.Product.Media.h"

#include "Qel.SQL.h"
#include "Shopify.Data.Connection.h"

void TModelCacheDataProductMedia::RemoveProductMedia()
{
    if (!HasData())
        return;
    FCachedData->DisableControls();
    try {
        FCachedData->Last();
        while (FCachedData->RecordCount() > 0)
            FCachedData->Delete();
    } catch (...) {
        // The controls must be enabled again on this path too, or they would stay disabled after a
        // failed delete.
        FCachedData->EnableControls();
        throw;
    }
    FCachedData->EnableControls();
}

bool TModelCacheDataProductMedia::RemoveProductMedia(const QStringList &AMediaIDs)
{
    if (AMediaIDs.isEmpty())
        return false;
    QStringList marks;
    QVariantList params;
    // One placeholder per ID, in the same order as the values: three IDs give three marks and
    // three parameters.
    for (const QString &id : AMediaIDs) {
        marks << QStringLiteral("?");
        params << id;
    }
    auto connection = DataConnection();
    return connection &&
           connection->ExecSQL(TSQLBuilder::New()
                                   .Delete()
                                   .From()
                                   .Table(QStringLiteral("images"))
                                   .Where()
                                   .Field(QStringLiteral("id"))
                                   .In(marks)
                                   .ToSQL(),
                               params);
}
