/*
 * Checks a data set that opens a SELECT on a SQLite file and writes posted edits, inserts and
 * deletes back to it. Each test starts from a new file; the query works through one connection and
 * the checks read through another, so what they see has been committed. A typical test opens a
 * query, moves to a row, calls Edit or Append, sets fields, calls Post and then looks into the
 * file. Other tests cover parameters, field types, name lookup, read-only results and paging.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "Qel.DataSet.CacheQuery.h"

namespace {
// A temporary SQLite file with a keyed table of 120 products and a table without a key. The
// query writes through one connection; the checks read through a second one.
class CacheQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        const QString file = FDir.filePath(QStringLiteral("cache.db"));
        // Connection names are global to the process, so both must be free again when the next
        // test begins; TearDown sees to that.
        FWriter = Open(QStringLiteral("cq_writer"), file);
        FReader = Open(QStringLiteral("cq_reader"), file);
        // The declared types matter: the field tests expect kinds and sizes taken from them. The
        // price column has no default and stays null, while qty falls back to 0 when an insert
        // leaves it out.
        Exec(
            QStringLiteral("CREATE TABLE [products] ([id] NVARCHAR2 PRIMARY KEY NOT NULL, "
                           "[handle] NVARCHAR2(255) DEFAULT '', [title] NVARCHAR2(255) DEFAULT '', "
                           "[qty] INTEGER DEFAULT 0, [tracked] BOOLEAN DEFAULT 0, "
                           "[price] FLOAT, [updatedAt] DATETIME)"));
        Exec(QStringLiteral("CREATE TABLE [variant_image] ([id] NVARCHAR2 NOT NULL, "
                            "[id_parent] NVARCHAR2 NOT NULL)"));
        // One transaction around all the inserts; otherwise SQLite would commit each of the 120
        // rows by itself.
        Exec(QStringLiteral("BEGIN"));
        // The first arg fills each %1 padded to three digits, the second fills %2: 7 gives 'p007',
        // 'Title 007' and 7. The padding makes the text order of the ids equal to their numeric
        // order, which the paging cases use.
        for (int i = 0; i < 120; ++i)
            Exec(QStringLiteral("INSERT INTO products (id, title, qty, updatedAt) VALUES "
                                "('p%1', 'Title %1', %2, '2024-01-02T03:04:05Z')")
                     .arg(i, 3, 10, QLatin1Char('0'))
                     .arg(i));
        Exec(QStringLiteral("COMMIT"));
        // Both rows share the id, so only id_parent or the rowid tells them apart.
        Exec(QStringLiteral("INSERT INTO variant_image VALUES ('img', 'v1'), ('img', 'v2')"));
        // The lambda reads FWriter at the time of the call, so the query gets whatever handle the
        // fixture holds then.
        FQuery.SetConnectionSource([this] { return FWriter; });
    }

    void TearDown() override
    {
        // The order matters: the query lets go of its statements, then the fixture drops its
        // handles, and only then are the connections removed. Qt warns and leaves queries unusable
        // if a connection is removed while still in use.
        FQuery.Close();
        FWriter = QSqlDatabase();
        FReader = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("cq_writer"));
        QSqlDatabase::removeDatabase(QStringLiteral("cq_reader"));
    }

    static QSqlDatabase Open(const QString &AName, const QString &AFile)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), AName);
        db.setDatabaseName(AFile);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }

    void Exec(const QString &ASQL)
    {
        QSqlQuery q(FWriter);
        // A fatal failure leaves only this function; the calling test goes on.
        ASSERT_TRUE(q.exec(ASQL)) << q.lastError().text().toStdString();
    }

    // One value read through the second connection; "<none>" when no row matches.
    QString Read(const QString &ASQL)
    {
        // The query object is local, so its statement ends with the function and leaves no read
        // lock in the way of the writer.
        QSqlQuery q(FReader);
        EXPECT_TRUE(q.exec(ASQL)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    void OpenQuery(const QString &ASQL)
    {
        FQuery.SetSQL(ASQL);
        FQuery.Open();
    }

    TQelField *F(const char *AName) { return FQuery.FieldByName(QString::fromUtf8(AName)); }

    // Members are destroyed in reverse order, so the query goes first and the folder with the
    // database file last.
    QTemporaryDir FDir;
    QSqlDatabase FWriter;
    QSqlDatabase FReader;
    TQelCacheQuery FQuery;
};

TEST_F(CacheQuery, PostedEditAppendAndDeleteReachTheFile)
{
    OpenQuery(QStringLiteral("SELECT * FROM products WHERE id in ('p001', 'p002')"));
    ASSERT_EQ(FQuery.RecordCount(), 2);
    // The key was not named anywhere in the test; it must come from the table's primary key.
    EXPECT_EQ(FQuery.KeyFields(), QStringList{QStringLiteral("id")});

    ASSERT_TRUE(FQuery.Locate(QStringLiteral("id"), QStringLiteral("p002")));
    FQuery.Edit();
    // The apostrophes would end the literal early if the text were pasted into the statement
    // unescaped.
    F("title")->SetAsString(QStringLiteral("O'Brien's hat"));
    F("tracked")->SetAsBoolean(true);
    FQuery.Post();
    EXPECT_EQ(Read(QStringLiteral("SELECT title FROM products WHERE id = 'p002'")),
              QStringLiteral("O'Brien's hat"));
    EXPECT_EQ(Read(QStringLiteral("SELECT tracked FROM products WHERE id = 'p002'")),
              QStringLiteral("1"));
    // The neighbouring row must be untouched, which shows that the update was limited to one key.
    EXPECT_EQ(Read(QStringLiteral("SELECT title FROM products WHERE id = 'p001'")),
              QStringLiteral("Title 001"));

    FQuery.Append();
    F("id")->SetAsString(QStringLiteral("newid_5"));
    F("title")->SetAsString(QStringLiteral("Fresh"));
    FQuery.Post();
    EXPECT_EQ(Read(QStringLiteral("SELECT title FROM products WHERE id = 'newid_5'")),
              QStringLiteral("Fresh"));
    EXPECT_EQ(F("qty")->AsInteger(), 0); // the column default, read back after the insert
    EXPECT_FALSE(F("handle")->IsNull());

    ASSERT_TRUE(FQuery.Locate(QStringLiteral("id"), QStringLiteral("p001")));
    FQuery.Delete();
    EXPECT_EQ(Read(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p001'")),
              QStringLiteral("0"));
    // 120 rows, one appended and one deleted, make 120 again.
    EXPECT_EQ(Read(QStringLiteral("SELECT COUNT(*) FROM products")), QStringLiteral("120"));
    // The result went from 2 to 3 and back to 2: the appended row stays in it although its id is
    // not in the WHERE list.
    EXPECT_EQ(FQuery.RecordCount(), 2);
}

TEST_F(CacheQuery, AChangedKeyStillFindsItsRowAndAFailedPostKeepsTheEdit)
{
    OpenQuery(QStringLiteral("SELECT * FROM products WHERE id = :id"));
    FQuery.Close();
    // The first Open ran with the parameter unset; the value given now must take effect when the
    // query is opened again.
    FQuery.SetParam(QStringLiteral("id"), QStringLiteral("p010"));
    FQuery.Open();
    ASSERT_EQ(FQuery.RecordCount(), 1);
    FQuery.Edit();
    // The update has to look for the old key p010 while it writes the new one; searching for
    // gid-10 would match nothing.
    F("id")->SetAsString(QStringLiteral("gid-10"));
    FQuery.Post();
    EXPECT_EQ(Read(QStringLiteral("SELECT title FROM products WHERE id = 'gid-10'")),
              QStringLiteral("Title 010"));
    EXPECT_EQ(Read(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p010'")),
              QStringLiteral("0"));

    FQuery.Append();
    F("id")->SetAsString(QStringLiteral("p011")); // taken
    F("title")->SetAsString(QStringLiteral("typed by the merchant"));
    EXPECT_THROW(FQuery.Post(), EQelDataSetError);
    // After the refused insert the data set is still in insert state with the typed text in place,
    // so the caller can correct it and post again. Here Cancel ends that state before the next
    // step.
    EXPECT_EQ(FQuery.State(), TDataSetState::dsInsert);
    EXPECT_EQ(F("title")->AsString(), QStringLiteral("typed by the merchant"));
    EXPECT_EQ(Read(QStringLiteral("SELECT title FROM products WHERE id = 'p011'")),
              QStringLiteral("Title 011"));
    FQuery.Cancel();

    // A row removed behind the query's back is reported, not silently lost.
    ASSERT_TRUE(FQuery.Locate(QStringLiteral("id"), QStringLiteral("gid-10")));
    Exec(QStringLiteral("DELETE FROM products WHERE id = 'gid-10'"));
    FQuery.Edit();
    F("title")->SetAsString(QStringLiteral("x"));
    // The update matches no row, which SQLite does not treat as an error, so the exception must
    // come from noticing that nothing was changed.
    EXPECT_THROW(FQuery.Post(), EQelDataSetError);
    EXPECT_EQ(FQuery.State(), TDataSetState::dsEdit);
}

// A batch reuses its prepared statements row after row: each row still reaches the file at
// once (no statement is left running to hold the write lock), a refused row leaves the next
// ones unharmed, and edits and deletes of the batch go to their own rows.
TEST_F(CacheQuery, BatchWritesEveryRowAtOnceAndSurvivesARefusedOne)
{
    OpenQuery(QStringLiteral("SELECT * FROM products WHERE id in ('p001', 'p002', 'p003')"));
    FQuery.BeginBatch();
    for (int i = 0; i < 3; ++i) {
        FQuery.Append();
        F("id")->SetAsString(QStringLiteral("b%1").arg(i));
        F("title")->SetAsString(QStringLiteral("Batch %1").arg(i));
        FQuery.Post();
        EXPECT_EQ(F("qty")->AsInteger(), 0) << i; // the column default came back
        EXPECT_EQ(Read(QStringLiteral("SELECT title FROM products WHERE id = 'b%1'").arg(i)),
                  QStringLiteral("Batch %1").arg(i));
        // The second connection now writes too, which works only if the first holds no lock. The
        // ids end at p119, so the update changes no row, but it still needs the write lock.
        QSqlQuery other(FReader);
        EXPECT_TRUE(other.exec(QStringLiteral("UPDATE products SET qty = 7 WHERE id = 'p120'")))
            << other.lastError().text().toStdString();
    }
    FQuery.Append();
    F("id")->SetAsString(QStringLiteral("b1")); // taken
    EXPECT_THROW(FQuery.Post(), EQelDataSetError);
    FQuery.Cancel();
    // An insert right after the refused one must carry its own id and must not inherit the error.
    FQuery.Append();
    F("id")->SetAsString(QStringLiteral("b3"));
    FQuery.Post();
    // Two edits in a row differ only in their values, so each must be bound anew; a leftover key
    // would send the second title to the first row.
    for (const char *id : {"p001", "p002"}) {
        ASSERT_TRUE(FQuery.Locate(QStringLiteral("id"), QString::fromUtf8(id)));
        FQuery.Edit();
        F("title")->SetAsString(QStringLiteral("Edited ") + QString::fromUtf8(id));
        FQuery.Post();
    }
    ASSERT_TRUE(FQuery.Locate(QStringLiteral("id"), QStringLiteral("p003")));
    FQuery.Delete();
    FQuery.EndBatch();

    // The rows b0, b1, b2 and b3; the refused second b1 adds nothing.
    EXPECT_EQ(Read(QStringLiteral("SELECT COUNT(*) FROM products WHERE id LIKE 'b%'")),
              QStringLiteral("4"));
    // Read returns just the first column of the first row, so the two titles are joined into one
    // value.
    EXPECT_EQ(Read(QStringLiteral("SELECT group_concat(title, '|') FROM products WHERE id IN "
                                  "('p001', 'p002') ORDER BY id")),
              QStringLiteral("Edited p001|Edited p002"));
    EXPECT_EQ(Read(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p003'")),
              QStringLiteral("0"));
}

TEST_F(CacheQuery, ParametersAreBoundNotSpliced)
{
    FQuery.SetSQL(QStringLiteral("SELECT * FROM products WHERE id = :id"));
    // Pasted between quotes this text would give id = 'x' OR '1'='1', which is true for all 120
    // rows. As a bound value it is only an odd id that no row has.
    FQuery.SetParam(QStringLiteral(":id"), QStringLiteral("x' OR '1'='1"));
    FQuery.Open();
    EXPECT_EQ(FQuery.RecordCount(), 0);
    FQuery.Close();
    FQuery.SetParam(QStringLiteral("id"), QVariant()); // Null matches nothing
    FQuery.Open();
    EXPECT_EQ(FQuery.RecordCount(), 0);
}

TEST_F(CacheQuery, TableWithoutKeyIsWrittenByRowId)
{
    OpenQuery(QStringLiteral("SELECT * FROM variant_image WHERE id = 'img'"));
    ASSERT_EQ(FQuery.RecordCount(), 2);
    EXPECT_TRUE(FQuery.KeyFields().isEmpty());
    // The rowid serves to find the rows again, but it must not appear among the fields.
    EXPECT_EQ(FQuery.FieldNames(),
              (QStringList{QStringLiteral("id"), QStringLiteral("id_parent")}));
    ASSERT_TRUE(FQuery.Locate(QStringLiteral("id_parent"), QStringLiteral("v2")));
    FQuery.Edit();
    // Both rows have the id img, so an update that searched by the visible id would change v1 as
    // well; the checks below read both rows.
    F("id")->SetAsString(QStringLiteral("img2"));
    FQuery.Post();
    EXPECT_EQ(Read(QStringLiteral("SELECT id FROM variant_image WHERE id_parent = 'v2'")),
              QStringLiteral("img2"));
    EXPECT_EQ(Read(QStringLiteral("SELECT id FROM variant_image WHERE id_parent = 'v1'")),
              QStringLiteral("img"));
    FQuery.First();
    FQuery.Delete();
    EXPECT_EQ(Read(QStringLiteral("SELECT COUNT(*) FROM variant_image")), QStringLiteral("1"));
    FQuery.Append();
    F("id")->SetAsString(QStringLiteral("img3"));
    F("id_parent")->SetAsString(QStringLiteral("v3"));
    FQuery.Post();
    FQuery.Edit();
    F("id_parent")->SetAsString(QStringLiteral("v4")); // found by the rowid the insert gave
    FQuery.Post();
    EXPECT_EQ(Read(QStringLiteral("SELECT id_parent FROM variant_image WHERE id = 'img3'")),
              QStringLiteral("v4"));
}

TEST_F(CacheQuery, FieldsTakeKindAndSizeFromTheDeclaredColumns)
{
    OpenQuery(QStringLiteral("SELECT * FROM products WHERE id = 'p003'"));
    EXPECT_EQ(F("title")->DataType(), TFieldType::ftWideString);
    EXPECT_EQ(F("title")->Size(), 255);
    EXPECT_EQ(F("id")->DataType(), TFieldType::ftWideString);
    EXPECT_EQ(F("qty")->DataType(), TFieldType::ftLargeint);
    EXPECT_EQ(F("tracked")->DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(F("price")->DataType(), TFieldType::ftFloat);
    // Null in this row, yet the field is a float: the kind cannot have come from the stored value.
    EXPECT_TRUE(F("price")->IsNull());
    EXPECT_EQ(F("updatedAt")->DataType(), TFieldType::ftDateTime);
    // The text comes back as it was stored, with its T and Z, although the field is a date and
    // time.
    EXPECT_EQ(F("updatedAt")->AsString(), QStringLiteral("2024-01-02T03:04:05Z"));
    // SQLite keeps the default as the integer 0; the field must turn it into a real boolean.
    EXPECT_EQ(F("tracked")->Value(), QVariant(false));
}

// A name is found in any spelling; one the query names twice without regard to case finds the
// last such column, spelt either way.
TEST_F(CacheQuery, FieldNamesAreFoundWithoutRegardToCase)
{
    OpenQuery(QStringLiteral("SELECT id, title, qty AS Title, handle AS ID2 FROM products "
                             "WHERE id = 'p007'"));
    EXPECT_EQ(F("ID")->AsString(), QStringLiteral("p007"));
    // The column called Title holds qty, which is 7 for p007, and it comes after the real title,
    // so it wins for each spelling.
    EXPECT_EQ(F("title")->AsString(), QStringLiteral("7"));
    EXPECT_EQ(F("Title")->AsString(), QStringLiteral("7"));
    // The pointers are compared, so the spellings must lead to the same field object, not just to
    // equal values.
    EXPECT_EQ(F("TITLE"), F("title"));
    EXPECT_EQ(F("id2"), F("ID2"));
    // The alias replaces the column's own name, so qty is unknown to the query.
    EXPECT_EQ(FQuery.FindField(QStringLiteral("qty")), nullptr);
}

TEST_F(CacheQuery, JoinedOrComputedRowsAreReadOnly)
{
    OpenQuery(QStringLiteral("SELECT p.id, v.id_parent FROM products p JOIN variant_image v "
                             "ON v.id = 'img' WHERE p.id = 'p000'"));
    // The join condition names only the image table, so p000 is paired with both of its rows.
    ASSERT_EQ(FQuery.RecordCount(), 2);
    EXPECT_FALSE(FQuery.CanModify());
    FQuery.SetUpdateTable(QString());
    OpenQuery(QStringLiteral("SELECT title FROM products WHERE id = 'p000'")); // no key column
    EXPECT_FALSE(FQuery.CanModify());
    // Edit itself is accepted on a result that cannot be modified; the refusal comes with Post.
    // Cancel then leaves the edit state before Delete is tried.
    FQuery.Edit();
    F("title")->SetAsString(QStringLiteral("x"));
    EXPECT_THROW(FQuery.Post(), EQelDataSetError);
    FQuery.Cancel();
    EXPECT_THROW(FQuery.Delete(), EQelDataSetError);
    EXPECT_EQ(Read(QStringLiteral("SELECT COUNT(*) FROM products")), QStringLiteral("120"));
}

struct TPageCase
{
    const char *Name;
    const char *SQL;
    int Skip;
    // -1 stands for no limit.
    int Max;
    int Count;
    // Empty where no row is expected; the test does not look at it then.
    const char *FirstId;
};

// The fixture is already a test class, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class CacheQueryPaging : public CacheQuery, public ::testing::WithParamInterface<TPageCase>
{
};

TEST_P(CacheQueryPaging, SkipAndMax)
{
    const TPageCase &c = GetParam();
    // Both limits are set before the query is opened.
    FQuery.SetRecsSkip(c.Skip);
    FQuery.SetRecsMax(c.Max);
    OpenQuery(QString::fromUtf8(c.SQL));
    EXPECT_EQ(FQuery.RecordCount(), c.Count);
    if (c.Count > 0) {
        EXPECT_EQ(F("id")->AsString(), QString::fromUtf8(c.FirstId));
    }
}

// 120 rows less a skip of 100 leave 20 for the short page, whose trailing semicolon must not get
// in the way of paging. The statement with its own LIMIT yields p119 down to p090, and skipping 10
// of those starts at p109, so paging must apply to that result and not replace its limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheQueryPaging,
    ::testing::Values(
        TPageCase{"FirstPage", "SELECT * FROM products", 0, 50, 50, "p000"},
        TPageCase{"SecondPage", "SELECT * FROM products", 50, 50, 50, "p050"},
        TPageCase{"ShortLastPage", "SELECT * FROM products;", 100, 50, 20, "p100"},
        TPageCase{"BeyondTheEnd", "SELECT * FROM products", 150, 50, 0, ""},
        TPageCase{"NoPaging", "SELECT * FROM products", 0, -1, 120, "p000"},
        TPageCase{"SkipOnly", "SELECT * FROM products", 115, -1, 5, "p115"},
        TPageCase{"OwnLimitPagedInMemory", "SELECT * FROM products ORDER BY id DESC LIMIT 30", 10,
                  5, 5, "p109"},
        TPageCase{"KeylessTablePaged", "SELECT * FROM variant_image", 1, 1, 1, "img"}),
    [](const ::testing::TestParamInfo<TPageCase> &AInfo) { return AInfo.param.Name; });
} // namespace
