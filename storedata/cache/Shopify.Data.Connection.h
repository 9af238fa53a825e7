#pragma once

#include <vector>

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QUuid>
#include <QVariantList>

#include "Qel.Exceptions.h"
#include "Qel.SysUtils.h"

class TQelDataSet;
class TEntityList;

QEL_DECLARE_EXCEPTION(EDataConnectionError, EQelException);

// The open store database. Every thread gets its own connection to the store's file on first
// use (remade after Reconnect), so transactions belong to the calling thread: a cache task's
// page transaction on a pool thread never holds up the main thread's reads.
class IDataConnection : public virtual IInterface
{
    QEL_INTERFACE(IDataConnection, "{CEDD2993-A741-470F-ADDE-788C8B1C1C43}")
public:
    // Closes and opens the store's file again (possibly another store's) and brings its
    // schema up to date. Raises EDataConnectionError when the file cannot be opened.
    virtual void Reconnect() = 0;
    // Binds a cache query to this database; other data sets and nullptr are ignored.
    virtual void SetConnection(TQelDataSet *ADataSet) = 0;
    // Transactions of the calling thread's connection; failures raise EDataConnectionError.
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Appends one entity per row of the query to AList (the caller's list, not cleared), its
    // fields named after the columns and holding their values unmodified. False for blank SQL;
    // SQL errors raise EDataConnectionError.
    virtual bool OpenQuery(const QString &ASQL, TEntityList &AList,
                           const QVariantList &AParams = {}) = 0;
    // Runs one statement with AParams bound to its placeholders in order. False for blank SQL;
    // a failure is logged and gives False.
    virtual bool ExecSQL(const QString &ASQL, const QVariantList &AParams = {}) = 0;
    // 0 for an empty name.
    virtual int GetCountTableRows(const QString &ATableName) = 0;
    // The field of the row with the highest rowid as text; empty for a blank field or table
    // name and for an empty table.
    virtual QString GetLastTableFieldValue(const QString &ATableName,
                                           const QString &AFieldName) = 0;

    // The calling thread's connection (made on first use). Raises EDataConnectionError when no
    // store database is connected.
    virtual QSqlDatabase Database() = 0;
    // Appends the rows of a query to ARows (not cleared). False for blank SQL; SQL errors
    // raise EDataConnectionError.
    virtual bool OpenRows(const QString &ASQL, std::vector<QSqlRecord> &ARows,
                          const QVariantList &AParams = {}) = 0;
};

namespace qel {
// A transaction of the calling thread: begun here, committed by Commit, rolled back when it
// goes out of scope uncommitted (a failing rollback is logged, never thrown).
class TDataTransaction final
{
public:
    explicit TDataTransaction(IDataConnection &AConnection);
    ~TDataTransaction();
    TDataTransaction(const TDataTransaction &) = delete;
    TDataTransaction &operator=(const TDataTransaction &) = delete;

    void Commit();

private:
    IDataConnection &FConnection;
    bool FOpen = false;
};
} // namespace qel
