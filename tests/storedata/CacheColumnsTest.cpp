/*
 * Checks that the column descriptors of the product, collection and media tables agree with the
 * schema, with the fill's statement and with the values read back from a real database. A table's
 * item type is hidden behind the plain function pointers of a TColumnsCase, so one parameterised
 * suite can run the same steps on three unlike types. The fixture opens a fresh store, binds an
 * object parsed from JSON, runs the statement and compares the stored row with the descriptor's
 * own values as "name=text" lists. The remaining tests use the product descriptor alone: its reply
 * update, its selection places and its match with the grid's fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <type_traits>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "Shopify.API.Types.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.CacheTask.Collections.h"
#include "Shopify.CacheTask.Images.h"
#include "Shopify.CacheTask.Products.h"
#include "Shopify.Data.App.h"
#include "Shopify.ViewModel.Products.h"

namespace {
// Two versions of one store object, every column's value differing between them and from the
// table's default, the second the newer edit.
const char *const KProductOld = R"({"id": "gid://shopify/Product/7", "handle": "mug",
    "title": "Mug", "status": "DRAFT", "productType": "Cups", "vendor": "Clay Co",
    "description": "A mug", "descriptionHtml": "<p>A mug</p>", "tracksInventory": true,
    "totalInventory": 5, "totalVariants": 2, "hasOnlyDefaultVariant": true,
    "hasOutOfStockVariants": true, "isGiftCard": true,
    "seo": {"title": "Mug SEO", "description": "Mug text"}, "tags": ["a", "b"],
    "createdAt": "2024-01-01T10:00:00Z", "updatedAt": "2024-02-01T10:00:00Z",
    "publishedAt": "2024-03-01T10:00:00Z"})";
// The flags are true in the first version and false here. After the first fill a forgotten flag
// would show the column default 0 instead of 1, and after the second a flag missing from the
// update part would still show 1.
const char *const KProductNew = R"({"id": "gid://shopify/Product/7", "handle": "big-mug",
    "title": "Big mug", "status": "ACTIVE", "productType": "Jugs", "vendor": "Stone Co",
    "description": "A big mug", "descriptionHtml": "<p>A big mug</p>", "tracksInventory": false,
    "totalInventory": 9, "totalVariants": 3, "hasOnlyDefaultVariant": false,
    "hasOutOfStockVariants": false, "isGiftCard": false,
    "seo": {"title": "Big SEO", "description": "Big text"}, "tags": ["c"],
    "createdAt": "2024-01-02T10:00:00Z", "updatedAt": "2024-04-01T10:00:00Z",
    "publishedAt": "2024-05-01T10:00:00Z"})";
const char *const KCollectionOld = R"({"id": "gid://shopify/Collection/3", "handle": "summer",
    "title": "Summer", "description": "Sun", "descriptionHtml": "<p>Sun</p>",
    "seo": {"title": "Summer SEO", "description": "Summer text"},
    "ruleSet": {"appliedDisjunctively": false,
                "rules": [{"column": "TAG", "relation": "EQUALS", "condition": "sun"}]},
    "productsCount": 4, "sortOrder": "MANUAL", "updatedAt": "2024-02-01T10:00:00Z"})";
// The rule set goes from one rule to null, so this pair also covers a newer edit that takes
// something away.
const char *const KCollectionNew = R"({"id": "gid://shopify/Collection/3", "handle": "winter",
    "title": "Winter", "description": "Snow", "descriptionHtml": "<p>Snow</p>",
    "seo": {"title": "Winter SEO", "description": "Winter text"}, "ruleSet": null,
    "productsCount": 8, "sortOrder": "BEST_SELLING", "updatedAt": "2024-04-01T10:00:00Z"})";
// A medium as the row keeps it: "position" is its place in the product's list.
const char *const KMediaOld = R"({"id": "gid://shopify/MediaImage/5", "alt": "Front",
    "mediaContentType": "IMAGE", "status": "READY", "image": {"url": "https://cdn/front.jpg"},
    "preview": {"image": {"url": "https://cdn/front-p.jpg", "width": 300, "height": 200,
                          "transformedSrc": "https://cdn/front-t.jpg"}}, "position": 1})";
// The medium turns from an image into a video: its address stands under "originalSource" instead
// of "image", and a "filename" appears that the older version lacks.
const char *const KMediaNew = R"({"id": "gid://shopify/MediaImage/5", "alt": "Clip",
    "mediaContentType": "VIDEO", "status": "PROCESSING", "filename": "clip.mp4",
    "originalSource": {"url": "https://cdn/clip.mp4"},
    "preview": {"image": {"url": "https://cdn/clip-p.jpg", "width": 640, "height": 480,
                          "transformedSrc": "https://cdn/clip-t.jpg"}}, "position": 2})";

// One cache table's descriptor seen without its item type.
struct TColumnsCase
{
    // Serves as the table name in SQL and as the suffix of the test's name, so it must hold
    // letters, digits and underscores only.
    const char *Name;
    // Captureless lambdas and static member functions both convert to these plain pointers, which
    // is what lets cases of different item types share one struct.
    QStringList (*Names)();
    QString (*FillSQL)();
    // Binds the store object of the JSON text to the fill's statement.
    void (*Bind)(QSqlQuery &AQuery, const char *AJson);
    // The values the row must hold, column by column, for the store object.
    QVariantList (*Values)(const char *AJson);
    // Filled in this order: Old makes the row, then New must replace it. Both texts carry the same
    // id, otherwise the second fill would add a row.
    const char *Old;
    const char *New;
};

// TItem may be const, because the product and media descriptors are typed on const items. Loading
// needs a changeable object, so the const is taken off for the local and the result.
template <class TItem> std::remove_const_t<TItem> Read(const char *AJson)
{
    std::remove_const_t<TItem> item;
    item.LoadFromJson(qel::TJson::parse(AJson));
    return item;
}

// Asks for the three uses together, so the list doesn't depend on which of them a column takes
// part in.
template <class TItem> QStringList AllNames(const qel::TCacheColumns<TItem> &AColumns)
{
    return AColumns.Names(qel::KFill | qel::KReply | qel::KMerchant);
}

// TItem is deduced from the descriptor and the item alike, so their constness must match exactly.
// The column list is walked without a filter, and Expected pairs value i with name i of AllNames,
// so both must yield the same columns in the same order.
template <class TItem>
QVariantList AllValues(const qel::TCacheColumns<TItem> &AColumns, TItem &AItem)
{
    QVariantList values;
    for (const auto &column : AColumns.Columns())
        values << column.Value(AItem);
    return values;
}

const TColumnsCase KProducts{"products",
                             [] { return AllNames(qel::ProductColumns()); },
                             &TProductCacheTask::UpsertSQL,
                             [](QSqlQuery &AQuery, const char *AJson) {
                                 const TShopifyProduct product = Read<const TShopifyProduct>(AJson);
                                 // The product is gone by the time Fill executes the query, so
                                 // what is bound here must not refer back to it.
                                 qel::ProductColumns().Bind(AQuery, product, qel::KFill);
                             },
                             [](const char *AJson) {
                                 const TShopifyProduct product = Read<const TShopifyProduct>(AJson);
                                 return AllValues(qel::ProductColumns(), product);
                             },
                             KProductOld,
                             KProductNew};

const TColumnsCase KCollections{"collections",
                                [] { return AllNames(qel::CollectionColumns()); },
                                &TCollectionCacheTask::UpsertSQL,
                                [](QSqlQuery &AQuery, const char *AJson) {
                                    // Not const, unlike the product: the collection descriptor is
                                    // typed on a changeable item, and AllValues would not compile
                                    // with a const one.
                                    TShopifyCollection collection = Read<TShopifyCollection>(AJson);
                                    qel::CollectionColumns().Bind(AQuery, collection, qel::KFill);
                                },
                                [](const char *AJson) {
                                    TShopifyCollection collection = Read<TShopifyCollection>(AJson);
                                    return AllValues(qel::CollectionColumns(), collection);
                                },
                                KCollectionOld,
                                KCollectionNew};

// The row of a medium of KMedia* of the product 7.
template <class TResult>
TResult WithMediaRow(const char *AJson, const std::function<TResult(const qel::TMediaRow &)> &AUse)
{
    // The row keeps a pointer to this local, so it is handed to a callback while the medium lives
    // instead of being returned. The callback's result must not point into it.
    const TShopifyMedia media = Read<const TShopifyMedia>(AJson);
    // The place in the list is read from the JSON separately and passed beside the medium; a text
    // without it would give 0, while the two used here give 1 and 2.
    const int position = qel::TJson::parse(AJson).value("position", 0);
    return AUse({&media, QStringLiteral("gid://shopify/Product/7"), position, media.Alt()});
}

// The media descriptor belongs to the table named "images".
const TColumnsCase KMedia{
    "images",
    [] { return AllNames(qel::MediaColumns()); },
    &TProductMediaCacheTask::UpsertSQL,
    [](QSqlQuery &AQuery, const char *AJson) {
        // The result type has to be spelled out, since it cannot be deduced from a lambda passed
        // as a std::function.
        WithMediaRow<void>(AJson, [&AQuery](const qel::TMediaRow &ARow) {
            qel::MediaColumns().Bind(AQuery, ARow, qel::KFill);
        });
    },
    [](const char *AJson) {
        return WithMediaRow<QVariantList>(
            AJson, [](const qel::TMediaRow &ARow) { return AllValues(qel::MediaColumns(), ARow); });
    },
    KMediaOld,
    KMediaNew};

// A store database made by the schema scripts, in a temporary folder.
class CacheStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FApp.SetFileSource(
            [this] { return TDataApp::DatabaseFileName(FDir.path(), QStringLiteral("columns")); });
        // Makes the file and its tables, so each test starts with empty tables and a current
        // schema.
        FApp.Reconnect();
    }

    QStringList SchemaNames(const QString &ATable)
    {
        QStringList names;
        QSqlQuery info(FApp.Database());
        EXPECT_TRUE(info.exec(QStringLiteral("PRAGMA table_info(") + ATable + QLatin1Char(')')));
        while (info.next())
            names << info.value(1).toString();
        return names;
    }

    void Fill(const TColumnsCase &ACase, const char *AJson)
    {
        QSqlQuery query(FApp.Database());
        // Prepared before binding, because the bound values belong to the prepared statement. A
        // failed assertion leaves only this helper; the test goes on and then fails in Row for
        // want of a row.
        ASSERT_TRUE(query.prepare(ACase.FillSQL())) << query.lastError().text().toStdString();
        ACase.Bind(query, AJson);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }

    // The one row of ATable, column by column of ANames, as "name=text; ..." (NULL as
    // "<null>"), so that a column left at its default or bound to another's value shows by name.
    std::string Row(const QString &ATable, const QStringList &ANames)
    {
        // Values are fetched by name from the whole record, so a descriptor whose order differs
        // from the table's doesn't disturb this comparison; the order has a test of its own.
        QSqlQuery query(FApp.Database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM ") + ATable));
        EXPECT_TRUE(query.next());
        QStringList row;
        for (const QString &name : ANames)
            row << name + QLatin1Char('=') + Text(query.record().value(name));
        // A second row would mean that the fill inserted beside the existing id instead of
        // updating it.
        EXPECT_FALSE(query.next()) << "one row only";
        return row.join(QStringLiteral("; ")).toStdString();
    }

    static std::string Expected(const QStringList &ANames, const QVariantList &AValues)
    {
        QStringList row;
        // value(i) gives an invalid variant past the end of the list, so missing values appear as
        // "<null>" in the message rather than stopping the run.
        for (qsizetype i = 0; i < ANames.size(); ++i)
            row << ANames[i] + QLatin1Char('=') + Text(AValues.value(i));
        return row.join(QStringLiteral("; ")).toStdString();
    }

    // A null text is bound as NULL.
    static QString Text(const QVariant &AValue)
    {
        // In Qt 6 a variant holding a null QString doesn't itself count as null, so the text is
        // asked as well. Without that, a null text would print as empty and differ from the NULL
        // read back from the table.
        const bool null = AValue.isNull() ||
                          (AValue.typeId() == QMetaType::QString && AValue.toString().isNull());
        // Compared as text, so a descriptor must give values in their stored form: a bool variant
        // would print "true" where the integer column gives "1".
        return null ? QStringLiteral("<null>") : AValue.toString();
    }

    // Declared before FApp and so destroyed after it: the module goes first, then the folder
    // holding its file is removed.
    QTemporaryDir FDir;
    TDataApp FApp;
};

class CacheColumns : public CacheStore, public ::testing::WithParamInterface<TColumnsCase>
{
};

TEST_P(CacheColumns, NameTheSchemasColumnsInItsOrder)
{
    EXPECT_EQ(GetParam().Names(), SchemaNames(QLatin1String(GetParam().Name)));
}

TEST_P(CacheColumns, FillWritesEveryColumnAndANewerEditReplacesEachButTheKey)
{
    const TColumnsCase &c = GetParam();
    const QString table = QLatin1String(c.Name);
    const QStringList names = c.Names();
    Fill(c, c.Old);
    EXPECT_EQ(Row(table, names), Expected(names, c.Values(c.Old)));
    // The same id meets the row just written, which takes the statement down its conflict path.
    Fill(c, c.New);
    EXPECT_EQ(Row(table, names), Expected(names, c.Values(c.New)));
}

INSTANTIATE_TEST_SUITE_P(Tables, CacheColumns, ::testing::Values(KProducts, KCollections, KMedia),
                         [](const ::testing::TestParamInfo<TColumnsCase> &AInfo) {
                             return AInfo.param.Name;
                         });

// A product read again from the store outside the fill replaces every column of its row.
TEST_F(CacheStore, ProductReplyUpdateWritesEveryColumn)
{
    const QStringList names = KProducts.Names();
    Fill(KProducts, KProductOld);
    const TShopifyProduct product = Read<const TShopifyProduct>(KProductNew);
    const qel::TProductColumns &columns = qel::ProductColumns();
    // The statement and its parameters are built by separate calls, so both need the same use
    // flag; otherwise placeholders and values would not line up.
    ASSERT_TRUE(
        FApp.ExecSQL(columns.UpdateSQL(qel::KReply), columns.UpdateParams(product, qel::KReply)));
    EXPECT_EQ(Row(QStringLiteral("products"), names),
              Expected(names, KProducts.Values(KProductNew)));
}

// The product documents ask for the columns in an order of their own: every column has its
// place in it, and no two the same.
TEST(ProductColumns, NumberThePlacesOfTheSelectionOnceEach)
{
    QList<int> places;
    QList<int> expected;
    for (const auto &column : qel::ProductColumns().Columns()) {
        places << column.Place;
        // Grows by one per column, giving 1, 2, 3 and so on up to the number of columns.
        expected << static_cast<int>(expected.size()) + 1;
    }
    // Once sorted, a gap or a repeat shows as a difference: places 1, 2, 2, 4 would not equal 1,
    // 2, 3, 4.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, expected);
}

// The products grid's table keeps an order and sizes of its own; it holds the thumbnail's
// field and every column of the products table.
TEST(ProductColumns, AllHaveAFieldInTheProductsViewTable)
{
    TViewModelProducts model;
    const TQelDataSet *view = model.ViewData();
    QStringList fields;
    for (int i = 0; i < view->FieldCount(); ++i)
        fields << view->Field(i)->FieldName();
    QStringList expected = KProducts.Names();
    expected.prepend(QStringLiteral("image"));
    // Both sides are sorted because the grid has its own order. They stay lists rather than sets,
    // so a field present twice fails too.
    fields.sort();
    expected.sort();
    EXPECT_EQ(fields, expected);
}
} // namespace
