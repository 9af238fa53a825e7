#pragma once

#include <span>

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class TGraphQLObject;
class TShopifyCollection;
class TShopifyMedia;
class TShopifyProduct;

namespace qel {
// "INSERT INTO TABLE ( a, b ) VALUES ( :a, :b ) ON CONFLICT (ID) DO UPDATE SET b = :b": the
// upsert of the cache tasks, one named parameter per column; with AUpdateWhere a row in place
// is replaced only where it holds ("... DO UPDATE SET b = :b WHERE <AUpdateWhere>").
QString CacheUpsertSQL(const QString &ATable, const QStringList &AColumns,
                       const QStringList &AUpdateColumns, const QString &AUpdateWhere = QString());

// Who writes a column of a cache table (flags).
enum TCacheWriter : unsigned
{
    KFill = 1,     // the cache task's pages
    KReply = 2,    // a row taken from the store's reply outside the fill
    KMerchant = 4, // the merchant's edit of a record
    KPayload = 8,  // the object a mutation's reply returns (a created product's row takes it)
};

// One column of a cache table: where the store's object holds it and what the table keeps.
template <class TItem> struct TCacheColumn
{
    const char *Name;
    const char *Path; // in the store's object, "seo.title"; empty: the writer's own value
    QVariant (*Value)(TItem &AItem);
    unsigned Writers;
    bool Key = false; // identifies the row: an upsert or update never changes it
    // Its place, from 1, in the selection of the documents that ask the store for the item
    // in an order of their own (see TCacheColumns::AddSelection).
    int Place = 0;
};

// The columns of one cache table, in the table's order. Every writer of the table takes its
// statement, its bound values and the reply's selection from here, so that a column added to
// the table is added once.
template <class TItem> class TCacheColumns final
{
public:
    using TColumn = TCacheColumn<TItem>;

    TCacheColumns(QString ATable, std::span<const TColumn> AColumns);

    const QString &Table() const { return FTable; }
    std::span<const TColumn> Columns() const { return FColumns; }
    // The columns any of AWriters writes, in the table's order.
    QStringList Names(unsigned AWriters) const;

    // The insert of AWriter's columns, one named parameter each, that updates every column but
    // the keys on a conflict; with AUpdateWhere only where it holds (see qel::CacheUpsertSQL).
    QString UpsertSQL(unsigned AWriter, const QString &AUpdateWhere = QString()) const;
    // Binds the values of AItem to the parameters of UpsertSQL.
    void Bind(QSqlQuery &AQuery, TItem &AItem, unsigned AWriter) const;

    // "UPDATE <table> SET a = ?, ... WHERE <key> = ?" of AWriter's columns but the keys.
    QString UpdateSQL(unsigned AWriter) const;
    // The values for UpdateSQL: the columns set, then the keys.
    QVariantList UpdateParams(TItem &AItem, unsigned AWriter) const;

    // Selects, in AObject, the paths of AWriter's columns (each path once, nested ones in
    // their object; empty ones not).
    void AddFields(TGraphQLObject *AObject, unsigned AWriter) const;
    // As AddFields, in the order of the columns' places, leaving out the columns named in
    // AOmitted.
    void AddSelection(TGraphQLObject *AObject, unsigned AWriter,
                      const QStringList &AOmitted = QStringList()) const;

private:
    QString FTable;
    std::span<const TColumn> FColumns;
};

// A row of table images: one medium of a product, at its place in the product's list.
struct TMediaRow
{
    const TShopifyMedia *Media = nullptr;
    QString ProductID;
    int Position = 0; // from 1
    QString Alt;      // the text the row keeps for the medium
};

using TProductColumns = TCacheColumns<const TShopifyProduct>;
using TCollectionColumns = TCacheColumns<TShopifyCollection>;
using TMediaColumns = TCacheColumns<const TMediaRow>;

// Table products: the fill and a product read again from the store write every column, the
// merchant the ones a product edit changes.
const TProductColumns &ProductColumns();
// Table collections: written by the fill and by the collections list's replies.
const TCollectionColumns &CollectionColumns();
// Table images: written by the media fill and by the product's media list; the columns of the
// path "preview." are those of the medium's preview image, which it may not have yet.
const TMediaColumns &MediaColumns();

// A date of the store as its own ISO 8601 text (so comparisons with later replies are exact),
// NULL when blank.
QVariant StoreDateOrNull(const QString &AValue);
} // namespace qel
