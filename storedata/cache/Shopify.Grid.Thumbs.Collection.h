#pragma once

#include <QString>

#include "Shopify.Grid.Thumbs.h"

// Collection thumbnails: each collection's image (table collection_image), missing ones asked
// of the collection images cache task; reloads when that task has stored a page.
class TCollectionGridThumbs : public TGridThumbsItem
{
public:
    TCollectionGridThumbs(TKey AKey, const QString &AGridName);
    static std::shared_ptr<TCollectionGridThumbs> Create(const QString &AGridName = KGridName);

    static inline const QString KGridName = QStringLiteral("CollectionsG");
    static inline const QString KTaskName = QStringLiteral("image_collections_cache_task");

protected:
    void LoadThumbNames() override;
    void RequestMissing(const QList<TShopifyID> &AIDs) override;
    TMessageClass GetMessageClass() const override;
};
