#include "Shopify.Data.App.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtEndian>

#include <sqlite3.h>

#include "Qel.DataSet.CacheQuery.h"
#include "Qel.Logs.h"
#include "Qel.Notification.h"
#include "Qel.SysUtils.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Services.h"

namespace {
const QString Driver = QStringLiteral("QSQLITE");
std::atomic<quint64> GNextInstance{1};
std::atomic<quint64> GNextThread{1};
constexpr qint64 MappedBytes = 256ll * 1024 * 1024;

// The connections made on one thread, removed when the thread ends. The list lives on the heap
// and is reached through trivially destructible thread_local pointers, so neither its owner
// thread's exit nor a data module destroyed after it (a static one at process exit) ever
// touches a freed list. Connection names are never reused, so a name removed by both the
// thread and the module is harmless.
struct TThreadConnections
{
    QStringList Names;
};
thread_local quint64 tThreadSerial = 0;
thread_local TThreadConnections *tThreadConnections = nullptr;
thread_local bool tThreadEnded = false;

// The names of the connections still registered with QtSql, on the heap and never freed: a
// thread that ends late (a pool thread during the process's teardown, after the data module and
// QtSql's own list are gone) finds its names removed already and never calls into QtSql.
struct TLiveConnections
{
    QMutex Lock;
    QSet<QString> Names;
};
TLiveConnections &LiveConnections()
{
    static auto *live = new TLiveConnections;
    return *live;
}

void AddLiveConnection(const QString &AName)
{
    TLiveConnections &live = LiveConnections();
    QMutexLocker lock(&live.Lock);
    live.Names.insert(AName);
}

// Removes the connection from QtSql unless it was removed already.
void RemoveConnection(const QString &AName)
{
    TLiveConnections &live = LiveConnections();
    {
        QMutexLocker lock(&live.Lock);
        if (!live.Names.remove(AName))
            return;
    }
    QSqlDatabase::removeDatabase(AName);
}

void RemoveThreadConnections()
{
    std::unique_ptr<TThreadConnections> list(std::exchange(tThreadConnections, nullptr));
    if (list)
        for (const QString &name : list->Names)
            RemoveConnection(name);
}

struct TThreadConnectionsReaper
{
    ~TThreadConnectionsReaper()
    {
        tThreadEnded = true;
        RemoveThreadConnections();
    }
};
thread_local TThreadConnectionsReaper tThreadConnectionsReaper;

quint64 ThreadSerial()
{
    if (tThreadSerial == 0)
        tThreadSerial = GNextThread++;
    return tThreadSerial;
}

// This thread's list; null once the thread's thread_local objects are gone.
TThreadConnections *ThreadConnections()
{
    if (tThreadEnded)
        return nullptr;
    if (!tThreadConnections) {
        (void)&tThreadConnectionsReaper; // registers the clean-up at thread end
        tThreadConnections = new TThreadConnections;
        // A Qt thread frees its own per-thread data among the thread_local destructors, and
        // removing a connection needs it; so on such a thread the list goes when it finishes,
        // still on the thread and before that tear-down. The reaper stays for other threads.
        // The call's context object is deleted inside the call, on this thread, and takes the
        // connection with it, so the thread's owner frees nothing the ending thread still used.
        QThread *thread = QThread::currentThread();
        const QCoreApplication *app = QCoreApplication::instance();
        if (!app || thread != app->thread()) {
            auto *context = new QObject;
            QObject::connect(
                thread, &QThread::finished, context,
                [context] {
                    RemoveThreadConnections();
                    delete context;
                },
                Qt::DirectConnection);
        }
    }
    return tThreadConnections;
}

QString QuoteIdent(const QString &AName)
{
    QString s = AName;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString TrDataApp(const char *AText)
{
    return QCoreApplication::translate("TDataApp", AText);
}

// One entity of the row's columns, added under its key (a repeated key is dropped).
void AddRowEntity(const QSqlRecord &ARecord, TEntityList &AList)
{
    auto entity = std::make_unique<TEntityBase>(AList.TableName());
    for (int i = 0; i < ARecord.count(); ++i)
        entity->CreateField(ARecord.fieldName(i))->SetFieldValue(ARecord.value(i));
    AList.AddEntity(std::move(entity));
}

[[noreturn]] void Fail(const QString &AWhat, const QSqlError &AError)
{
    throw EDataConnectionError(AWhat + QStringLiteral(": ") + AError.text());
}

// Prepares, binds and runs one statement; raises with the statement's text on failure.
QSqlQuery Exec(QSqlDatabase &ADb, const QString &ASQL, const QVariantList &AParams = {},
               bool AForwardOnly = false)
{
    QSqlQuery q(ADb);
    q.setForwardOnly(AForwardOnly);
    if (!q.prepare(ASQL))
        Fail(QStringLiteral("Preparing \"") + ASQL + QStringLiteral("\" failed"), q.lastError());
    for (const QVariant &v : AParams)
        q.addBindValue(v);
    if (!q.exec())
        Fail(QStringLiteral("Running \"") + ASQL + QStringLiteral("\" failed"), q.lastError());
    return q;
}

// The last connection to close would copy the write-ahead log into the file, sync the file and
// delete the log: when a fill was writing, that is most of the program's exit. The log stays
// instead, as a crash would leave it, and the next open reads it back (a finished fill copies it
// into the file on its own thread, so what is left is short).
bool KeepLogAtClose(QSqlDatabase &ADb)
{
    const QVariant handle = ADb.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    return db && sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK;
}

// Another program holding the file is no damage.
bool IsBusy(const QSqlError &AError)
{
    const int code = AError.nativeErrorCode().toInt() & 0xff;
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

// The length the file's header gives (page size times page count), or -1 when the header does
// not give one: an older writer left the count unset, or the file is no database at all.
qint64 HeaderLength(const QString &AFile)
{
    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith("SQLite format 3"))
        return -1;
    const auto be32 = [&header](int AAt) {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(header.constData()) + AAt);
    };
    const quint32 pageSize = be32(16) >> 16 == 1 ? 65536 : be32(16) >> 16;
    // The count is valid only when its "valid for" counter matches the change counter.
    if (be32(92) != be32(24))
        return -1;
    return qint64(pageSize) * be32(28);
}

// A file without a journal beside it that is shorter than its header says was cut short.
bool IsCutShort(const QString &AFile)
{
    if (QFileInfo(AFile + QStringLiteral("-wal")).size() > 0 ||
        QFileInfo::exists(AFile + QStringLiteral("-journal")))
        return false;
    const qint64 length = HeaderLength(AFile);
    return length > 0 && QFileInfo(AFile).size() < length;
}

// Why the file cannot serve as a store database as far as its name and header tell; empty when
// it may, or when there is no file yet. The rest of the check is made on the connection that
// then serves it (TDataApp::Connect). A full integrity check reads the whole file (a third of a
// second for 100,000 products at every start), so this checks what the damage a merchant meets
// leaves behind: a file that is no database, cut short, or with an unreadable schema.
QString FileDamage(const QString &AFile)
{
    const QFileInfo info(AFile);
    if (!info.exists() && !info.isSymLink())
        return QString();
    if (!info.isFile())
        return QStringLiteral("it is no file");
    if (IsCutShort(AFile))
        return QStringLiteral("it is shorter than its header says");
    return QString();
}

// Why the schema of the open database cannot be read; empty when it can or when another
// program holds the file (which is no damage).
QString SchemaDamage(QSqlDatabase &ADb)
{
    QSqlQuery check(ADb);
    if (check.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) ||
        IsBusy(check.lastError()))
        return QString();
    return check.lastError().text();
}

// The file and its journal files under the first free damaged name; that name, or empty when
// the file itself could not be moved.
QString MoveAside(const QString &AFile)
{
    const QStringList journals{QStringLiteral("-wal"), QStringLiteral("-shm"),
                               QStringLiteral("-journal")};
    // An older copy's journal beside the new copy would be read as the new copy's.
    const QString kept = FreeDamagedName(AFile, 1000, journals);
    if (kept.isEmpty() || !QDir().rename(AFile, kept))
        return QString();
    // A journal left behind would be replayed into the new file.
    for (const QString &suffix : journals)
        if (QFileInfo::exists(AFile + suffix) && !QDir().rename(AFile + suffix, kept + suffix))
            QFile::remove(AFile + suffix);
    return kept;
}

void NotifyMerchant(const QString &AText, TMsgDlgType AKind)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IQelNotificationCenter> centre =
        core ? core->NotificationCenter() : nullptr;
    if (!centre)
        return;
    if (AKind == TMsgDlgType::mtError)
        centre->ShowError(AText);
    else
        centre->ShowWarning(AText);
}
} // namespace

TDataApp::TDataApp(TSplashProc ASplash) : FSplash(std::move(ASplash)), FInstance(GNextInstance++)
{
    Log::i(QStringLiteral("\"%s\" DataModuleCreate complete"), {ClassName()});
    Splash(TrDataApp("Creating data module..."));
}

TDataApp::~TDataApp()
{
    Log::i(QStringLiteral("\"%s\" DataModuleDestroy"), {ClassName()});
    *FAlive = 1;
    FAlive.reset();
    QStringList names;
    {
        QMutexLocker lock(&FLock);
        names = FConnectionNames;
        FConnectionNames.clear();
        FGeneration = 0;
    }
    // At shut-down no thread uses the store any more, so every connection can go from here.
    for (const QString &name : names)
        RemoveConnection(name);
    FConfiguration.Clear();
    Log::i(QStringLiteral("\"%s\" DataModuleDestroy complete"), {ClassName()});
}

void TDataApp::LoadDriver()
{
    const QString name = QStringLiteral("TDataApp.LoadDriver");
    QSqlDatabase::addDatabase(Driver, name);
    QSqlDatabase::removeDatabase(name);
}

QString TDataApp::DatabaseFileName(const QString &ADataDir, const QString &AStoreName)
{
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (!label.match(AStoreName).hasMatch())
        throw EDataConnectionError(
            QStringLiteral("The store name \"%1\" is not valid: use letters, digits and hyphens")
                .arg(AStoreName));
    return QDir(ADataDir).filePath(AStoreName + QStringLiteral(".db"));
}

const std::vector<TDataApp::TTableScript> &TDataApp::DBStruct()
{
    static const std::vector<TTableScript> scripts{
        {QStringLiteral("configuration"), {QStringLiteral(R"sql(CREATE TABLE [configuration] (
  [name] NVARCHAR2 PRIMARY KEY NOT NULL,
  [value] NVARCHAR2 NOT NULL,
  CONSTRAINT [PK_configuration] UNIQUE ([name])))sql")}},
        {QStringLiteral("products"), {QStringLiteral(R"sql(CREATE TABLE [products] (
  [id] NVARCHAR2 PRIMARY KEY NOT NULL,
  [handle] NVARCHAR2(255) DEFAULT '',
  [title] NVARCHAR2(255) DEFAULT '',
  [status] NVARCHAR2(20),
  [productType] NVARCHAR2(128),
  [vendor] NVARCHAR2(128),
  [description] NTEXT,
  [descriptionHtml] TEXT,
  [tracksInventory] INTEGER DEFAULT 0,
  [totalInventory] INTEGER DEFAULT 0,
  [totalVariants] INTEGER DEFAULT 0,
  [hasOnlyDefaultVariant] INTEGER DEFAULT 0,
  [hasOutOfStockVariants] INTEGER DEFAULT 0,
  [isGiftCard] INTEGER DEFAULT 0,
  [seo_title] NVARCHAR2(255) DEFAULT NULL,
  [seo_description] TEXT DEFAULT NULL,
  [tags] TEXT DEFAULT '',
  [createdAt] DATETIME,
  [updatedAt] DATETIME,
  [publishedAt] DATETIME,
  CONSTRAINT [PK_products] UNIQUE ([id])))sql")}},
        {QStringLiteral("collections"), {QStringLiteral(R"sql(CREATE TABLE [collections] (
  [id] NVARCHAR2 PRIMARY KEY NOT NULL,
  [title] NVARCHAR2(255) DEFAULT '',
  [description] TEXT,
  [descriptionHtml] TEXT,
  [handle] NVARCHAR2(128) DEFAULT '',
  [seo_title] NVARCHAR2(255) DEFAULT NULL,
  [seo_description] TEXT DEFAULT NULL,
  [sortOrder] NVARCHAR2(20),
  [isCustom] INTEGER DEFAULT 0,
  [ruleSet] TEXT,
  [productsCount] INTEGER DEFAULT 0,
  [updatedAt] DATETIME,
  CONSTRAINT [PK_collections] UNIQUE ([id])))sql")}},
        {QStringLiteral("variants"),
         {QStringLiteral(R"sql(CREATE TABLE [variants] (
  [id] NVARCHAR2 PRIMARY KEY NOT NULL,
  [id_parent] NVARCHAR2 NOT NULL,
  [title] NVARCHAR2(255) DEFAULT '',
  [displayName] NVARCHAR2(255) DEFAULT '',
  [availableForSale] INTEGER DEFAULT 0,
  [sku] NVARCHAR2(128) DEFAULT '',
  [barcode] NVARCHAR2(255) DEFAULT '',
  [tracked] INTEGER DEFAULT 0,
  [inventory_item_id] NVARCHAR2 DEFAULT '',
  [inventoryPolicy] NVARCHAR2(10) DEFAULT 'DENY',
  [inventoryQuantity] INTEGER DEFAULT 0,
  [price] FLOAT,
  [compareAtPrice] FLOAT,
  [taxable] INTEGER DEFAULT 0,
  [taxCode] NVARCHAR2(64) DEFAULT '',
  [unitCost] FLOAT,
  [requiresShipping] INTEGER DEFAULT 0,
  [weight] FLOAT,
  [weightUnit] NVARCHAR2(10) DEFAULT '',
  [countryCodeOfOrigin] NVARCHAR2(32) DEFAULT '',
  [provinceCodeOfOrigin] NVARCHAR2(32) DEFAULT '',
  [harmonizedSystemCode] NVARCHAR2(32) DEFAULT '',
  [createdAt] DATETIME,
  [updatedAt] DATETIME,
  [position] INTEGER DEFAULT 0,
  CONSTRAINT [PK_variants] UNIQUE ([id])))sql"),
          QStringLiteral("CREATE INDEX [id_parent] ON [variants] ([id_parent])")}},
        {QStringLiteral("options"),
         {QStringLiteral(R"sql(CREATE TABLE [options] (
  [id] NVARCHAR2 PRIMARY KEY NOT NULL,
  [id_parent] NVARCHAR2 NOT NULL,
  [name] NVARCHAR2(255) DEFAULT '',
  [position] INTEGER DEFAULT 0,
  [values] NVARCHAR2 DEFAULT '',
  CONSTRAINT [PK_options] UNIQUE ([id])))sql"),
          QStringLiteral("CREATE INDEX [idx_opt_parent] ON [options] ([id_parent])")}},
        {QStringLiteral("images"),
         {QStringLiteral(R"sql(CREATE TABLE [images] (
  [id] NVARCHAR2 PRIMARY KEY NOT NULL,
  [id_parent] NVARCHAR2 NOT NULL,
  [mediaContentType] NVARCHAR2(64),
  [url] NVARCHAR2(512),
  [preview_url] NVARCHAR2(512),
  [filename] NVARCHAR2(512),
  [alt] TEXT DEFAULT '',
  [status] NVARCHAR2(64),
  [width] INTEGER DEFAULT 0,
  [height] INTEGER DEFAULT 0,
  [transformedSrc] NVARCHAR2(512),
  [position] INTEGER DEFAULT 0,
  CONSTRAINT [PK_images] UNIQUE ([id], [id_parent])))sql"),
          QStringLiteral("CREATE INDEX [idx_image_id] ON [images] ([id])"),
          QStringLiteral("CREATE INDEX [idx_image_parent] ON [images] ([id_parent])")}},
        {QStringLiteral("collection_image"),
         {QStringLiteral(R"sql(CREATE TABLE [collection_image] (
  [id] NVARCHAR2 PRIMARY KEY NOT NULL,
  [id_parent] NVARCHAR2 NOT NULL,
  [altText] TEXT DEFAULT '',
  [width] INTEGER DEFAULT 0,
  [height] INTEGER DEFAULT 0,
  [url] NVARCHAR2(512),
  [transformedSrc] NVARCHAR2(512),
  CONSTRAINT [PK_images] UNIQUE ([id], [id_parent])))sql"),
          QStringLiteral("CREATE INDEX [idx_c_img_parent] ON [collection_image] ([id_parent])"),
          QStringLiteral("CREATE INDEX [idx_c_img_id] ON [collection_image] ([id])")}},
        {QStringLiteral("variant_image"),
         {QStringLiteral(R"sql(CREATE TABLE [variant_image] (
  [id] NVARCHAR2 NOT NULL,
  [id_parent] NVARCHAR2 NOT NULL,
  CONSTRAINT [PK_variant_image] UNIQUE ([id], [id_parent])))sql"),
          QStringLiteral("CREATE INDEX [idx_v_img_parent] ON [variant_image] ([id_parent])"),
          QStringLiteral("CREATE INDEX [idx_v_img_id] ON [variant_image] ([id])")}},
        {QStringLiteral("inventory_items"),
         {QStringLiteral(R"sql(CREATE TABLE [inventory_items] (
  [id] NVARCHAR2 NOT NULL,
  [variant_id] NVARCHAR2 NOT NULL,
  [countryCodeOfOrigin] NVARCHAR2(32) DEFAULT '',
  CONSTRAINT [PK_inventory_items] UNIQUE ([id], [variant_id])))sql"),
          QStringLiteral("CREATE INDEX [idx_v_inventory_items_variant_id] ON [inventory_items] "
                         "([variant_id])"),
          QStringLiteral("CREATE INDEX [idx_v_inventory_items_id] ON [inventory_items] ([id])")}},
        {QStringLiteral("inventory_levels"),
         {QStringLiteral(R"sql(CREATE TABLE [inventory_levels] (
  [id] NVARCHAR2 NOT NULL,
  [inventory_item_id] NVARCHAR2 NOT NULL,
  [location_id] NVARCHAR2 DEFAULT '',
  [location_name] NVARCHAR2 DEFAULT '',
  [available] INTEGER DEFAULT 0,
  [incoming] INTEGER DEFAULT 0,
  CONSTRAINT [PK_inventory_levels] UNIQUE ([id], [inventory_item_id])))sql"),
          QStringLiteral("CREATE INDEX [idx_v_inventory_levels_inventory_item_id] ON "
                         "[inventory_levels] ([inventory_item_id])"),
          QStringLiteral("CREATE INDEX [idx_v_inventory_levels_id] ON [inventory_levels] ([id])")}},
        {QStringLiteral("locations"), {QStringLiteral(R"sql(CREATE TABLE [locations] (
  [id] NVARCHAR2 PRIMARY KEY NOT NULL,
  [name] NVARCHAR2(255) DEFAULT '',
  [isActive] BOOLEAN DEFAULT 0,
  [Activatable] BOOLEAN DEFAULT 0,
  [AddressVerified] BOOLEAN DEFAULT 0,
  [Deactivatable] BOOLEAN DEFAULT 0,
  [DeactivatedAt] DATETIME,
  [Deletable] BOOLEAN DEFAULT 0,
  [FulfillsOnlineOrders] BOOLEAN DEFAULT 0,
  [HasActiveInventory] BOOLEAN DEFAULT 0,
  [HasUnfulfilledOrders] BOOLEAN DEFAULT 0,
  [ShipsInventory] BOOLEAN DEFAULT 0,
  [LegacyResourceId] INTEGER DEFAULT 0,
  [address1] NVARCHAR2(255),
  [address2] NVARCHAR2(255),
  [city] NVARCHAR2(128),
  [country] NVARCHAR2(128),
  [countryCode] NVARCHAR2(128),
  [latitude] DECIMAL,
  [longitude] DECIMAL,
  [phone] NVARCHAR2(128),
  [zip] NVARCHAR2(128),
  [province] NVARCHAR2(128),
  [provinceCode] NVARCHAR2(128),
  [formatted] NVARCHAR2(255),
  [updatedAt] DATETIME,
  CONSTRAINT [PK_locations] UNIQUE ([id])))sql")}},
    };
    return scripts;
}

void TDataApp::Splash(const QString &AText) const
{
    if (FSplash)
        FSplash(AText);
}

QString TDataApp::DatabaseFile() const
{
    QMutexLocker lock(&FLock);
    return FFileName;
}

QString TDataApp::ConfigurationValue(const QString &AName) const
{
    const TEntityBase *row = FConfiguration.Locate({AName});
    return row ? row->GetValueAsString(QStringLiteral("value")) : QString();
}

QString TDataApp::ConnectionPrefix() const
{
    return QStringLiteral("qel_data_%1_").arg(FInstance);
}

QSqlDatabase TDataApp::Database()
{
    return Connect(nullptr);
}

QSqlDatabase TDataApp::Connect(QString *ADamage)
{
    QString file;
    int generation = 0;
    {
        QMutexLocker lock(&FLock);
        file = FFileName;
        generation = FGeneration;
    }
    if (generation == 0)
        throw EDataConnectionError(QStringLiteral("The store database is not connected"));
    const QString prefix = ConnectionPrefix();
    const QString name = prefix + QStringLiteral("%1_%2").arg(generation).arg(ThreadSerial());
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);

    // This thread's connection of an earlier Reconnect is closed here, on its own thread.
    TThreadConnections *thread = ThreadConnections();
    QStringList none;
    QStringList &mine = thread ? thread->Names : none;
    for (auto it = mine.begin(); it != mine.end();) {
        if (it->startsWith(prefix)) {
            RemoveConnection(*it);
            QMutexLocker lock(&FLock);
            FConnectionNames.removeAll(*it);
            it = mine.erase(it);
        } else {
            ++it;
        }
    }

    if (!QSqlDatabase::isDriverAvailable(Driver))
        throw EDataConnectionError(QStringLiteral("The SQLite driver (QSQLITE) is not available"));
    QString error;
    QString damage;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(Driver, name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        // A damaged file is left as it was found: nothing is written before its schema is read.
        if (db.open() && ADamage)
            damage = SchemaDamage(db);
        else if (!db.isOpen() && ADamage && !IsBusy(db.lastError()))
            damage = db.lastError().text();
        if (!damage.isEmpty()) {
            error = damage;
        } else if (db.isOpen()) {
            QSqlQuery wal(db);
            if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
                error = wal.lastError().text();
            // Pages read through the file mapping instead of copied into a small page cache:
            // a deep page (OFFSET of tens of thousands of rows) steps over every earlier row.
            QSqlQuery mapping(db);
            if (error.isEmpty() &&
                !mapping.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(MappedBytes)))
                error = mapping.lastError().text();
            if (error.isEmpty() && !KeepLogAtClose(db))
                error = QStringLiteral("the connection's log settings cannot be set");
        } else {
            error = db.lastError().text();
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        if (!damage.isEmpty()) {
            *ADamage = damage;
            return QSqlDatabase();
        }
        throw EDataConnectionError(
            QStringLiteral("Unable to open the store database \"%1\": %2").arg(file, error));
    }
    mine << name;
    AddLiveConnection(name);
    {
        QMutexLocker lock(&FLock);
        FConnectionNames << name;
    }
    return QSqlDatabase::database(name, false);
}

void TDataApp::Reconnect()
{
    const QString file = FFileSource ? FFileSource() : QString();
    if (file.isEmpty())
        throw EDataConnectionError(QStringLiteral("No store database file to open"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QMutexLocker lock(&FLock);
        FFileName = file;
        ++FGeneration;
    }
    // The calling thread's connection to the new file is the one that looks for damage: the
    // file is opened once.
    QString damage = FileDamage(file);
    if (damage.isEmpty())
        Connect(&damage);
    if (!damage.isEmpty()) {
        KeepAside(file, damage);
        Database(); // a new file in its place
    }
    InitSettingsDB();
}

void TDataApp::KeepAside(const QString &AFile, const QString &ADamage)
{
    const QString shown = QDir::toNativeSeparators(AFile);
    const QString kept = MoveAside(AFile);
    if (kept.isEmpty()) {
        const QString text = TrDataApp("The store's local database \"%1\" is damaged and could "
                                       "not be moved aside.")
                                 .arg(shown);
        Log::e(QStringLiteral("TDataApp.Reconnect: %s (%s)"), {text, ADamage});
        NotifyMerchant(text, TMsgDlgType::mtError);
        throw EDataConnectionError(text);
    }
    const QString text = TrDataApp("The store's local database \"%1\" was damaged. It was kept "
                                   "as \"%2\", and a new one is being filled from the store.")
                             .arg(shown, QDir::toNativeSeparators(kept));
    Log::w(QStringLiteral("TDataApp.Reconnect: %s (%s)"), {text, ADamage});
    NotifyMerchant(text, TMsgDlgType::mtWarning);
}

void TDataApp::ReadConfiguration(QSqlDatabase &ADb)
{
    FConfiguration.Clear();
    QSqlQuery q(ADb);
    if (!q.exec(QStringLiteral("SELECT * FROM configuration")))
        Fail(QStringLiteral("Reading the configuration failed"), q.lastError());
    if (q.record().indexOf(QStringLiteral("name")) < 0 ||
        q.record().indexOf(QStringLiteral("value")) < 0)
        throw EDataConnectionError(QStringLiteral("The configuration table has no name or value"));
    while (q.next())
        AddRowEntity(q.record(), FConfiguration);
}

void TDataApp::InitSettingsDB()
{
    Splash(TrDataApp("InitSettingsDB..."));
    FConfiguration.Clear();
    QSqlDatabase db = Database();

    QStringList tables;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                   "NOT LIKE 'sqlite_%'")))
            Fail(QStringLiteral("Reading the store database's tables failed"), q.lastError());
        while (q.next())
            tables << q.value(0).toString();
    }

    bool current = false;
    if (tables.contains(QStringLiteral("configuration"))) {
        try {
            ReadConfiguration(db);
            bool ok = false;
            const int version = ConfigurationValue(QStringLiteral("version")).toInt(&ok);
            current = ok && version == SchemaVersion;
        } catch (const EDataConnectionError &E) {
            // A damaged configuration table means a cache of unknown shape: rebuild it.
            Log::w(QStringLiteral("TDataApp.InitSettingsDB: %s"), {E.Message()});
        }
    }
    if (!current)
        tables.clear();

    bool created = false;
    for (const TTableScript &script : DBStruct()) {
        if (tables.contains(script.Table))
            continue;
        if (!current)
            Exec(db, QStringLiteral("DROP TABLE IF EXISTS ") + QuoteIdent(script.Table));
        for (const QString &statement : script.Statements)
            Exec(db, statement);
        created = true;
    }
    if (!current) {
        Exec(db,
             QStringLiteral("INSERT INTO configuration ( name, value ) VALUES ( 'version', ? ) "
                            "ON CONFLICT (name) DO UPDATE SET value = excluded.value"),
             {QString::number(SchemaVersion)});
        ReadConfiguration(db);
    } else if (created) {
        // A table made anew holds none of the rows the fills' positions stand for: they start
        // again from the beginning.
        Exec(db, QStringLiteral("DELETE FROM configuration WHERE name LIKE ?"),
             {qel::CacheFillCursorPattern()});
        ReadConfiguration(db);
    }
}

void TDataApp::SetConnection(TQelDataSet *ADataSet)
{
    auto *query = dynamic_cast<TQelCacheQuery *>(ADataSet);
    if (!query)
        return;
    std::weak_ptr<int> alive = FAlive;
    query->SetConnectionSource([this, alive]() {
        if (alive.expired())
            throw EDataConnectionError(QStringLiteral("The store database module is gone"));
        return Database();
    });
}

void TDataApp::StartTransaction()
{
    // Every transaction here writes. Begun deferred, one that reads first would fail at its
    // first write the moment a fill's page holds the write lock ("database is locked", without
    // waiting); begun immediate, it waits for the lock as any single statement does.
    QSqlDatabase db = Database();
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        Fail(QStringLiteral("Starting a transaction failed"), begin.lastError());
}

void TDataApp::Commit()
{
    QSqlDatabase db = Database();
    if (!db.commit())
        Fail(QStringLiteral("Committing the transaction failed"), db.lastError());
}

void TDataApp::Rollback()
{
    QSqlDatabase db = Database();
    if (!db.rollback())
        Fail(QStringLiteral("Rolling the transaction back failed"), db.lastError());
}

bool TDataApp::ExecSQL(const QString &ASQL, const QVariantList &AParams)
{
    if (ASQL.trimmed().isEmpty())
        return false;
    try {
        QSqlDatabase db = Database();
        Exec(db, ASQL, AParams);
        return true;
    } catch (const EQelException &E) {
        Log::e(QStringLiteral("TDataApp.ExecSQL: %s"), {E.Message()});
        return false;
    }
}

bool TDataApp::OpenRows(const QString &ASQL, std::vector<QSqlRecord> &ARows,
                        const QVariantList &AParams)
{
    if (ASQL.trimmed().isEmpty())
        return false;
    QSqlDatabase db = Database();
    QSqlQuery q = Exec(db, ASQL, AParams, true);
    while (q.next())
        ARows.push_back(q.record());
    return true;
}

bool TDataApp::OpenQuery(const QString &ASQL, TEntityList &AList, const QVariantList &AParams)
{
    std::vector<QSqlRecord> rows;
    if (!OpenRows(ASQL, rows, AParams))
        return false;
    for (const QSqlRecord &row : rows)
        AddRowEntity(row, AList);
    return true;
}

int TDataApp::GetCountTableRows(const QString &ATableName)
{
    if (ATableName.isEmpty())
        return 0;
    std::vector<QSqlRecord> rows;
    OpenRows(QStringLiteral("SELECT COUNT(*) AS row_count FROM ") + QuoteIdent(ATableName), rows);
    return rows.empty() ? 0 : rows.front().value(0).toInt();
}

QString TDataApp::GetLastTableFieldValue(const QString &ATableName, const QString &AFieldName)
{
    if (AFieldName.trimmed().isEmpty() || ATableName.isEmpty())
        return QString();
    std::vector<QSqlRecord> rows;
    OpenRows(QStringLiteral("SELECT ") + QuoteIdent(AFieldName) + QStringLiteral(" FROM ") +
                 QuoteIdent(ATableName) + QStringLiteral(" ORDER BY rowid DESC LIMIT 1"),
             rows);
    return rows.empty() ? QString() : rows.front().value(0).toString();
}
