/*
 * Settles the records of changes on their way to the store and repairs the cached rows whose
 * changes did not arrive. An answer goes from Watch or WatchBulk either to Confirmed, which
 * settles one change, or to NotSaved, which has Resync read the rows again. A row's count of
 * outstanding changes decides whether it may be overwritten: while newer changes wait, it is only
 * flagged, and the confirmation that brings the count to 0 carries out the reread. RecoverAll
 * applies the same read-back to the rows still recorded when a store's database is activated.
 */
#include "Shopify.Model.ChangeRecord.h"

#include <climits>
#include <map>

#include <QSet>

#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Messaging.h"
#include "Shopify.Cache.Unconfirmed.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.API.Product.h"
#include "Shopify.Model.StoreRows.h"
#include "Shopify.Model.h"

namespace {
// The tables in the order a start reads them again.
const QStringList &RecordedTables()
{
    static const QStringList tables{qel::KProductRows, qel::KVariantRows, qel::KInventoryItemRows,
                                    qel::KLevelRows, qel::KMediaRows};
    return tables;
}

std::shared_ptr<IDataConnection> Data()
{
    return TModelBase::GetDataConnection();
}
} // namespace

namespace qel {
std::unique_ptr<TStoreRowReader> TChangeRecord::NewReader(const QString &ATable)
{
    if (ATable == KProductRows)
        return TModelProductApiData::NewReader();
    if (ATable == KVariantRows)
        return std::make_unique<TVariantRowsReader>();
    if (ATable == KInventoryItemRows)
        return std::make_unique<TInventoryItemRowsReader>();
    if (ATable == KLevelRows)
        return std::make_unique<TLevelRowsReader>();
    if (ATable == KMediaRows)
        return std::make_unique<TMediaRowsReader>();
    // Resync takes a missing reader as nothing read, so the records of an unknown table stay.
    return nullptr;
}

bool TChangeRecord::Mark(const QString &ATable, const TShopifyID &AID)
{
    const std::shared_ptr<IDataConnection> data = Data();
    try {
        return data && TUnconfirmedChanges::Mark(*data, ATable, AID);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("TChangeRecord.Mark"));
        return false;
    }
}

void TChangeRecord::Watch(TMutationItem &AItem, const QString &ATable,
                          const QList<TShopifyID> &AIDs, TConfirmedWrite AWrite)
{
    // The lambda holds copies of the table, the IDs and the write, since the answer comes after
    // this call has returned.
    AItem.SetOnAnswered(
        [ATable, AIDs, AWrite](TMutationItem &AAnswered, TShopifyPayload *APayload) {
            Answered(ATable, AIDs, AAnswered.Result(), APayload, AWrite);
        });
}

void TChangeRecord::WatchBulk(TMutationBulkOperationRunMutation &AItem, const QString &ATable)
{
    // Both events run on the item's pool thread, one after the other.
    auto refused = std::make_shared<QSet<TShopifyID>>();
    AItem.SetOnRefused(
        [refused, ATable](TMutationBulkOperationRunMutation *, const QList<TShopifyID> &AIDs) {
            for (const TShopifyID &id : AIDs)
                refused->insert(id);
            NotSaved(ATable, AIDs);
        });
    // The earlier OnDone is captured before SetOnDone replaces it. With lines A, B and C and only
    // B refused, NotSaved has already run for B and this confirms A and C.
    AItem.SetOnDone([refused, ATable, own = AItem.OnDone()](TMutationItem *ASender) {
        if (auto *bulk = dynamic_cast<TMutationBulkOperationRunMutation *>(ASender))
            for (const TShopifyID &id : TMutationBulkOperationRunMutation::LineIDs(bulk->Vars()))
                if (!id.isEmpty() && !refused->contains(id))
                    Confirmed(ATable, id);
        if (own)
            own(ASender);
    });
}

void TChangeRecord::Answered(const QString &ATable, const QList<TShopifyID> &AIDs,
                             TMutationResult AResult, TShopifyPayload *APayload,
                             const TConfirmedWrite &AWrite)
{
    // Stopped at the shut-down: the record stays, and the next start reads the rows again.
    if (AResult == TMutationResult::Cancelled)
        return;
    if (AResult != TMutationResult::Confirmed) {
        NotSaved(ATable, AIDs);
        return;
    }
    // Each ID is settled in a transaction of its own and AWrite runs in each, so with several IDs
    // it gets the same payload several times.
    for (const TShopifyID &id : AIDs)
        Confirmed(ATable, id, APayload, AWrite);
}

void TChangeRecord::Confirmed(const QString &ATable, const TShopifyID &AID,
                              TShopifyPayload *APayload, const TConfirmedWrite &AWrite)
{
    const std::shared_ptr<IDataConnection> data = Data();
    // For a local ID nothing is settled and AWrite does not run.
    if (!data || TShopifyIDHelper::IsLocal(AID))
        return;
    try {
        // The inner block ends the transaction before Resync, which asks the store and opens a
        // transaction of its own. If AWrite throws, the commit is skipped and the record stays.
        int left = 0;
        {
            TDataTransaction transaction(*data);
            if (AWrite)
                AWrite(*data, APayload);
            // The reread flag is taken only once no change is left, so an earlier answer does not
            // use it up.
            left = TUnconfirmedChanges::Settle(*data, ATable, AID);
            transaction.Commit();
        }
        // An earlier change of the row failed meanwhile: the row now takes what the store holds.
        if (left == 0 && TUnconfirmedChanges::TakeReread(ATable, AID))
            Resync(ATable, {AID}, 0);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("TChangeRecord.Confirmed"));
    }
}

void TChangeRecord::NotSaved(const QString &ATable, const QList<TShopifyID> &AIDs)
{
    const std::shared_ptr<IDataConnection> data = Data();
    if (!data)
        return;
    try {
        QList<TShopifyID> last;
        for (const TShopifyID &id : AIDs) {
            if (TShopifyIDHelper::IsLocal(id) || last.contains(id))
                continue;
            // Later changes of the row are still on their way: the last answer reads it again.
            if (TUnconfirmedChanges::Count(*data, ATable, id) > 1) {
                // The flag is set before the change is settled, so that a later answer which then
                // brings the count to 0 finds it.
                TUnconfirmedChanges::NeedReread(ATable, id);
                TUnconfirmedChanges::Settle(*data, ATable, id);
            } else {
                last << id;
            }
        }
        // AOwnChanges is 1 because the failed change is still counted in each of these records.
        Resync(ATable, last, 1);
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(E, QStringLiteral("TChangeRecord.NotSaved"));
    }
}

// The store is asked before the transaction opens, so the database is not held during the request.
// The counts are read afterwards, inside the transaction, to notice changes marked in the
// meantime.
int TChangeRecord::Resync(const QString &ATable, const QList<TShopifyID> &AIDs, int AOwnChanges)
{
    const std::shared_ptr<IDataConnection> data = Data();
    const std::unique_ptr<TStoreRowReader> reader = NewReader(ATable);
    // Unread, a row keeps its record: the next start reads it again.
    if (!data || !reader || AIDs.isEmpty() || !reader->Fetch(AIDs))
        return 0;
    int written = 0;
    {
        TDataTransaction transaction(*data);
        for (const TShopifyID &id : AIDs) {
            // A change made while the store was asked is newer than its reply.
            if (TUnconfirmedChanges::Count(*data, ATable, id) > AOwnChanges) {
                // With AOwnChanges 1 and a count of 2, the failed change is settled, which leaves
                // 1, and the flag makes the later confirmation read the row again. With
                // AOwnChanges 0 the count holds only changes of others, so nothing is settled.
                TUnconfirmedChanges::NeedReread(ATable, id);
                if (AOwnChanges > 0)
                    TUnconfirmedChanges::Settle(*data, ATable, id);
                continue;
            }
            // A row that could not be written keeps its record. Forget drops the whole record
            // whatever its count, where Settle takes off one change.
            if (reader->Write(*data, id)) {
                TUnconfirmedChanges::Forget(*data, ATable, id);
                ++written;
            }
        }
        transaction.Commit();
    }
    // Called after the commit, so screens that read again find the new rows.
    if (written > 0)
        reader->Written();
    return written;
}

TChangeRecord::TLost TChangeRecord::RecoverAll()
{
    TLost lost;
    const std::shared_ptr<IDataConnection> data = Data();
    if (!data)
        return lost;
    TUnconfirmedChanges::ClearRereads();
    const auto named = [&lost](const QString &ATitle) {
        if (!ATitle.trimmed().isEmpty() && !lost.Products.contains(ATitle))
            lost.Products << ATitle;
    };
    for (const QString &table : RecordedTables()) {
        // Caught for each table, so a failure in one does not keep the next from being recovered.
        try {
            const std::unique_ptr<TStoreRowReader> reader = NewReader(table);
            std::map<TShopifyID, int> reread;
            std::map<TShopifyID, QString> titles;
            for (const TUnconfirmedChanges::TEntry &entry :
                 TUnconfirmedChanges::Read(*data, table)) {
                // The title is read before Resync, which may remove the row or change its title.
                const QString title = reader ? reader->ProductTitle(*data, entry.ID) : QString();
                if (!TShopifyIDHelper::IsLocal(entry.ID)) {
                    reread[entry.ID] = qMax(entry.Count, 1);
                    titles[entry.ID] = title;
                    continue;
                }
                // Never created in the store: the row goes. The table is one of ours.
                TDataTransaction transaction(*data);
                data->ExecSQL(QStringLiteral("DELETE FROM ") + table +
                                  QStringLiteral(" WHERE id = ?"),
                              {entry.ID});
                TUnconfirmedChanges::Forget(*data, table, entry.ID);
                transaction.Commit();
                // A recorded row counts as at least one lost change, even when its title is blank
                // and it is not listed by name.
                lost.Changes += qMax(entry.Count, 1);
                named(title);
            }
            QList<TShopifyID> ids;
            for (const auto &[id, count] : reread)
                ids << id;
            // No count exceeds INT_MAX, so no row is passed over as changed meanwhile: the changes
            // of the last run get no answer any more.
            Resync(table, ids, INT_MAX);
            // A row the store could not be asked for keeps its record for the next activation.
            for (const auto &[id, count] : reread)
                if (TUnconfirmedChanges::Count(*data, table, id) == 0) {
                    // Resync returns only a total, so a count of 0 is what tells that this row's
                    // record was dropped. Two such rows recorded with 2 and 1 changes add 3.
                    lost.Changes += count;
                    named(titles[id]);
                }
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(E, QStringLiteral("TChangeRecord.RecoverAll"));
        }
    }
    return lost;
}

QString TChangeRecord::ProductList(const QStringList &ATitles, int AShown)
{
    // A list shorter than AShown is taken whole. With AShown 3, three titles get no ending and
    // five end in "and 2 more".
    const QStringList shown = ATitles.mid(0, AShown);
    QString text = shown.join(QStringLiteral(", "));
    if (ATitles.size() > AShown)
        text += QStringLiteral(" and %1 more").arg(ATitles.size() - AShown);
    return text;
}
} // namespace qel
