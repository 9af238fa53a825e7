/*
 * Exercises TDataApp on real SQLite files in a temporary folder: making the schema, rebuilding
 * older files, setting damaged ones aside, running statements and transactions, and keeping a
 * connection per thread. The fixture supplies the file name through a callback but leaves
 * Reconnect to the test, so a test can first put an old or broken file in place. Results are
 * mostly read through a second, independent connection, which shows what reached the file rather
 * than what the module believes. The later tests coordinate threads and lifetimes, and the last
 * runs this same program as a child process to observe its exit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include "ChildProcess.h"
#include "Qel.DataSet.CacheQuery.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Data.App.h"
#include "Shopify.Data.Connection.h"

namespace {
// A temporary data folder with a store database opened through TDataApp; checks read the file
// through a connection of their own.
class DataApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The callback reads FStore whenever it is called, so a test switches stores by changing
        // FStore and calling Reconnect. No file is opened here.
        FApp.SetFileSource([this] { return TDataApp::DatabaseFileName(FDir.path(), FStore); });
    }

    void TearDown() override { CloseCheck(); }

    void CloseCheck()
    {
        // The member must let go of the connection before it is removed by name, as QtSql
        // complains about removing one that is still referenced. Damage tests also call this
        // midway, so that the file's bytes can be read and replaced with no check connection open.
        FCheck = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("data_check"));
    }

    QString File(const QString &AStore = QStringLiteral("mystore")) const
    {
        return FDir.filePath(AStore + QStringLiteral(".db"));
    }

    // A second connection to the store's file (made lazily, after the file exists).
    QSqlDatabase &Check()
    {
        // A default-made database is not valid, so the first call, and the first one after
        // CloseCheck, opens the connection anew.
        if (!FCheck.isValid()) {
            FCheck =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("data_check"));
            // File() without an argument is "mystore", whatever FStore holds at the moment.
            FCheck.setDatabaseName(File());
            EXPECT_TRUE(FCheck.open());
        }
        return FCheck;
    }

    void CheckExec(const QString &ASQL)
    {
        QSqlQuery q(Check());
        ASSERT_TRUE(q.exec(ASQL)) << q.lastError().text().toStdString();
    }

    QString CheckValue(const QString &ASQL)
    {
        QSqlQuery q(Check());
        EXPECT_TRUE(q.exec(ASQL)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    QStringList Tables()
    {
        QStringList names;
        QSqlQuery q(Check());
        // Ordered by rowid, which follows the order of creation in a new file, so comparing with
        // AllTables checks the order of the schema scripts too. A failed query leaves the list
        // empty and fails that comparison.
        q.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    // Writes a file the way an older program version left it.
    void WriteOldFile(const QStringList &AStatements)
    {
        for (const QString &s : AStatements)
            CheckExec(s);
    }

    // First of the members, so destroyed last, after the module that has its file open in this
    // folder.
    QTemporaryDir FDir;
    QString FStore = QStringLiteral("mystore");
    TDataApp FApp;
    QSqlDatabase FCheck;
};

// Listed in the order in which a new file gets its tables, since Tables() is compared with it as a
// list.
const QStringList AllTables{QStringLiteral("configuration"),    QStringLiteral("products"),
                            QStringLiteral("collections"),      QStringLiteral("variants"),
                            QStringLiteral("options"),          QStringLiteral("images"),
                            QStringLiteral("collection_image"), QStringLiteral("variant_image"),
                            QStringLiteral("inventory_items"),  QStringLiteral("inventory_levels"),
                            QStringLiteral("locations")};

TEST_F(DataApp, NewStoreGetsElevenTablesAndVersionNine)
{
    FApp.Reconnect();
    EXPECT_EQ(FApp.DatabaseFile(), File());
    EXPECT_EQ(Tables(), AllTables);
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT value FROM configuration WHERE name = 'version'")),
              QStringLiteral("9"));
    EXPECT_EQ(FApp.ConfigurationValue(QStringLiteral("version")), QStringLiteral("9"));
    // WAL mode is stored in the file, so a foreign connection can see it.
    EXPECT_EQ(CheckValue(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    // The busy timeout belongs to a connection and not to the file, so this has to be asked on the
    // module's own one. The value is in milliseconds.
    QSqlQuery timeout(FApp.Database());
    ASSERT_TRUE(timeout.exec(QStringLiteral("PRAGMA busy_timeout")) && timeout.next());
    EXPECT_EQ(timeout.value(0).toInt(), 10000);
}

struct TTableShape
{
    const char *Table;
    // Every column in order: "name TYPE", then "key" (PRIMARY KEY NOT NULL) or "not null",
    // then the default as declared; columns separated by "; ".
    const char *Columns;
    // Joined with commas; empty when the table has none beyond those SQLite makes itself.
    const char *Indexes; // own indexes, by name, sorted
};

class DataAppSchema : public DataApp, public ::testing::WithParamInterface<TTableShape>
{
protected:
    // The table's columns as the file declares them, written as TTableShape::Columns.
    QString DeclaredColumns(const QString &ATable)
    {
        QStringList columns;
        // The fields of table_info used here are 1 name, 2 type, 3 not-null flag, 4 default and 5
        // place in the primary key, which is 0 for a column outside it.
        QSqlQuery info(Check());
        EXPECT_TRUE(info.exec(QStringLiteral("PRAGMA table_info(") + ATable + QLatin1Char(')')));
        while (info.next()) {
            QString c = info.value(1).toString() + QLatin1Char(' ') + info.value(2).toString();
            const bool key = info.value(5).toInt() > 0;
            const bool notNull = info.value(3).toInt() != 0;
            if (key)
                c += notNull ? QStringLiteral(" key") : QStringLiteral(" key nullable");
            else if (notNull)
                c += QStringLiteral(" not null");
            // The default comes back as the source text of its expression. DEFAULT '' is therefore
            // seen with its two quotes and DEFAULT NULL as the word NULL, while a column without a
            // default gives a real null and adds nothing.
            if (!info.value(4).isNull())
                c += QLatin1Char(' ') + info.value(4).toString();
            columns << c;
        }
        return columns.join(QStringLiteral("; "));
    }
};

TEST_P(DataAppSchema, TableAsDeclared)
{
    const TTableShape &c = GetParam();
    FApp.Reconnect();
    const QString table = QString::fromUtf8(c.Table);
    EXPECT_EQ(DeclaredColumns(table), QString::fromUtf8(c.Columns));
    QStringList indexes;
    QSqlQuery idx(Check());
    // Names beginning with "sqlite_" are the automatic indexes behind primary keys and are left
    // out; sorting by name makes the joined list stable.
    ASSERT_TRUE(idx.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                        "tbl_name = '") +
                         table + QStringLiteral("' AND name NOT LIKE 'sqlite_%' ORDER BY name")));
    while (idx.next())
        indexes << idx.value(0).toString();
    EXPECT_EQ(indexes.join(QLatin1Char(',')), QString::fromUtf8(c.Indexes));
}

// The strings are exact, down to type sizes and quoted defaults, so a change to a schema script
// needs the same change here. variant_image, inventory_items and inventory_levels declare no
// primary key, which is why their id reads "not null" instead of "key".
INSTANTIATE_TEST_SUITE_P(
    Tables, DataAppSchema,
    ::testing::Values(
        TTableShape{"configuration", "name NVARCHAR2 key; value NVARCHAR2 not null", ""},
        TTableShape{"products",
                    "id NVARCHAR2 key; handle NVARCHAR2(255) ''; title NVARCHAR2(255) ''; "
                    "status NVARCHAR2(20); productType NVARCHAR2(128); vendor NVARCHAR2(128); "
                    "description NTEXT; descriptionHtml TEXT; tracksInventory INTEGER 0; "
                    "totalInventory INTEGER 0; totalVariants INTEGER 0; "
                    "hasOnlyDefaultVariant INTEGER 0; hasOutOfStockVariants INTEGER 0; "
                    "isGiftCard INTEGER 0; seo_title NVARCHAR2(255) NULL; "
                    "seo_description TEXT NULL; tags TEXT ''; createdAt DATETIME; "
                    "updatedAt DATETIME; publishedAt DATETIME",
                    ""},
        TTableShape{"collections",
                    "id NVARCHAR2 key; title NVARCHAR2(255) ''; description TEXT; "
                    "descriptionHtml TEXT; handle NVARCHAR2(128) ''; "
                    "seo_title NVARCHAR2(255) NULL; seo_description TEXT NULL; "
                    "sortOrder NVARCHAR2(20); isCustom INTEGER 0; ruleSet TEXT; "
                    "productsCount INTEGER 0; updatedAt DATETIME",
                    ""},
        TTableShape{"variants",
                    "id NVARCHAR2 key; id_parent NVARCHAR2 not null; title NVARCHAR2(255) ''; "
                    "displayName NVARCHAR2(255) ''; availableForSale INTEGER 0; "
                    "sku NVARCHAR2(128) ''; barcode NVARCHAR2(255) ''; tracked INTEGER 0; "
                    "inventory_item_id NVARCHAR2 ''; inventoryPolicy NVARCHAR2(10) 'DENY'; "
                    "inventoryQuantity INTEGER 0; price FLOAT; compareAtPrice FLOAT; "
                    "taxable INTEGER 0; taxCode NVARCHAR2(64) ''; unitCost FLOAT; "
                    "requiresShipping INTEGER 0; weight FLOAT; weightUnit NVARCHAR2(10) ''; "
                    "countryCodeOfOrigin NVARCHAR2(32) ''; provinceCodeOfOrigin NVARCHAR2(32) ''; "
                    "harmonizedSystemCode NVARCHAR2(32) ''; createdAt DATETIME; "
                    "updatedAt DATETIME; position INTEGER 0",
                    "id_parent"},
        TTableShape{"options",
                    "id NVARCHAR2 key; id_parent NVARCHAR2 not null; name NVARCHAR2(255) ''; "
                    "position INTEGER 0; values NVARCHAR2 ''",
                    "idx_opt_parent"},
        TTableShape{"images",
                    "id NVARCHAR2 key; id_parent NVARCHAR2 not null; "
                    "mediaContentType NVARCHAR2(64); url NVARCHAR2(512); "
                    "preview_url NVARCHAR2(512); filename NVARCHAR2(512); alt TEXT ''; "
                    "status NVARCHAR2(64); width INTEGER 0; height INTEGER 0; "
                    "transformedSrc NVARCHAR2(512); position INTEGER 0",
                    "idx_image_id,idx_image_parent"},
        TTableShape{"collection_image",
                    "id NVARCHAR2 key; id_parent NVARCHAR2 not null; altText TEXT ''; "
                    "width INTEGER 0; height INTEGER 0; url NVARCHAR2(512); "
                    "transformedSrc NVARCHAR2(512)",
                    "idx_c_img_id,idx_c_img_parent"},
        TTableShape{"variant_image", "id NVARCHAR2 not null; id_parent NVARCHAR2 not null",
                    "idx_v_img_id,idx_v_img_parent"},
        TTableShape{"inventory_items",
                    "id NVARCHAR2 not null; variant_id NVARCHAR2 not null; "
                    "countryCodeOfOrigin NVARCHAR2(32) ''",
                    "idx_v_inventory_items_id,idx_v_inventory_items_variant_id"},
        TTableShape{"inventory_levels",
                    "id NVARCHAR2 not null; inventory_item_id NVARCHAR2 not null; "
                    "location_id NVARCHAR2 ''; location_name NVARCHAR2 ''; available INTEGER 0; "
                    "incoming INTEGER 0",
                    "idx_v_inventory_levels_id,idx_v_inventory_levels_inventory_item_id"},
        TTableShape{"locations",
                    "id NVARCHAR2 key; name NVARCHAR2(255) ''; isActive BOOLEAN 0; "
                    "Activatable BOOLEAN 0; AddressVerified BOOLEAN 0; Deactivatable BOOLEAN 0; "
                    "DeactivatedAt DATETIME; Deletable BOOLEAN 0; FulfillsOnlineOrders BOOLEAN 0; "
                    "HasActiveInventory BOOLEAN 0; HasUnfulfilledOrders BOOLEAN 0; "
                    "ShipsInventory BOOLEAN 0; LegacyResourceId INTEGER 0; "
                    "address1 NVARCHAR2(255); address2 NVARCHAR2(255); city NVARCHAR2(128); "
                    "country NVARCHAR2(128); countryCode NVARCHAR2(128); latitude DECIMAL; "
                    "longitude DECIMAL; phone NVARCHAR2(128); zip NVARCHAR2(128); "
                    "province NVARCHAR2(128); provinceCode NVARCHAR2(128); "
                    "formatted NVARCHAR2(255); updatedAt DATETIME",
                    ""}),
    [](const ::testing::TestParamInfo<TTableShape> &AInfo) { return AInfo.param.Table; });

struct TOldFileCase
{
    const char *Name;
    // Run in order through the check connection, so a table has to precede the rows put into it.
    QStringList Statements; // the file before Reconnect
    bool Rebuilt;           // cached rows gone
};

class DataAppUpgrade : public DataApp, public ::testing::WithParamInterface<TOldFileCase>
{
};

TEST_P(DataAppUpgrade, OtherVersionsAreRebuiltEmpty)
{
    const TOldFileCase &c = GetParam();
    // Must come before Reconnect, which is when the version in the file is looked at.
    WriteOldFile(c.Statements);
    FApp.Reconnect();
    // Counted and looked up by name rather than compared as a list, so this test doesn't depend on
    // the order in which tables are made again.
    EXPECT_EQ(Tables().size(), AllTables.size());
    for (const QString &t : AllTables)
        EXPECT_TRUE(Tables().contains(t)) << t.toStdString();
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT value FROM configuration WHERE name = 'version'")),
              QStringLiteral("9"));
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT COUNT(*) FROM products")),
              c.Rebuilt ? QStringLiteral("0") : QStringLiteral("1"));
    // The record of the rows' unconfirmed changes goes with the rows.
    EXPECT_EQ(CheckValue(QStringLiteral(
                  "SELECT COUNT(*) FROM configuration WHERE name LIKE 'unconfirmed.%'")),
              c.Rebuilt ? QStringLiteral("0") : QStringLiteral("1"));
    // A rebuilt products table has the current columns.
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('products')")),
              QStringLiteral("20"));
}

// Two columns against the current twenty, so the column count at the end of the test tells a
// rebuilt table from one merely emptied.
const QString OldProducts =
    QStringLiteral("CREATE TABLE products (id NVARCHAR2 PRIMARY KEY NOT NULL, title NVARCHAR2)");
const QString OldRow = QStringLiteral("INSERT INTO products (id, title) VALUES ('p1', 'old')");
// Needs the configuration table, so it appears just in the cases that create one with OldConfig.
const QString OldUnconfirmed =
    QStringLiteral("INSERT INTO configuration VALUES ('unconfirmed.products.p1', '1')");
const QString OldConfig =
    QStringLiteral("CREATE TABLE configuration (name NVARCHAR2 PRIMARY KEY NOT NULL, value "
                   "NVARCHAR2 NOT NULL)");

// Four ways of not being version 9: an older number, a text that is no number, no configuration
// table at all, and one without the expected columns. The last two have no version to read, and
// the cached row is still expected to go.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataAppUpgrade,
    ::testing::Values(
        TOldFileCase{"VersionEight",
                     {OldConfig,
                      QStringLiteral("INSERT INTO configuration VALUES ('version', '8')"),
                      OldUnconfirmed, OldProducts, OldRow},
                     true},
        TOldFileCase{"VersionNotANumber",
                     {OldConfig,
                      QStringLiteral("INSERT INTO configuration VALUES ('version', 'x')"),
                      OldUnconfirmed, OldProducts, OldRow},
                     true},
        TOldFileCase{"NoConfigurationTable", {OldProducts, OldRow}, true},
        TOldFileCase{
            "DamagedConfigurationTable",
            {QStringLiteral("CREATE TABLE configuration (other TEXT)"), OldProducts, OldRow},
            true}),
    [](const ::testing::TestParamInfo<TOldFileCase> &AInfo) { return AInfo.param.Name; });

TEST_F(DataApp, CurrentFileOnlyGainsTheMissingTable)
{
    FApp.Reconnect();
    ASSERT_TRUE(FApp.ExecSQL(QStringLiteral("INSERT INTO products (id, title) VALUES (?, ?)"),
                             {QStringLiteral("p1"), QStringLiteral("kept")}));
    // Dropped behind the module's back while the version stays 9, so the next Reconnect has a gap
    // to fill and no reason to rebuild.
    CheckExec(QStringLiteral("DROP TABLE locations"));
    FApp.Reconnect();
    EXPECT_TRUE(Tables().contains(QStringLiteral("locations")));
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT title FROM products WHERE id = 'p1'")),
              QStringLiteral("kept"));
}

TEST_F(DataApp, ATableMadeAnewDropsTheFillPositions)
{
    const QString cursor = qel::CacheFillCursorName(QStringLiteral("product_cache_task"));
    FApp.Reconnect();
    // One statement adds two rows: the fill's position under the bound name and an unrelated
    // setting that has to survive.
    ASSERT_TRUE(FApp.ExecSQL(QStringLiteral("INSERT INTO configuration (name, value) VALUES "
                                            "(?, 'page 3'), ('other', 'kept')"),
                             {cursor}));
    // With all tables present a reconnect leaves the position alone, so an interrupted fill can go
    // on from it.
    FApp.Reconnect();
    EXPECT_EQ(FApp.ConfigurationValue(cursor), QStringLiteral("page 3"));

    // The table comes back empty. A fill that went on from "page 3" would never bring the earlier
    // pages back, so the stored position must go with the rows.
    CheckExec(QStringLiteral("DROP TABLE products"));
    FApp.Reconnect();
    EXPECT_TRUE(Tables().contains(QStringLiteral("products")));
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT COUNT(*) FROM configuration WHERE name = '") +
                         cursor + QLatin1Char('\'')),
              QStringLiteral("0"));
    // A missing name gives an empty text, which is why the row itself is counted first.
    EXPECT_EQ(FApp.ConfigurationValue(cursor), QString());
    EXPECT_EQ(FApp.ConfigurationValue(QStringLiteral("other")), QStringLiteral("kept"));
    EXPECT_EQ(FApp.ConfigurationValue(QStringLiteral("version")), QStringLiteral("9"));
}

namespace {
enum class TDamage
{
    Junk,      // bytes that are no database
    Truncated, // a database cut short
    Schema,    // a database whose schema page cannot be read
    Folder     // a folder where the file belongs
};

struct TDamageCase
{
    const char *Name;
    TDamage Damage;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name;
// without it the struct would be shown as raw bytes.
void PrintTo(const TDamageCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class DataAppDamaged : public DataApp, public ::testing::WithParamInterface<TDamageCase>
{
protected:
    // Puts the damage at the store's file; the bytes it holds (empty for a folder).
    QByteArray Damage(TDamage ADamage)
    {
        if (ADamage == TDamage::Folder) {
            // The store's file name itself becomes a directory, so opening it as a database cannot
            // work.
            EXPECT_TRUE(QDir().mkpath(File()));
            return QByteArray();
        }
        // Both kinds start from a genuine database of many pages: 400 rows of 600 random bytes are
        // about 240,000 bytes before overhead.
        if (ADamage == TDamage::Truncated || ADamage == TDamage::Schema) {
            CheckExec(QStringLiteral("CREATE TABLE t (x BLOB)"));
            CheckExec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                     "FROM n WHERE i < 400) INSERT INTO t SELECT "
                                     "randomblob(600) FROM n"));
            // Closed before the file is read as plain bytes, so that the database is complete on
            // disk and no longer held open.
            CloseCheck();
        }
        QFile file(File());
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Keeps the first two fifths: the header stays whole while later pages it counts on are
        // gone.
        if (ADamage == TDamage::Truncated)
            bytes = bytes.left(bytes.size() * 2 / 5);
        else if (ADamage == TDamage::Schema)
            bytes.replace(100, 400, QByteArray(400, '\xff')); // behind the file's header
        else
            bytes = QByteArray(8192, 'x');
        // Emptied first, so the new bytes are the whole content even when they are fewer than the
        // old ones.
        file.resize(0);
        file.write(bytes);
        return bytes;
    }
};
} // namespace

TEST_P(DataAppDamaged, IsKeptAsideAndANewFileTakesItsPlace)
{
    // The returned bytes are what the copy set aside must hold, unchanged.
    const QByteArray bytes = Damage(GetParam().Damage);
    FApp.Reconnect();
    EXPECT_EQ(Tables(), AllTables);
    // Shows that the new file takes writes and doesn't merely list its tables.
    EXPECT_TRUE(FApp.ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES ('p1')")));
    const QString kept = File() + QStringLiteral(".bad");
    // A folder is moved aside as a folder; there are no bytes to compare.
    if (GetParam().Damage == TDamage::Folder) {
        EXPECT_TRUE(QFileInfo(kept).isDir());
    } else {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
    }

    // Once more: the earlier copy stays, the next one takes the next free name.
    CloseCheck();
    FApp.Reconnect();
    ASSERT_TRUE(QFile::remove(File()));
    // The log and its index go with the main file, otherwise they would lie beside the next one as
    // if they were its own. Either may be absent, so the results are not checked.
    QFile::remove(File() + QStringLiteral("-wal"));
    QFile::remove(File() + QStringLiteral("-shm"));
    // The file no longer exists here, and opening it for reading and writing creates it.
    Damage(TDamage::Junk);
    FApp.Reconnect();
    EXPECT_TRUE(QFileInfo::exists(kept));
    // ".bad" is taken by the first copy, so the count starts with ".1.bad".
    EXPECT_TRUE(QFileInfo::exists(File() + QStringLiteral(".1.bad")));
    EXPECT_EQ(Tables(), AllTables);
}

// A copy's leftover journal takes its name as much as the copy does: a new copy beside it
// would read it as its own.
TEST_F(DataApp, ADamagedFileIsNeverKeptBesideAnOlderCopysJournal)
{
    {
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    // Two names are blocked in different ways, ".bad" by a leftover log and ".1.bad" by a leftover
    // index, although neither copy exists. The first name free of both is ".2.bad".
    for (const char *left : {".bad-wal", ".1.bad-shm"}) {
        QFile file(File() + QString::fromLatin1(left));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older copy");
    }
    FApp.Reconnect();
    EXPECT_FALSE(QFileInfo::exists(File() + QStringLiteral(".bad")));
    EXPECT_FALSE(QFileInfo::exists(File() + QStringLiteral(".1.bad")));
    EXPECT_TRUE(QFileInfo::exists(File() + QStringLiteral(".2.bad")));
    EXPECT_EQ(Tables(), AllTables);
}

// With an empty prefix the test names begin directly with the suite's name.
INSTANTIATE_TEST_SUITE_P(, DataAppDamaged,
                         ::testing::Values(TDamageCase{"Junk", TDamage::Junk},
                                           TDamageCase{"Truncated", TDamage::Truncated},
                                           TDamageCase{"Schema", TDamage::Schema},
                                           TDamageCase{"Folder", TDamage::Folder}),
                         [](const ::testing::TestParamInfo<TDamageCase> &AInfo) {
                             return AInfo.param.Name;
                         });

TEST_F(DataApp, BlankInputAndFailuresGiveTheirResults)
{
    EXPECT_FALSE(FApp.ExecSQL(QStringLiteral("SELECT 1"))); // not connected: logged, False
    FApp.Reconnect();
    EXPECT_FALSE(FApp.ExecSQL(QStringLiteral("  \r\n\t ")));
    EXPECT_FALSE(FApp.ExecSQL(QStringLiteral("INSERT INTO nowhere VALUES (1)")));
    // A blank table or field name, or a table without rows, gives an empty result rather than an
    // error.
    EXPECT_EQ(FApp.GetCountTableRows(QString()), 0);
    EXPECT_EQ(FApp.GetLastTableFieldValue(QStringLiteral("products"), QStringLiteral("  ")),
              QString());
    EXPECT_EQ(FApp.GetLastTableFieldValue(QString(), QStringLiteral("id")), QString());
    EXPECT_EQ(FApp.GetLastTableFieldValue(QStringLiteral("products"), QStringLiteral("id")),
              QString());
    std::vector<QSqlRecord> rows;
    EXPECT_FALSE(FApp.OpenRows(QStringLiteral(" "), rows));
    // Counting in a table that doesn't exist throws, unlike ExecSQL, which reports its failure as
    // False. A caller has to be ready for both.
    EXPECT_THROW(FApp.GetCountTableRows(QStringLiteral("nowhere")), EDataConnectionError);

    // Values are bound, so quotes in outside text cannot change the statement.
    const QString title = QStringLiteral("x'); DROP TABLE products; --");
    ASSERT_TRUE(FApp.ExecSQL(QStringLiteral("INSERT INTO products (id, title) VALUES (?, ?)"),
                             {QStringLiteral("p1"), title}));
    ASSERT_TRUE(FApp.ExecSQL(QStringLiteral("INSERT INTO products (id, title) VALUES (?, ?)"),
                             {QStringLiteral("p2"), QStringLiteral("second")}));
    EXPECT_EQ(FApp.GetCountTableRows(QStringLiteral("products")), 2);
    // "Last" is the row added last, here p2.
    EXPECT_EQ(FApp.GetLastTableFieldValue(QStringLiteral("products"), QStringLiteral("title")),
              QStringLiteral("second"));
    EXPECT_TRUE(FApp.OpenRows(QStringLiteral("SELECT title FROM products WHERE id = ?"), rows,
                              {QStringLiteral("p1")}));
    // A single row, though OpenRows was given the same vector as the failed call above.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(0).toString(), title);
}

TEST_F(DataApp, StoreNameMustBeOneLabel)
{
    // Digits and inner hyphens are allowed.
    EXPECT_EQ(TDataApp::DatabaseFileName(QStringLiteral("/data"), QStringLiteral("my-store2")),
              QStringLiteral("/data/my-store2.db"));
    // The name becomes part of a path, so a separator or ".." could lead out of the data folder.
    // Blanks, dots, an empty name and a hyphen at either end are refused as well.
    for (const char *bad : {"", "../x", "my store", "a/b", "-store", "store-", "st.ore"})
        EXPECT_THROW(TDataApp::DatabaseFileName(QStringLiteral("/data"), QString::fromUtf8(bad)),
                     EDataConnectionError)
            << bad;
    FStore = QStringLiteral("../escape");
    // The callback's exception passes through Reconnect to the caller.
    EXPECT_THROW(FApp.Reconnect(), EDataConnectionError);
}

// The driver loaded ahead on another thread leaves no connection behind, and the store's own
// connection opens as before.
TEST_F(DataApp, DriverLoadedOnAnotherThreadLeavesNoConnection)
{
    const QStringList before = QSqlDatabase::connectionNames();
    // Joined at once, so the thread and whatever it made have ended before the names are compared.
    std::thread(&TDataApp::LoadDriver).join();
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
    FApp.Reconnect();
    EXPECT_TRUE(FApp.Database().isOpen());
}

TEST_F(DataApp, TransactionGuardRollsBackUnlessCommitted)
{
    FApp.Reconnect();
    {
        // Leaves its scope without Commit, so the insert is undone by the guard's destructor.
        qel::TDataTransaction tx(FApp);
        FApp.ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES ('gone')"));
    }
    {
        qel::TDataTransaction tx(FApp);
        FApp.ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES ('kept')"));
        tx.Commit();
    }
    // group_concat lists all ids in one text; a surviving first insert would show beside "kept".
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT group_concat(id) FROM products")),
              QStringLiteral("kept"));
}

TEST_F(DataApp, CacheQueryBoundToTheModuleWritesTheStoreFile)
{
    FApp.Reconnect();
    TQelCacheQuery query;
    // Ties the query to the module's connection; it has to happen before Open.
    FApp.SetConnection(&query);
    FApp.SetConnection(nullptr); // ignored
    query.SetSQL(QStringLiteral("SELECT * FROM variants WHERE id_parent = :id_parent"));
    query.SetParam(QStringLiteral("id_parent"), QStringLiteral("p1"));
    query.Open();
    // An empty result still brings the table's fields, which is what lets Append and FieldByName
    // work on it.
    EXPECT_EQ(query.RecordCount(), 0);
    query.Append();
    query.FieldByName(QStringLiteral("id"))->SetAsString(QStringLiteral("v1"));
    query.FieldByName(QStringLiteral("id_parent"))->SetAsString(QStringLiteral("p1"));
    query.FieldByName(QStringLiteral("price"))->SetAsFloat(19.99);
    query.Post();
    // Never set above: after Post the record shows the default that the schema declares for the
    // column.
    EXPECT_EQ(query.FieldByName(QStringLiteral("inventoryPolicy"))->AsString(),
              QStringLiteral("DENY"));
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT price FROM variants WHERE id = 'v1'")),
              QStringLiteral("19.99"));
}

// Closing the store leaves its log beside the file (the exit does not wait for it to be copied
// into the file); the next open reads it back, and a file with its log is no damage.
TEST_F(DataApp, AClosedStoreKeepsItsLogAndTheNextOpenReadsItBack)
{
    const auto source = [this] { return TDataApp::DatabaseFileName(FDir.path(), FStore); };
    {
        // The inner scope destroys the module, and with it closes the store, before the log is
        // looked at.
        TDataApp app;
        app.SetFileSource(source);
        app.Reconnect();
        ASSERT_TRUE(app.ExecSQL(
            QStringLiteral("INSERT INTO products (id, title) VALUES ('p1', 'Kept in the log')")));
    }
    // SQLite normally copies the log into the file and deletes it when the last connection closes.
    // A log with content shows that this was skipped, so the row may exist nowhere else.
    EXPECT_GT(QFileInfo(File() + QStringLiteral("-wal")).size(), 0);

    TDataApp again;
    again.SetFileSource(source);
    again.Reconnect();
    std::vector<QSqlRecord> rows;
    ASSERT_TRUE(again.OpenRows(QStringLiteral("SELECT title FROM products"), rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().value(0).toString(), QStringLiteral("Kept in the log"));
    // A leftover log must not be mistaken for damage, which would have set the file aside under a
    // ".bad" name.
    EXPECT_EQ(QDir(FDir.path()).entryList({QStringLiteral("*.bad*")}), QStringList());
}

// A transaction that reads before it writes, begun while another connection holds the write
// lock (a fill's page), waits for the lock instead of failing at its first write.
TEST_F(DataApp, ATransactionThatReadsFirstWaitsForAnotherWriter)
{
    FApp.Reconnect();
    ASSERT_TRUE(
        FApp.ExecSQL(QStringLiteral("INSERT INTO products (id, title) VALUES ('p1', 'Before')")));
    std::atomic<bool> locked{false};
    std::thread writer([this, &locked] {
        {
            // Opened inside the thread, because a QtSql connection may be used only by the thread
            // that made it. The inner block destroys the query and the handle before
            // removeDatabase is called.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            db.setDatabaseName(File());
            QSqlQuery query(db);
            // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write.
            if (db.open() && query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                locked = true;
                // Long enough for the main thread to meet the lock, and far below the module's
                // timeout of 10000 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                query.exec(QStringLiteral("COMMIT"));
            }
            // Set on failure too, otherwise the main thread would spin here forever.
            locked = true;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    });
    while (!locked)
        std::this_thread::yield();
    {
        // SQLite doesn't sit out the busy timeout when a connection that already holds a read
        // transaction asks for the write lock; it fails at once. The wait therefore has to happen
        // when the transaction begins, before the read.
        qel::TDataTransaction transaction(FApp);
        std::vector<QSqlRecord> rows;
        ASSERT_TRUE(FApp.OpenRows(QStringLiteral("SELECT title FROM products"), rows));
        EXPECT_TRUE(FApp.ExecSQL(QStringLiteral("UPDATE products SET title = 'After'")));
        transaction.Commit();
    }
    writer.join();
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT title FROM products WHERE id = 'p1'")),
              QStringLiteral("After"));
}

TEST_F(DataApp, EachThreadHasItsOwnConnectionAndWritesWhileAnotherReads)
{
    FApp.Reconnect();
    const QString mainName = FApp.Database().connectionName();

    // The main thread holds an open write transaction; a reader thread is not held up and sees
    // the committed state only.
    qel::TDataTransaction tx(FApp);
    ASSERT_TRUE(FApp.ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES ('p1')")));
    int seenDuring = -1;
    QString readerName;
    // Joined before Commit, so the count is certain to have been taken while the insert was
    // uncommitted; 0 means the reader saw the older state without being blocked.
    std::thread([&] {
        readerName = FApp.Database().connectionName();
        seenDuring = FApp.GetCountTableRows(QStringLiteral("products"));
    }).join();
    tx.Commit();
    EXPECT_EQ(seenDuring, 0);
    EXPECT_NE(readerName, mainName);
    EXPECT_FALSE(QSqlDatabase::contains(readerName)); // removed when its thread ended

    // A writer thread fills pages in transactions while the main thread keeps reading.
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        // An exception leaving a thread's function would end the whole process, so it is counted
        // as a failure instead.
        try {
            for (int page = 0; page < 5; ++page) {
                qel::TDataTransaction pageTx(FApp);
                // Ids such as "w0_0" and "w4_99" are unique across pages, so no insert can clash.
                for (int i = 0; i < 100; ++i)
                    if (!FApp.ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES (?)"),
                                      {QStringLiteral("w%1_%2").arg(page).arg(i)}))
                        ++failures;
                pageTx.Commit();
            }
        } catch (...) {
            ++failures;
        }
        // Placed after the handler so that it is reached in either case; the reading loop depends
        // on it to stop.
        done = true;
    });
    int reads = 0, last = 0;
    bool monotonic = true;
    // Reads at least once even if the writer finishes before the loop starts.
    while (!done || reads == 0) {
        const int n = FApp.GetCountTableRows(QStringLiteral("products"));
        // One row was there before and each page adds 100, so the counts that may be seen are 1,
        // 101, 201 and so on to 501. A value between them would be a half-written page, and a
        // smaller one than before a step back in time.
        monotonic = monotonic && n >= last && (n - 1) % 100 == 0; // whole pages only
        last = n;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(monotonic);
    // The first row plus 5 pages of 100.
    EXPECT_EQ(FApp.GetCountTableRows(QStringLiteral("products")), 501);
}

TEST_F(DataApp, ReconnectRemakesEveryThreadsConnection)
{
    FApp.Reconnect();
    std::mutex lock;
    std::condition_variable wake;
    // Guarded by the mutex. The worker sets 1 once it has a connection to the first store, and the
    // main thread sets 2 once it has switched stores.
    int step = 0;
    QString firstFile, secondFile;
    std::thread worker([&] {
        firstFile = FApp.Database().databaseName();
        std::unique_lock<std::mutex> l(lock);
        step = 1;
        wake.notify_all();
        // Waiting releases the mutex, which lets the main thread see step 1. The condition covers
        // a spurious wake-up and a notice sent before the wait began.
        wake.wait(l, [&] { return step == 2; });
        // The same thread asks again after the switch, and must get a connection to the new file
        // rather than its earlier one.
        secondFile = FApp.Database().databaseName();
        FApp.ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES ('in-other')"));
    });
    {
        std::unique_lock<std::mutex> l(lock);
        wake.wait(l, [&] { return step == 1; });
    }
    // The worker is parked in its wait at this point, so changing FStore doesn't race with its use
    // of the module.
    FStore = QStringLiteral("other");
    FApp.Reconnect();
    {
        std::lock_guard<std::mutex> l(lock);
        step = 2;
    }
    wake.notify_all();
    worker.join();
    EXPECT_EQ(firstFile, File());
    EXPECT_EQ(secondFile, File(QStringLiteral("other")));
    EXPECT_EQ(FApp.Database().databaseName(), File(QStringLiteral("other")));
    // The row written by the worker is read on the main thread, so both are on the new store.
    EXPECT_EQ(FApp.GetLastTableFieldValue(QStringLiteral("products"), QStringLiteral("id")),
              QStringLiteral("in-other"));
}
// A module whose last thread ends before it (a static one at process exit, or one held by a
// thread_local made before the thread's first connection) frees its connections whatever the
// order in which the thread's objects go.
TEST_F(DataApp, ModuleOutlivingItsThreadsConnectionListFreesEveryConnection)
{
    QStringList made;
    std::thread([&] {
        // Declared before the thread's first connection, because thread-local objects are
        // destroyed in reverse order: whatever the connection sets up for the thread later goes
        // first, and the module has to cope with that.
        thread_local std::unique_ptr<TDataApp> held;
        held = std::make_unique<TDataApp>();
        held->SetFileSource([this] { return TDataApp::DatabaseFileName(FDir.path(), FStore); });
        held->Reconnect();
        held->ExecSQL(QStringLiteral("INSERT INTO products (id) VALUES ('kept')"));
        // The filter keeps the module's own connections and leaves out others, such as the
        // fixture's check connection.
        made = QSqlDatabase::connectionNames().filter(QStringLiteral("qel_data_"));
    }).join();
    // Without a name in the list the loop below would pass having checked nothing.
    EXPECT_FALSE(made.isEmpty());
    for (const QString &name : made)
        EXPECT_FALSE(QSqlDatabase::contains(name)) << name.toStdString();
    EXPECT_EQ(CheckValue(QStringLiteral("SELECT id FROM products")), QStringLiteral("kept"));
}

// A thread that holds a store connection past the data module and QtSql's own connection list:
// made before the process's first connection, it is let go when the process's statics are
// destroyed, after QtSql's list, and its end then runs the connection clean-up.
class TLateThread final : public QThread
{
public:
    // Lets run() return and waits for it, since destroying a QThread that is still running is a
    // fatal error in Qt. The thread's own end, with its connection clean-up, therefore happens
    // inside this destructor.
    ~TLateThread() override
    {
        {
            std::lock_guard lock(FLock);
            FReleased = true;
        }
        FWake.notify_all();
        wait();
    }
    // Returns once the thread has its connection. The module is not touched by run() after that,
    // so the caller may destroy it while the thread is still held.
    void Hold(TDataApp &AApp)
    {
        FApp = &AApp;
        start();
        std::unique_lock lock(FLock);
        FWake.wait(lock, [this] { return FConnected; });
    }

protected:
    void run() override
    {
        // Any use of the module would do; it makes this thread's connection.
        FApp->GetCountTableRows(QStringLiteral("products"));
        std::unique_lock lock(FLock);
        FConnected = true;
        FWake.notify_all();
        FWake.wait(lock, [this] { return FReleased; });
    }

private:
    TDataApp *FApp = nullptr;
    // Guards both flags, which are set and waited for on different threads.
    std::mutex FLock;
    std::condition_variable FWake;
    bool FConnected = false;
    bool FReleased = false;
};

// Run by the test below in a process of its own, which must end normally.
TEST(DataAppLateThread, DISABLED_HeldUntilTheStoreAndQtSqlAreGone)
{
    // Has to stay ahead of the first connection in the process. Statics are destroyed in reverse
    // order of construction, so this one outlives what is built after it.
    static TLateThread late;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        TDataApp app;
        app.SetFileSource(
            [&dir] { return TDataApp::DatabaseFileName(dir.path(), QStringLiteral("late")); });
        app.Reconnect();
        // The module is destroyed at the end of this scope with the thread still holding its
        // connection.
        late.Hold(app);
    }
}

TEST(DataAppLateThread, AThreadEndingAfterTheStoreAndQtSqlLeavesQtSqlAlone)
{
    // Starts this same test program, limited by the filter to the disabled test above, so the
    // filter must follow that test's name.
    const qel::test::TChildResult run = qel::test::RunChild(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral(
             "--gtest_filter=DataAppLateThread.DISABLED_HeldUntilTheStoreAndQtSqlAreGone"),
         QStringLiteral("--gtest_also_run_disabled_tests")});
    // A crash while statics are destroyed comes after the test has printed its success, so the
    // exit itself has to be checked and not just the output.
    EXPECT_TRUE(run.Ok()) << run.Error.toStdString() << " exit " << run.ExitCode << '\n'
                          << run.Output.toStdString() << run.Errors.toStdString();
    // GoogleTest also ends normally when a filter matches nothing, so the count proves that the
    // test really ran.
    EXPECT_TRUE(run.Output.contains("[  PASSED  ] 1 test")) << run.Output.toStdString();
}
} // namespace
