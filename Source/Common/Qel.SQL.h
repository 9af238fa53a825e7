#pragma once

#include <concepts>

#include <QString>
#include <QStringList>
#include <QVariantList>

// A fluent builder of SQL text, one keyword or name per call; it keeps single blanks between
// the parts. It quotes nothing but InQuoted: names and conditions are written as given, so only
// program-made text belongs in it; values from outside are bound parameters or AsSQLString
// literals.
//
//   TSQLBuilder::New().Select().AllFields().From().Table(QStringLiteral("products"))
//       .Where().Field(QStringLiteral("id")).InQuoted({QStringLiteral("a"), QStringLiteral("b")})
//       .ToString();   // "SELECT * FROM products WHERE id IN ('a', 'b') "

using TSQLString = QString;

class TSQLBuilder
{
public:
    TSQLBuilder() = default;
    virtual ~TSQLBuilder() = default;
    TSQLBuilder(const TSQLBuilder &) = default;
    TSQLBuilder &operator=(const TSQLBuilder &) = default;

    static TSQLBuilder New() { return TSQLBuilder(); }

    TSQLBuilder &Append(const QString &AValue);
    TSQLBuilder &Append(QChar AValue);
    // Qt's placeholders %1, %2, ... filled with the texts of AArgs in one pass.
    TSQLBuilder &AppendFormat(const QString &AFormat, const QVariantList &AArgs);
    TSQLBuilder &AppendLine();
    // One blank unless the text already ends with one.
    TSQLBuilder &AppendSpace();

    // Clause keywords, each followed by a blank.
    TSQLBuilder &Select();
    TSQLBuilder &Delete();
    TSQLBuilder &Insert();
    TSQLBuilder &Update();
    TSQLBuilder &From();
    TSQLBuilder &Where();
    TSQLBuilder &GroupBy();
    TSQLBuilder &Having();
    TSQLBuilder &OrderBy();
    TSQLBuilder &LeftJoin();
    TSQLBuilder &RightJoin();
    TSQLBuilder &InnerJoin();
    TSQLBuilder &Union();
    TSQLBuilder &UnionAll();

    // Operators with a blank on either side.
    TSQLBuilder &As();
    TSQLBuilder &On();
    TSQLBuilder &Not();
    TSQLBuilder &And();
    TSQLBuilder &Or();
    TSQLBuilder &In();
    TSQLBuilder &And(const QString &ACondition);
    TSQLBuilder &NotIn();
    TSQLBuilder &Equal();
    TSQLBuilder &NotEqual();
    TSQLBuilder &Comma();
    TSQLBuilder &AllFields();
    TSQLBuilder &Alias(const QString &AAlias);

    virtual TSQLBuilder &Field(const QString &AFieldName, const QString &ATableName = QString());
    virtual TSQLBuilder &Fields(const QStringList &AFieldNames,
                                const QString &ATableName = QString());
    virtual TSQLBuilder &Table(const QString &ATableName);
    // The table name behind the "/*PREFIX*/" marker.
    virtual TSQLBuilder &TableWP(const QString &ATableName);

    TSQLBuilder &In(const QString &AList);
    TSQLBuilder &In(const QStringList &AList);
    template <typename TRange>
    requires std::integral<typename TRange::value_type> TSQLBuilder &In(const TRange &AList)
    {
        QStringList items;
        for (const auto value : AList)
            items.append(QString::number(value));
        return In(items);
    }
    TSQLBuilder &InQuoted(const QStringList &AList);

    TSQLBuilder &AppendConditions(const QString &AOperand, const QStringList &AConditions);
    TSQLBuilder &AppendItems(const QString &ASeparator, const QStringList &AItems);

    TSQLBuilder &TrimRight();
    TSQLBuilder &EndStatement();
    TSQLBuilder &AppendStatement(const QString &AStatement);

    TSQLString ToSQL() const { return FText; }
    TSQLString ToString() const { return FText; }

private:
    TSQLBuilder &Keyword(QLatin1String AKeyword);
    TSQLBuilder &Operator(QLatin1String AOperator);

    QString FText;
};

// The builder New returns; a value that releases itself.
using TSQLBuilderAutoFree = TSQLBuilder;

bool IsSQLTextEmpty(const QString &AText);
QString JoinQuotedStrings(const QStringList &AItems, QChar AQuote);

namespace qel {
// The text in the quote character, each quote character inside doubled.
QString QuotedWith(const QString &AText, QChar AQuote);
} // namespace qel
