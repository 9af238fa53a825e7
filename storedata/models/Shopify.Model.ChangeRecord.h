#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "Shopify.MutationController.h"
#include "Shopify.Types.h"

class IDataConnection;

namespace qel {
// The cache tables whose rows the merchant changes.
inline const QString KProductRows = QStringLiteral("products");
inline const QString KVariantRows = QStringLiteral("variants");
inline const QString KInventoryItemRows = QStringLiteral("inventory_items");
inline const QString KLevelRows = QStringLiteral("inventory_levels");
inline const QString KMediaRows = QStringLiteral("images");

// Reads cached rows of one table again from the store.
class TStoreRowReader
{
public:
    virtual ~TStoreRowReader() = default;
    // Asks the store for the rows of AIDs; false when it could not be asked.
    virtual bool Fetch(const QList<TShopifyID> &AIDs) = 0;
    // Writes what the store holds of AID into its cached row, or removes the row when the
    // store does not hold it; in the caller's transaction.
    virtual bool Write(IDataConnection &AData, const TShopifyID &AID) = 0;
    // The title of the product the cached row belongs to; empty when it is not cached.
    virtual QString ProductTitle(IDataConnection &AData, const TShopifyID &AID) const = 0;
    // After rows were written, on the pool thread: the screens that show them read them again.
    virtual void Written() const {}
};

// The changes on their way to the store, one record per changed cache row (see
// TUnconfirmedChanges), and the read-back of the rows whose changes did not reach it: a change
// the store confirms settles its record, a change that finally fails or is refused has its
// rows read again from the store, and at the next start every row still recorded (the program
// ended first) is read again. The same for every table the merchant changes; each has a store
// reader of its own. Any thread but the main thread for what asks the store.
class TChangeRecord final
{
public:
    TChangeRecord() = delete;

    // Run by a confirmed change inside the transaction that settles its record.
    using TConfirmedWrite = std::function<void(IDataConnection &AData, TShopifyPayload *APayload)>;

    // One more change of the row is on its way. False when it could not be written.
    static bool Mark(const QString &ATable, const TShopifyID &AID);
    // The answer of AItem settles the records of AIDs, which the caller marked: confirmed, the
    // record goes (AWrite runs first); finally failed or refused, the rows are read back; a
    // stop leaves the record for the next start. Set before the item is queued.
    static void Watch(TMutationItem &AItem, const QString &ATable, const QList<TShopifyID> &AIDs,
                      TConfirmedWrite AWrite = {});
    // The same for a bulk change of ATable's rows, one a line of its variables: the rows the
    // store refused, or every line's when the operation's outcome is not known, are read
    // back; the others are confirmed once it is done. The item's own OnDone runs after.
    static void WatchBulk(TMutationBulkOperationRunMutation &AItem, const QString &ATable);
    // The same for a caller that settles the answer itself.
    static void Answered(const QString &ATable, const QList<TShopifyID> &AIDs,
                         TMutationResult AResult, TShopifyPayload *APayload = nullptr,
                         const TConfirmedWrite &AWrite = {});

    // The store took a change of the row: its record is settled.
    static void Confirmed(const QString &ATable, const TShopifyID &AID,
                          TShopifyPayload *APayload = nullptr, const TConfirmedWrite &AWrite = {});
    // Changes that did not reach the store: their rows are read again from it.
    static void NotSaved(const QString &ATable, const QList<TShopifyID> &AIDs);
    // Writes what the store holds into the rows whose records count at most AOwnChanges, and
    // drops their records; rows changed again meanwhile wait for their own answers. Returns
    // the rows written; none when the store could not be asked.
    static int Resync(const QString &ATable, const QList<TShopifyID> &AIDs, int AOwnChanges);

    // What the last run left unconfirmed.
    struct TLost
    {
        int Changes = 0;
        QStringList Products; // their titles, each once, in table order
    };
    // At the activation of a store's database: every recorded row is read again from the
    // store, rows it never created are removed. Blocks for the requests.
    static TLost RecoverAll();
    // "Tote, Mug, Cap and 2 more": the first AShown titles, then how many others.
    static QString ProductList(const QStringList &ATitles, int AShown = 3);

    // A new reader of ATable; none for a table nobody changes.
    static std::unique_ptr<TStoreRowReader> NewReader(const QString &ATable);
};
} // namespace qel
