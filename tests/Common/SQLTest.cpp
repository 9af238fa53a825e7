/*
 * Compares, character for character, the SQL text a fluent builder gives, including where the
 * blanks fall. A table pairs a function that runs one builder chain with the text it must return,
 * and a parameterized test calls the function and compares. Separate tests check that a
 * descendant's own quoting is reached when several fields are added at once, and how two free
 * functions treat blank texts and embedded quotes. Each chain starts from a new builder, so the
 * cases share no state.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QList>

#include "Qel.SQL.h"

namespace {
// Build is a function and not a finished text, so the chain runs inside its own test and not while
// the table is initialized.
struct TSQLCase
{
    const char *Name;
    std::function<QString()> Build;
    QString Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type.
void PrintTo(const TSQLCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

const TSQLCase KSqlCases[] = {
    {"SelectInQuoted",
     [] {
         return TSQLBuilder::New()
             .Select()
             .AllFields()
             .From()
             .Table(QStringLiteral("products"))
             .Where()
             .Field(QStringLiteral("id"))
             .InQuoted({QStringLiteral("a"), QStringLiteral("b")})
             .ToString();
     },
     QStringLiteral("SELECT * FROM products WHERE id IN ('a', 'b') ")},
    {"InQuotedDoublesQuotes",
     [] {
         // A quote inside a value is doubled: O'Brien becomes 'O''Brien', which keeps the literal
         // from ending early.
         return TSQLBuilder::New()
             .Field(QStringLiteral("title"))
             .InQuoted({QStringLiteral("O'Brien")})
             .ToString();
     },
     QStringLiteral("title IN ('O''Brien') ")},
    {"UpdateSetSingleBlanks",
     [] {
         // Append writes its text as it is, so the blanks after SET and after 'y' are requested
         // with AppendSpace, while Comma brings its own following blank.
         return TSQLBuilder::New()
             .Update()
             .Table(QStringLiteral("products"))
             .Append(QStringLiteral("SET"))
             .AppendSpace()
             .Field(QStringLiteral("title"))
             .Equal()
             .Append(QStringLiteral("'x'"))
             .Comma()
             .Field(QStringLiteral("vendor"))
             .Equal()
             .Append(QStringLiteral("'y'"))
             .AppendSpace()
             .Where()
             .Field(QStringLiteral("id"))
             .Equal()
             .Append(QStringLiteral("'1'"))
             .EndStatement()
             .ToString();
     },
     QStringLiteral("UPDATE products SET title = 'x', vendor = 'y' WHERE id = '1';")},
    {"FieldsWithTableAndJoin",
     [] {
         // The table name is put before each field, and the blank before the comma is the one the
         // first field left behind. TableWP differs from Table by the marker before the name.
         return TSQLBuilder::New()
             .Select()
             .Fields({QStringLiteral("id"), QStringLiteral("title")}, QStringLiteral("p"))
             .From()
             .TableWP(QStringLiteral("products"))
             .Alias(QStringLiteral("p"))
             .LeftJoin()
             .Table(QStringLiteral("variants"))
             .Alias(QStringLiteral("v"))
             .On()
             .Field(QStringLiteral("product_id"), QStringLiteral("v"))
             .Equal()
             .Field(QStringLiteral("id"), QStringLiteral("p"))
             .ToString();
     },
     QStringLiteral("SELECT p.id , p.title FROM /*PREFIX*/products AS p LEFT JOIN variants AS v "
                    "ON v.product_id = p.id ")},
    {"Keywords",
     [] {
         return TSQLBuilder::New()
             .Delete()
             .Insert()
             .GroupBy()
             .Having()
             .OrderBy()
             .RightJoin()
             .InnerJoin()
             .Union()
             .UnionAll()
             .ToString();
     },
     QStringLiteral("DELETE INSERT INTO GROUP BY HAVING ORDER BY RIGHT JOIN INNER JOIN UNION "
                    "UNION ALL ")},
    {"OperatorsNeverDoubleBlanks",
     [] {
         // And adds a leading blank where the text lacks one: none after "NOT ", one after "x".
         // Given a condition, it wraps it in parentheses and leaves no trailing blank.
         return TSQLBuilder::New()
             .Append(QStringLiteral("a"))
             .Not()
             .And()
             .Or()
             .NotEqual()
             .NotIn()
             .Append(QStringLiteral("x"))
             .And(QStringLiteral("b = 1"))
             .ToString();
     },
     QStringLiteral("a NOT AND OR <> NOT IN x AND (b = 1)")},
    {"AppendConditionsAfterWhere",
     [] {
         return TSQLBuilder::New()
             .Where()
             .AppendConditions(QStringLiteral("AND"),
                               {QStringLiteral("a = 1"), QStringLiteral("b = 2")})
             .ToString();
     },
     QStringLiteral("WHERE (a = 1) AND (b = 2)")},
    {"AppendConditionsNone",
     [] {
         // An empty list adds nothing and does not take back the WHERE, so the keyword stays
         // without a condition.
         return TSQLBuilder::New().Where().AppendConditions(QStringLiteral("AND"), {}).ToString();
     },
     QStringLiteral("WHERE ")},
    {"AppendItems",
     [] {
         // One blank is put before the first item and none around the separator. The second call
         // has no items and adds not even that blank.
         return TSQLBuilder::New()
             .Append(QStringLiteral("VALUES"))
             .AppendItems(QStringLiteral(","), {QStringLiteral("1"), QStringLiteral("2")})
             .AppendItems(QStringLiteral(","), {})
             .ToString();
     },
     QStringLiteral("VALUES 1,2")},
    {"InEmptyArray",
     [] { return TSQLBuilder::New().Field(QStringLiteral("id")).In(QStringList()).ToString(); },
     QStringLiteral("id IN () ")},
    {"InTextAndIntegers",
     [] {
         // In starts with a blank even on an empty text, yet does not double the one after OR. The
         // value 3000000000 exceeds 32 signed bits, so the list must stay 64-bit.
         return TSQLBuilder::New()
             .In(QStringLiteral("SELECT id FROM t"))
             .Or()
             .In(QList<qint64>{1, 20, 3000000000})
             .ToString();
     },
     QStringLiteral(" IN (SELECT id FROM t) OR IN (1, 20, 3000000000) ")},
    {"EndStatementTrimsBlanksAndLineBreaks",
     [] {
         // Trailing blanks and line breaks go before the semicolon is added, so it follows the 1
         // directly.
         return TSQLBuilder::New()
             .Append(QStringLiteral("SELECT 1  \r\n "))
             .EndStatement()
             .ToString();
     },
     QStringLiteral("SELECT 1;")},
    {"EndStatementKeepsOneSemicolon",
     [] {
         return TSQLBuilder::New().Append(QStringLiteral("SELECT 1;")).EndStatement().ToString();
     },
     QStringLiteral("SELECT 1;")},
    {"EndStatementOnEmptyText", [] { return TSQLBuilder::New().EndStatement().ToString(); },
     QString()},
    {"AppendStatements",
     [] {
         // The empty statement leaves neither a separator nor a line. The closing EndStatement
         // still gives the last statement exactly one semicolon.
         return TSQLBuilder::New()
             .AppendStatement(QStringLiteral("DELETE FROM a"))
             .AppendStatement(QString())
             .AppendStatement(QStringLiteral("DELETE FROM b"))
             .EndStatement()
             .ToString();
     },
     QStringLiteral("DELETE FROM a;\r\nDELETE FROM b;")},
    {"AppendFormatAndLine",
     [] {
         // An inserted argument is not scanned again: the second one is itself the text %1 and
         // must not turn into 50.
         return TSQLBuilder::New()
             .AppendFormat(QStringLiteral("LIMIT %1 OFFSET %2"), {50, QStringLiteral("%1")})
             .AppendLine()
             .Append(QLatin1Char('x'))
             .ToString();
     },
     QStringLiteral("LIMIT 50 OFFSET %1\r\nx")},
};

class SQLBuilder : public ::testing::TestWithParam<TSQLCase>
{
};

TEST_P(SQLBuilder, GivesTheExactText)
{
    EXPECT_EQ(GetParam().Build(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Statements, SQLBuilder, ::testing::ValuesIn(KSqlCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A descendant quotes names in one place; Fields goes through it.
class TQuotingBuilder final : public TSQLBuilder
{
public:
    TSQLBuilder &Field(const QString &AFieldName, const QString &ATableName) override
    {
        // The qualified call is needed, since an unqualified one would dispatch back to this
        // override and recurse without end.
        return TSQLBuilder::Field(QLatin1Char('"') + AFieldName + QLatin1Char('"'), ATableName);
    }
};
} // namespace

TEST(SQLBuilderText, DescendantFieldIsUsedByFields)
{
    TQuotingBuilder builder;
    builder.Fields({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(builder.ToSQL(), QStringLiteral("\"a\" , \"b\" "));
}

TEST(SQLBuilderText, IsSQLTextEmptyAndJoinQuotedStrings)
{
    EXPECT_TRUE(IsSQLTextEmpty(QStringLiteral("  \r\n\t ")));
    EXPECT_TRUE(IsSQLTextEmpty(QString()));
    EXPECT_FALSE(IsSQLTextEmpty(QStringLiteral(" ;")));
    // The quote character is doubled inside a value, and a null string still takes its place as
    // ''.
    EXPECT_EQ(JoinQuotedStrings({QStringLiteral("a"), QStringLiteral("b'c"), QString()},
                                QLatin1Char('\'')),
              QStringLiteral("'a','b''c',''"));
    EXPECT_EQ(JoinQuotedStrings({}, QLatin1Char('"')), QString());
}
