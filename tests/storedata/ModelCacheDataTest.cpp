/*
 * Runs the cache models against a real database file made anew for each test. SetUp opens it
 * through TDataApp and registers that object as the IDataConnection service, which is where the
 * models get their data, since none is handed a connection. Tests put rows in with plain SQL, then
 * look at the outcome from two sides: Ids walks the data set a model has loaded, while Column
 * queries the table without going through a model. Saves go through Update, where the fields
 * changed on an entity decide which columns are written.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "Qel.FMX.Platform.h"
#include "Shopify.Data.App.h"
#include "Shopify.Model.CacheData.InventoryItem.h"
#include "Shopify.Model.CacheData.InventoryLevels.h"
#include "Shopify.Model.CacheData.Locations.h"
#include "Shopify.Model.CacheData.Product.Media.h"
#include "Shopify.Model.CacheData.Product.h"
#include "Shopify.Model.CacheData.Variant.h"
#include "Shopify.Model.Entity.h"

// Readable failure messages for texts.
inline void PrintTo(const QString &AValue, std::ostream *AOut)
{
    *AOut << '"' << AValue.toStdString() << '"';
}

namespace {
// A store database in a temporary folder, registered as the data connection the models find.
class ModelCacheData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FApp = std::make_shared<TDataApp>();
        // The file name is supplied by a callable, which has to be in place before Reconnect uses
        // it. It captures the fixture, so the connection must not outlive the test.
        FApp->SetFileSource(
            [this] { return TDataApp::DatabaseFileName(FDir.path(), QStringLiteral("models")); });
        // No test creates a table: the ones used below exist once this call has returned.
        FApp->Reconnect();
        PlatformServiceAdd<IDataConnection>(FApp);
    }
    // The registration goes first and then the fixture's own reference, so the database can be
    // released before FDir deletes the folder.
    void TearDown() override
    {
        PlatformServiceRemove(IDataConnection::IID());
        FApp.reset();
    }

    // A failure is reported with the SQL text but leaves only this function; the calling test
    // carries on.
    void Exec(const QString &ASQL, const QVariantList &AParams = {})
    {
        ASSERT_TRUE(FApp->ExecSQL(ASQL, AParams)) << ASQL.toStdString();
    }
    // IDs are padded to two digits, p00, p01 and so on, so that text order equals number order for
    // up to 100 rows. The vendor is left unset.
    void AddProducts(int ACount)
    {
        for (int i = 0; i < ACount; ++i)
            Exec(QStringLiteral("INSERT INTO products (id, title) VALUES (?, ?)"),
                 {QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')),
                  QStringLiteral("Title %1").arg(i)});
    }
    // Column AField of every row of ASQL, in order, joined with ",".
    QString Column(const QString &ASQL, const QString &AField = QStringLiteral("id"))
    {
        std::vector<QSqlRecord> rows;
        FApp->OpenRows(ASQL, rows);
        QStringList values;
        for (const QSqlRecord &r : rows)
            values << r.value(AField).toString();
        return values.join(QLatin1Char(','));
    }
    // Moves the cursor and leaves it at the end. "<closed>" tells a data set that isn't open from
    // an open one without rows, which gives an empty text.
    static QString Ids(TQelDataSet *AData, const QString &AField = QStringLiteral("id"))
    {
        QStringList values;
        if (!AData->Active())
            return QStringLiteral("<closed>");
        for (AData->First(); !AData->Eof(); AData->Next())
            values << AData->FieldByName(AField)->AsString();
        return values.join(QLatin1Char(','));
    }
    // Title and vendor exist as fields but get no value here; a test calls SetValue on those it
    // wants saved.
    static std::unique_ptr<TEntityProduct> Product(const QString &AId)
    {
        auto e = std::make_unique<TEntityProduct>(QStringLiteral("products"));
        e->CreateField(QStringLiteral("id"))->SetFieldValue(AId);
        e->CreateField(QStringLiteral("title"));
        e->CreateField(QStringLiteral("vendor"));
        return e;
    }
    // Going through the base reference picks the Refresh that takes arguments, whatever Refresh
    // the concrete model declares itself.
    template <class T> static void Refresh(T &AModel, const TModelArgs &AArgs)
    {
        static_cast<TModelAbstract &>(AModel).Refresh(AArgs);
    }

    // Declared before FApp and therefore destroyed after it, so the folder outlasts the fixture's
    // hold on the database.
    QTemporaryDir FDir;
    std::shared_ptr<TDataApp> FApp;
};

// The index counts from zero: index 2 with 3 records skips 2 * 3 = 6 rows and gives p06 to p08.
TModelArgs PageArgs(int AIndex, int ACount)
{
    return {{QStringLiteral("PageIndex"), AIndex}, {QStringLiteral("RecCount"), ACount}};
}

TEST_F(ModelCacheData, PagesByIndexAndCountAndKeepsPagingWhenEitherIsMissing)
{
    AddProducts(10);
    TModelCacheDataProducts model;
    struct Case
    {
        const char *Name;
        TModelArgs Args;
        QString Expected;
    };
    // One model runs these cases in order, and the order matters: the two "keeps the last" cases
    // expect p06 to p08 only because the third page was read just before. In the last case the
    // filter comes before the paging: p05 to p09 remain, index 1 of 2 skips p05 and p06, and p07
    // and p08 are left.
    const std::vector<Case> cases{
        {"first page", PageArgs(0, 3), QStringLiteral("p00,p01,p02")},
        {"third page", PageArgs(2, 3), QStringLiteral("p06,p07,p08")},
        {"no paging keeps the last", {}, QStringLiteral("p06,p07,p08")},
        {"index alone keeps the last",
         {{QStringLiteral("PageIndex"), 0}},
         QStringLiteral("p06,p07,p08")},
        {"short last page", PageArgs(3, 3), QStringLiteral("p09")},
        {"past the end", PageArgs(5, 3), QString()},
        {"where with paging",
         {{QStringLiteral("where"), QStringLiteral("id > 'p04'")},
          {QStringLiteral("PageIndex"), 1},
          {QStringLiteral("RecCount"), 2}},
         QStringLiteral("p07,p08")},
    };
    for (const Case &c : cases) {
        Refresh(model, c.Args);
        EXPECT_EQ(Ids(model.ViewData()), c.Expected) << c.Name;
        // Past the end the data set is open but empty, since page 5 would start at row 15 of 10;
        // HasData has to be false there too.
        EXPECT_EQ(model.HasData(), !c.Expected.isEmpty()) << c.Name;
    }
}

TEST_F(ModelCacheData, FailedRefreshLeavesTheQueryClosed)
{
    AddProducts(2);
    TModelCacheDataProducts model;
    // A successful refresh comes first so that there are rows to lose. The unknown column then
    // makes the query fail, and the old rows must not stay visible as if they were the new result.
    Refresh(model, {});
    ASSERT_TRUE(model.HasData());
    Refresh(model, {{QStringLiteral("where"), QStringLiteral("no_such_column = 1")}});
    EXPECT_FALSE(model.ViewData()->Active());
    EXPECT_FALSE(model.HasData());
}

struct VariantCase
{
    const char *Name;
    TModelArgs Args;
    QString Expected; // "<closed>" when the query must stay closed
};

void PrintTo(const VariantCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ModelCacheDataVariants : public ModelCacheData,
                               public ::testing::WithParamInterface<VariantCase>
{
};

TEST_P(ModelCacheDataVariants, ReadsTheVariantsOfTheGivenProducts)
{
    // Each entry is "variant:product". Both parts are bound as parameters, so the quote in x'y
    // needs no escaping on the way in.
    const QStringList rows{QStringLiteral("v1:a"), QStringLiteral("v2:a"),
                           QStringLiteral("v3:b"), QStringLiteral("v4:c"),
                           QStringLiteral("v5:d"), QStringLiteral("v6:x'y")};
    for (const QString &r : rows)
        Exec(QStringLiteral("INSERT INTO variants (id, id_parent) VALUES (?, ?)"),
             {r.section(QLatin1Char(':'), 0, 0), r.section(QLatin1Char(':'), 1)});
    TModelCacheDataVariants model;
    Refresh(model, GetParam().Args);
    EXPECT_EQ(Ids(model.ViewData()), GetParam().Expected);
}

// The forms differ in which argument names the products. The order of a list doesn't matter: x'y
// before d still gives v5,v6. A blank ID counts as none, and without a usable ID the query stays
// closed instead of returning the variants of every product.
INSTANTIATE_TEST_SUITE_P(
    Forms, ModelCacheDataVariants,
    ::testing::Values(
        VariantCase{"single",
                    {{QStringLiteral("ProductID"), QStringLiteral("a")}},
                    QStringLiteral("v1,v2")},
        VariantCase{"several",
                    {{QStringLiteral("ProductIDs"),
                      QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}},
                    QStringLiteral("v1,v2,v3,v4")},
        VariantCase{"quote in a listed id",
                    {{QStringLiteral("ProductIDs"),
                      QStringList{QStringLiteral("x'y"), QStringLiteral("d")}}},
                    QStringLiteral("v5,v6")},
        VariantCase{"single id wins over the list",
                    {{QStringLiteral("ProductIDs"), QStringList{QStringLiteral("b")}},
                     {QStringLiteral("ProductID"), QStringLiteral("c")}},
                    QStringLiteral("v4")},
        VariantCase{
            "only refresh", {{QStringLiteral("OnlyRefresh"), true}}, QStringLiteral("<closed>")},
        VariantCase{"blank id",
                    {{QStringLiteral("ProductID"), QStringLiteral(" ")}},
                    QStringLiteral("<closed>")},
        VariantCase{"no arguments", {}, QStringLiteral("<closed>")}),
    [](const auto &AInfo) {
        // GoogleTest names may hold only letters, digits and underscores, so "blank id" becomes
        // "blank_id".
        std::string name = AInfo.param.Name;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(ModelCacheData, NewProductIsInsertedAndASecondSaveStillReachesTheCache)
{
    TModelCacheDataProducts model;
    // The table is empty, so the first save has to insert this row. The quotes in the title would
    // break SQL that had the value pasted in.
    auto e = Product(QStringLiteral("newid_638000000000"));
    e->FieldValue(QStringLiteral("title"))->SetValue(QStringLiteral("O'Neil's hat"));
    ASSERT_TRUE(model.Update(e.get()));
    EXPECT_EQ(Column(QStringLiteral("SELECT * FROM products"), QStringLiteral("title")),
              QStringLiteral("O'Neil's hat"));

    // The same entity is saved again under the same ID. It has to change the row it inserted
    // before, which the count of 1 confirms.
    e->FieldValue(QStringLiteral("title"))->SetValue(QStringLiteral("Second"));
    ASSERT_TRUE(model.Update(e.get()));
    EXPECT_EQ(Column(QStringLiteral("SELECT * FROM products"), QStringLiteral("title")),
              QStringLiteral("Second"));
    EXPECT_EQ(FApp->GetCountTableRows(QStringLiteral("products")), 1);
}

TEST_F(ModelCacheData, UpdateWritesOnlyModifiedColumnsAndNothingWithoutChanges)
{
    AddProducts(2);
    TModelCacheDataProducts model;
    auto e = Product(QStringLiteral("p01"));
    e->FieldValue(QStringLiteral("id"))->SetValue(QStringLiteral("p01-changed"));
    EXPECT_FALSE(model.Update(e.get())) << "id alone is never written";
    EXPECT_FALSE(model.Update(nullptr));
    EXPECT_EQ(Column(QStringLiteral("SELECT * FROM products")), QStringLiteral("p00,p01"));

    // The ID tells Update which row to change, so the real key is put back before the next save.
    e->FieldValue(QStringLiteral("id"))->SetFieldValue(QStringLiteral("p01"));
    e->FieldValue(QStringLiteral("vendor"))->SetValue(QStringLiteral("Acme"));
    ASSERT_TRUE(model.Update(e.get()));
    EXPECT_EQ(
        Column(QStringLiteral("SELECT * FROM products ORDER BY id"), QStringLiteral("vendor")),
        QStringLiteral(",Acme"));
    // The entity's title field was never given a value. Writing unmodified columns as well would
    // have wiped "Title 1".
    EXPECT_EQ(Column(QStringLiteral("SELECT * FROM products ORDER BY id"), QStringLiteral("title")),
              QStringLiteral("Title 0,Title 1"));
}

TEST_F(ModelCacheData, MassUpdateChangesEverySelectedProduct)
{
    AddProducts(3);
    TModelCacheDataProducts model;
    // This ID belongs to no product. The selected IDs name the rows to change, so p01, lying
    // between them, keeps its empty vendor.
    auto e = Product(QStringLiteral("mass_editor"));
    e->SetSelected({QStringLiteral("p00"), QStringLiteral("p02")});
    e->FieldValue(QStringLiteral("vendor"))->SetValue(QStringLiteral("Bulk"));
    ASSERT_TRUE(model.Update(e.get()));
    EXPECT_EQ(
        Column(QStringLiteral("SELECT * FROM products ORDER BY id"), QStringLiteral("vendor")),
        QStringLiteral("Bulk,,Bulk"));
    EXPECT_EQ(FApp->GetCountTableRows(QStringLiteral("products")), 3) << "no placeholder row";
}

TEST_F(ModelCacheData, VariantAndInventoryUpdatesReachTheirTables)
{
    Exec(QStringLiteral("INSERT INTO variants (id, id_parent, price) VALUES ('v1', 'a', 1.5)"));
    Exec(QStringLiteral(
        "INSERT INTO inventory_levels (id, inventory_item_id, available) VALUES ('l1', 'i1', 3)"));
    TEntityVariant v(QStringLiteral("variants"));
    v.CreateField(QStringLiteral("id"))->SetFieldValue(QStringLiteral("v1"));
    v.CreateField(QStringLiteral("price"))->SetValue(19.99);
    v.CreateField(QStringLiteral("taxable"))->SetValue(true);
    TModelCacheDataVariants variants;
    ASSERT_TRUE(variants.Update(&v));
    EXPECT_EQ(Column(QStringLiteral("SELECT * FROM variants"), QStringLiteral("price")),
              QStringLiteral("19.99"));
    // The boolean is stored as a number, so true reads back as 1.
    EXPECT_EQ(Column(QStringLiteral("SELECT * FROM variants"), QStringLiteral("taxable")),
              QStringLiteral("1"));

    TEntity level(QStringLiteral("inventory_levels"));
    level.CreateField(QStringLiteral("id"))->SetFieldValue(QStringLiteral("l1"));
    level.CreateField(QStringLiteral("available"))->SetValue(7);
    TModelCacheDataInventoryLevel levels;
    ASSERT_TRUE(levels.Update(&level));
    // Reads the saved value back through the model, which covers the update and the keyed read
    // together.
    Refresh(levels, {{QStringLiteral("InventotyID"), QStringLiteral("i1")}});
    EXPECT_EQ(Ids(levels.ViewData(), QStringLiteral("available")), QStringLiteral("7"));
}

TEST_F(ModelCacheData, KeyedModelsReadTheirOneKey)
{
    Exec(QStringLiteral("INSERT INTO inventory_items (id, variant_id) VALUES ('i1', 'v1')"));
    Exec(
        QStringLiteral("INSERT INTO inventory_levels (id, inventory_item_id) VALUES ('l1', 'i1')"));
    Exec(QStringLiteral("INSERT INTO images (id, id_parent) VALUES ('m1', 'a'), ('m2', 'a'), "
                        "('m3', 'b')"));
    TModelCacheDataInventoryItem item;
    Refresh(item, {{QStringLiteral("ID"), QStringLiteral("i1")}});
    EXPECT_EQ(Ids(item.ViewData()), QStringLiteral("i1"));
    TModelCacheDataInventoryLevel level;
    Refresh(level, {{QStringLiteral("InventoryID"), QStringLiteral("i1")}});
    EXPECT_FALSE(level.HasData()) << "the level model reads its own argument name only";
    // The argument name has to match the model's spelling letter for letter; another spelling
    // doesn't raise an error but just gives no data.
    Refresh(level, {{QStringLiteral("InventotyID"), QStringLiteral("i1")}});
    EXPECT_EQ(Ids(level.ViewData()), QStringLiteral("l1"));

    TModelCacheDataProductMedia media;
    Refresh(media, {{QStringLiteral("ProductID"), QStringLiteral("a")}});
    EXPECT_EQ(Ids(media.ViewData()), QStringLiteral("m1,m2"));
    // Without arguments the removal works on what the last Refresh loaded. That was product a, so
    // m1 and m2 go and m3 of product b stays.
    media.RemoveProductMedia();
    EXPECT_EQ(Column(QStringLiteral("SELECT * FROM images")), QStringLiteral("m3"));
    // The IDs passed here are those of images, not of products. m3 is the only row left, so the
    // table ends up empty.
    EXPECT_TRUE(media.RemoveProductMedia({QStringLiteral("m3"), QStringLiteral("x') OR ('1'='1")}));
    EXPECT_EQ(FApp->GetCountTableRows(QStringLiteral("images")), 0);
}

TEST_F(ModelCacheData, CopiesRowsByFieldNameWithTheIdAsImage)
{
    AddProducts(3);
    TModelCacheDataProducts model;
    Refresh(model, {});
    // Copying has to walk the rows, so the cursor is parked on a known row to check afterwards
    // that it was put back.
    model.ViewData()->SetRecNo(2);
    TQelDataSet target;
    // The target has no "id" field: the source ID goes to "image", "title" is matched by name, and
    // "extra" has no source and stays empty.
    target.AddField(QStringLiteral("image"), TFieldType::ftWideString, 255);
    target.AddField(QStringLiteral("title"), TFieldType::ftWideString, 255);
    target.AddField(QStringLiteral("extra"), TFieldType::ftWideString, 20);
    target.Open();
    model.CopyDataSetTo(&target);
    EXPECT_EQ(Ids(&target, QStringLiteral("image")), QStringLiteral("p00,p01,p02"));
    EXPECT_EQ(Ids(&target, QStringLiteral("title")), QStringLiteral("Title 0,Title 1,Title 2"));
    EXPECT_EQ(Ids(&target, QStringLiteral("extra")), QStringLiteral(",,"));
    EXPECT_EQ(model.ViewData()->RecNo(), 2);

    // No location was inserted, so this copy adds nothing; it must not clear the three rows
    // already in the target either.
    TModelCacheDataLocations empty;
    Refresh(empty, {});
    empty.CopyDataSetTo(&target);
    EXPECT_EQ(target.RecordCount(), 3);
}

TEST_F(ModelCacheData, OpenQueryAppendsOneEntityPerRow)
{
    AddProducts(2);
    // The second argument lists the key fields, which AddEntity fills and Locate searches by.
    TEntityList list(QStringLiteral("products"), {QStringLiteral("id")});
    // An entity present beforehand shows that the query appends: 1 + 2 rows gives 3.
    list.AddEntity(QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(FApp->OpenQuery(QStringLiteral("  "), list));
    ASSERT_TRUE(FApp->OpenQuery(QStringLiteral("SELECT id, title FROM products"), list));
    ASSERT_EQ(list.ItemsCount(), 3);
    const TEntityBase *p1 = list.Locate({QStringLiteral("p01")});
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->GetValueAsString(QStringLiteral("title")), QStringLiteral("Title 1"));
    // Loading must not count as editing, or a later save would treat every loaded column as
    // changed.
    EXPECT_FALSE(p1->IsModified());
    EXPECT_FALSE(p1->FieldValue(QStringLiteral("title"))->IsModified());
    // The connection's own settings are read the same way, by key and then by field name.
    EXPECT_EQ(FApp->Configuration()
                  .Locate({QStringLiteral("version")})
                  ->GetValueAsString(QStringLiteral("value")),
              QStringLiteral("9"));
}
} // namespace
