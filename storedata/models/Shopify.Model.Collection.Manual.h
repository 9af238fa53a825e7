#pragma once

#include <memory>

#include <QMap>
#include <QStringList>

#include "Shopify.Model.Lookup.h"
#include "Shopify.Model.h"
#include "Shopify.Types.h"

class TShopifyCollection;
template <class T> class TShopifyConnectionObj;

// The custom collections a product can join (the first 100 by title), ID to title. Shared
// through the model factory; reloaded when a store connection becomes active.
class TModelCollectionManual : public TModelBase
{
public:
    using TManualCollections = QMap<TShopifyID, QString>;

    TModelCollectionManual() = default;
    ~TModelCollectionManual() override = default;
    Q_DISABLE_COPY_MOVE(TModelCollectionManual)

    const TManualCollections &ManualCollections() const { return FManualCollections; }
    // The titles in ordinal character order.
    QStringList ManualColectionsArray() const;
    // The ID of the first collection titled exactly ATitle; empty when none.
    TShopifyID GetManualColectionID(const QString &ATitle) const;

    static QString GetQueryText();

protected:
    // Ignored while a load runs; the reply is queued to the main thread.
    void DoRefresh(const TModelArgs &Args) override;
    void DoClear() override;

private:
    void DoLoaded(std::unique_ptr<TShopifyConnectionObj<TShopifyCollection>> ACollections);

    TManualCollections FManualCollections;
    bool FKeepData = false; // a failed load returns to Empty without emptying the dictionary
    qel::TLookupRequests FRequests;
};
