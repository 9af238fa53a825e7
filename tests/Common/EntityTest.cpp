/*
 * Checks how entity fields store, convert and flag their values, how entities look up and copy
 * their fields, and how a keyed list and an ordered dictionary hold the objects they own. SQL
 * literals and list keys are driven by tables in which each row becomes one named test, while the
 * other tests build small entities by hand. SetFieldValue stores a value without raising the
 * modified flag, so the tests use it for data as loaded. SetValue and the SetValueAs setters stand
 * for edits, which raise the flag on the field and on the entity that owns it.
 */
#include <limits>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "Qel.Entity.h"
#include "Qel.Generics.h"
#include "Qel.Variants.h"

namespace {
// One row of the literal table: the value put into a field and the exact SQL text expected from
// it. Name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct TSQLLiteralCase
{
    const char *Name;
    QVariant Value;
    QString Literal;
};

// GoogleTest picks this up by argument-dependent lookup when it reports a parameter. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const TSQLLiteralCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Null gives the same '' as an empty text, not the SQL word NULL. Booleans become 1 and 0. The
// single 0.1f must come out as 0.1, although widened to a double it is about 0.100000001.
// Date-times are written in UTC, so 12:00 at an offset of 7200 seconds becomes 10:00Z. The last
// row holds text that looks like a date and must pass through unchanged.
const TSQLLiteralCase KLiterals[] = {
    {"QuoteDoubled", QStringLiteral("O'Brien"), QStringLiteral("'O''Brien'")},
    {"Null", QVariant(), QStringLiteral("''")},
    {"EmptyText", QString(), QStringLiteral("''")},
    {"True", QVariant(true), QStringLiteral("1")},
    {"False", QVariant(false), QStringLiteral("0")},
    {"Float", QVariant(2.5), QStringLiteral("2.5")},
    {"Single", QVariant(0.1f), QStringLiteral("0.1")},
    {"Int32", QVariant::fromValue<qint32>(-42), QStringLiteral("-42")},
    {"Int64BeyondInt32", QVariant::fromValue<qint64>(9876543210123LL),
     QStringLiteral("9876543210123")},
    {"UInt64Max", QVariant::fromValue<quint64>(std::numeric_limits<quint64>::max()),
     QStringLiteral("18446744073709551615")},
    {"DateTimeUtc", QVariant(QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC)),
     QStringLiteral("'2023-07-15T10:00:00Z'")},
    {"DateTimeWithOffset", QVariant(QDateTime(QDate(2023, 7, 15), QTime(12, 0), QTimeZone(7200))),
     QStringLiteral("'2023-07-15T10:00:00Z'")},
    {"IsoTextStaysText", QStringLiteral("2023-07-15T10:00:00Z"),
     QStringLiteral("'2023-07-15T10:00:00Z'")},
};

// Runs every literal case with German as the default locale, under which locale-aware formatting
// would write 2.5 as 2,5 and split the SQL value in two.
class SQLLiteral : public ::testing::TestWithParam<TSQLLiteralCase>
{
protected:
    // Every literal must be the same under a locale with "," as decimal separator.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The default locale belongs to the whole process, so it has to be put back or later tests
    // would run under German rules.
    void TearDown() override { QLocale::setDefault(FSaved); }

private:
    // A default-constructed QLocale takes the default in force at that moment. The fixture is
    // constructed before SetUp runs, so this holds the locale from before the switch.
    QLocale FSaved;
};

// The entity is needed as the field's owner only; the literal is made by the field from the
// variant stored in it.
TEST_P(SQLLiteral, AsSQLString)
{
    TEntityBase entity;
    entity.CreateField(QStringLiteral("f"))->SetFieldValue(GetParam().Value);
    EXPECT_EQ(entity.GetFieldValue(QStringLiteral("f"))->AsSQLString(), GetParam().Literal);
}

// The lambda turns Name into the test's suffix, giving names such as
// Values/SQLLiteral.AsSQLString/Null that can be used in a filter.
INSTANTIATE_TEST_SUITE_P(Values, SQLLiteral, ::testing::ValuesIn(KLiterals),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Builds a products row as if it had been loaded, with no flag raised, so a test that later sees
// IsModified knows that its own edit caused it. Without ATitle the title field still exists and
// holds an empty text. The caller owns the row until it moves it into a list.
std::unique_ptr<TEntityBase> Row(const QString &AId, const QString &ATitle = QString())
{
    auto entity = std::make_unique<TEntityBase>(QStringLiteral("products"));
    entity->CreateField(QStringLiteral("id"))->SetFieldValue(AId);
    entity->CreateField(QStringLiteral("title"))->SetFieldValue(ATitle);
    return entity;
}

// A descendant, to show that copies keep their class.
class TProductRow final : public TEntityBase
{
public:
    using TEntityBase::TEntityBase;
    // Gives an empty object of the same class. It carries no table name and no fields, so whoever
    // makes a copy through it has to fill both in.
    std::unique_ptr<TEntityBase> NewInstance() const override
    {
        return std::make_unique<TProductRow>();
    }
};
} // namespace

// SetValue compares before it stores, and by value rather than by type: over the integer 1, the
// text "1" is no change, while "2" is one and marks both field and entity.
TEST(EntityField, OnlyADifferentValueMarksFieldAndOwner)
{
    TEntityBase entity(QStringLiteral("products"));
    TEntityField *field = entity.CreateField(QStringLiteral("count"));
    EXPECT_EQ(field->ValueType(), qel::varNull);
    field->SetFieldValue(QVariant::fromValue<qint32>(1));
    EXPECT_FALSE(field->IsModified());

    field->SetValue(QVariant::fromValue<qint32>(1));
    field->SetValue(QStringLiteral("1")); // reads as the same number
    EXPECT_FALSE(field->IsModified());
    EXPECT_FALSE(entity.IsModified());

    field->SetValue(QStringLiteral("2"));
    EXPECT_TRUE(field->IsModified());
    EXPECT_TRUE(entity.IsModified());
    // The field takes the type of what was written last, so what was an integer field now holds
    // text.
    EXPECT_EQ(field->ValueType(), qel::varUString);

    // The entity's setter passes the flag down to its field, both when lowering and when raising
    // it.
    entity.SetIsModified(false);
    EXPECT_FALSE(field->IsModified());
    entity.SetIsModified(true);
    EXPECT_TRUE(field->IsModified());
}

// A new field holds null, and null does not count as equal to an empty text although both give ''
// as SQL. Were they treated as equal, clearing a title that was never set would go unnoticed.
TEST(EntityField, NullToEmptyTextIsAChange)
{
    TEntityBase entity;
    TEntityField *field = entity.CreateField(QStringLiteral("title"));
    field->SetValue(QString());
    EXPECT_TRUE(field->IsModified());
}

// The setters never create a field. A write to an unknown name is dropped without raising a flag,
// and reading such a name gives an empty text, 0 or false, so fields have to be created before
// they are set.
TEST(EntityBase, SettersWriteOnlyExistingFieldsWithTheirTypes)
{
    TEntityBase entity;
    entity.SetValueAsString(QStringLiteral("missing"), QStringLiteral("x"));
    EXPECT_FALSE(entity.FindField(QStringLiteral("missing")));
    EXPECT_EQ(entity.GetValueAsString(QStringLiteral("missing")), QString());
    EXPECT_EQ(entity.GetValueAsInteger(QStringLiteral("missing")), 0);
    EXPECT_FALSE(entity.GetValueAsBoolean(QStringLiteral("missing")));
    EXPECT_FALSE(entity.IsModified());

    // The new fields hold null, so each write below is a change and leaves its field modified,
    // which the checks on modified values further down need.
    for (const char *name : {"b", "i", "f", "d", "s"})
        entity.CreateField(QString::fromLatin1(name));
    entity.SetValueAsBoolean(QStringLiteral("b"), true);
    entity.SetValueAsInteger(QStringLiteral("i"), 7);
    entity.SetValueAsFloat(QStringLiteral("f"), 2.5);
    const QDateTime when(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC);
    entity.SetValueAsDate(QStringLiteral("d"), when);
    entity.SetValueAsString(QStringLiteral("s"), QStringLiteral("true"));

    // A boolean is stored as an integer, so true is kept as 1 and is written to SQL as 1.
    EXPECT_EQ(entity.GetFieldValue(QStringLiteral("b"))->ValueType(), qel::varInteger);
    EXPECT_EQ(entity.GetFieldValue(QStringLiteral("b"))->AsSQLString(), QStringLiteral("1"));
    EXPECT_TRUE(entity.GetValueAsBoolean(QStringLiteral("b")));
    EXPECT_EQ(entity.GetValueAsInteger(QStringLiteral("i")), 7);
    EXPECT_DOUBLE_EQ(entity.GetValueAsFloat(QStringLiteral("f")), 2.5);
    EXPECT_EQ(entity.GetValueAsDate(QStringLiteral("d")), when);
    // This field holds the text "true", not a boolean; the getter converts it on reading.
    EXPECT_TRUE(entity.GetValueAsBoolean(QStringLiteral("s")));
    EXPECT_TRUE(entity.IsModified());

    // The field comes back through the second argument and must be the entity's own object, not a
    // copy of it.
    TEntityField *found = nullptr;
    EXPECT_TRUE(entity.FindModifiedField(QStringLiteral("i"), found));
    EXPECT_EQ(found, entity.GetFieldValue(QStringLiteral("i")));
    // Gives the field's value only while the field is modified, and the default otherwise. With
    // the flag up the integer 7 reads as "7"; once it is lowered the same call gives "-", although
    // the value is still 7.
    EXPECT_EQ(entity.ModifiedValueAsStringDef(QStringLiteral("i"), QStringLiteral("-")),
              QStringLiteral("7"));
    entity.GetFieldValue(QStringLiteral("i"))->SetIsModified(false);
    EXPECT_EQ(entity.ModifiedValueAsStringDef(QStringLiteral("i"), QStringLiteral("-")),
              QStringLiteral("-"));
    EXPECT_TRUE(entity.ModifiedValueAsBooleanDef(QStringLiteral("b"), false));
    // An unknown name gives the default too. It is true here so that the result can be told from
    // the false that GetValueAsBoolean gives for a missing field.
    EXPECT_TRUE(entity.ModifiedValueAsBooleanDef(QStringLiteral("nope"), true));
}

// Conversion happens on reading. ISO text ending in Z becomes a UTC date-time, while a text that
// cannot be converted gives an invalid date, 0 or false and raises no exception, so a caller
// cannot tell a bad value from a real 0.
TEST(EntityBase, DatesFromIsoTextAndFailedConversionsGiveDefaults)
{
    TEntityBase entity;
    entity.CreateField(QStringLiteral("at"))->SetFieldValue(QStringLiteral("2023-07-15T10:00:00Z"));
    entity.CreateField(QStringLiteral("bad"))->SetFieldValue(QStringLiteral("soon"));
    EXPECT_EQ(entity.GetValueAsDate(QStringLiteral("at")),
              QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(entity.GetValueAsDate(QStringLiteral("bad")).isValid());
    EXPECT_EQ(entity.GetValueAsInteger(QStringLiteral("bad")), 0);
    EXPECT_DOUBLE_EQ(entity.GetValueAsFloat(QStringLiteral("bad")), 0);
    EXPECT_FALSE(entity.GetValueAsBoolean(QStringLiteral("bad")));
}

// CreateField returns the existing field when the name is already there, so three calls leave two
// fields: Title, and title as one of its own.
TEST(EntityBase, NamesAreCaseSensitive)
{
    TEntityBase entity;
    TEntityField *upper = entity.CreateField(QStringLiteral("Title"));
    EXPECT_EQ(entity.CreateField(QStringLiteral("Title")), upper);
    EXPECT_NE(entity.CreateField(QStringLiteral("title")), upper);
    EXPECT_EQ(entity.Fields().Count(), 2);
}

// The copy takes the current value, Cap and not Hat, but none of the source's flags. Its field
// must name the copy as owner, or a later edit would mark the wrong entity.
TEST(EntityBase, CopyHasValuesWithoutFlagsAndAssignRefusesDuplicates)
{
    auto source = Row(QStringLiteral("1"), QStringLiteral("Hat"));
    source->SetValueAsString(QStringLiteral("title"), QStringLiteral("Cap"));
    ASSERT_TRUE(source->IsModified());

    TEntityBase copy(*source);
    EXPECT_EQ(copy.TableName(), QStringLiteral("products"));
    EXPECT_EQ(copy.GetValueAsString(QStringLiteral("title")), QStringLiteral("Cap"));
    EXPECT_FALSE(copy.IsModified());
    EXPECT_FALSE(copy.GetFieldValue(QStringLiteral("title"))->IsModified());
    EXPECT_EQ(copy.GetFieldValue(QStringLiteral("title"))->Owner(), &copy);
    // One name=value pair per line, with CR LF after the last one as well.
    EXPECT_EQ(copy.ToString(), QStringLiteral("id=1\r\ntitle=Cap\r\n"));

    // Assign does not overwrite: the copy already has fields of the same names, so it throws. A
    // target that may hold them has to be cleared first.
    EXPECT_THROW(copy.Assign(*source), qel::EListError);

    TEntityBase target;
    // A field copied on its own ends up modified, unlike the fields of a whole copied entity.
    target.CopyField(QStringLiteral("title"), *source->GetFieldValue(QStringLiteral("title")));
    EXPECT_TRUE(target.GetFieldValue(QStringLiteral("title"))->IsModified());
    EXPECT_EQ(target.GetValueAsString(QStringLiteral("title")), QStringLiteral("Cap"));

    copy.Clear();
    EXPECT_EQ(copy.Fields().Count(), 0);
    EXPECT_FALSE(copy.IsModified());
}

// One row of the key table: values in the order of the list's key fields, and the joined key the
// list has to build from them.
struct TListKeyCase
{
    const char *Name;
    QStringList Values;
    QString Key;
};

void PrintTo(const TListKeyCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// An underscore is put before the second part only if the key so far is not empty. So an empty
// first value with X gives "x", while X with an empty second value gives "x_". A value that is not
// passed counts as empty, which makes {"A"} come out as "a_".
const TListKeyCase KListKeys[] = {
    {"EmptyFirst", {QString(), QStringLiteral("X")}, QStringLiteral("x")},
    {"EmptySecond", {QStringLiteral("X"), QString()}, QStringLiteral("x_")},
    {"BothSet", {QStringLiteral(" A "), QStringLiteral("b")}, QStringLiteral("a_b")},
    {"FewerValues", {QStringLiteral("A")}, QStringLiteral("a_")},
    {"None", {}, QString()},
};

// Needs no set-up of its own; TEST_P requires a fixture class that carries the parameter type.
class EntityListKey : public ::testing::TestWithParam<TListKeyCase>
{
};

// The list has two key fields, so the rows with one value or none show what happens to the values
// left out.
TEST_P(EntityListKey, JoinsTrimmedLowerTexts)
{
    TEntityList list(QStringLiteral("t"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(list.KeyOf(GetParam().Values), GetParam().Key);
}

INSTANTIATE_TEST_SUITE_P(Keys, EntityListKey, ::testing::ValuesIn(KListKeys),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Adding and locating go through the same normalised key, so " ABC ", "abc" and "ABC" all mean one
// entity. AddEntity returns the stored entity, or null if the key is taken, and then the earlier
// entity stays as it was.
TEST(EntityList, LocatesByNormalisedKeyAndKeepsTheFirstOfADuplicate)
{
    TEntityList list(QStringLiteral("products"), {QStringLiteral("id")});
    TEntityBase *first = list.AddEntity(Row(QStringLiteral(" ABC "), QStringLiteral("first")));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.AddEntity(Row(QStringLiteral("abc"), QStringLiteral("second"))), nullptr);
    // A null entity is refused without an error. Spelling out the pointer type selects this
    // overload and not the one that takes key values.
    EXPECT_EQ(list.AddEntity(std::unique_ptr<TEntityBase>()), nullptr);
    EXPECT_EQ(list.ItemsCount(), 1);
    EXPECT_EQ(list.Locate({QStringLiteral("abc")}), first);
    TEntityBase *found = nullptr;
    EXPECT_TRUE(list.Locate({QStringLiteral("ABC")}, found));
    EXPECT_EQ(found->GetValueAsString(QStringLiteral("title")), QStringLiteral("first"));
    // A failed search must also reset found, which still points to the first entity from the
    // search above.
    EXPECT_FALSE(list.Locate({QStringLiteral("zzz")}, found));
    EXPECT_EQ(found, nullptr);

    // Given key values alone, the list creates the entity itself and names it after its own table.
    // Taken keys are refused here as well.
    TEntityBase *empty = list.AddEntity(QStringList{QStringLiteral("2")});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->TableName(), QStringLiteral("products"));
    EXPECT_EQ(list.AddEntity(QStringList{QStringLiteral("2")}), nullptr);
    // First means first added: sorted by key, "2" would come before "abc".
    EXPECT_EQ(list.GetFirstItem(), first);
}

// Delete moves an entity from the live items to a separate set, where it is still counted but no
// longer located. An unknown key gives false, whereas a key already in the deleted set throws.
TEST(EntityList, DeletedEntitiesAreKeptApart)
{
    TEntityList list(QStringLiteral("products"), {QStringLiteral("id")});
    list.AddEntity(Row(QStringLiteral("1")));
    list.AddEntity(Row(QStringLiteral("2")));
    list.AddEntity(Row(QStringLiteral("3")));

    EXPECT_TRUE(list.Delete({QStringLiteral("2")}));
    EXPECT_EQ(list.ItemsCount(), 2);
    EXPECT_EQ(list.DeletedItemsCount(), 1);
    EXPECT_EQ(list.Locate({QStringLiteral("2")}), nullptr);
    EXPECT_FALSE(list.Delete({QStringLiteral("missing")}));

    // Deleting a key that is already among the deleted refuses, and loses nothing.
    TEntityBase *again = list.AddEntity(Row(QStringLiteral("2"), QStringLiteral("again")));
    EXPECT_THROW(list.Delete({QStringLiteral("2")}), qel::EListError);
    EXPECT_EQ(list.Locate({QStringLiteral("2")}), again);
    // The live keys are 1, 3 and the 2 that was added again, since the refused delete took nothing
    // away.
    EXPECT_EQ(list.ItemsCount(), 3);

    // Clear has to empty the deleted set too. A key 2 left there from above would clash when
    // DeleteAll moves the new 2.
    list.Clear();
    list.AddEntity(Row(QStringLiteral("1")));
    list.AddEntity(Row(QStringLiteral("2")));
    EXPECT_TRUE(list.DeleteAll());
    EXPECT_EQ(list.ItemsCount(), 0);
    EXPECT_EQ(list.DeletedItemsCount(), 2);
    EXPECT_EQ(list.GetFirstItem(), nullptr);
    list.Clear();
    EXPECT_EQ(list.DeletedItemsCount(), 0);
}

// Assign replaces the target's table name, key fields and entities. The entities are new objects
// of the source's class that hold the current values with no flags raised.
TEST(EntityList, AssignCopiesEntitiesWithTheirClassAndKeys)
{
    TEntityList source(QStringLiteral("products"), {QStringLiteral("id")});
    auto row = std::make_unique<TProductRow>(QStringLiteral("products"));
    row->CreateField(QStringLiteral("id"))->SetFieldValue(QStringLiteral("7"));
    row->CreateField(QStringLiteral("title"))->SetFieldValue(QStringLiteral("Hat"));
    source.AddEntity(std::move(row));
    source.Locate({QStringLiteral("7")})
        ->SetValueAsString(QStringLiteral("title"), QStringLiteral("Cap"));
    // The edit was made on the entity, yet the list has to report it.
    EXPECT_TRUE(source.IsModified());

    // Starts with another table, key field and row, so that anything Assign failed to replace
    // would show.
    TEntityList copy(QStringLiteral("other"), {QStringLiteral("x")});
    copy.AddEntity(QStringList{QStringLiteral("gone")});
    copy.Assign(source);
    EXPECT_EQ(copy.TableName(), QStringLiteral("products"));
    EXPECT_EQ(copy.KeyFields(), QStringList{QStringLiteral("id")});
    EXPECT_EQ(copy.ItemsCount(), 1);
    TEntityBase *entity = copy.Locate({QStringLiteral("7")});
    ASSERT_NE(entity, nullptr);
    EXPECT_NE(dynamic_cast<TProductRow *>(entity), nullptr);
    EXPECT_NE(entity, source.Locate({QStringLiteral("7")}));
    EXPECT_EQ(entity->GetValueAsString(QStringLiteral("title")), QStringLiteral("Cap"));
    EXPECT_FALSE(copy.IsModified());
}

// The field's values are appended to the given list in entity order, skipping those that are not
// positive integers or are already in it. Of 5, 0, 3, 5, x, -1, 9 the 0, x and -1 drop out, the
// second 5 is a repeat and the 9 is there from the start, which leaves 9, 5, 3.
TEST(EntityList, FieldValueToListTakesPositiveNewValuesInOrder)
{
    TEntityList list(QStringLiteral("t"), {QStringLiteral("id")});
    const QList<QVariant> values = {5, 0, 3, 5, QStringLiteral("x"), -1, 9};
    int n = 0;
    for (const QVariant &value : values) {
        // The running number keeps the keys apart; with a repeated key AddEntity would return null
        // and the next line would use it.
        TEntityBase *entity = list.AddEntity(QStringList{QString::number(n++)});
        entity->CreateField(QStringLiteral("location"))->SetFieldValue(value);
    }
    QList<qint32> ids = {9};
    list.FieldValueToList(QStringLiteral("location"), &ids);
    EXPECT_EQ(ids, (QList<qint32>{9, 5, 3}));
    list.FieldValueToList(QStringLiteral("location"), nullptr);
}

// Positions follow the order of insertion until Sort is called. Index access has two rules: an
// item out of range comes back as null, a key out of range throws.
TEST(ObjectDictionaryWithIndex, KeepsInsertionOrderAndRangeRules)
{
    TObjectDictionaryWithIndex<QString, QString> dict;
    dict.Add(QStringLiteral("b"), std::make_unique<QString>(QStringLiteral("B")));
    dict.Add(QStringLiteral("a"), std::make_unique<QString>(QStringLiteral("A")));
    dict.Add(QStringLiteral("c"), std::make_unique<QString>(QStringLiteral("C")));
    EXPECT_THROW(dict.Add(QStringLiteral("a"), std::make_unique<QString>()), qel::EListError);

    EXPECT_EQ(dict.GetKeyByIndex(0), QStringLiteral("b"));
    EXPECT_EQ(*dict.GetItemByIndex(1), QStringLiteral("A"));
    EXPECT_EQ(dict.GetItemByIndex(-1), nullptr);
    EXPECT_EQ(dict.GetItemByIndex(3), nullptr);
    // Written out instead of using EXPECT_THROW because the message is checked as well.
    try {
        dict.GetKeyByIndex(-1);
        ADD_FAILURE() << "no error";
    } catch (const qel::EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Item not found"));
    }

    // Replacing a value keeps the key's place, so b stays first.
    dict.AddOrSetValue(QStringLiteral("b"), std::make_unique<QString>(QStringLiteral("B2")));
    EXPECT_EQ(dict.Keys(),
              (QList<QString>{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(*dict.TryGetValue(QStringLiteral("b")), QStringLiteral("B2"));

    // Extract hands the object back to the caller and drops its key from the order. Added again, a
    // goes to the end, so Sort has to turn b, c, a into a, b, c.
    std::unique_ptr<QString> a = dict.Extract(QStringLiteral("a"));
    EXPECT_EQ(*a, QStringLiteral("A"));
    EXPECT_EQ(dict.Keys(), (QList<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    dict.Add(QStringLiteral("a"), std::move(a));
    dict.Sort();
    const auto pairs = dict.ToArrayByIndex();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, QStringLiteral("a"));
    EXPECT_EQ(*pairs[2].second, QStringLiteral("C"));
    EXPECT_THROW(dict.Item(QStringLiteral("zz")), qel::EListError);

    dict.Remove(QStringLiteral("c"));
    EXPECT_EQ(dict.Count(), 2);
    dict.Clear();
    EXPECT_EQ(dict.Count(), 0);
    EXPECT_TRUE(dict.Keys().isEmpty());
}
