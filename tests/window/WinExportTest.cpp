/*
 * Drives the product export wizard and the GraphQL console of the running program against a store
 * emulator, and judges them by files, toasts, dialogs, shell calls and the requests the emulator
 * received. An export test starts the program, hooks the shell and the notification center with
 * Record(), then clicks through the wizard from inside the modal handler, which takes the place of
 * the dialog's own loop. The export goes on after the wizard has closed, so a test waits for the
 * closing toast before it reads the target. The hooks fill lists in the fixture under one lock,
 * and the tests read copies of them.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QTest>

#include "../app/ExportTestSupport.h"
#include "Child.GraphQL.h"
#include "Form.Modal.h"
#include "Qel.FMX.Form.Notification.h"
#include "Qel.MainThread.h"
#include "Qel.Notification.h"
#include "Qel.Shell.h"
#include "Shopify.Core.h"
#include "Shopify.MutationController.h"
#include "ToastTestSupport.h"
#include "View.Export.h"
#include "View.Main.h"
#include "WinHarness.h"

namespace {

using qel::test::ParseCsv;

// The program on a store of 150 products: more than the query's "first: 100" page, so only a
// bulk export that ignores paging gets them all.
class WinExportTest : public qel::WinHarnessTest
{
protected:
    static void SetUpTestSuite()
    {
        qel::StoreEmulatorOptions options;
        // The CSV test fetches its list of titles with one "first: 250" query, so the count must
        // stay at or below 250 as well as above 100. The numbers 150 and 151 in that test follow
        // from this one.
        options.Products = 150;
        StartSuite(options);
    }
    void SetUp() override
    {
        WinHarnessTest::SetUp();
        ASSERT_TRUE(FTargetDir.isValid());
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to be taken off before the fixture is
        // destroyed. Doing it first also keeps shell calls made during the base teardown out of
        // the record.
        qel::SetShellOpenHandler({});
        WinHarnessTest::TearDown();
    }

    // Records the shell calls and the toasts of the running program.
    void Record()
    {
        qel::SetShellOpenHandler([this](const QString &ATarget) {
            std::lock_guard lock(FLock);
            FOpened << ATarget;
            // Sticky: after one call from another thread, later calls on the main thread leave it
            // true.
            FOpenedOffMain = FOpenedOffMain || !TMainThread::IsMainThread();
            return true;
        });
        auto *center =
            dynamic_cast<TQelNotificationCenterBase *>(Core()->NotificationCenter().get());
        ASSERT_NE(center, nullptr);
        // Setting a hook replaces the one in place, so the earlier one is kept and called from the
        // new one. Its decision in AAllow still counts, but the text is recorded beforehand, so
        // Toasts() also lists a toast that it then refuses.
        const TNotificationBeforeShowProc before = center->OnBeforeShowProc();
        center->SetOnBeforeShowProc([this, before](TQelNotification &ANote, bool &AAllow) {
            {
                // The inner scope ends the lock before the earlier hook runs. std::mutex is not
                // recursive, so a hook that led back to Toasts() or Opened() under the lock would
                // deadlock.
                std::lock_guard lock(FLock);
                FToasts << ANote.Text();
            }
            if (before)
                before(ANote, AAllow);
        });
    }
    QStringList Toasts()
    {
        // The copy is made before the guard unlocks, so a toast recorded later cannot change the
        // list the caller walks through.
        std::lock_guard lock(FLock);
        return FToasts;
    }
    QStringList Opened()
    {
        std::lock_guard lock(FLock);
        return FOpened;
    }
    int StoreCalls(const QString &AField) const
    {
        // Counts requests, not occurrences: a query that holds AField twice adds one. The match is
        // a plain substring, so a longer field name that contains AField counts too.
        int count = 0;
        for (const QJsonValue &request : StoreRequests())
            if (QueryOf(request).contains(AField))
                ++count;
        return count;
    }

    // Opens the wizard from the products list and runs AInside on its window.
    bool OpenWizard(const std::function<void(QWidget *AForm, TViewExport *AView)> &AInside)
    {
        // Written by the handler while the click or ShowDialog() below is still running, so it is
        // settled at the return. It stays false when no dialog came up or when the dialog held no
        // TViewExport.
        bool opened = false;
        SetModalHandler([&](QWidget *AForm) {
            auto *view = AForm->findChild<TViewExport *>();
            opened = view != nullptr;
            if (view) {
                // The form is shown and given 100 ms of events before AInside runs, because the
                // clicks need a visible, laid out window. AForm and AView are to be used inside
                // AInside only.
                AForm->show();
                Pump(100);
                AInside(AForm, view);
            }
            AForm->hide();
            return AForm->property("ModalResult").toInt();
        });
        if (auto *button = FindWidget<QAbstractButton>(QStringLiteral("btnExport"))) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            // A products list without its export button yet: the wizard by its class name,
            // hosted the same way.
            TFrameClass wizard = TFrameBase::GetFrameViewClass(QStringLiteral("TViewExport"));
            if (!wizard)
                return false;
            TFormModal::ShowDialog(MainView(), wizard);
        }
        return opened;
    }

    // Goes through the wizard to a JSONL export into ATarget; the wizard's modal result in
    // AResult. False when the wizard did not open.
    bool ExportJsonlTo(const QString &ATarget, int &AResult)
    {
        // The first two clicks pass the kind and the fields page, and the third confirms the
        // target. The result is read right after it: mrOk when the export was accepted, mrNone
        // when the wizard stays open. AResult keeps the caller's value if the wizard did not open,
        // so callers set it first.
        return OpenWizard([&](QWidget *AForm, TViewExport *AView) {
            Click(AForm, "btnOk");
            Click(AForm, "btnOk");
            Click(AForm, "RadioButtonTargetJSONL");
            AView->findChild<QLineEdit *>(QStringLiteral("EditFileJSONL"))->setText(ATarget);
            Click(AForm, "btnOk");
            AResult = AForm->property("ModalResult").toInt();
        });
    }

    static void Click(QWidget *AForm, const char *AButton)
    {
        // Buttons are looked up by object name at each click. A failed assertion here leaves
        // Click() only, and the caller's next step still runs.
        auto *button = AForm->findChild<QAbstractButton *>(QString::fromLatin1(AButton));
        ASSERT_NE(button, nullptr) << AButton;
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets the wizard finish its page change before the next button is looked up.
        Pump(50);
    }

    // Created with the fixture, which GoogleTest builds anew for each test, and deleted with its
    // contents when the fixture goes. No test sees another's files.
    QTemporaryDir FTargetDir;
    // Held by the hooks while they write the three members below, and by Toasts() and Opened()
    // while they copy.
    std::mutex FLock;
    QStringList FToasts;
    QStringList FOpened;
    bool FOpenedOffMain = false;
};

// A missing file and an empty one both give an empty array. A test that must tell them apart
// checks QFile::exists() itself.
QByteArray ReadFile(const QString &AFileName)
{
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(WinExportTest, TheWizardExportsEveryProductToCsv)
{
    ASSERT_TRUE(StartProgram());
    Record();
    const QString target = FTargetDir.filePath(QStringLiteral("products.csv"));
    int result = mrNone;
    ASSERT_TRUE(OpenWizard([&](QWidget *AForm, TViewExport *AView) {
        SaveScreenshot(QStringLiteral("ExportKind"), AForm);
        Click(AForm, "btnOk");
        SaveScreenshot(QStringLiteral("ExportFields"), AForm);
        Click(AForm, "btnOk");
        auto *edit = AView->findChild<QLineEdit *>(QStringLiteral("EditFileCSV"));
        // keyClicks() inserts at the cursor, so a path already in the field would become part of
        // the typed one.
        edit->clear();
        QTest::keyClicks(edit, target);
        SaveScreenshot(QStringLiteral("ExportTarget"), AForm);
        Click(AForm, "btnOk");
        result = AForm->property("ModalResult").toInt();
    }));
    EXPECT_EQ(result, mrOk);
    const QString finished = QStringLiteral("Export to \"%1\" finished.").arg(target);
    ASSERT_TRUE(WaitFor([&] { return Toasts().contains(finished); }, 60000))
        << Toasts().join(QLatin1Char('\n')).toStdString();
    // Leaves time for a shell call that comes after the toast, and for a surplus one, before
    // Opened() is compared with exactly one entry.
    Pump(200);

    const QList<QStringList> rows = ParseCsv(ReadFile(target));
    // One header and 150 products make 151 rows, so more than that proves that child rows were
    // written too.
    ASSERT_GT(rows.size(), 151);
    const QStringList header = rows.first();
    EXPECT_EQ(header.mid(0, 2), (QStringList{QStringLiteral("id"), QStringLiteral("title")}));
    EXPECT_LT(header.indexOf(QStringLiteral("seo.title")),
              header.indexOf(QStringLiteral("options")));
    const int parent = int(header.indexOf(QStringLiteral("__parentId")));
    // indexOf() gives -1 for a missing column, which would be an invalid index in row[parent]
    // below.
    ASSERT_GT(parent, 0);
    const QJsonObject reply = Emulator().GraphQL(
        QStringLiteral("{ products(first: 250) { edges { node { id title vendor } } } }"));
    QHash<QString, QString> titles;
    for (const QJsonValue &edge :
         reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
             .toArray())
        titles.insert(edge[QStringLiteral("node")][QStringLiteral("id")].toString(),
                      edge[QStringLiteral("node")][QStringLiteral("title")].toString());
    // The hash is keyed by id, so 150 entries mean 150 different products in the reply.
    ASSERT_EQ(titles.size(), 150);
    QSet<QString> products;
    for (const QStringList &row : rows.mid(1)) {
        // Must come before row[parent]: a row shorter than the header would be indexed past its
        // end.
        ASSERT_EQ(row.size(), header.size());
        // An empty __parentId marks a product row. Any other row is a child and has to name a
        // product the store knows.
        if (row[parent].isEmpty()) {
            products << row[0];
            // The fallback "?" makes an id unknown to the store fail here, even if its row has an
            // empty title.
            EXPECT_EQ(row[1], titles.value(row[0], QStringLiteral("?")));
        } else {
            EXPECT_TRUE(titles.contains(row[parent]));
        }
    }
    EXPECT_EQ(products.size(), 150);
    // The folder is opened, not the file, and just once.
    EXPECT_EQ(Opened(), QStringList{FTargetDir.path()});
    EXPECT_FALSE(FOpenedOffMain);
}

TEST_F(WinExportTest, NoToRewriteQueuesNothing)
{
    ASSERT_TRUE(StartProgram());
    Record();
    const QString target = FTargetDir.filePath(QStringLiteral("kept.jsonl"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept\n");
    file.close();
    // Queued ahead because the question comes up during the wizard's last click, when the test has
    // no chance to answer.
    QueueAnswer(mrNo);
    int result = mrNone;
    ASSERT_TRUE(ExportJsonlTo(target, result));
    EXPECT_EQ(result, mrNone);
    EXPECT_EQ(Dialogs().size(), 1);
    EXPECT_TRUE(Dialogs().value(0).contains(
        QStringLiteral("File \"%1\" already exists. Rewrite?").arg(target)));
    // An export queued by mistake would need a moment to send its request, so a count taken at
    // once could be zero for the wrong reason.
    Pump(500);
    EXPECT_EQ(StoreCalls(QStringLiteral("bulkOperationRunQuery")), 0);
    EXPECT_EQ(ReadFile(target), QByteArray("kept\n"));
    EXPECT_TRUE(Toasts().isEmpty());
}

// Where the export is written: a target in a folder that does not exist yet, one whose folder
// cannot be made, and one whose result cannot be fetched.
struct TTargetCase
{
    const char *Name;
    const char *Path;  // below the test's folder, which holds a file "blocker"
    const char *Fault; // a fault of the result download, or none
    bool Exported;     // the wizard queued the export
    const char *Toast; // the toast the end brings, "%1" the target
    const char *Cause; // what the message or toast names as the cause
};

// "blocker" is an ordinary file, so no folder can be made at that path. The refused case has a
// null Toast, which is never read because the test returns before it. An empty Cause is contained
// in any text, so that check passes by itself.
const TTargetCase KTargetCases[] = {
    {"AMissingFolderIsMade", "new/deeper/products.csv", nullptr, true, "Export to \"%1\" finished.",
     ""},
    {"AFolderThatCannotBeMadeIsRefused", "blocker/products.csv", nullptr, false, nullptr,
     "blocker"},
    {"AFailedDownloadNamesItsCause", "products.csv", "403", true, "Export to \"%1\" failed.",
     "403"},
};

class WinExportTargetTest : public WinExportTest, public ::testing::WithParamInterface<TTargetCase>
{
protected:
    // Every toast shown lies inside the screen's work area, and its text inside the toast.
    static void ExpectToastsInside()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        int toasts = 0;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *toast = qobject_cast<TFormNotification *>(window);
            if (!toast || !toast->isVisible())
                continue;
            ++toasts;
            EXPECT_TRUE(area.contains(qeltest::ShownToastRect(toast)))
                << "toast at " << toast->x() << "," << toast->y() << " " << toast->width() << "x"
                << toast->height();
            qeltest::ExpectTextFitsLabel(toast->TextLabel());
        }
        // Without a visible toast the loop would check nothing and still pass.
        EXPECT_GT(toasts, 0);
    }
};

TEST_P(WinExportTargetTest, TheTargetIsReadyBeforeTheExportRuns)
{
    const TTargetCase &c = GetParam();
    ASSERT_TRUE(StartProgram());
    Record();
    // Made in each case, though only "blocker/products.csv" leads through it.
    QFile blocker(FTargetDir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    if (c.Fault) {
        // Tied to the file path, so the bulk query itself still succeeds and only the download
        // fails.
        ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), 1, QStringLiteral("/__files/")));
    }
    const QString target = FTargetDir.filePath(QString::fromLatin1(c.Path));
    int result = mrNone;
    ASSERT_TRUE(ExportJsonlTo(target, result));
    if (!c.Exported) {
        EXPECT_EQ(result, mrNone) << "the wizard stays open";
        ASSERT_EQ(Dialogs().size(), 1);
        EXPECT_TRUE(
            Dialogs().at(0).contains(QStringLiteral("Cannot export to \"%1\".").arg(target)))
            << Dialogs().at(0).toStdString();
        EXPECT_TRUE(Dialogs().at(0).contains(QLatin1String(c.Cause)));
        Pump(500);
        EXPECT_EQ(StoreCalls(QStringLiteral("bulkOperationRunQuery")), 0);
        EXPECT_FALSE(QFile::exists(target));
        return;
    }
    EXPECT_EQ(result, mrOk);
    const QString end = QString::fromLatin1(c.Toast).arg(target);
    QString toast;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Compared by prefix because a failure adds its cause after the fixed text.
            for (const QString &text : Toasts())
                if (text.startsWith(end))
                    toast = text;
            return !toast.isEmpty();
        },
        60000))
        << Toasts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(toast.contains(QLatin1String(c.Cause))) << toast.toStdString();
    if (!c.Fault) {
        EXPECT_FALSE(ReadFile(target).isEmpty());
    } else {
        // With the "403" case, the toast must go on after "failed.", not end there.
        EXPECT_GT(toast.size(), end.size()) << "the failure names no cause";
    }
    Pump(500);
    ExpectToastsInside();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<TFormNotification *>(window) && window->isVisible())
            SaveScreenshot(QStringLiteral("WinExportTargetTest.") + QString::fromLatin1(c.Name),
                           window);
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, WinExportTargetTest, ::testing::ValuesIn(KTargetCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(WinExportTest, TheConsoleRunsQueriesFromItsFooterItem)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aCustomGraphQL")));
    TChildGraphQL *console = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        console = FindWidget<TChildGraphQL>(QStringLiteral("ChildGraphQL"));
        return console && console->isVisible();
    }));

    console->Query()->setPlainText(QStringLiteral(
        "{ products(first: 3) { edges { cursor node { id handle title tags } } } }"));
    console->Variables()->clear();
    QTest::mouseClick(console->findChild<QPushButton *>(QStringLiteral("btnExecQuery")),
                      Qt::LeftButton);
    // Read straight after the click, so the query has to be finished when the click returns. The
    // first line is the raw reply; the edge count below it matches "first: 3".
    const QString text = console->Results()->toPlainText();
    EXPECT_TRUE(
        text.section(QLatin1Char('\n'), 0, 0).contains(QLatin1String("\"extensions\":{\"cost\"")))
        << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\nProduct Edges.Count: 3\n")));
    Pump(100);
    // The query memo takes the height the variables memo leaves.
    EXPECT_EQ(console->Query()->width(), 300);
    EXPECT_EQ(console->Variables()->height(), 115);
    SaveScreenshot(QStringLiteral("Console"));

    // The unclosed braces bring an error reply: its raw text on one line, the message on the
    // second, and no edge count.
    console->Query()->setPlainText(QStringLiteral("{ products(first: 3) { edges "));
    QTest::mouseClick(console->findChild<QPushButton *>(QStringLiteral("btnExecQuery")),
                      Qt::LeftButton);
    const QStringList lines = console->Results()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QLatin1String("\"errors\"")));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("Response Error Message: ")));
}

} // namespace
