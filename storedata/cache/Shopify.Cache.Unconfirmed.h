#pragma once

#include <vector>

#include <QString>

class IDataConnection;

namespace qel {
// The cached rows that carry a change the store has not confirmed yet. Each is a row of the
// configuration table, "unconfirmed.<table>.<id>", whose value counts the changes of that row
// still on their way; it is written in the transaction of the cache row it belongs to and goes
// with the store's last answer. So a change lost with the program (a close before the queue
// emptied, a crash) is known at the next start, and a fill never overwrites such a row. A
// schema rebuild drops the records with the rows. Any thread (its own connection); a caller
// that writes the cache row too wraps both in its transaction.
class TUnconfirmedChanges final
{
public:
    struct TEntry
    {
        QString ID;
        int Count = 0;
    };

    TUnconfirmedChanges() = delete;

    static QString RowName(const QString &ATable, const QString &AID);
    // SQL that holds when the row whose id is the expression AIdSQL has a record.
    static QString ExistsSQL(const QString &ATable, const QString &AIdSQL);

    // One more change of the row is on its way. False when it could not be written.
    static bool Mark(IDataConnection &AData, const QString &ATable, const QString &AID);
    // One change of the row was answered; returns how many are still on their way. The record
    // goes with the last, except for a row under a temporary ID: it stays until the row is
    // renamed or removed, since no such row exists in the store.
    static int Settle(IDataConnection &AData, const QString &ATable, const QString &AID);
    // The row got the store's ID in place of its temporary one: its record moves along, less
    // the change that created it. Returns how many are still on their way.
    static int Rename(IDataConnection &AData, const QString &ATable, const QString &AOldID,
                      const QString &ANewID);
    // The row is gone or holds what the store holds: no record any more.
    static void Forget(IDataConnection &AData, const QString &ATable, const QString &AID);
    // How many changes of the row are on their way (0 when there is no record).
    static int Count(IDataConnection &AData, const QString &ATable, const QString &AID);
    static std::vector<TEntry> Read(IDataConnection &AData, const QString &ATable);

    // A change of the row failed while later ones were still on their way: the last answer
    // reads the row again from the store instead of keeping it. Kept for this run only; at the
    // next start the record itself does that.
    static void NeedReread(const QString &ATable, const QString &AID);
    // Whether the row was marked so, clearing the mark.
    static bool TakeReread(const QString &ATable, const QString &AID);
    // Drops every such mark (another store became active).
    static void ClearRereads();
};
} // namespace qel
