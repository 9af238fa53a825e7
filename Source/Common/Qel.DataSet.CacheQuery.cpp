/*
 * Opens a SELECT as rows of a data set and turns later changes to those rows into INSERT, UPDATE
 * and DELETE statements. DoOpenData has the text cut into tokens to learn its table and
 * parameters, reads the table's columns and key from SQLite, runs the query, and leaves behind the
 * table to write, the key and the column of each field. The write methods depend on that state, so
 * they need an open query, and an empty FWriteTable makes them refuse changes. WriteStatement
 * gives them prepared statements, which are shared for the length of a batch.
 */
#include "Qel.DataSet.CacheQuery.h"

#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
const QString RowIdColumn = QStringLiteral("qel_rowid");

struct TToken
{
    enum TKind
    {
        Word,
        Quoted,
        String,
        Param,
        Symbol
    };
    TKind Kind = Word;
    QString Text; // identifiers unquoted, words as written
    qsizetype Start = 0;
    // Both parentheses of a pair carry the depth outside them: in "a (b)" only b has depth 1.
    int Depth = 0; // parenthesis depth
};

// Splits SQL into words, quoted identifiers, string literals, parameters and symbols; comments
// and blanks are skipped.
std::vector<TToken> Tokenize(const QString &S)
{
    std::vector<TToken> tokens;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = S.size();
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = S[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && S[i + 1] == QLatin1Char('-')) {
            while (i < n && S[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && S[i + 1] == QLatin1Char('*')) {
            const qsizetype end = S.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
                   c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            TToken t{c == QLatin1Char('\'') ? TToken::String : TToken::Quoted, QString(), i, depth};
            ++i;
            while (i < n) {
                if (S[i] == close) {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's.
                    // Brackets have no such doubling, so the first ] closes.
                    if (close != QLatin1Char(']') && i + 1 < n && S[i + 1] == close) {
                        t.Text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.Text += S[i++];
            }
            tokens.push_back(t);
        } else if (c == QLatin1Char(':') && i + 1 < n && isWordChar(S[i + 1])) {
            // Quoted text was taken whole above, so a colon in a string literal such as '10:30'
            // starts no parameter.
            TToken t{TToken::Param, QString(), i, depth};
            ++i;
            while (i < n && isWordChar(S[i]))
                t.Text += S[i++];
            tokens.push_back(t);
        } else if (isWordChar(c)) {
            TToken t{TToken::Word, QString(), i, depth};
            while (i < n && isWordChar(S[i]))
                t.Text += S[i++];
            tokens.push_back(t);
        } else {
            if (c == QLatin1Char(')'))
                --depth;
            tokens.push_back(TToken{TToken::Symbol, QString(c), i, depth});
            if (c == QLatin1Char('('))
                ++depth;
            ++i;
        }
    }
    return tokens;
}

// Keywords match in any case, and only as bare words: a column quoted as "limit" is a Quoted token
// and does not match.
bool IsWord(const TToken &T, const char *AWord)
{
    return T.Kind == TToken::Word && T.Text.compare(QLatin1String(AWord), Qt::CaseInsensitive) == 0;
}

struct TSelectShape
{
    QString Table;            // the one table of a plain SELECT, else empty
    qsizetype ListStart = -1; // where the select list begins
    bool Distinct = false;
    bool HasLimit = false;
    QStringList Params;
};

// Finds the parameters and a LIMIT for whatever text it is given, but sets Table only for a plain
// SELECT over one table. Each early return leaves it empty, so there is nothing to write to unless
// an update table is set.
TSelectShape Analyse(const QString &ASQL)
{
    TSelectShape shape;
    const std::vector<TToken> tokens = Tokenize(ASQL);
    for (const TToken &t : tokens) {
        if (t.Kind == TToken::Param && !shape.Params.contains(t.Text))
            shape.Params << t.Text;
        // A LIMIT inside a subquery does not limit the whole query, so it does not count.
        if (t.Depth == 0 && IsWord(t, "LIMIT"))
            shape.HasLimit = true;
    }
    if (tokens.empty() || !IsWord(tokens[0], "SELECT"))
        return shape;
    size_t i = 1;
    // With either word ListStart is the start of that word, not of the first column, so the flag
    // is set for ALL too and keeps the rowid from being put there.
    if (i < tokens.size() && (IsWord(tokens[i], "DISTINCT") || IsWord(tokens[i], "ALL")))
        shape.Distinct = true;
    shape.ListStart = i < tokens.size() ? tokens[i].Start : ASQL.size();
    size_t from = 0;
    for (size_t k = 1; k < tokens.size(); ++k) {
        if (tokens[k].Depth == 0 && IsWord(tokens[k], "FROM")) {
            from = k;
            break;
        }
    }
    if (from == 0 || from + 1 >= tokens.size())
        return shape;
    const TToken &table = tokens[from + 1];
    // A subquery after FROM starts with a parenthesis, which is a Symbol, and names no table to
    // write to.
    if (table.Kind != TToken::Word && table.Kind != TToken::Quoted)
        return shape;
    // Only "SELECT ... FROM table [WHERE ...] [ORDER BY ...] [LIMIT ...]" is written back.
    for (size_t k = from + 2; k < tokens.size(); ++k) {
        const TToken &t = tokens[k];
        if (t.Depth != 0)
            continue;
        if (IsWord(t, "JOIN") || IsWord(t, "GROUP") || IsWord(t, "UNION") ||
            IsWord(t, "INTERSECT") || IsWord(t, "EXCEPT") || IsWord(t, "HAVING") ||
            IsWord(t, "WINDOW") || (t.Kind == TToken::Symbol && t.Text == QLatin1String(",")))
            return shape;
    }
    if (from + 2 < tokens.size()) {
        const TToken &next = tokens[from + 2];
        const bool clause = IsWord(next, "WHERE") || IsWord(next, "ORDER") ||
                            IsWord(next, "LIMIT") ||
                            (next.Kind == TToken::Symbol && next.Text == QLatin1String(";"));
        if (!clause)
            return shape; // an alias or something we do not follow
    }
    shape.Table = table.Text;
    return shape;
}

QString QuoteIdent(const QString &AName)
{
    QString s = AName;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Field kind and size from a declared SQLite column type.
std::pair<TFieldType, int> KindOfDeclared(const QString &ADeclared)
{
    const QString t = ADeclared.trimmed().toUpper();
    int size = 0;
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch m = sizeRe.match(t);
    if (m.hasMatch())
        size = m.captured(1).toInt();
    if (t.isEmpty())
        return {TFieldType::ftVariant, 0};
    if (t.contains(QLatin1String("BOOL")))
        return {TFieldType::ftBoolean, 0};
    if (t.contains(QLatin1String("INT")))
        return {TFieldType::ftLargeint, 0};
    // The order of these tests matters: DATETIME also starts with DATE and TIMESTAMP with TIME, so
    // the longer names are tried first.
    if (t.startsWith(QLatin1String("DATETIME")) || t.startsWith(QLatin1String("TIMESTAMP")))
        return {TFieldType::ftDateTime, 0};
    if (t.startsWith(QLatin1String("DATE")))
        return {TFieldType::ftDate, 0};
    if (t.startsWith(QLatin1String("TIME")))
        return {TFieldType::ftTime, 0};
    if (t.contains(QLatin1String("CHAR")) && size > 0)
        return {TFieldType::ftWideString, size};
    if (t.contains(QLatin1String("CHAR")))
        return {TFieldType::ftWideString, 0};
    if (t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return {TFieldType::ftWideMemo, 0};
    if (t.contains(QLatin1String("BLOB")))
        return {TFieldType::ftBlob, 0};
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) ||
        t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("DEC")) ||
        t.contains(QLatin1String("NUM")))
        return {TFieldType::ftFloat, 0};
    return {TFieldType::ftVariant, 0};
}

// Used for result columns that the table does not have, such as count(*), which have no declared
// type to go by.
TFieldType KindOfMetaType(const QMetaType &AType)
{
    switch (AType.id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return TFieldType::ftLargeint;
    case QMetaType::Double:
        return TFieldType::ftFloat;
    case QMetaType::Bool:
        return TFieldType::ftBoolean;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    case QMetaType::QString:
        return TFieldType::ftWideString;
    default:
        return TFieldType::ftVariant;
    }
}

[[noreturn]] void Fail(const QString &AWhat, const QSqlError &AError)
{
    throw EQelDataSetError(AWhat + QStringLiteral(": ") + AError.text());
}

QVariant StoredValue(TFieldType AType, const QVariant &ARaw)
{
    QVariant v;
    // A value that does not fit its column's kind (SQLite does not enforce kinds) is kept as
    // it was read rather than lost.
    return qel::CoerceFieldValue(AType, ARaw, v) ? v : ARaw;
}

QVariant BindValue(const QVariant &V)
{
    return (!V.isValid() || V.isNull()) ? QVariant() : V;
}
} // namespace

TQelCacheQuery::TQelCacheQuery() = default;

// Defined here, where QSqlQuery is a complete type: the header only names the class, and
// destroying the map of unique_ptr needs its definition.
TQelCacheQuery::~TQelCacheQuery() = default;

void TQelCacheQuery::DoEndBatch()
{
    // Batches nest, so the statements are kept until the outermost one ends. An end without a
    // begin would take the depth to -1 and is set back to 0.
    if (--FBatchDepth > 0)
        return;
    FBatchDepth = 0;
    FStatements.clear();
}

// Outside a batch the statement lives in AOwned, so the caller must keep that pointer alive as
// long as it uses the reference. In a batch the map owns it under its SQL text: two rows that
// change the same fields share one statement, while a row that changes others gets its own.
QSqlQuery &TQelCacheQuery::WriteStatement(const QSqlDatabase &ADb, const QString &ASQL,
                                          std::unique_ptr<QSqlQuery> &AOwned)
{
    auto prepare = [&ADb, &ASQL]() {
        auto q = std::make_unique<QSqlQuery>(ADb);
        // Rows a write returns are read once, in order: Qt need not keep them.
        q->setForwardOnly(true);
        if (!q->prepare(ASQL))
            Fail(QStringLiteral("Preparing \"") + ASQL + QStringLiteral("\" failed"),
                 q->lastError());
        return q;
    };
    if (FBatchDepth == 0) {
        AOwned = prepare();
        return *AOwned;
    }
    // A prepared statement belongs to the connection it was prepared on, so a change of connection
    // in the middle of a batch drops them all.
    if (ADb.connectionName() != FStatementsConnection) {
        FStatements.clear();
        FStatementsConnection = ADb.connectionName();
    }
    std::unique_ptr<QSqlQuery> &slot = FStatements[ASQL];
    if (!slot) {
        try {
            slot = prepare();
        } catch (...) {
            FStatements.erase(ASQL);
            throw;
        }
    }
    return *slot;
}

void TQelCacheQuery::SetSQL(const QString &ASQL)
{
    if (ASQL == FSQL)
        return;
    Close();
    FSQL = ASQL;
    FParams.clear();
}

void TQelCacheQuery::SetParam(const QString &AName, const QVariant &AValue)
{
    QString name = AName;
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    // The lookup when the query opens is case-sensitive, so the name must be spelled as in the
    // SQL. A value whose name the SQL lacks is not bound.
    FParams.insert(name, AValue);
}

QSqlDatabase TQelCacheQuery::Connection() const
{
    if (!FConnection)
        throw EQelDataSetError(QStringLiteral("The query has no database connection"));
    QSqlDatabase db = FConnection();
    if (!db.isOpen())
        throw EQelDataSetError(QStringLiteral("The query's database connection is not open"));
    return db;
}

void TQelCacheQuery::DoOpenData(std::vector<TQelRecord> &ARows)
{
    if (FSQL.trimmed().isEmpty())
        throw EQelDataSetError(QStringLiteral("The query has no SQL text"));
    QSqlDatabase db = Connection();
    const TSelectShape shape = Analyse(FSQL);

    // Nothing of an earlier open may remain: the lists below are filled by appending, and a
    // failure while running the SELECT must leave the query not writable.
    FStatements.clear();
    FWriteTable.clear();
    FKeyColumns.clear();
    FKeyFieldIndex.clear();
    FColumnOfField.clear();

    const QString table = FUpdateTable.isEmpty() ? shape.Table : FUpdateTable;
    QHash<QString, QString> declared; // lower-cased column name -> declared type
    QHash<QString, QString> columnName;
    if (!table.isEmpty()) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(") + QuoteIdent(table) + QLatin1Char(')')))
            Fail(QStringLiteral("Reading the columns of ") + table + QStringLiteral(" failed"),
                 info.lastError());
        QMap<int, QString> keys;
        while (info.next()) {
            const QString name = info.value(1).toString();
            declared.insert(name.toLower(), info.value(2).toString());
            columnName.insert(name.toLower(), name);
            if (info.value(5).toInt() > 0)
                keys.insert(info.value(5).toInt(), name);
        }
        FKeyColumns = keys.values();
    }
    // A table without a primary key needs the rowid to find its rows again. Under DISTINCT it is
    // not added, because it would make every row different and so change the result.
    const bool byRowId = !declared.isEmpty() && FKeyColumns.isEmpty();
    const bool injectRowId =
        byRowId && shape.ListStart >= 0 && !shape.Distinct && !shape.Table.isEmpty();

    QString sql = FSQL.trimmed();
    // A closing semicolon would end the statement before the LIMIT that may be added.
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    if (injectRowId)
        sql.insert(shape.ListStart,
                   QStringLiteral("rowid AS ") + RowIdColumn + QStringLiteral(", "));
    // With a skip of 20 and a maximum of 10 the text gains LIMIT 10 OFFSET 20; with the skip alone
    // it gains LIMIT -1 OFFSET 20, where SQLite reads a negative limit as none. A query with its
    // own LIMIT cannot take a second one, so its rows are counted off while reading.
    const bool paged = FRecsSkip > 0 || FRecsMax >= 0;
    const bool stepPaging = paged && shape.HasLimit;
    if (paged && !shape.HasLimit)
        sql += QStringLiteral(" LIMIT %1 OFFSET %2")
                   .arg(FRecsMax >= 0 ? FRecsMax : -1)
                   .arg(FRecsSkip > 0 ? FRecsSkip : 0);

    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        Fail(QStringLiteral("Preparing the query failed"), q.lastError());
    for (const QString &p : shape.Params)
        q.bindValue(QLatin1Char(':') + p, BindValue(FParams.value(p)));
    if (!q.exec())
        Fail(QStringLiteral("Running the query failed"), q.lastError());

    const QSqlRecord rec = q.record();
    std::vector<TFieldDef> defs;
    std::vector<int> sourceColumn;
    int rowIdColumn = -1;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        if (injectRowId && rowIdColumn < 0 && name == RowIdColumn) {
            rowIdColumn = i;
            continue;
        }
        TFieldDef d;
        d.Name = name;
        const auto it = declared.constFind(name.toLower());
        if (it != declared.constEnd()) {
            const auto kind = KindOfDeclared(it.value());
            d.Type = kind.first;
            d.Size = kind.second;
            // The name is stored as the table spells it, since the key check below compares
            // exactly: SELECT ID over a column id must still find id.
            FColumnOfField.push_back(columnName.value(name.toLower()));
        } else {
            d.Type = KindOfMetaType(rec.field(i).metaType());
            FColumnOfField.push_back(QString());
        }
        defs.push_back(d);
        sourceColumn.push_back(i);
    }
    SetFieldDefs(defs);

    // Written back only when every key column (or the rowid) is among the fields.
    if (!declared.isEmpty() && (!byRowId || rowIdColumn >= 0)) {
        // A table found by rowid has no key columns, so the loop is skipped and the answer stays
        // true. With a key of id and lang, a SELECT without lang leaves the query read only, as an
        // edit could then hit several rows.
        bool keysPresent = true;
        for (const QString &key : FKeyColumns) {
            int found = -1;
            for (size_t f = 0; f < FColumnOfField.size(); ++f)
                if (FColumnOfField[f] == key)
                    found = static_cast<int>(f);
            keysPresent = keysPresent && found >= 0;
            FKeyFieldIndex.push_back(found);
        }
        if (keysPresent)
            FWriteTable = table;
    }
    if (FWriteTable.isEmpty())
        FKeyFieldIndex.clear();

    // Used only for a query with its own LIMIT. A skip of 5 and a maximum of 2 keep the sixth and
    // seventh rows of its result, and the loop stops on the eighth.
    int skip = stepPaging ? std::max(FRecsSkip, 0) : 0;
    const int max = stepPaging ? FRecsMax : -1;
    while (q.next()) {
        if (skip > 0) {
            --skip;
            continue;
        }
        if (max >= 0 && static_cast<int>(ARows.size()) >= max)
            break;
        TQelRecord r;
        r.Values.reserve(defs.size());
        for (size_t f = 0; f < defs.size(); ++f)
            r.Values.push_back(StoredValue(defs[f].Type, q.value(sourceColumn[f])));
        if (rowIdColumn >= 0)
            r.RowId = q.value(rowIdColumn).toLongLong();
        ARows.push_back(std::move(r));
    }
}

void TQelCacheQuery::DoCloseData()
{
    FStatements.clear();
    FWriteTable.clear();
    FKeyColumns.clear();
    FKeyFieldIndex.clear();
}

// A key of id and lang gives "id" = ? AND "lang" = ?, and BindKey fills the marks in this same
// order.
QString TQelCacheQuery::KeyCondition() const
{
    if (FKeyColumns.isEmpty())
        return QStringLiteral("rowid = ?");
    QStringList parts;
    for (const QString &key : FKeyColumns)
        parts << QuoteIdent(key) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

// AFirst is the position of the first key mark, after the marks already bound. FKeyFieldIndex was
// built along FKeyColumns, so the values meet their columns.
void TQelCacheQuery::BindKey(QSqlQuery &AQuery, const TQelRecord &ARecord, int AFirst) const
{
    if (FKeyColumns.isEmpty()) {
        AQuery.bindValue(AFirst, ARecord.RowId);
        return;
    }
    for (int index : FKeyFieldIndex)
        AQuery.bindValue(AFirst++, BindValue(ARecord.Values[index]));
}

// Names only the fields in AChanged, so that columns left null take the table's defaults, and then
// fills ARecord with the row as stored.
void TQelCacheQuery::InsertRecord(const QSqlDatabase &ADb, const std::vector<int> &AChanged,
                                  TQelRecord &ARecord)
{
    QStringList cols, marks;
    for (int f : AChanged) {
        cols << QuoteIdent(FColumnOfField[f]);
        marks << QStringLiteral("?");
    }
    // The stored row comes back with the insert, so column defaults show in the data set.
    QStringList all{QStringLiteral("rowid")};
    // The column of fields[k] is returned at position k + 1, behind the rowid at 0. Fields with no
    // table column are left out and keep their values.
    std::vector<int> fields;
    for (int f = 0; f < FieldCount(); ++f) {
        if (!FColumnOfField[f].isEmpty()) {
            all << QuoteIdent(FColumnOfField[f]);
            fields.push_back(f);
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + QuoteIdent(FWriteTable);
    if (AChanged.empty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    sql += QStringLiteral(" RETURNING ") + all.join(QStringLiteral(", "));

    std::unique_ptr<QSqlQuery> owned;
    QSqlQuery &q = WriteStatement(ADb, sql, owned);
    // Resetting the statement ends the insert (and its implicit transaction) at once.
    const auto done = qScopeGuard([&q] { q.finish(); });
    int position = 0;
    for (int f : AChanged)
        q.bindValue(position++, BindValue(ARecord.Values[f]));
    if (!q.exec())
        Fail(QStringLiteral("Inserting into ") + FWriteTable + QStringLiteral(" failed"),
             q.lastError());
    if (!q.next())
        return;
    ARecord.RowId = q.value(0).toLongLong();
    for (size_t k = 0; k < fields.size(); ++k)
        ARecord.Values[fields[k]] =
            StoredValue(Field(fields[k])->DataType(), q.value(static_cast<int>(k) + 1));
}

// AOld must be set for an edit, where it decides what changed and supplies the key. For an insert
// it is not read.
void TQelCacheQuery::DoPostRecord(bool AInserted, const TQelRecord *AOld, TQelRecord &ARecord)
{
    std::vector<int> changed;
    for (int f = 0; f < FieldCount(); ++f) {
        if (FColumnOfField[f].isEmpty())
            continue;
        const QVariant &now = ARecord.Values[f];
        if (AInserted) {
            if (now.isValid() && !now.isNull())
                changed.push_back(f);
        } else {
            const QVariant &before = AOld->Values[f];
            const bool nb = !before.isValid() || before.isNull();
            const bool nn = !now.isValid() || now.isNull();
            // Two nulls count as equal whatever type they carry, and a null against a value is a
            // change.
            if (nb != nn || (!nb && before != now))
                changed.push_back(f);
        }
    }
    // An edit that changes nothing ends here, before the write check, so it passes even on a query
    // that is read only. An insert goes on, as a row of defaults is still a row.
    if (!AInserted && changed.empty())
        return;
    if (FWriteTable.isEmpty())
        throw EQelDataSetError(QStringLiteral("The query's rows cannot be written back"));
    const QSqlDatabase db = Connection();
    if (AInserted) {
        InsertRecord(db, changed, ARecord);
        return;
    }
    QStringList sets;
    for (int f : changed)
        sets << QuoteIdent(FColumnOfField[f]) + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("UPDATE ") + QuoteIdent(FWriteTable) +
                        QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE ") + KeyCondition();
    std::unique_ptr<QSqlQuery> owned;
    QSqlQuery &q = WriteStatement(db, sql, owned);
    // Declared after owned, so it runs while the statement still exists. In a batch it leaves the
    // statement prepared for the next row.
    const auto done = qScopeGuard([&q] { q.finish(); });
    int position = 0;
    for (int f : changed)
        q.bindValue(position++, BindValue(ARecord.Values[f]));
    // The old record gives the key: changing id from 3 to 4 must set 4 in the row where id is
    // still 3. With two changed fields at positions 0 and 1, the key starts at 2.
    BindKey(q, *AOld, position);
    if (!q.exec())
        Fail(QStringLiteral("Updating ") + FWriteTable + QStringLiteral(" failed"), q.lastError());
    if (q.numRowsAffected() == 0)
        throw EQelDataSetError(QStringLiteral("The row to update is no longer in table ") +
                               FWriteTable);
}

void TQelCacheQuery::DoDeleteRecord(const TQelRecord &ARecord)
{
    if (FWriteTable.isEmpty())
        throw EQelDataSetError(QStringLiteral("The query's rows cannot be written back"));
    std::unique_ptr<QSqlQuery> owned;
    QSqlQuery &q = WriteStatement(Connection(),
                                  QStringLiteral("DELETE FROM ") + QuoteIdent(FWriteTable) +
                                      QStringLiteral(" WHERE ") + KeyCondition(),
                                  owned);
    const auto done = qScopeGuard([&q] { q.finish(); });
    BindKey(q, ARecord, 0);
    // A row that is already gone is simply dropped from the data set.
    if (!q.exec())
        Fail(QStringLiteral("Deleting from ") + FWriteTable + QStringLiteral(" failed"),
             q.lastError());
}
