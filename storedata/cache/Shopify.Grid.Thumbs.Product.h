#pragma once

#include <QString>

#include "Shopify.Grid.Thumbs.h"

// Product thumbnails: the first media preview of each product (table images), missing ones
// asked of the media cache task; reloads when that task has stored a page.
class TProductGridThumbs : public TGridThumbsItem
{
public:
    TProductGridThumbs(TKey AKey, const QString &AGridName);
    // The products grid's own source.
    static std::shared_ptr<TProductGridThumbs> Create(const QString &AGridName = KGridName);

    static inline const QString KGridName = QStringLiteral("ProductG");
    static inline const QString KTaskName = QStringLiteral("media_cache_task");

protected:
    void LoadThumbNames() override;
    void RequestMissing(const QList<TShopifyID> &AIDs) override;
    TMessageClass GetMessageClass() const override;
};

// Variant thumbnails: the preview of the medium linked to each variant (tables images and
// variant_image). Nothing is asked for missing ones; it listens to the cache-task base
// message, which no task sends, so it reloads only on Refresh.
class TVariantGridThumbs : public TGridThumbsItem
{
public:
    TVariantGridThumbs(TKey AKey, const QString &AGridName);
    static std::shared_ptr<TVariantGridThumbs> Create(const QString &AGridName = KGridName);

    static inline const QString KGridName = QStringLiteral("DataG");

protected:
    void LoadThumbNames() override;
    void RequestMissing(const QList<TShopifyID> &AIDs) override;
};
