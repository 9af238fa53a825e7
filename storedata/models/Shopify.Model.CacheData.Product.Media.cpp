/*
 * Removes and replaces cached media rows, either record by record through the loaded dataset or
 * with direct SQL on the images table. The SQL functions do not touch FCachedData, so a model that
 * already shows these rows needs a refresh afterwards.
 */
#include "Shopify.Model.CacheData.Product.Media.h"

#include "Qel.SQL.h"
#include "Shopify.Data.Connection.h"

void TModelCacheDataProductMedia::RemoveProductMedia()
{
    if (!HasData())
        return;
    // The controls must be enabled again on both ways out, hence the catch block that does so and
    // rethrows.
    FCachedData->DisableControls();
    try {
        FCachedData->Last();
        while (FCachedData->RecordCount() > 0)
            FCachedData->Delete();
    } catch (...) {
        FCachedData->EnableControls();
        throw;
    }
    FCachedData->EnableControls();
}

bool TModelCacheDataProductMedia::RemoveProductMedia(const QStringList &AMediaIDs)
{
    // An empty list would leave the IN clause without values, so it is refused and reported as
    // false.
    if (AMediaIDs.isEmpty())
        return false;
    QStringList marks;
    QVariantList params;
    for (const QString &id : AMediaIDs) {
        marks << QStringLiteral("?");
        params << id;
    }
    auto connection = DataConnection();
    return connection && connection->ExecSQL(TSQLBuilder::New()
                                                 .Delete()
                                                 .From()
                                                 .Table(QStringLiteral("images"))
                                                 .Where()
                                                 .Field(QStringLiteral("id"))
                                                 .In(marks)
                                                 .ToSQL(),
                                             params);
}

bool TModelCacheDataProductMedia::ReplaceProductMedia(const QString &AProductID,
                                                      const QList<QVariantMap> &ARows)
{
    auto connection = DataConnection();
    return connection && ReplaceProductMedia(*connection, AProductID, ARows);
}

bool TModelCacheDataProductMedia::ReplaceProductMedia(IDataConnection &AData,
                                                      const QString &AProductID,
                                                      const QList<QVariantMap> &ARows)
{
    // If the old rows cannot be deleted, nothing is inserted.
    if (!AData.ExecSQL(QStringLiteral("DELETE FROM images WHERE id_parent = ?"), {AProductID}))
        return false;
    bool ok = true;
    for (const QVariantMap &row : ARows) {
        // keys() and values() of a QVariantMap both follow key order, so columns and parameters
        // line up. A row with id and src gives "INSERT INTO images (id, src) VALUES (?, ?) ON
        // CONFLICT (id) DO UPDATE SET src = excluded.src". Column names go into the SQL unescaped,
        // and a row needs at least one column besides id for the SET list.
        const QStringList columns = row.keys();
        QStringList marks;
        QStringList updates;
        for (const QString &column : columns) {
            marks << QStringLiteral("?");
            if (column != QLatin1String("id"))
                updates << column + QStringLiteral(" = excluded.") + column;
        }
        const QString sql = QStringLiteral("INSERT INTO images (") +
                            columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                            marks.join(QStringLiteral(", ")) +
                            QStringLiteral(") ON CONFLICT (id) DO UPDATE SET ") +
                            updates.join(QStringLiteral(", "));
        // ExecSQL stands first in the condition so that the remaining rows are still written after
        // one has failed.
        ok = AData.ExecSQL(sql, row.values()) && ok;
    }
    return ok;
}
