/*
 * Runs the export view against an emulated store and compares what lands on disk with what the
 * store itself holds. The fixture puts its own toast center, log, shell handler and temporary
 * folder in place before it creates the view, and destroys the view before it takes them away
 * again. A test calls Export, which waits for the work to end, and then checks toasts, folder
 * contents and shell calls. Expected content is read from the emulator after the run. The failure
 * cases arrange a bad outcome in the emulator first and require both folders to end up empty.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>

#include "../storedata/MutationTestFixture.h"
#include "ExportTestSupport.h"
#include "Frame.CSV.Settings.h"
#include "Frame.Fields.Selector.h"
#include "Qel.Logs.h"
#include "Qel.Services.h"
#include "Qel.Shell.h"
#include "TestTexts.h"
#include "View.Export.h"

namespace {

using qel::test::ParseCsv;

struct TStoreProductRow
{
    QString Title;
    QString Vendor;
    QString Handle;
    QString SeoTitle;
};

// The export against a store of 150 products (more than one page of 100), with toasts, the
// log and shell calls recorded and a temporary folder of its own.
class EmuExport : public qel::test::EmuMutationTest
{
protected:
    // googletest calls this once before the first test of a suite, and again for the parameterized
    // suite that inherits it, so both start with the same options.
    static void SetUpTestSuite()
    {
        qel::StoreEmulatorOptions options;
        options.Products = 150;
        options.ExtraArguments =
            QStringList{QStringLiteral("--bulk-delay-ms"), QStringLiteral("100")};
        StartSuite(options);
    }
    void SetUp() override
    {
        EmuMutationTest::SetUp();
        ASSERT_TRUE(FTargetDir.isValid() && FTempDir.isValid());
        FSavedTemp = qgetenv("TMPDIR");
        // Qt takes its temporary folder from TMPDIR on Unix, so temporary files of the export land
        // in FTempDir, where the tests look for leftovers. Both QTemporaryDir members were created
        // with the fixture, before this line, and so lie in the original folder.
        qputenv("TMPDIR", FTempDir.path().toLocal8Bit());
        FCenter = std::make_shared<qel::test::TRecordingCenter>();
        Core().FNotificationCenter = FCenter;
        Log::Finalize();
        FLog = std::make_shared<qel::test::TCaptureLog>();
        TQelServices::Add<ILoggingService>(FLog);
        // The lock is there because the call may come from a worker thread. FOpenedOffMain stays
        // true after one call from another thread, however many follow from the main thread.
        qel::SetShellOpenHandler([this](const QString &ATarget) {
            std::lock_guard lock(FShellLock);
            FOpened << ATarget;
            FOpenedOffMain = FOpenedOffMain || !TMainThread::IsMainThread();
            return true;
        });
        FView = std::make_unique<TViewExport>();
    }
    void TearDown() override
    {
        FView.reset();
        // The handler captures the fixture, so it has to go before the fixture does.
        qel::SetShellOpenHandler({});
        TQelServices::Remove(ILoggingService::IID());
        Log::Finalize();
        Core().FNotificationCenter.reset();
        qputenv("TMPDIR", FSavedTemp);
        EmuMutationTest::TearDown();
    }

    QString Target(const char *AName) const
    {
        return FTargetDir.filePath(QString::fromUtf8(AName));
    }

    // The wizard's Export with its defaults but for the target; true when it was queued.
    bool Export(const QString &ATarget, bool AJsonl = false)
    {
        // The controls are found by object name, so a renamed control in the form breaks this
        // helper.
        if (AJsonl)
            FView->findChild<QRadioButton *>(QStringLiteral("RadioButtonTargetJSONL"))
                ->setChecked(true);
        FView
            ->findChild<QLineEdit *>(AJsonl ? QStringLiteral("EditFileJSONL")
                                            : QStringLiteral("EditFileCSV"))
            ->setText(ATarget);
        // A true result says nothing about success: the failure cases get it as well. WaitIdle
        // lets the job end, and ProcessQueued then runs what is still queued for the main thread,
        // so toasts and shell calls can be checked when this returns.
        const bool queued = FView->DoExport();
        EXPECT_TRUE(WaitIdle());
        TMainThread::ProcessQueued();
        return queued;
    }

    // The result file the job fetched, read again from the emulator.
    static QByteArray StoreResultFile()
    {
        // The loop body returns in its first pass, so this takes the first recorded request, or
        // falls through to an empty array when nothing was fetched.
        for (const QJsonValue &request : Emulator().Requests(QStringLiteral("/__files/"))) {
            qel::TestHttpRequest get;
            get.Url = Emulator().HttpBaseUrl() + request[QStringLiteral("path")].toString();
            return qel::TestHttp(get).Body;
        }
        return QByteArray();
    }

    static QHash<QString, TStoreProductRow> StoreCatalogue()
    {
        // One page of up to 250 holds all 150 products, so no cursor is followed. A suite with
        // more than 250 would need paging here.
        const QJsonObject reply =
            Emulator().GraphQL(QStringLiteral("{ products(first: 250) { edges { node { id title "
                                              "vendor handle seo { title } } } } }"));
        QHash<QString, TStoreProductRow> products;
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                 .toArray()) {
            const QJsonValue node = edge[QStringLiteral("node")];
            products.insert(node[QStringLiteral("id")].toString(),
                            {node[QStringLiteral("title")].toString(),
                             node[QStringLiteral("vendor")].toString(),
                             node[QStringLiteral("handle")].toString(),
                             node[QStringLiteral("seo")][QStringLiteral("title")].toString()});
        }
        return products;
    }

    QStringList Toasts() const { return FCenter->Texts(); }
    QStringList Opened()
    {
        std::lock_guard lock(FShellLock);
        return FOpened;
    }
    QStringList Entries(const QString &AFolder) const
    {
        // Hidden files are listed too, so a partial file whose name starts with a dot counts as a
        // leftover.
        return QDir(AFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir FTargetDir;
    QTemporaryDir FTempDir;
    QByteArray FSavedTemp;
    std::shared_ptr<qel::test::TRecordingCenter> FCenter;
    std::shared_ptr<qel::test::TCaptureLog> FLog;
    std::unique_ptr<TViewExport> FView;
    std::mutex FShellLock;
    QStringList FOpened;
    bool FOpenedOffMain = false;
};

// A missing file and an empty one both give an empty array, so a comparison with expected content
// fails in either case.
QByteArray ReadFile(const QString &AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(EmuExport, AllProductsBecomeOneCsvRowPerResultLine)
{
    const QString target = Target("products.csv");
    ASSERT_TRUE(Export(target));

    EXPECT_EQ(Toasts(),
              (QStringList{QStringLiteral("info: Export to \"%1\" started.").arg(target),
                           QStringLiteral("info: Export to \"%1\" finished.").arg(target)}));
    const QByteArray jsonl = StoreResultFile();
    ASSERT_FALSE(jsonl.isEmpty());
    const QByteArray csv = ReadFile(target);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = ParseCsv(csv);
    // Each line of the result file ends in a newline and becomes one row under the header: 450
    // lines must give 451 rows, children included.
    ASSERT_EQ(rows.size() - 1, jsonl.count('\n'));
    const QStringList header = rows.first();
    // The positions matter as well as the names, since the row checks below read by number: 1 is
    // title, 4 vendor, 8 handle, 13 seo.title and 15 options.
    EXPECT_EQ(header.mid(0, 16),
              qel::Texts({"id", "title", "status", "productType", "vendor", "description",
                          "descriptionHtml", "tags", "handle", "tracksInventory", "createdAt",
                          "updatedAt", "publishedAt", "seo.title", "seo.description", "options"}));
    // For these the position is left open; each must occur once, although products and children
    // share one header.
    for (const char *later : {"url", "altText", "width", "height", "__parentId", "barcode", "price",
                              "compareAtPrice", "weight", "weightUnit", "taxable", "taxCode"})
        EXPECT_EQ(header.count(QString::fromLatin1(later)), 1) << later;
    EXPECT_EQ(QSet<QString>(header.begin(), header.end()).size(), header.size());

    const QHash<QString, TStoreProductRow> catalogue = StoreCatalogue();
    ASSERT_EQ(catalogue.size(), 150);
    const int parent = int(header.indexOf(QStringLiteral("__parentId")));
    QSet<QString> exported;
    int children = 0;
    for (const QStringList &row : rows.mid(1)) {
        ASSERT_EQ(row.size(), header.size());
        // A filled __parentId marks a line nested under a product, such as a variant. It is not
        // compared field by field, but its parent must be in the catalogue.
        if (!row[parent].isEmpty()) {
            EXPECT_TRUE(catalogue.contains(row[parent])) << row[parent].toStdString();
            ++children;
            continue;
        }
        const TStoreProductRow store = catalogue.value(row[0]);
        exported << row[0];
        EXPECT_EQ(row[1], store.Title);
        EXPECT_EQ(row[4], store.Vendor);
        EXPECT_EQ(row[8], store.Handle);
        EXPECT_EQ(row[13], store.SeoTitle);
        EXPECT_TRUE(row[15].startsWith(QLatin1String("[{"))) << row[15].toStdString();
    }
    // A set counts a repeated product once, so 150 means that many different products were
    // written.
    EXPECT_EQ(exported.size(), 150);
    EXPECT_GT(children, 150); // every product has a variant, most an image
    EXPECT_EQ(Entries(FTempDir.path()), QStringList());
    EXPECT_EQ(Entries(FTargetDir.path()), QStringList{QStringLiteral("products.csv")});
    EXPECT_EQ(Opened(), QStringList{FTargetDir.path()});
    EXPECT_FALSE(FOpenedOffMain);
}

TEST_F(EmuExport, JsonLinesTargetIsTheStoresResultFile)
{
    const QString target = Target("products.jsonl");
    ASSERT_TRUE(Export(target, true));

    EXPECT_EQ(Toasts().value(1), QStringLiteral("info: Export to \"%1\" finished.").arg(target));
    const QByteArray jsonl = StoreResultFile();
    ASSERT_FALSE(jsonl.isEmpty());
    EXPECT_EQ(ReadFile(target), jsonl);
}

TEST_F(EmuExport, AStoreWithoutProductsGivesAnEmptyCsvAndFinishes)
{
    ASSERT_TRUE(Emulator().Reset(1, 0));
    const QString target = Target("empty.csv");
    ASSERT_TRUE(Export(target));

    EXPECT_EQ(Toasts().value(1), QStringLiteral("info: Export to \"%1\" finished.").arg(target));
    // Without result lines there are no columns, so the file is the three bytes of the UTF-8 mark
    // and one empty header line.
    EXPECT_EQ(ReadFile(target), QByteArray("\xEF\xBB\xBF\r\n"));
    EXPECT_EQ(Entries(FTempDir.path()), QStringList());
}

// One way for the export to end badly. With Next set, the bulk operation itself ends in that
// status, with ErrorCode added when there is one; without Next, the download of the result is
// refused.
struct TFailureCase
{
    const char *Name;
    const char *Next; // the bulk control's outcome; none: a fault on the result address
    const char *ErrorCode;
    const char *Toast; // "%1": the target; the toast may go on with the reply's own words
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then show the case name, not the raw bytes of the struct.
void PrintTo(const TFailureCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

const TFailureCase KFailureCases[] = {
    {"FailedWithErrorCode", "FAILED", "ACCESS_DENIED",
     "error: Export failed with error code: ACCESS_DENIED"},
    {"Expired", "EXPIRED", nullptr,
     "error: Export to \"%1\" failed. The store ended the export with the status EXPIRED."},
    {"Canceled", "CANCELED", nullptr,
     "error: Export to \"%1\" failed. The store ended the export with the status CANCELED."},
    {"ResultAddressForbidden", nullptr, nullptr, "error: Export to \"%1\" failed. GET "},
};

class EmuExportFailure : public EmuExport, public ::testing::WithParamInterface<TFailureCase>
{
};

TEST_P(EmuExportFailure, ShowsOnlyItsToastAndLeavesNoFileBehind)
{
    const TFailureCase &c = GetParam();
    if (c.Next) {
        QJsonObject next{{QStringLiteral("next"), QString::fromUtf8(c.Next)},
                         {QStringLiteral("type"), QStringLiteral("QUERY")}};
        if (c.ErrorCode)
            next[QStringLiteral("errorCode")] = QString::fromUtf8(c.ErrorCode);
        ASSERT_FALSE(Emulator().Control("POST", QStringLiteral("bulk"), next).isEmpty());
    } else {
        ASSERT_TRUE(Emulator().Fault(QStringLiteral("403"), 1, QStringLiteral("/__files/")));
    }
    const QString target = Target("products.csv");
    ASSERT_TRUE(Export(target));

    const QStringList toasts = Toasts();
    // The size is asserted because both toasts are read by index below, and it also shows that the
    // failure is reported once.
    ASSERT_EQ(toasts.size(), 2) << toasts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(toasts.at(0), QStringLiteral("info: Export to \"%1\" started.").arg(target));
    // The failure names its cause: the bulk status, or the download's own reply.
    EXPECT_TRUE(
        toasts.at(1).startsWith(QString::fromUtf8(c.Toast).replace(QLatin1String("%1"), target)))
        << toasts.at(1).toStdString();
    if (!c.Next) {
        EXPECT_TRUE(toasts.at(1).contains(QLatin1String("403"))) << toasts.at(1).toStdString();
    }
    EXPECT_EQ(Entries(FTargetDir.path()), QStringList());
    EXPECT_EQ(Entries(FTempDir.path()), QStringList());
    EXPECT_TRUE(Opened().isEmpty());
    if (!c.Next) {
        // One request in total means the refused download was not tried again.
        EXPECT_EQ(Emulator().Requests(QStringLiteral("/__files/")).size(), 1);
    }
    // A signed download address gives access to whoever has it, so no part of its signature may
    // reach the log.
    for (const QString &line : FLog->Lines())
        EXPECT_FALSE(line.contains(QLatin1String("Signature")) ||
                     line.contains(QLatin1String("X-Goog")))
            << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuExportFailure, ::testing::ValuesIn(KFailureCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
