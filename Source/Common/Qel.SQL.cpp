/*
 * Builds SQL as one growing string: each call appends to FText and returns the builder, so calls
 * are chained in the order in which the text should read. Nothing here checks that order or the
 * grammar. Clause words go through Keyword, which writes a blank after the word only, while
 * operators go through Operator, which makes sure of a blank on both sides without doubling one.
 * Texts become literals through QuotedWith, and AppendStatement joins several statements into one
 * script.
 */
#include "Qel.SQL.h"

namespace qel {
QString QuotedWith(const QString &AText, QChar AQuote)
{
    // The inner quotes are doubled before the outer pair is added, otherwise that pair would be
    // doubled too. With an apostrophe as AQuote, it's becomes 'it''s' and an empty text becomes
    // ''.
    QString result = AText;
    result.replace(AQuote, QString(2, AQuote));
    return AQuote + result + AQuote;
}
} // namespace qel

TSQLBuilder &TSQLBuilder::Append(const QString &AValue)
{
    FText += AValue;
    return *this;
}

TSQLBuilder &TSQLBuilder::Append(QChar AValue)
{
    FText += AValue;
    return *this;
}

TSQLBuilder &TSQLBuilder::AppendFormat(const QString &AFormat, const QVariantList &AArgs)
{
    // The format is read once from left to right and argument texts go straight to the output, so
    // a %2 inside the first argument is not expanded. With the arguments a and b, "%2=%1" gives
    // "b=a".
    QString text;
    for (qsizetype i = 0; i < AFormat.size(); ++i) {
        const QChar ch = AFormat.at(i);
        if (ch == QLatin1Char('%') && i + 1 < AFormat.size() && AFormat.at(i + 1).isDigit()) {
            // All the digits that follow form one number, so %12 means the twelfth argument and
            // not the first one followed by a 2.
            qsizetype end = i + 1;
            while (end < AFormat.size() && AFormat.at(end).isDigit())
                ++end;
            const int index = AFormat.mid(i + 1, end - i - 1).toInt() - 1;
            // A number without an argument, such as %0, or %3 with two arguments, falls through
            // and is copied as it stands.
            if (index >= 0 && index < AArgs.size()) {
                text += AArgs.at(index).toString();
                i = end - 1;
                continue;
            }
        }
        text += ch;
    }
    return Append(text);
}

TSQLBuilder &TSQLBuilder::AppendLine()
{
    return Append(QStringLiteral("\r\n"));
}

TSQLBuilder &TSQLBuilder::AppendSpace()
{
    // Only a space counts as a blank here; after a line break one is still added.
    if (FText.isEmpty() || !FText.endsWith(QLatin1Char(' ')))
        FText += QLatin1Char(' ');
    return *this;
}

TSQLBuilder &TSQLBuilder::Keyword(QLatin1String AKeyword)
{
    // No blank is written in front, so the text so far has to end in one, as Field, Table and the
    // list forms of In leave it.
    FText += AKeyword;
    FText += QLatin1Char(' ');
    return *this;
}

TSQLBuilder &TSQLBuilder::Operator(QLatin1String AOperator)
{
    // AppendSpace on both sides keeps neighbouring operators one blank apart: Not followed by In
    // gives " NOT IN ".
    AppendSpace();
    FText += AOperator;
    return AppendSpace();
}

TSQLBuilder &TSQLBuilder::Select()
{
    return Keyword(QLatin1String("SELECT"));
}
TSQLBuilder &TSQLBuilder::Delete()
{
    return Keyword(QLatin1String("DELETE"));
}
TSQLBuilder &TSQLBuilder::Insert()
{
    return Keyword(QLatin1String("INSERT INTO"));
}
TSQLBuilder &TSQLBuilder::Update()
{
    return Keyword(QLatin1String("UPDATE"));
}
TSQLBuilder &TSQLBuilder::From()
{
    return Keyword(QLatin1String("FROM"));
}
TSQLBuilder &TSQLBuilder::Where()
{
    return Keyword(QLatin1String("WHERE"));
}
TSQLBuilder &TSQLBuilder::GroupBy()
{
    return Keyword(QLatin1String("GROUP BY"));
}
TSQLBuilder &TSQLBuilder::Having()
{
    return Keyword(QLatin1String("HAVING"));
}
TSQLBuilder &TSQLBuilder::OrderBy()
{
    return Keyword(QLatin1String("ORDER BY"));
}
TSQLBuilder &TSQLBuilder::LeftJoin()
{
    return Keyword(QLatin1String("LEFT JOIN"));
}
TSQLBuilder &TSQLBuilder::RightJoin()
{
    return Keyword(QLatin1String("RIGHT JOIN"));
}
TSQLBuilder &TSQLBuilder::InnerJoin()
{
    return Keyword(QLatin1String("INNER JOIN"));
}
TSQLBuilder &TSQLBuilder::Union()
{
    return Keyword(QLatin1String("UNION"));
}
TSQLBuilder &TSQLBuilder::UnionAll()
{
    return Keyword(QLatin1String("UNION ALL"));
}

TSQLBuilder &TSQLBuilder::As()
{
    return Operator(QLatin1String("AS"));
}
TSQLBuilder &TSQLBuilder::On()
{
    return Operator(QLatin1String("ON"));
}
TSQLBuilder &TSQLBuilder::Not()
{
    return Operator(QLatin1String("NOT"));
}
TSQLBuilder &TSQLBuilder::And()
{
    return Operator(QLatin1String("AND"));
}
TSQLBuilder &TSQLBuilder::Or()
{
    return Operator(QLatin1String("OR"));
}
TSQLBuilder &TSQLBuilder::In()
{
    return Operator(QLatin1String("IN"));
}
TSQLBuilder &TSQLBuilder::Equal()
{
    return Operator(QLatin1String("="));
}
TSQLBuilder &TSQLBuilder::NotEqual()
{
    return Operator(QLatin1String("<>"));
}

TSQLBuilder &TSQLBuilder::And(const QString &ACondition)
{
    And();
    // The parentheses keep an OR inside ACondition from mixing with the conditions around it.
    FText += QLatin1Char('(') + ACondition + QLatin1Char(')');
    return *this;
}

TSQLBuilder &TSQLBuilder::NotIn()
{
    Not();
    return In();
}

TSQLBuilder &TSQLBuilder::Comma()
{
    return Append(QStringLiteral(", "));
}

TSQLBuilder &TSQLBuilder::AllFields()
{
    return Append(QStringLiteral("* "));
}

TSQLBuilder &TSQLBuilder::Alias(const QString &AAlias)
{
    As();
    FText += AAlias;
    FText += QLatin1Char(' ');
    return *this;
}

TSQLBuilder &TSQLBuilder::Field(const QString &AFieldName, const QString &ATableName)
{
    if (!ATableName.isEmpty())
        FText += ATableName + QLatin1Char('.');
    FText += AFieldName;
    FText += QLatin1Char(' ');
    return *this;
}

TSQLBuilder &TSQLBuilder::Fields(const QStringList &AFieldNames, const QString &ATableName)
{
    // Each name goes through the virtual Field, so an override also shapes lists. The names a and
    // b come out as "a , b ", because Field ends in a blank.
    for (qsizetype i = 0; i < AFieldNames.size(); ++i) {
        if (i > 0)
            Comma();
        Field(AFieldNames.at(i), ATableName);
    }
    return *this;
}

TSQLBuilder &TSQLBuilder::Table(const QString &ATableName)
{
    FText += ATableName;
    FText += QLatin1Char(' ');
    return *this;
}

TSQLBuilder &TSQLBuilder::TableWP(const QString &ATableName)
{
    return Table(QLatin1String("/*PREFIX*/") + ATableName);
}

TSQLBuilder &TSQLBuilder::In(const QString &AList)
{
    In();
    FText += QLatin1Char('(') + AList + QLatin1String(") ");
    return *this;
}

TSQLBuilder &TSQLBuilder::In(const QStringList &AList)
{
    // The items are written unquoted, so they must already be valid SQL, like the literals that
    // InQuoted passes in.
    In();
    FText += QLatin1Char('(');
    for (qsizetype i = 0; i < AList.size(); ++i) {
        if (i > 0)
            Comma();
        FText += AList.at(i);
    }
    FText += QLatin1String(") ");
    return *this;
}

TSQLBuilder &TSQLBuilder::InQuoted(const QStringList &AList)
{
    QStringList quoted;
    quoted.reserve(AList.size());
    for (const QString &item : AList)
        quoted.append(qel::QuotedWith(item, QLatin1Char('\'')));
    return In(quoted);
}

TSQLBuilder &TSQLBuilder::AppendConditions(const QString &AOperand, const QStringList &AConditions)
{
    // AOperand stands only between conditions: a=1 and b=2 with OR give " (a=1) OR (b=2)". An
    // empty list appends nothing.
    for (qsizetype i = 0; i < AConditions.size(); ++i) {
        if (i > 0) {
            AppendSpace();
            FText += AOperand;
        }
        AppendSpace();
        FText += QLatin1Char('(') + AConditions.at(i) + QLatin1Char(')');
    }
    return *this;
}

TSQLBuilder &TSQLBuilder::AppendItems(const QString &ASeparator, const QStringList &AItems)
{
    if (AItems.isEmpty())
        return *this;
    AppendSpace();
    FText += AItems.join(ASeparator);
    return *this;
}

TSQLBuilder &TSQLBuilder::TrimRight()
{
    qsizetype end = FText.size();
    while (end > 0 && FText.at(end - 1).unicode() <= 32)
        --end;
    FText.truncate(end);
    return *this;
}

TSQLBuilder &TSQLBuilder::EndStatement()
{
    // Trimming first uncovers a semicolon that stands before trailing blanks or line breaks, so a
    // second call adds no other one.
    TrimRight();
    if (!FText.isEmpty() && !FText.endsWith(QLatin1Char(';')))
        FText += QLatin1Char(';');
    return *this;
}

TSQLBuilder &TSQLBuilder::AppendStatement(const QString &AStatement)
{
    if (AStatement.isEmpty())
        return *this;
    // This closes the previous statement, not the new one: A followed by B gives "A;", a line
    // break and "B". B gets its semicolon from the next call or from EndStatement.
    EndStatement();
    if (!FText.isEmpty())
        AppendLine();
    FText += AStatement;
    return *this;
}

bool IsSQLTextEmpty(const QString &AText)
{
    // Characters up to code 32 count as blank, so line breaks alone are empty, while a lone
    // semicolon is not.
    for (const QChar ch : AText)
        if (ch.unicode() > 32)
            return false;
    return true;
}

QString JoinQuotedStrings(const QStringList &AItems, QChar AQuote)
{
    // The items are joined without a blank after the comma, unlike in In: a and b give 'a','b'.
    QStringList quoted;
    quoted.reserve(AItems.size());
    for (const QString &item : AItems)
        quoted.append(qel::QuotedWith(item, AQuote));
    return quoted.join(QLatin1Char(','));
}
