/*
 * Counts, for a cached row, the changes that still wait for the store's answer, in records of
 * table configuration named by table and ID. Mark raises the count, Settle lowers it, Rename
 * carries it over to the store's ID and Forget drops it; ExistsSQL lets other statements test for
 * a record, and Read lists those of one table. The reread marks are separate: a set of the same
 * names, held in memory under its own mutex and lost when the program ends.
 */
#include "Shopify.Cache.Unconfirmed.h"

#include <mutex>

#include <QSet>
#include <QSqlRecord>

#include "Shopify.Data.Connection.h"
#include "Shopify.Types.h"

namespace {
const QString KUnconfirmedPrefix = QStringLiteral("unconfirmed.");

QString UnconfirmedTablePrefix(const QString &ATable)
{
    return KUnconfirmedPrefix + ATable + QLatin1Char('.');
}

struct TUnconfirmedRereads
{
    std::mutex Lock;
    QSet<QString> Names;
};

TUnconfirmedRereads &UnconfirmedRereads()
{
    static TUnconfirmedRereads rereads;
    return rereads;
}
} // namespace

namespace qel {
QString TUnconfirmedChanges::RowName(const QString &ATable, const QString &AID)
{
    return UnconfirmedTablePrefix(ATable) + AID;
}

// AIdSQL goes in as SQL, not as a quoted value: "products.id" yields name =
// 'unconfirmed.products.' || products.id, tested against the row of the outer statement. A record
// whose count is 0 still matches.
QString TUnconfirmedChanges::ExistsSQL(const QString &ATable, const QString &AIdSQL)
{
    // ATable is one of the program's own table names, never outside text.
    return QStringLiteral("EXISTS (SELECT 1 FROM configuration WHERE name = '") +
           UnconfirmedTablePrefix(ATable) + QStringLiteral("' || ") + AIdSQL + QLatin1Char(')');
}

bool TUnconfirmedChanges::Mark(IDataConnection &AData, const QString &ATable, const QString &AID)
{
    // The first change inserts 1, a second one makes it 2. The addition happens inside the
    // statement, so two connections marking the same row do not lose a count.
    return AData.ExecSQL(QStringLiteral("INSERT INTO configuration ( name, value ) VALUES ( ?, 1 ) "
                                        "ON CONFLICT (name) DO UPDATE SET value = "
                                        "CAST(configuration.value AS INTEGER) + 1"),
                         {RowName(ATable, AID)});
}

int TUnconfirmedChanges::Count(IDataConnection &AData, const QString &ATable, const QString &AID)
{
    std::vector<QSqlRecord> rows;
    AData.OpenRows(
        QStringLiteral("SELECT CAST(value AS INTEGER) FROM configuration WHERE name = ?"), rows,
        {RowName(ATable, AID)});
    return rows.empty() ? 0 : rows.front().value(0).toInt();
}

int TUnconfirmedChanges::Settle(IDataConnection &AData, const QString &ATable, const QString &AID)
{
    const QString name = RowName(ATable, AID);
    // Each statement on its own is whole, so a change marked meanwhile is never dropped.
    AData.ExecSQL(QStringLiteral("UPDATE configuration SET value = "
                                 "MAX(CAST(value AS INTEGER) - 1, 0) WHERE name = ?"),
                  {name});
    // With a count of 1, the update leaves 0 and the delete removes the record. Under a temporary
    // ID the record stays at 0, so ExistsSQL still finds it. A change marked between the two
    // statements lifts the count to 1, and the delete then passes it by.
    if (!TShopifyIDHelper::IsNewID(AID))
        AData.ExecSQL(QStringLiteral("DELETE FROM configuration WHERE name = ? AND "
                                     "CAST(value AS INTEGER) <= 0"),
                      {name});
    return Count(AData, ATable, AID);
}

int TUnconfirmedChanges::Rename(IDataConnection &AData, const QString &ATable,
                                const QString &AOldID, const QString &ANewID)
{
    // The creating change is taken off here, so the caller must not settle it as well. A count of
    // 3 moves 2; if the new ID already has 1, it ends at 3. A count of 1 or no record moves
    // nothing.
    const int moved = qMax(Count(AData, ATable, AOldID) - 1, 0);
    AData.ExecSQL(QStringLiteral("DELETE FROM configuration WHERE name = ?"),
                  {RowName(ATable, AOldID)});
    if (moved > 0)
        AData.ExecSQL(QStringLiteral("INSERT INTO configuration ( name, value ) VALUES ( ?, ? ) "
                                     "ON CONFLICT (name) DO UPDATE SET value = "
                                     "CAST(configuration.value AS INTEGER) + excluded.value"),
                      {RowName(ATable, ANewID), moved});
    return Count(AData, ATable, ANewID);
}

void TUnconfirmedChanges::Forget(IDataConnection &AData, const QString &ATable, const QString &AID)
{
    AData.ExecSQL(QStringLiteral("DELETE FROM configuration WHERE name = ?"),
                  {RowName(ATable, AID)});
}

std::vector<TUnconfirmedChanges::TEntry> TUnconfirmedChanges::Read(IDataConnection &AData,
                                                                   const QString &ATable)
{
    // The closing dot keeps apart tables whose names begin alike. For "products" the prefix has 21
    // characters, and mid(21) leaves the bare ID.
    const QString prefix = UnconfirmedTablePrefix(ATable);
    std::vector<QSqlRecord> rows;
    // substr, not LIKE: an ID may hold "_", LIKE's wildcard.
    AData.OpenRows(QStringLiteral("SELECT name, CAST(value AS INTEGER) FROM configuration "
                                  "WHERE substr(name, 1, ?) = ? ORDER BY name"),
                   rows, {prefix.size(), prefix});
    std::vector<TEntry> entries;
    for (const QSqlRecord &row : rows)
        entries.push_back({row.value(0).toString().mid(prefix.size()), row.value(1).toInt()});
    return entries;
}

void TUnconfirmedChanges::NeedReread(const QString &ATable, const QString &AID)
{
    TUnconfirmedRereads &rereads = UnconfirmedRereads();
    std::lock_guard lock(rereads.Lock);
    rereads.Names.insert(RowName(ATable, AID));
}

bool TUnconfirmedChanges::TakeReread(const QString &ATable, const QString &AID)
{
    TUnconfirmedRereads &rereads = UnconfirmedRereads();
    std::lock_guard lock(rereads.Lock);
    // Testing and clearing are one step under the lock, so of two threads asking about the same
    // row just one gets true.
    return rereads.Names.remove(RowName(ATable, AID));
}

void TUnconfirmedChanges::ClearRereads()
{
    TUnconfirmedRereads &rereads = UnconfirmedRereads();
    std::lock_guard lock(rereads.Lock);
    rereads.Names.clear();
}
} // namespace qel
