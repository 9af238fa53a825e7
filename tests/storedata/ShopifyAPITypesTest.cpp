/*
 * Loads JSON replies of the Shopify API into the object model and checks what its accessors then
 * return. Most tests read a fixture with StoreFixture, pass it or one of its members to
 * LoadFromJson, and walk through connections and lists down to single values. The later tests pin
 * what Assign and Clone carry over, how a staged target finds its key and how media names are
 * classified. Each test builds its own objects, so their order is free. Expected counts and texts
 * mirror the fixture files, so the two have to change together.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "Shopify.API.Types.h"
#include "StoreFixtures.h"

using qel::test::StoreFixture;

namespace {
// Fills AObject from one top-level member of a fixture. ASSERT_TRUE leaves just this helper, not
// the calling test, so after a missing member the caller goes on with an unloaded object; the
// counts checked next in the callers then report it.
template <class T> void LoadMember(T &AObject, const QString &AFile, const char *AMember)
{
    const qel::TJson json = StoreFixture(AFile);
    // Checked before the lookup because the JSON is const, so indexing cannot add a missing
    // member. The member name is streamed to show which key was absent.
    ASSERT_TRUE(json.contains(AMember)) << AMember;
    AObject.LoadFromJson(json[AMember]);
}
} // namespace

TEST(ShopifyObjectModel, ProductsPageLoadsEdgesPageInfoTagsAndSeo)
{
    TShopifyProducts products;
    LoadMember(products, QStringLiteral("products_page.json"), "products");

    // An assertion rather than an expectation: the nodes 0 to 2 read below need the edges to be
    // there.
    ASSERT_EQ(products.Count(), 4);
    EXPECT_TRUE(products.HasData());
    EXPECT_TRUE(products.PageInfo().HasNextPage());
    EXPECT_FALSE(products.PageInfo().HasPreviousPage());
    // One direction is enough for pagination: here there is a next page but no previous one.
    EXPECT_TRUE(products.PageInfo().HasPagination());

    const TShopifyProduct &first = products.GetEdgeNode(0);
    EXPECT_EQ(first.ID(), QStringLiteral("gid://shopify/Product/7100000000003"));
    EXPECT_EQ(first.Title(), QStringLiteral("Wild Candle 1"));
    EXPECT_EQ(first.Handle(), QStringLiteral("wild-candle-1"));
    EXPECT_EQ(first.Status(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(first.TotalVariants(), 4);
    EXPECT_EQ(first.TotalInventory(), 155);
    EXPECT_TRUE(first.TracksInventory());
    EXPECT_EQ(first.Seo().Title(), QStringLiteral("Wild Candle 1 | Tillora Demo"));
    // Dates of the alias type stay the API's text.
    EXPECT_EQ(first.CreatedAt(), QStringLiteral("2023-01-02T08:05:06Z"));
    // The cursor belongs to the edge, not to the product, so it is reached through Edges(), while
    // GetEdgeNode goes straight to the node.
    EXPECT_FALSE(products.Edges().Items(0)->Cursor().isEmpty());

    const TShopifyProduct &second = products.GetEdgeNode(1);
    // Tags are joined with a bare comma, with no space after it and none at the end.
    EXPECT_EQ(second.TagsAsStr(), QStringLiteral("imported,limited,local,summer"));
    EXPECT_TRUE(second.Seo().Title().isEmpty()); // JSON null
    EXPECT_TRUE(second.PublishedAt().isEmpty());
    // A product without tags gives an empty text, not a lone separator.
    EXPECT_TRUE(products.GetEdgeNode(2).TagsAsStr().isEmpty());
    EXPECT_TRUE(first.FeaturedImageFileName().isEmpty());

    // With four edges the valid indexes are 0 to 3. The first one past the end and a negative one
    // both raise, so callers have to compare with Count() beforehand.
    EXPECT_THROW(products.GetEdgeNode(4), qel::EArgumentOutOfRangeException);
    EXPECT_THROW(products.GetEdgeNode(-1), qel::EArgumentOutOfRangeException);
}

TEST(ShopifyObjectModel, EmptyOrMissingEdgesCountZero)
{
    TShopifyProducts empty;
    LoadMember(empty, QStringLiteral("products_empty.json"), "products");
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_FALSE(empty.HasData());
    // Neither direction has a further page here, in contrast to the full page above, where one
    // flag was enough.
    EXPECT_FALSE(empty.PageInfo().HasPagination());

    // Here the "edges" key is missing altogether rather than an empty list. Loading must still
    // succeed and leave a connection that counts zero, and even index 0 is then out of range.
    TShopifyProducts noEdges;
    noEdges.LoadFromJson(qel::TJson::parse(R"({"pageInfo":{"hasNextPage":false}})"));
    EXPECT_EQ(noEdges.Count(), 0);
    EXPECT_FALSE(noEdges.HasData());
    EXPECT_THROW(noEdges.GetEdgeNode(0), qel::EArgumentOutOfRangeException);
}

TEST(ShopifyObjectModel, CollectionsRuleSetPresentForSmartAbsentForCustom)
{
    TShopifyCollections collections;
    LoadMember(collections, QStringLiteral("collections_page.json"), "collections");
    ASSERT_EQ(collections.Count(), 4);

    // Held by a non-const reference because the RuleSet() call at the end of the test changes this
    // collection.
    TShopifyCollection &custom = collections.GetEdgeNode(0);
    EXPECT_EQ(custom.Title(), QStringLiteral("Staff Picks"));
    EXPECT_EQ(custom.SortOrder(), QStringLiteral("BEST_SELLING"));
    EXPECT_EQ(custom.ProductsCount(), 2);
    EXPECT_TRUE(custom.IsCustom());
    EXPECT_TRUE(collections.GetEdgeNode(1).IsCustom());

    const TShopifyCollection &onSale = collections.GetEdgeNode(2);
    ASSERT_FALSE(onSale.IsCustom());
    TShopifyCollection &apparel = collections.GetEdgeNode(3);
    // Has to stand before the first RuleSet() call on this collection. That call would create a
    // missing rule set, and IsCustom() would then be false whatever the fixture held.
    ASSERT_FALSE(apparel.IsCustom());
    EXPECT_TRUE(apparel.RuleSet().AppliedDisjunctively());
    ASSERT_EQ(apparel.RuleSet().Count(), 2);
    EXPECT_TRUE(apparel.RuleSet().HasRules());
    // Rules keep the order of the reply: index 0 is the rule on TYPE, index 1 the one whose
    // condition is Accessories.
    EXPECT_EQ(apparel.RuleSet().Rules().Items(1)->Condition(), QStringLiteral("Accessories"));
    EXPECT_EQ(apparel.RuleSet().Rules().Items(0)->Column(), QStringLiteral("TYPE"));

    // Reading the rule set of a custom collection makes an empty one: IsCustom goes first.
    EXPECT_EQ(custom.RuleSet().Count(), 0);
    EXPECT_FALSE(custom.IsCustom());
}

TEST(ShopifyObjectModel, CollectionImagesByNodeIDs)
{
    TShopifyCollectionNodes nodes;
    // The whole reply is loaded, not a member of it. Nodes() is a plain list whose items are
    // reached with Items(), so there are no edges or cursors in between.
    nodes.LoadFromJson(StoreFixture(QStringLiteral("collection_images.json")));
    ASSERT_EQ(nodes.Count(), 4);
    const TShopifyImage &image = nodes.Nodes().Items(0)->Image();
    EXPECT_EQ(image.ID(), QStringLiteral("gid://shopify/CollectionImage/41000000043"));
    EXPECT_EQ(image.Width(), 240);
    EXPECT_EQ(image.Height(), 160);
    EXPECT_TRUE(image.URL().endsWith(QStringLiteral("coll-41000000043.png?v=1")));
    EXPECT_TRUE(image.TransformedSrc().contains(QStringLiteral("_300x300")));
    // Image() returns a reference even when the reply has null, so absence is tested with
    // IsEmpty() and not by comparing with a null pointer.
    EXPECT_TRUE(nodes.Nodes().Items(2)->Image().IsEmpty()); // "image": null
}

TEST(ShopifyObjectModel, ProductMediaOfEveryContentType)
{
    TShopifyProductNodes nodes;
    nodes.LoadFromJson(StoreFixture(QStringLiteral("products_media.json")));
    ASSERT_EQ(nodes.Count(), 2);
    // The same connection template serves media, so Count() and GetEdgeNode() work here as they do
    // for products. A product without media, as the second one, has a connection that counts zero.
    const TShopifyConnectionObj<TShopifyMedia> &media = nodes.Nodes().Items(0)->Media();
    ASSERT_EQ(media.Count(), 4);
    EXPECT_EQ(nodes.Nodes().Items(1)->Media().Count(), 0);

    // The content type decides where URL() looks. For an image it is the URL of the nested Image
    // object, and GetFileName() stays empty.
    const TShopifyMedia &image = media.GetEdgeNode(0);
    EXPECT_EQ(image.MediaContentType(), qel::MediaContentImage);
    EXPECT_EQ(image.Status(), QStringLiteral("READY"));
    EXPECT_EQ(image.URL(), image.Image()->URL());
    EXPECT_TRUE(image.GetFileName().isEmpty());
    // Preview and its image are pointers that can be null independently of each other, so each
    // level is asserted before the next one is followed. The video below has a preview whose image
    // is null.
    ASSERT_NE(image.Preview(), nullptr);
    ASSERT_NE(image.Preview()->Image(), nullptr);
    EXPECT_TRUE(image.Preview()->Image()->TransformedSrc().contains(QStringLiteral("_300x300")));

    const TShopifyMedia &video = media.GetEdgeNode(1);
    EXPECT_EQ(video.MediaContentType(), qel::MediaContentVideo);
    EXPECT_EQ(video.URL(), QStringLiteral("https://videos.example.com/clip.mp4"));
    EXPECT_EQ(video.GetFileName(), QStringLiteral("clip.mp4"));
    ASSERT_NE(video.Preview(), nullptr);
    EXPECT_EQ(video.Preview()->Image(), nullptr); // "image": null
    EXPECT_EQ(video.Image(), nullptr);

    // An external video is hosted elsewhere, so URL() answers with OriginUrl() and there is no
    // file name.
    const TShopifyMedia &external = media.GetEdgeNode(2);
    EXPECT_EQ(external.MediaContentType(), qel::MediaContentExternalVideo);
    EXPECT_EQ(external.URL(), external.OriginUrl());
    EXPECT_EQ(external.URL(), QStringLiteral("https://www.youtube.com/watch?v=abc123"));
    EXPECT_TRUE(external.GetFileName().isEmpty());

    const TShopifyMedia &model = media.GetEdgeNode(3);
    EXPECT_EQ(model.MediaContentType(), qel::MediaContentModel3D);
    EXPECT_EQ(model.URL(), QStringLiteral("https://models.example.com/chair.glb"));
    EXPECT_EQ(model.GetFileName(), QStringLiteral("chair.glb"));

    // An unrecognised content type is accepted by the setter, but URL() then stays empty although
    // an origin URL is set: the origin is not a general fallback.
    TShopifyMedia unknown;
    unknown.SetMediaContentType(QStringLiteral("SOMETHING"));
    unknown.SetOriginUrl(QStringLiteral("https://x.example/a"));
    EXPECT_TRUE(unknown.URL().isEmpty());
}

TEST(ShopifyObjectModel, VariantsWithOptionsAndInventoryItems)
{
    const qel::TJson json = StoreFixture(QStringLiteral("product_variants.json"));
    TShopifyProduct product;
    product.LoadFromJson(json["product"]);

    ASSERT_EQ(product.Options().Count(), 2);
    // Items() returns a pointer, dereferenced here after the count of two was asserted. Count() of
    // an option is the number of its values, so Cotton and Wool give 2.
    const TShopifyOption &material = *product.Options().Items(0);
    EXPECT_EQ(material.Name(), QStringLiteral("Material"));
    EXPECT_EQ(material.ValuesAsStr(), QStringLiteral("Cotton,Wool"));
    EXPECT_EQ(material.Count(), 2);
    EXPECT_TRUE(material.HasValues());

    ASSERT_EQ(product.Variants().Count(), 4);
    const TShopifyVariant &variant = product.Variants().GetEdgeNode(0);
    EXPECT_EQ(variant.Title(), QStringLiteral("Cotton / Red"));
    // Prices are compared as text, which keeps the digits exactly as sent.
    EXPECT_EQ(variant.Price(), QStringLiteral("145.99"));
    EXPECT_TRUE(variant.CompareAtPrice().isEmpty());
    EXPECT_EQ(variant.InventoryQuantity(), 41);
    EXPECT_EQ(variant.InventoryPolicy(), qel::InventoryPolicyDeny);
    EXPECT_DOUBLE_EQ(variant.Weight(), 1.0);
    EXPECT_EQ(variant.WeightUnit(), QStringLiteral("KILOGRAMS"));
    EXPECT_EQ(variant.Position(), 1);
    EXPECT_EQ(variant.Image().ID(), QStringLiteral("gid://shopify/ProductImage/30000000000000"));
    // A variant without an image still hands out an Image object, which reports itself empty.
    EXPECT_TRUE(product.Variants().GetEdgeNode(1).Image().IsEmpty());
    // Native date-times are read as UTC.
    EXPECT_EQ(variant.CreatedAt(), QDateTime(QDate(2023, 1, 2), QTime(8, 5, 6), QTimeZone::utc()));

    const TShopifyInventoryItem &item = variant.InventoryItem();
    EXPECT_EQ(item.ID(), QStringLiteral("gid://shopify/InventoryItem/44000000000000"));
    EXPECT_TRUE(item.Tracked());
    EXPECT_TRUE(item.RequiresShipping());
    // The trailing zero shows that the amount stays text; as a number 65.70 would come back as
    // 65.7.
    EXPECT_EQ(item.UnitCost().Amount(), QStringLiteral("65.70"));
}

TEST(ShopifyObjectModel, InventoryLevelsWithLocations)
{
    TShopifyInventoryItem item;
    LoadMember(item, QStringLiteral("inventory_levels.json"), "inventoryItem");
    ASSERT_EQ(item.InventoryLevels().Count(), 1);
    const TShopifyInventoryLevel &level = item.InventoryLevels().GetEdgeNode(0);
    EXPECT_EQ(level.Available(), 41);
    EXPECT_EQ(level.Incoming(), 0);
    // Location() is a pointer, unlike Image() of a variant, so it is asserted before its members
    // are read.
    ASSERT_NE(level.Location(), nullptr);
    EXPECT_EQ(level.Location()->Name(), QStringLiteral("Main Warehouse"));
    EXPECT_EQ(level.Location()->ID(), QStringLiteral("gid://shopify/Location/60000000001"));
}

TEST(ShopifyObjectModel, ShopVendorsTagsAndTypes)
{
    TShopifyShop shop;
    LoadMember(shop, QStringLiteral("shop.json"), "shop");
    EXPECT_EQ(shop.ProductVendors().Count(), 9);
    EXPECT_EQ(shop.ProductTags().Count(), 22);
    EXPECT_EQ(shop.ProductTypes().Count(), 9);
    // Takes the first three of the 22 tags, which is enough to pin their order without listing the
    // rest.
    EXPECT_EQ(shop.ProductTags().Nodes().mid(0, 3),
              (QStringList{QStringLiteral("autumn"), QStringLiteral("bundle"),
                           QStringLiteral("ceramic")}));
    // The accessor hands out the list held by the shop, not a copy: clearing it here is seen by
    // the next ProductTags() call.
    shop.ProductTags().Clear();
    EXPECT_FALSE(shop.ProductTags().HasData());
}

TEST(ShopifyObjectModel, LocationsReadUnsignedIdsFromStrings)
{
    TShopifyLocations locations;
    LoadMember(locations, QStringLiteral("locations_page.json"), "locations");
    ASSERT_EQ(locations.Count(), 3);
    const TShopifyLocation &downtown = locations.GetEdgeNode(0);
    // This id does not fit 32 bits, whose unsigned range ends at 4294967295, so the field has to
    // be 64 bits wide.
    EXPECT_EQ(downtown.LegacyResourceId(), 60000000012ull);
    EXPECT_TRUE(downtown.IsActive());
    EXPECT_EQ(downtown.Address().City(), QStringLiteral("Toronto"));
    EXPECT_EQ(downtown.Address().Formatted().Count(), 3);
    EXPECT_DOUBLE_EQ(downtown.Address().Latitude(), 43.6453);
    EXPECT_TRUE(downtown.Address().Address2().isEmpty());
    const TShopifyLocation &old = locations.GetEdgeNode(2);
    EXPECT_FALSE(old.IsActive());
    EXPECT_EQ(old.DeactivatedAt(), QStringLiteral("2023-02-11T08:00:00Z"));

    // Above the signed range, as the API may send it.
    TShopifyBulkOperation operation;
    // The value is 2^64 - 1, the largest an unsigned 64-bit field can hold, while a signed one
    // ends at 9223372036854775807. It arrives as a JSON string and must be converted without
    // passing through a signed type or a double.
    operation.LoadFromJson(qel::TJson::parse(R"({"fileSize":"18446744073709551615"})"));
    EXPECT_EQ(operation.FileSize(), 18446744073709551615ull);
}

// Assign overwrites single values but appends to lists without clearing them. Code that wants a
// plain replacement has to start from a fresh target.
TEST(ShopifyObjectModel, CopyingAProductTwiceAppendsOptionsAndTagsTwice)
{
    TShopifyProduct source;
    // The temporary JSON lives until the end of this full expression, so the member taken from it
    // stays valid while LoadFromJson reads it.
    source.LoadFromJson(StoreFixture(QStringLiteral("product_variants.json"))["product"]);
    // Tags() gives access to the stored list, so the assignment replaces it. Two known tags make
    // the joined text predictable after one copy and after two.
    source.Tags() = qel::TList<QString>{QStringLiteral("a"), QStringLiteral("b")};
    source.SetTitle(QStringLiteral("Lamp"));
    source.Seo().SetTitle(QStringLiteral("Lamp SEO"));

    TShopifyProduct target;
    target.Assign(source);
    EXPECT_EQ(target.ID(), source.ID());
    EXPECT_EQ(target.Title(), QStringLiteral("Lamp"));
    EXPECT_EQ(target.Seo().Title(), QStringLiteral("Lamp SEO"));
    EXPECT_EQ(target.TagsAsStr(), QStringLiteral("a,b"));
    ASSERT_EQ(target.Options().Count(), 2);
    EXPECT_EQ(target.Options().Items(1)->ValuesAsStr(), QStringLiteral("Red,Blue"));
    ASSERT_EQ(target.Variants().Count(), 4);
    // The copy goes down through variant, inventory item and unit cost, so nested objects arrive
    // along with the top-level fields.
    EXPECT_EQ(target.Variants().GetEdgeNode(0).InventoryItem().UnitCost().Amount(),
              QStringLiteral("65.70"));

    // The second copy doubles the lists: tags from 2 to 4, options from 2 to 4 and variants from 4
    // to 8.
    target.Assign(source);
    EXPECT_EQ(target.TagsAsStr(), QStringLiteral("a,b,a,b"));
    EXPECT_EQ(target.Options().Count(), 4);
    EXPECT_EQ(target.Variants().Count(), 8);
}

TEST(ShopifyObjectModel, CopyingMediaLeavesOutFileImageSourcesAndErrors)
{
    TShopifyProductNodes nodes;
    nodes.LoadFromJson(StoreFixture(QStringLiteral("products_media.json")));
    // Both references point into nodes, which has to stay alive and unchanged while the copies are
    // compared with them.
    const TShopifyMedia &video = nodes.Nodes().Items(0)->Media().GetEdgeNode(1);
    const TShopifyMedia &image = nodes.Nodes().Items(0)->Media().GetEdgeNode(0);

    TShopifyMedia copy;
    copy.Assign(video);
    EXPECT_EQ(copy.ID(), video.ID());
    EXPECT_EQ(copy.Alt(), QStringLiteral("Clip"));
    EXPECT_EQ(copy.MediaContentType(), qel::MediaContentVideo);
    EXPECT_EQ(copy.Status(), QStringLiteral("UPLOADED"));
    EXPECT_TRUE(copy.GetFileName().isEmpty());
    EXPECT_EQ(copy.OriginalSource(), nullptr);
    // The copy is still a video, yet it has no URL: what URL() reads for a video is not among the
    // fields Assign carries over.
    EXPECT_TRUE(copy.URL().isEmpty());

    TShopifyMedia imageCopy;
    imageCopy.Assign(image);
    // The full-size image is left out while the preview is copied together with its own image, so
    // a copied picture can still show its preview.
    EXPECT_EQ(imageCopy.Image(), nullptr);
    ASSERT_NE(imageCopy.Preview(), nullptr);
    EXPECT_NE(imageCopy.Preview(), image.Preview()); // a preview of its own
    ASSERT_NE(imageCopy.Preview()->Image(), nullptr);
    EXPECT_EQ(imageCopy.Preview()->Image()->URL(), image.Preview()->Image()->URL());
}

TEST(ShopifyObjectModel, CopyRulesOfVariantsAndForeignSources)
{
    TShopifyProduct product;
    product.LoadFromJson(StoreFixture(QStringLiteral("product_variants.json"))["product"]);
    const TShopifyVariant &source = product.Variants().GetEdgeNode(0);

    TShopifyVariant variant;
    variant.Assign(source);
    EXPECT_EQ(variant.Sku(), source.Sku());
    EXPECT_EQ(variant.CreatedAt(), source.CreatedAt());
    EXPECT_EQ(variant.Image().ID(), source.Image().ID());
    EXPECT_EQ(variant.InventoryItem().ID(), source.InventoryItem().ID());

    // A source of another class is copied as far as the common base goes.
    TShopifyVariant fromImage;
    // Set before the copy to prove that Assign leaves fields outside the common base as they were:
    // the ID is replaced by that of the image, while the SKU remains "keep".
    fromImage.SetSku(QStringLiteral("keep"));
    fromImage.Assign(source.Image());
    EXPECT_EQ(fromImage.ID(), source.Image().ID());
    EXPECT_EQ(fromImage.Sku(), QStringLiteral("keep"));

    // The inventory item copy leaves its levels alone.
    TShopifyInventoryItem levels;
    // This fixture holds one inventory level, as the test of levels above asserts, so the zero
    // counted in the copy comes from Assign and not from an empty source.
    levels.LoadFromJson(StoreFixture(QStringLiteral("inventory_levels.json"))["inventoryItem"]);
    TShopifyInventoryItem itemCopy;
    itemCopy.Assign(levels);
    EXPECT_EQ(itemCopy.ID(), levels.ID());
    EXPECT_EQ(itemCopy.InventoryLevels().Count(), 0);

    // Clone needs no prepared target: it makes the new option and fills it in one step.
    const auto clone = product.Options().Items(0)->Clone();
    EXPECT_EQ(clone->ID(), product.Options().Items(0)->ID());
    EXPECT_EQ(clone->Name(), QStringLiteral("Material"));
}

TEST(ShopifyObjectModel, StagedTargetKeyIsTheFirstParameterNamedKey)
{
    TShopifyStagedTargets target;
    // Without parameters the lookup gives an empty text instead of raising.
    EXPECT_TRUE(target.GetKeyUrl().isEmpty());
    // The search compares names case-sensitively and stops at the first hit: "Key" with x is
    // passed over, "key" with k1 is taken, and the later k2 is not reached.
    target.LoadFromJson(qel::TJson::parse(
        R"({"url":"u","parameters":[{"name":"Key","value":"x"},{"name":"key","value":"k1"},)"
        R"({"name":"key","value":"k2"}]})"));
    EXPECT_EQ(target.GetKeyUrl(), QStringLiteral("k1"));
}

// One row of the extension table: a text and what four static functions of TShopifyMedia must say
// about it. Name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
struct MediaExtCase
{
    const char *Name;
    const char *Text;
    bool ImageExt;
    bool ImageFile;
    bool Model3DFile;
    const char *ContentType; // of the text taken as an extension
};

class ShopifyMediaExt : public testing::TestWithParam<MediaExtCase>
{
};

TEST_P(ShopifyMediaExt, ExtensionRules)
{
    // The same text goes to the functions for extensions and to those for file names, which shows
    // where the two kinds differ.
    const MediaExtCase &c = GetParam();
    const QString text = QString::fromUtf8(c.Text);
    EXPECT_EQ(TShopifyMedia::IsImageExt(text), c.ImageExt);
    EXPECT_EQ(TShopifyMedia::IsImageFile(text), c.ImageFile);
    EXPECT_EQ(TShopifyMedia::IsModel3DFile(text), c.Model3DFile);
    EXPECT_EQ(TShopifyMedia::FileExtensionToMediaContetntType(text),
              QString::fromUtf8(c.ContentType));
}

// Extension checks are exact: ".png" is an image, ".PNG" is not and falls back to VIDEO. File
// checks ignore case and surrounding spaces, so " photo.PNG " is an image file. "chair.USDZ" is a
// 3D model file, but as a whole name it is no known extension and gives VIDEO, as do ".txt" and
// "png" without its dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopifyMediaExt,
    testing::Values(MediaExtCase{"PngExt", ".png", true, true, false, "IMAGE"},
                    MediaExtCase{"CapitalPngExt", ".PNG", false, true, false, "VIDEO"},
                    MediaExtCase{"CapitalFile", " photo.PNG ", false, true, false, "VIDEO"},
                    MediaExtCase{"GlbExt", ".glb", false, false, true, "MODEL_3D"},
                    MediaExtCase{"UsdzFile", "chair.USDZ", false, false, true, "VIDEO"},
                    MediaExtCase{"TextFileExt", ".txt", false, false, false, "VIDEO"},
                    MediaExtCase{"Mp4Ext", ".mp4", false, false, false, "VIDEO"},
                    MediaExtCase{"NoDot", "png", false, false, false, "VIDEO"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(ShopifyObjectModel, SupportedFormatFilterListsTwelveExtensionsThenAllFiles)
{
    const QString filter = TShopifyMedia::SupportedFormatFilter();
    EXPECT_TRUE(filter.startsWith(QStringLiteral("Png (*.png)|*.png|Jpg (*.jpg)|*.jpg|")));
    EXPECT_TRUE(filter.contains(QStringLiteral("|Usdz (*.usdz)|*.usdz|All files|*.*")));
    EXPECT_TRUE(filter.endsWith(QStringLiteral("All files|*.*")));
    // Each format entry has a closing bracket before its bar, as in "(*.png)|*.png". The final
    // "All files|*.*" has none, so it is not counted and the result is the number of extensions.
    EXPECT_EQ(filter.count(QStringLiteral(")|*.")), 12);
}
