#pragma once

#include <map>
#include <memory>

#include <QString>

#include "Qel.API.Types.h"
#include "Qel.JsonWriter.h"
#include "Shopify.Model.ChangeRecord.h"

class TShopifyProduct;

namespace qel {
// A reply kept as it came.
class TRawReply final : public TApiObject
{
public:
    void LoadFromJson(const TJson &AJson) override { FJson = AJson; }
    const TJson &Json() const { return FJson; }

private:
    TJson FJson;
};

// A reader whose rows are store objects read by their IDs ("nodes(ids:)" with a fragment on
// AType); the kinds write one object's row.
class TNodeRowsReader : public TStoreRowReader
{
public:
    bool Fetch(const QList<TShopifyID> &AIDs) override;
    bool Write(IDataConnection &AData, const TShopifyID &AID) override;
    // A single text of the first row ASQL finds with AID bound; empty when none.
    static QString FirstText(IDataConnection &AData, const QString &ASQL, const TShopifyID &AID);

protected:
    TNodeRowsReader(QString AType, QString ASelection);
    // The object's row as the store holds it.
    virtual bool WriteRow(IDataConnection &AData, const TShopifyID &AID, const TJson &ANode) = 0;
    // The store does not hold the object: neither does the cache.
    virtual bool RemoveRow(IDataConnection &AData, const TShopifyID &AID) = 0;

private:
    QString FType;
    QString FSelection;
    std::map<TShopifyID, TJson> FFound;
};

// Rows of table variants, with their inventory item's fields.
class TVariantRowsReader final : public TNodeRowsReader
{
public:
    TVariantRowsReader();
    QString ProductTitle(IDataConnection &AData, const TShopifyID &AID) const override;
    void Written() const override;

protected:
    bool WriteRow(IDataConnection &AData, const TShopifyID &AID, const TJson &ANode) override;
    bool RemoveRow(IDataConnection &AData, const TShopifyID &AID) override;
};

// Rows of table inventory_items.
class TInventoryItemRowsReader final : public TNodeRowsReader
{
public:
    TInventoryItemRowsReader();
    QString ProductTitle(IDataConnection &AData, const TShopifyID &AID) const override;

protected:
    bool WriteRow(IDataConnection &AData, const TShopifyID &AID, const TJson &ANode) override;
    bool RemoveRow(IDataConnection &AData, const TShopifyID &AID) override;
};

// The rows of table inventory_levels of one inventory item (the record's ID); the variant's
// total follows them.
class TLevelRowsReader final : public TNodeRowsReader
{
public:
    TLevelRowsReader();
    QString ProductTitle(IDataConnection &AData, const TShopifyID &AID) const override;
    void Written() const override;

protected:
    bool WriteRow(IDataConnection &AData, const TShopifyID &AID, const TJson &ANode) override;
    bool RemoveRow(IDataConnection &AData, const TShopifyID &AID) override;
};
} // namespace qel

namespace qel {
// The media rows of table images of one product (the record's ID), as its list shows them.
class TMediaRowsReader final : public TStoreRowReader
{
public:
    bool Fetch(const QList<TShopifyID> &AIDs) override;
    bool Write(IDataConnection &AData, const TShopifyID &AID) override;
    QString ProductTitle(IDataConnection &AData, const TShopifyID &AID) const override;

private:
    std::map<TShopifyID, std::unique_ptr<TShopifyProduct>> FFound;
};
} // namespace qel
