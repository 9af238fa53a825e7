#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include "Qel.Entity.h"
#include "Shopify.Data.Connection.h"

// The store's SQLite cache: one file per store ("<data folder>/<store name>.db"), schema
// version 9 with eleven tables, one QSQLITE connection per thread (WAL journal, 10 s busy
// time-out). Reconnect switches to the file the file source names and brings its schema up to
// date: a current schema only gains missing tables (and the fills then start again); any other
// version, or a file without the configuration table, is rebuilt empty. A file that cannot be
// opened or fails its integrity check is kept aside (as "<file>.bad", or the first free
// "<file>.N.bad"), a new one takes its place, and the merchant is told once (toast and log).
class TDataApp final : public IDataConnection
{
public:
    using TSplashProc = std::function<void(const QString &AText)>;
    using TFileSource = std::function<QString()>;
    struct TTableScript
    {
        QString Table;
        QStringList Statements; // CREATE TABLE, then its CREATE INDEX statements
    };

    static constexpr int SchemaVersion = 9;

    explicit TDataApp(TSplashProc ASplash = {});
    ~TDataApp() override;
    TDataApp(const TDataApp &) = delete;
    TDataApp &operator=(const TDataApp &) = delete;

    static QString ClassName() { return QStringLiteral("TDataApp"); }
    // The store's file in ADataDir. The store name must be one DNS label (letters, digits,
    // inner hyphens), since it becomes a file name; any other name raises EDataConnectionError.
    static QString DatabaseFileName(const QString &ADataDir, const QString &AStoreName);
    // Loads the SQLite driver, which the first connection of the process would otherwise load
    // (any thread; it makes no connection to a store).
    static void LoadDriver();
    // The schema scripts, in creation order.
    static const std::vector<TTableScript> &DBStruct();

    // Gives the file of the active store connection at each Reconnect.
    void SetFileSource(TFileSource ASource) { FFileSource = std::move(ASource); }
    // The file of the current connection; empty before the first Reconnect.
    QString DatabaseFile() const;
    // A row of the configuration table as read at the last Reconnect (names compare trimmed
    // and without regard to case); empty when absent.
    QString ConfigurationValue(const QString &AName) const;
    // The configuration rows as read at the last Reconnect, keyed by "name".
    const TEntityList &Configuration() const { return FConfiguration; }

    void Reconnect() override;
    void SetConnection(TQelDataSet *ADataSet) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool OpenQuery(const QString &ASQL, TEntityList &AList,
                   const QVariantList &AParams = {}) override;
    bool ExecSQL(const QString &ASQL, const QVariantList &AParams = {}) override;
    int GetCountTableRows(const QString &ATableName) override;
    QString GetLastTableFieldValue(const QString &ATableName, const QString &AFieldName) override;
    QSqlDatabase Database() override;
    bool OpenRows(const QString &ASQL, std::vector<QSqlRecord> &ARows,
                  const QVariantList &AParams = {}) override;

private:
    // This thread's connection, opened when it has none. With ADamage, a file whose schema
    // cannot be read is not connected: the reason is put there and an invalid database given.
    QSqlDatabase Connect(QString *ADamage);
    // Moves the damaged file at AFile aside; raises EDataConnectionError when it cannot.
    void KeepAside(const QString &AFile, const QString &ADamage);
    void InitSettingsDB();
    void Splash(const QString &AText) const;
    QString ConnectionPrefix() const;
    void ReadConfiguration(QSqlDatabase &ADb);

    TSplashProc FSplash;
    TFileSource FFileSource;
    const quint64 FInstance;
    mutable QMutex FLock;
    QString FFileName;            // guarded by FLock
    int FGeneration = 0;          // guarded by FLock; 0 = never connected
    QStringList FConnectionNames; // every connection made, guarded by FLock
    TEntityList FConfiguration{QStringLiteral("configuration"), {QStringLiteral("name")}};
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
