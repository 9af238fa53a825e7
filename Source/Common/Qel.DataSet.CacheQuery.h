#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Qel.DataSet.h"

// A live query over one SQLite connection: Open runs the SELECT (named parameters bound by
// name, paged by RecsSkip and RecsMax) into the data set's rows, and every posted edit, append
// and delete is written straight back to its table with bound parameters. Rows are found again
// by the table's primary key (its values as read, so a changed key still finds the row), or by
// rowid where the table has no key. A query that joins, groups or computes its table is read
// only. Field kinds and sizes come from the table's declared column types (NVARCHAR2(255) is a
// wide string of 255, INTEGER a large integer, BOOLEAN a Boolean, TEXT a memo, DATETIME a date
// kept as its text). The connection is asked for each time it is needed, so a query follows the
// calling thread's connection. Inside a batch each write statement is prepared once and run for
// every row of the batch.
class TQelCacheQuery : public TQelDataSet
{
public:
    using TConnectionSource = std::function<QSqlDatabase()>;

    TQelCacheQuery();
    ~TQelCacheQuery() override;

    void SetConnectionSource(TConnectionSource ASource) { FConnection = std::move(ASource); }
    bool HasConnection() const { return static_cast<bool>(FConnection); }

    const QString &SQL() const { return FSQL; }
    // A new text closes the query and drops the parameter values.
    void SetSQL(const QString &ASQL);
    // Parameters are named without the colon (":id_parent" is "id_parent"); an unset
    // parameter is Null.
    void SetParam(const QString &AName, const QVariant &AValue);
    QVariant Param(const QString &AName) const { return FParams.value(AName); }
    void ClearParams() { FParams.clear(); }
    void Prepare() {}
    void Unprepare() {}

    // Rows to skip and the most rows to read; -1 (or 0 for the skip) reads all.
    int RecsSkip() const { return FRecsSkip; }
    void SetRecsSkip(int AValue) { FRecsSkip = AValue; }
    int RecsMax() const { return FRecsMax; }
    void SetRecsMax(int AValue) { FRecsMax = AValue; }

    // The table edits go to; empty means the one table of the SELECT.
    const QString &UpdateTable() const { return FUpdateTable; }
    void SetUpdateTable(const QString &AName) { FUpdateTable = AName; }
    // Known once open: the table written to and the key columns (empty: by rowid).
    const QString &WriteTable() const { return FWriteTable; }
    const QStringList &KeyFields() const { return FKeyColumns; }
    bool CanModify() const { return !FWriteTable.isEmpty(); }

protected:
    void DoOpenData(std::vector<TQelRecord> &ARows) override;
    void DoCloseData() override;
    void DoPostRecord(bool AInserted, const TQelRecord *AOld, TQelRecord &ARecord) override;
    void DoDeleteRecord(const TQelRecord &ARecord) override;
    void DoBeginBatch() override { ++FBatchDepth; }
    void DoEndBatch() override;

private:
    // A prepared write statement: the batch's own while a batch runs (prepared on first use),
    // else AOwned's, which the caller drops after the row.
    QSqlQuery &WriteStatement(const QSqlDatabase &ADb, const QString &ASQL,
                              std::unique_ptr<class QSqlQuery> &AOwned);
    void InsertRecord(const QSqlDatabase &ADb, const std::vector<int> &AChanged,
                      TQelRecord &ARecord);
    QSqlDatabase Connection() const;
    void BindKey(class QSqlQuery &AQuery, const TQelRecord &ARecord, int AFirst) const;
    QString KeyCondition() const;

    TConnectionSource FConnection;
    QString FSQL;
    QHash<QString, QVariant> FParams;
    int FRecsSkip = 0;
    int FRecsMax = -1;
    QString FUpdateTable;

    // Known while open.
    QString FWriteTable;
    QStringList FKeyColumns;
    std::vector<int> FKeyFieldIndex;
    std::vector<QString> FColumnOfField; // table column per field, empty when not a column

    // The running batch's statements by text, all of one connection.
    int FBatchDepth = 0;
    QString FStatementsConnection;
    std::map<QString, std::unique_ptr<class QSqlQuery>> FStatements;
};
