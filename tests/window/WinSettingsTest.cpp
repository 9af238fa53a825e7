/*
 * Drives the settings screen and the release-notes page of the started program with simulated keys
 * and clicks, then checks the toasts, the settings file and the store's requests. A test picks the
 * starting settings first, starts the program next, and then polls with WaitFor until the expected
 * view or toast is there. Modal dialogs are answered by a handler that is installed before the
 * click that opens them. The release-notes tests extend the same fixture: a new version is
 * announced before the start, and the desktop's opener is replaced after it.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "Frame.Auth.h"
#include "Frame.NavMenu.h"
#include "Frame.Settings.View.h"
#include "Qel.CheckNewVersion.h"
#include "Qel.Environment.h"
#include "Qel.FMX.Form.Notification.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.Redirector.h"
#include "Qel.Shell.h"
#include "Shopify.Core.h"
#include "Shopify.Dialogs.h"
#include "Shopify.MutationController.h"
#include "Shopify.Services.h"
#include "Shopify.Settings.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.Types.h"
#include "Shopify.ViewModel.Settings.h"
#include "View.Main.h"
#include "View.ReleaseNotes.h"
#include "View.Settings.h"
#include "WinHarness.h"

namespace {
const QString KTitleUpdate = QStringLiteral(
    "mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) { product { id "
    "title } userErrors { field message } } }");

class WinSettingsTest : public qel::WinHarnessTest
{
protected:
    void TearDown() override
    {
        // An opener set by a derived fixture captures that fixture, so it is dropped here before
        // the harness and the fixture's fields go.
        qel::SetShellOpenHandler(nullptr);
        qel::WinHarnessTest::TearDown();
    }

    TViewSettings *ShownSettings() const
    {
        // The main window may hold settings views that are not on screen, so the first visible one
        // is taken. Null means none is shown yet, which callers use as their waiting condition.
        for (TViewSettings *view : MainView()->findChildren<TViewSettings *>())
            if (view->VisibleState())
                return view;
        return nullptr;
    }
    TFrameAuth *Auth(TViewSettings *AView) const
    {
        // The connection page has to be the first page. The cast gives null for any other frame,
        // and callers use the result without a test.
        return qobject_cast<TFrameAuth *>(AView->Pages().front());
    }
    // The texts of the toasts of that kind now on screen.
    static QStringList Toasts(TMsgDlgType AKind)
    {
        QStringList texts;
        // Toasts are windows of their own, so they are looked for among the application's
        // top-level widgets and not below the main view. Hidden ones are skipped.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *toast = qobject_cast<TFormNotification *>(widget);
                toast && toast->isVisible() && toast->Kind() == AKind)
                texts.append(toast->Text());
        return texts;
    }
    static bool HasToast(TMsgDlgType AKind, const QString &AText)
    {
        // Polls, because a toast may come up only after the event loop has run. The list's
        // contains() compares whole texts, so a toast that merely includes AText does not count.
        return WaitFor([&] { return Toasts(AKind).contains(AText); });
    }
    QString SettingsFile() const { return DataRoot() + QStringLiteral("settings.dat"); }
    QByteArray FileBytes(const QString &APath) const
    {
        // A missing or unreadable file gives the same empty array as an empty file. Tests that
        // must tell these apart ask QFileInfo::exists() as well.
        QFile file(APath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Retype(QLineEdit *AEdit, const QString &AText)
    {
        // Typed keys go in at the cursor, so the old text is selected and deleted first. Keys also
        // raise QLineEdit's textEdited signal, which setText() would not.
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Delete);
        QTest::keyClicks(AEdit, AText);
    }
    bool ProductsShown() const
    {
        // The tag alone is not enough: the products frame must be the active view and also be
        // visible, and there may be no active view at all yet.
        TFrameBase *active = MainView()->ActiveView();
        return active && FrameTagString(active) == QStringLiteral("TChildProducts") &&
               active->VisibleState();
    }
    TViewSettings *OpenNormalSettings()
    {
        // The menu is used only after the products are on screen. A failed step returns null, so
        // callers assert on the pointer.
        if (!StartProgram() || !WaitFor([this] { return ProductsShown(); }))
            return nullptr;
        if (!TriggerMenuItem(QStringLiteral("aSettings")))
            return nullptr;
        TViewSettings *view = nullptr;
        // The result of the wait is not needed: the lambda stores into view, which is still null
        // if the time runs out.
        WaitFor([&] { return (view = ShownSettings()) != nullptr; });
        return view;
    }
    // Answers the next input dialogs with these names, in order (OK each time; a refused name
    // is then cancelled).
    void AnswerNames(QStringList ANames)
    {
        // The handler outlives this call and may be copied, so the list is shared: each name taken
        // is gone for every copy of the handler.
        auto names = std::make_shared<QStringList>(std::move(ANames));
        SetModalHandler([names](QWidget *AForm) {
            auto *dialog = qobject_cast<TAppDialogs *>(AForm);
            // A modal form of another kind, or a dialog opened after the last name was used, is
            // cancelled and so cannot block the test.
            if (!dialog || names->isEmpty())
                return int(mrCancel);
            dialog->SetValue(0, names->takeFirst());
            dialog->done(mrOk);
            // The result is read back because the dialog may refuse the name in done(). Its result
            // is then not mrOk, and cancel is returned to end it.
            return dialog->result() == mrOk ? int(mrOk) : int(mrCancel);
        });
    }
    // A button of the settings screen itself: the lists behind it have buttons of the same
    // names (their apply-changes bar).
    static QPushButton *ScreenButton(TViewSettings *AView, const QString &AName)
    {
        // The search starts at the view, so buttons outside its own subtree cannot be found.
        return AView->findChild<QPushButton *>(AName);
    }
    QStringList Names(TViewSettings *AView) const
    {
        // The names keep the order of the box. Tests compare the whole list, so an extra, missing
        // or moved entry fails.
        QStringList names;
        for (int i = 0; i < AView->ConfigNameBox()->count(); ++i)
            names.append(AView->ConfigNameBox()->itemText(i));
        return names;
    }
};

TEST_F(WinSettingsTest, FirstRunConnectsSavesOneConnectionAndOpensProducts)
{
    // Has to come before the start, since the program chooses between first-run and normal mode as
    // it comes up.
    UseNoSettings();
    ASSERT_TRUE(StartProgram());
    TViewSettings *view = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (view = ShownSettings()) != nullptr; }));
    EXPECT_EQ(view->SettingsMode(), TAppSettingsMode::FirstRun);
    EXPECT_FALSE(MainView()->MenuLayout()->isVisible());
    auto *store = FindWidget<QLineEdit>(QStringLiteral("edtStore"));
    auto *token = FindWidget<QLineEdit>(QStringLiteral("edtPassword"));
    ASSERT_TRUE(store && token);
    QTest::keyClicks(store, Emulator().StoreName());
    QTest::keyClicks(token, Emulator().Token());
    // Gives the typed text time to be painted before the picture is taken.
    Pump(200);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("SettingsFirstRun")));
    QTest::mouseClick(Auth(view)->findChild<QPushButton *>(QStringLiteral("btnOk")),
                      Qt::LeftButton);

    ASSERT_TRUE(WaitFor([this] { return ProductsShown(); }, 20000));
    EXPECT_FALSE(view->VisibleState());
    // A second settings object reads the file again, so the checks below see what was written and
    // not what the program holds in memory.
    TAppSettings saved(SettingsFile());
    saved.LoadSettings();
    ASSERT_EQ(saved.ItemCount(), 1);
    // The test typed no name, so this one is the program's own default. It must also be the active
    // connection.
    EXPECT_EQ(saved.Items(0)->ConfigName(), QStringLiteral("My Store Configuration"));
    EXPECT_EQ(saved.Items(0)->StoreName(), Emulator().StoreName());
    EXPECT_EQ(saved.ConfigName(), QStringLiteral("My Store Configuration"));
    // The token is never in the file in clear.
    EXPECT_FALSE(FileBytes(SettingsFile()).contains(Emulator().Token().toUtf8()));
}

TEST_F(WinSettingsTest, FirstRunWrongTokenShowsTheTestsErrorAndWritesNothing)
{
    UseNoSettings();
    ASSERT_TRUE(StartProgram());
    TViewSettings *view = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (view = ShownSettings()) != nullptr; }));
    QTest::keyClicks(Auth(view)->StoreEdit(), Emulator().StoreName());
    QTest::keyClicks(Auth(view)->PasswordEdit(), QStringLiteral("shpat_wrong"));
    QTest::mouseClick(Auth(view)->findChild<QPushButton *>(QStringLiteral("btnOk")),
                      Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return !Toasts(TMsgDlgType::mtError).isEmpty(); }));
    // The error must not repeat the token that was typed.
    EXPECT_FALSE(Toasts(TMsgDlgType::mtError).front().contains(QStringLiteral("shpat_wrong")));
    EXPECT_TRUE(view->VisibleState());
    // Existence is asked for directly, as FileBytes() would return the same empty array for a
    // missing file and an empty one.
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(WinSettingsTest, FirstRunRefusesStoreNamesThatAreNoHostLabelBeforeAnyRequest)
{
    UseNoSettings();
    ASSERT_TRUE(StartProgram());
    TViewSettings *view = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (view = ShownSettings()) != nullptr; }));
    QTest::keyClicks(Auth(view)->PasswordEdit(), Emulator().Token());
    // Counted after the start-up and before the first click, so that the requests of the start are
    // not blamed on the refused names.
    const int before = StoreRequests().size();
    // One name has a dot and the other a slash, and a single host label may hold neither.
    for (const QString &name : {QStringLiteral("my.store"), QStringLiteral("a/b")}) {
        Retype(Auth(view)->StoreEdit(), name);
        QTest::mouseClick(Auth(view)->findChild<QPushButton *>(QStringLiteral("btnOk")),
                          Qt::LeftButton);
        QString expected;
        // The expected text comes from the exception of the check itself, so the test follows its
        // wording. Were a name accepted, expected would stay empty and match no toast that has a
        // message.
        try {
            qel::CheckedStoreName(name);
        } catch (const qel::EInvalidStoreName &E) {
            expected = E.Message();
        }
        EXPECT_TRUE(HasToast(TMsgDlgType::mtWarning, expected)) << qPrintable(name);
    }
    // A request sent with a delay would still be counted, because the event loop runs on for a
    // while before the comparison.
    Pump(300);
    EXPECT_EQ(StoreRequests().size(), before);
    EXPECT_FALSE(QFileInfo::exists(SettingsFile()));
}

TEST_F(WinSettingsTest, DamagedSettingsFileShowsItsLoadError)
{
    // The text opens a brace but is not valid JSON. The program must still start and show the
    // settings screen.
    UseSettings(QByteArrayLiteral("{ this is not a settings file"));
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ShownSettings() != nullptr; }));
    // The toast must carry the very text of the load error. The check for an empty text keeps that
    // comparison from meaning nothing.
    const QString error = AppSettings()->LoadError();
    ASSERT_FALSE(error.isEmpty());
    EXPECT_TRUE(HasToast(TMsgDlgType::mtWarning, error));
}

TEST_F(WinSettingsTest, NormalModeAddsRenamesPicksAndDeletes)
{
    TViewSettings *view = OpenNormalSettings();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SettingsMode(), TAppSettingsMode::Normal);
    const QStringList initial = Names(view);
    ASSERT_EQ(initial.size(), 1);
    const QString first = initial.front();
    Pump(200);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("SettingsNormal")));

    // The answer is prepared first because the dialog opens inside the click, and the names are
    // checked right after it without a wait.
    AnswerNames({QStringLiteral("Second")});
    QTest::mouseClick(ScreenButton(view, QStringLiteral("btnNewConnection")), Qt::LeftButton);
    EXPECT_EQ(Names(view), QStringList({first, QStringLiteral("Second")}));
    // The new connection becomes the one being edited, so the store field is empty.
    EXPECT_TRUE(Auth(view)->StoreEdit()->text().isEmpty());

    // Its own name in other letter case is taken.
    AnswerNames({QStringLiteral("SECOND")});
    view->Action(QStringLiteral("aRename"))->trigger();
    EXPECT_TRUE(HasToast(TMsgDlgType::mtWarning,
                         QStringLiteral("Connection with name [SECOND] already exists!")));
    // This installs a new handler with a fresh list. The earlier one has used up its only name and
    // would cancel.
    AnswerNames({QStringLiteral("Spare")});
    view->Action(QStringLiteral("aRename"))->trigger();
    EXPECT_EQ(Names(view), QStringList({first, QStringLiteral("Spare")}));

    // Choosing row 0 must move both the view model and the store field to the first connection,
    // since the delete below acts on the chosen one.
    view->ConfigNameBox()->setCurrentIndex(0);
    EXPECT_EQ(view->ViewModel()->ActiveConfigName(), first);
    EXPECT_EQ(Auth(view)->StoreEdit()->text(), Emulator().StoreName());
    view->Action(QStringLiteral("aDelete"))->trigger();
    EXPECT_EQ(Names(view), QStringList{QStringLiteral("Spare")});
    // With two connections one could be deleted. The last one left cannot, so the action is
    // disabled.
    EXPECT_FALSE(view->Action(QStringLiteral("aDelete"))->isEnabled());

    // Cancel drops it all: the file still has the one connection.
    QTest::mouseClick(ScreenButton(view, QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_FALSE(view->VisibleState());
    TAppSettings saved(SettingsFile());
    saved.LoadSettings();
    ASSERT_EQ(saved.ItemCount(), 1);
    EXPECT_EQ(saved.Items(0)->ConfigName(), first);

    ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aSettings")));
    // The old pointer is used again: reopening must show the same view object.
    ASSERT_TRUE(WaitFor([&] { return view->VisibleState(); }));
    view->MenuList()->setCurrentRow(1);
    Pump(200);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("SettingsViewPage")));
}

TEST_F(WinSettingsTest, SavingIsRefusedWhileAMutationIsInFlight)
{
    TViewSettings *view = OpenNormalSettings();
    ASSERT_NE(view, nullptr);
    const QString store = AppSettings()->StoreName();
    // Every store request stalls for a while, the mutation's too, whichever comes first.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("stall"), 20, QStringLiteral("/admin/"), 3000));
    // The mutation is added straight to the controller, so no product has to be edited on screen
    // to have one in flight.
    std::shared_ptr<IMutationController> controller = AppCore()->MutationController();
    auto item = controller->CreateItem();
    item->SetMutationName(QStringLiteral("productUpdate"));
    item->SetID(QStringLiteral("gid://shopify/Product/1"));
    item->SetInputQuery(KTitleUpdate);
    item->SetInputVariable(
        QStringLiteral(R"({"input":{"id":"gid://shopify/Product/1","title":"Held"}})"));
    ASSERT_TRUE(controller->AddItem(std::move(item)));
    // A precondition of the test: if the mutation had already ended, the click below would meet no
    // reason to refuse.
    ASSERT_TRUE(TStoreSwitcher::FromCore().HasPendingMutations());

    // Another store name turns Apply into a change of store, which must not happen while a
    // mutation is still bound for the present one.
    Retype(Auth(view)->StoreEdit(), QStringLiteral("other-store"));
    // Taken after the typing and just before the click, so a difference can only come from the
    // attempt to save.
    const QByteArray before = FileBytes(SettingsFile());
    QTest::mouseClick(ScreenButton(view, QStringLiteral("btnApply")), Qt::LeftButton);
    EXPECT_TRUE(
        HasToast(TMsgDlgType::mtWarning,
                 QStringLiteral(
                     "Changes are still being sent to the store. Try again when they are done.")));
    EXPECT_TRUE(view->VisibleState());
    EXPECT_EQ(FileBytes(SettingsFile()), before);
    EXPECT_EQ(AppSettings()->StoreName(), store);
    // The faults are lifted and the mutation is waited for, so that it does not reach into the
    // teardown.
    ASSERT_TRUE(Emulator().ClearFaults());
    ASSERT_TRUE(WaitFor([] { return !TStoreSwitcher::FromCore().HasPendingMutations(); }, 20000));
}

TEST_F(WinSettingsTest, SettingsFileThatCannotBeWrittenShowsTheError)
{
    TViewSettings *view = OpenNormalSettings();
    ASSERT_NE(view, nullptr);
    const QString active = AppSettings()->ConfigName();
    // A folder in the file's place stops the write even for root.
    ASSERT_TRUE(QFile::remove(SettingsFile()));
    // The inner folder makes the blocking folder non-empty, so a rename onto settings.dat fails
    // too, and not just opening it for writing.
    ASSERT_TRUE(QDir().mkpath(SettingsFile() + QStringLiteral("/blocker")));
    // Ticking a box on the second page gives Apply something to save while the connection stays as
    // it is.
    view->Pages()
        .at(1)
        ->findChild<TQelCheckBox *>(QStringLiteral("CheckBoxShowIDs"))
        ->SetIsChecked(true);
    QTest::mouseClick(ScreenButton(view, QStringLiteral("btnApply")), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([] { return !Toasts(TMsgDlgType::mtError).isEmpty(); }, 20000));
    EXPECT_TRUE(view->VisibleState());
    EXPECT_TRUE(QFileInfo(SettingsFile()).isDir());
    EXPECT_EQ(AppSettings()->ConfigName(), active);
    // The box is ticked on screen, but the settings in memory must keep the old value when the
    // file could not be written.
    EXPECT_FALSE(AppSettings()->ShowIDs());
}

class WinReleaseNotesTest : public WinSettingsTest
{
protected:
    void SetUp() override
    {
        // The version is announced before a test starts the program, so it is there whenever the
        // program asks for it.
        WinSettingsTest::SetUp();
        ASSERT_TRUE(
            AnnounceNewVersion(QStringLiteral("2023.8.0.120"),
                               QStringLiteral("<h2>Tillora 2023.8</h2><p>Faster search.</p>")));
    }

    TViewReleaseNotes *OpenReleaseNotes()
    {
        if (!StartProgram() || !WaitFor([this] { return ProductsShown(); }))
            return nullptr;
        // After the start-up, which installs the desktop's opener.
        qel::SetShellOpenHandler([this](const QString &ATarget) {
            // The address is recorded and reported as opened, so the test starts no browser.
            FOpened.append(ATarget);
            return true;
        });
        return ClickDownloadNow();
    }

    // Filled by the opener set in OpenReleaseNotes(), in the order of the calls.
    QStringList FOpened;
    // An empty folder of the test's own, used as an updater folder in which no updater can be
    // found.
    QTemporaryDir FUpdater;
};

TEST_F(WinReleaseNotesTest, DownloadHandsOverToACopyOfTheUpdater)
{
    TViewReleaseNotes *view = OpenReleaseNotes();
    ASSERT_NE(view, nullptr);
    // The notes were announced as HTML. Comparing plain text shows that they were rendered,
    // whatever the tags.
    EXPECT_TRUE(view->Browser()->toPlainText().contains(QStringLiteral("Faster search.")));
    Pump(200);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("ReleaseNotes")));

    ASSERT_TRUE(StandInForUpdater());
    const QString calls = UpdaterCalls();

    QTest::mouseClick(view->DownloadButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(calls); }));
    const QString url =
        TURLManager::DownloadUpdate(TCheckNewVersion::Instance().Request().ProductVersion());
    // The file holds one entry a line. The process ID is the test's own, because the program under
    // test runs inside this process.
    EXPECT_EQ(QString::fromUtf8(FileBytes(calls)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({QStringLiteral("/update"), url, QStringLiteral("2023.8.0.120"),
                           QString::number(QCoreApplication::applicationPid()),
                           QStringLiteral("ROOT=") + qel::AppDataRoot()}));
    EXPECT_TRUE(QFileInfo::exists(TViewReleaseNotes::UpdaterCopyPath()));
    // The browser is only the way out when there is no updater, so it must not be opened as well.
    EXPECT_TRUE(FOpened.isEmpty());
}

TEST_F(WinReleaseNotesTest, WithoutTheUpdaterTheBrowserOpensTheAddressOnce)
{
    TViewReleaseNotes *view = OpenReleaseNotes();
    ASSERT_NE(view, nullptr);
    TViewReleaseNotes::SetUpdaterDir(FUpdater.path());
    // A copy left by an earlier test would make the last check on this path fail.
    QFile::remove(TViewReleaseNotes::UpdaterCopyPath());
    QTest::mouseClick(view->DownloadButton(), Qt::LeftButton);
    const QString url =
        TURLManager::DownloadUpdate(TCheckNewVersion::Instance().Request().ProductVersion());
    // Comparing with a list of one checks both the address and that it was opened a single time.
    EXPECT_EQ(FOpened, QStringList{url});
    EXPECT_FALSE(QFileInfo::exists(TViewReleaseNotes::UpdaterCopyPath()));
    // Cancel returns to the products.
    QTest::mouseClick(view->CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([this] { return ProductsShown(); }));
}
} // namespace
