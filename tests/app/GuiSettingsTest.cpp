/*
 * Drives the settings view through its widgets and compares the result with the settings file, the
 * actions and the recorded toasts. WriteSettings puts connections in the file and reloads the
 * process-wide settings; Open then creates the view on first use and shows it in the given mode.
 * Tests type, pick connections and trigger actions, while AnswerDialog takes the place of the
 * modal name dialog and has to be set before the action that opens it. TearDown removes the file
 * and reloads, so no connection passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "AppRecordingToasts.h"
#include "Frame.Auth.h"
#include "Frame.Settings.View.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.SysUtils.h"
#include "Settings.Classes.h"
#include "Shopify.Dialogs.h"
#include "Shopify.Environment.h"
#include "Shopify.Settings.h"
#include "Shopify.Types.h"
#include "Shopify.ViewModel.Settings.h"
#include "View.Settings.h"

namespace {
struct TConnection
{
    QString Name;
    QString Store;
    QString Token;
};

// The process-wide settings read a file of the test's data root; each test writes its own.
class GuiSettingsBase : public ::testing::Test
{
protected:
    // One folder for the whole process, so the settings path stays the same from test to test; it
    // is removed at exit.
    static QString Root()
    {
        static QTemporaryDir root;
        return root.path();
    }

    void SetUp() override
    {
        RegisterShopifyEnvironment();
        RegisterSettingsClasses();
        // Comes before SettingsFile() is first asked for, so the file removed next is the test's
        // and not the user's.
        TQelPath::SetDataRootOverride(Root());
        QFile::remove(SettingsFile());
        FHost.resize(1200, 760);
        // isVisible on the view's parts is true only while this parent is shown too.
        FHost.show();
    }

    void TearDown() override
    {
        // The function may hold a pointer to a local of the finished test.
        SetFormModalFunction(nullptr);
        // Deleted here, while the host and the toast centre it was given still exist.
        delete FView;
        QFile::remove(SettingsFile());
        // With the file gone, this empties the process-wide settings of the test's connections.
        AppSettings()->LoadSettings();
    }

    static QString SettingsFile() { return TShopifyPath::GetSettingsFileName(); }

    // Writes through an object of its own and then has the process-wide settings read the file, so
    // both agree. AActive names one of AConnections.
    void WriteSettings(const std::vector<TConnection> &AConnections, const QString &AActive)
    {
        TAppSettings settings(SettingsFile());
        for (const TConnection &connection : AConnections) {
            TConfigItem *item = settings.CreateItem();
            item->SetConfigName(connection.Name);
            item->SetStoreName(connection.Store);
            item->SetApiPass(connection.Token);
        }
        // Follows the loop, as the item it names has to exist by then.
        settings.Activate(AActive);
        settings.SaveSattings();
        AppSettings()->LoadSettings();
    }

    // Creates the view once and reuses it, so a second call shows the same widgets again and
    // pointers to them stay valid. The mode is handed over before Show.
    void Open(const QString &AMode)
    {
        if (!FView) {
            FView = qobject_cast<TViewSettings *>(
                TFrameBase::GetFrameViewClass(QStringLiteral("TViewSettings")).Create(&FHost));
            ASSERT_NE(FView, nullptr);
            FView->SetNotificationCenter(FToasts.Centre);
            FView->setGeometry(FHost.rect());
        }
        FView->UpdateView({{QStringLiteral("SettingsMode"), AMode}});
        FView->Show();
    }

    // Needs Open first, as FView is null until then.
    TFrameAuth *Auth() const { return qobject_cast<TFrameAuth *>(FView->Pages().front()); }
    QAction *Act(const char *AName) const { return FView->Action(QString::fromLatin1(AName)); }
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < FView->ConfigNameBox()->count(); ++i)
            names.append(FView->ConfigNameBox()->itemText(i));
        return names;
    }
    // The name has to match exactly, case included; an unknown one gives -1 and clears the
    // selection.
    void Pick(const QString &AName)
    {
        FView->ConfigNameBox()->setCurrentIndex(FView->ConfigNameBox()->findText(AName));
    }
    // Sends keys instead of setting the text, so the edit reports the change as a user's. The
    // first key replaces the selected text; empty text sends no key, so Delete clears the field.
    void Retype(QLineEdit *AEdit, const QString &AText)
    {
        AEdit->selectAll();
        QTest::keyClicks(AEdit, AText);
        if (AText.isEmpty())
            QTest::keyClick(AEdit, Qt::Key_Delete);
    }
    // The next input dialog gets AText and OK; true when it closed (the name was taken).
    void AnswerDialog(const QString &AText, bool *AClosed)
    {
        // AText is copied, but AClosed is a pointer whose target has to live until the dialog has
        // run.
        SetFormModalFunction([AText, AClosed](QWidget *AForm) {
            auto *dialog = qobject_cast<TAppDialogs *>(AForm);
            // A form of another kind is cancelled, and *AClosed stays as it was.
            if (!dialog)
                return int(mrCancel);
            dialog->SetValue(0, AText);
            // The dialog may refuse to close; its result then differs from mrOk, which is how a
            // refused name is noticed.
            dialog->done(mrOk);
            *AClosed = dialog->result() == mrOk;
            return dialog->result() == mrOk ? int(mrOk) : int(mrCancel);
        });
    }

    apptest::TToastScope FToasts;
    QWidget FHost;
    TViewSettings *FView = nullptr;
};

struct ModeCase
{
    const char *Name;
    QString Mode;
    // True when the test writes no settings file and expects the reduced layout.
    bool FirstRun;
    // Expected size in ViewData; the view itself is stretched over the host by Open.
    QSize Data;
};

void PrintTo(const ModeCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// WithParamInterface adds the parameter to a fixture that already derives from Test.
class GuiSettingsModes : public GuiSettingsBase, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(GuiSettingsModes, LayoutFollowsTheMode)
{
    const ModeCase &c = GetParam();
    if (!c.FirstRun)
        WriteSettings({{QStringLiteral("Main"), QStringLiteral("main-store"), QStringLiteral("t")}},
                      QStringLiteral("Main"));
    Open(c.Mode);
    for (const char *part : {"lHeader", "lMenu", "lConfigList", "lFooter"})
        EXPECT_EQ(FView->findChild<QWidget *>(QString::fromLatin1(part))->isVisible(), !c.FirstRun)
            << part;
    EXPECT_EQ(FView->findChild<QWidget *>(QStringLiteral("lLogo"))->isVisible(), c.FirstRun);
    EXPECT_EQ(FView->ViewData()->size(), c.Data);
    for (const char *button : {"btnOk", "btnExit"})
        EXPECT_EQ(Auth()->findChild<QPushButton *>(QString::fromLatin1(button))->isVisible(),
                  c.FirstRun)
            << button;
    // A doubled && is Qt's way to show a single & on a button.
    EXPECT_EQ(Auth()->findChild<QPushButton *>(QStringLiteral("btnOk"))->text(),
              QStringLiteral("Connect && Apply"));
    EXPECT_EQ(Auth()->findChild<QLabel *>(QStringLiteral("lblPassword"))->text(),
              QStringLiteral("Admin API access token"));
    EXPECT_FALSE(Auth()->findChild<QWidget *>(QStringLiteral("lApiKey"))->isVisible());

    // Each showing starts again from the file: first run adds its one connection anew.
    FView->Hide();
    Open(c.Mode);
    // A second showing that kept the connection of the first would list two names here.
    EXPECT_EQ(Names(), c.FirstRun ? QStringList{QStringLiteral("My Store Configuration")}
                                  : QStringList{QStringLiteral("Main")});
    EXPECT_EQ(FView->ViewModel()->ActiveConfigName(), Names().front());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GuiSettingsModes,
    ::testing::Values(ModeCase{"FirstRun", QStringLiteral("FirstRun"), true, QSize(600, 400)},
                      ModeCase{"Normal", QStringLiteral("Normal"), false, QSize(900, 600)}),
    [](const ::testing::TestParamInfo<ModeCase> &AInfo) { return std::string(AInfo.param.Name); });

// TEST_F names its suite after the class, so the plain tests get one of their own.
class GuiSettings : public GuiSettingsBase
{
};

TEST_F(GuiSettings, TwoPagesAndTheViewPageKeepsShowIDsWithItsConnection)
{
    WriteSettings({{QStringLiteral("A"), QStringLiteral("a-store"), QStringLiteral("t")},
                   {QStringLiteral("B"), QStringLiteral("b-store"), QStringLiteral("t")}},
                  QStringLiteral("A"));
    Open(QStringLiteral("Normal"));
    ASSERT_EQ(FView->MenuList()->count(), 2);
    ASSERT_EQ(FView->Pages().size(), 2u);
    // Picking a row in the menu list turns the page with it.
    FView->MenuList()->setCurrentRow(1);
    EXPECT_EQ(FView->PageTabs()->currentIndex(), 1);
    EXPECT_EQ(FView->PageTabs()->tabText(1), QStringLiteral("View settings"));
    auto *viewPage = qobject_cast<TFrameSettingView *>(FView->Pages().at(1));
    ASSERT_NE(viewPage, nullptr);
    EXPECT_FALSE(Act("aApply")->isEnabled());
    // A's value is changed and not saved; B must not show it, and returning to A must.
    viewPage->ShowIDsCheckBox()->SetIsChecked(true);
    EXPECT_TRUE(Act("aApply")->isEnabled());
    Pick(QStringLiteral("B"));
    EXPECT_FALSE(viewPage->ShowIDsCheckBox()->IsChecked());
    Pick(QStringLiteral("A"));
    EXPECT_TRUE(viewPage->ShowIDsCheckBox()->IsChecked());
}

TEST_F(GuiSettings, TypingEnablesSaveAndShowingAgainRestoresTheFile)
{
    WriteSettings({{QStringLiteral("A"), QStringLiteral("a-store"), QStringLiteral("t")}},
                  QStringLiteral("A"));
    Open(QStringLiteral("Normal"));
    // Stays valid over the second Open, which reuses the view.
    QLineEdit *store = Auth()->StoreEdit();
    EXPECT_EQ(store->text(), QStringLiteral("a-store"));
    EXPECT_FALSE(Act("aApply")->isEnabled());
    // One typed letter is enough to enable Apply, and Back drops it without saving.
    QTest::keyClicks(store, QStringLiteral("x"));
    EXPECT_TRUE(Act("aApply")->isEnabled());
    FView->findChild<QPushButton *>(QStringLiteral("btnBack"))->click();
    EXPECT_FALSE(FView->VisibleState());
    Open(QStringLiteral("Normal"));
    EXPECT_EQ(store->text(), QStringLiteral("a-store"));
    EXPECT_FALSE(Act("aApply")->isEnabled());
}

struct EnableCase
{
    const char *Name;
    QString Store;
    QString Token;
    bool Enabled;
};

void PrintTo(const EnableCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiSettingsConnectEnabled : public GuiSettingsBase,
                                  public ::testing::WithParamInterface<EnableCase>
{
};

TEST_P(GuiSettingsConnectEnabled, NeedsStoreAndTokenButNoApiKey)
{
    Open(QStringLiteral("FirstRun"));
    Retype(Auth()->StoreEdit(), GetParam().Store);
    Retype(Auth()->PasswordEdit(), GetParam().Token);
    // The API key stays empty in each case, so it cannot be what holds the buttons back.
    EXPECT_TRUE(Auth()->ApiKeyEdit()->text().isEmpty());
    // Both actions follow the same rule, and the button is checked apart from its action.
    EXPECT_EQ(Auth()->TestAction()->isEnabled(), GetParam().Enabled);
    EXPECT_EQ(Auth()->ConnectAndApplyAction()->isEnabled(), GetParam().Enabled);
    EXPECT_EQ(Auth()->findChild<QPushButton *>(QStringLiteral("btnTestConnect"))->isEnabled(),
              GetParam().Enabled);
}

// Blanks count as nothing: three spaces for the store disable connecting just as an empty field
// does.
INSTANTIATE_TEST_SUITE_P(
    Fields, GuiSettingsConnectEnabled,
    ::testing::Values(EnableCase{"Both", QStringLiteral("shop"), QStringLiteral("tok"), true},
                      EnableCase{"NoStore", QString(), QStringLiteral("tok"), false},
                      EnableCase{"BlankStore", QStringLiteral("   "), QStringLiteral("tok"), false},
                      EnableCase{"NoToken", QStringLiteral("shop"), QString(), false},
                      EnableCase{"BlankToken", QStringLiteral("shop"), QStringLiteral(" "), false}),
    [](const ::testing::TestParamInfo<EnableCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

TEST_F(GuiSettings, EditsStayWithTheirConnectionOnPickingAndAreDroppedOnAdding)
{
    WriteSettings({{QStringLiteral("A"), QStringLiteral("a-store"), QStringLiteral("ta")},
                   {QStringLiteral("B"), QStringLiteral("b-store"), QStringLiteral("tb")}},
                  QStringLiteral("A"));
    Open(QStringLiteral("Normal"));
    // Edits are kept in memory by connection: edited-a is back after a visit to B.
    Retype(Auth()->StoreEdit(), QStringLiteral("edited-a"));
    Pick(QStringLiteral("B"));
    EXPECT_EQ(Auth()->StoreEdit()->text(), QStringLiteral("b-store"));
    EXPECT_EQ(Auth()->PasswordEdit()->text(), QStringLiteral("tb"));
    Pick(QStringLiteral("A"));
    EXPECT_EQ(Auth()->StoreEdit()->text(), QStringLiteral("edited-a"));

    Pick(QStringLiteral("B"));
    Retype(Auth()->StoreEdit(), QStringLiteral("edited-b"));
    bool closed = false;
    AnswerDialog(QStringLiteral("C"), &closed);
    // Adding C drops the unsaved edits, so B shows b-store again and not edited-b.
    Act("aAddNew")->trigger();
    EXPECT_TRUE(closed);
    EXPECT_EQ(Names(),
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(FView->ConfigNameBox()->currentText(), QStringLiteral("C"));
    EXPECT_TRUE(Auth()->StoreEdit()->text().isEmpty());
    Pick(QStringLiteral("B"));
    EXPECT_EQ(Auth()->StoreEdit()->text(), QStringLiteral("b-store"));
    // Nothing of it reached the file.
    TAppSettings file(SettingsFile());
    // A fresh object reads the file itself, which still has two items and a-store, not C or
    // edited-a.
    file.LoadSettings();
    EXPECT_EQ(file.ItemCount(), 2);
    EXPECT_EQ(file.Items(0)->StoreName(), QStringLiteral("a-store"));
}

struct NameCase
{
    const char *Name;
    // Name of the view's action to trigger, aAddNew or aRename.
    const char *Action;
    QString Entered;
    QString Refusal; // empty: accepted
    QStringList After;
};

void PrintTo(const NameCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiSettingsNames : public GuiSettingsBase, public ::testing::WithParamInterface<NameCase>
{
};

// A refused name leaves the dialog open, gives one warning and keeps the list; an accepted one
// closes it with no warning.
TEST_P(GuiSettingsNames, DialogRefusesBlankAndTakenNames)
{
    const NameCase &c = GetParam();
    WriteSettings({{QStringLiteral("Main"), QStringLiteral("m"), QStringLiteral("t")},
                   {QStringLiteral("Spare"), QStringLiteral("s"), QStringLiteral("t")}},
                  QStringLiteral("Main"));
    Open(QStringLiteral("Normal"));
    bool closed = false;
    AnswerDialog(c.Entered, &closed);
    Act(c.Action)->trigger();
    EXPECT_EQ(closed, c.Refusal.isEmpty());
    EXPECT_EQ(FToasts.Centre->Texts(TMsgDlgType::mtWarning),
              c.Refusal.isEmpty() ? QStringList() : QStringList{c.Refusal});
    EXPECT_EQ(Names(), c.After);
}

// Case does not count: spare clashes with Spare, and Main cannot become MAIN. A renamed connection
// keeps its place, so Shop two comes first.
INSTANTIATE_TEST_SUITE_P(
    Names, GuiSettingsNames,
    ::testing::Values(NameCase{"AddBlank",
                               "aAddNew",
                               QStringLiteral("   "),
                               QStringLiteral("Connection name cannot be empty!"),
                               {QStringLiteral("Main"), QStringLiteral("Spare")}},
                      NameCase{"AddTakenInOtherCase",
                               "aAddNew",
                               QStringLiteral("spare"),
                               QStringLiteral("Connection with name [spare] already exists!"),
                               {QStringLiteral("Main"), QStringLiteral("Spare")}},
                      NameCase{"RenameToOwnNameInOtherCase",
                               "aRename",
                               QStringLiteral("MAIN"),
                               QStringLiteral("Connection with name [MAIN] already exists!"),
                               {QStringLiteral("Main"), QStringLiteral("Spare")}},
                      NameCase{"Rename",
                               "aRename",
                               QStringLiteral("Shop two"),
                               QString(),
                               {QStringLiteral("Shop two"), QStringLiteral("Spare")}},
                      NameCase{"Add",
                               "aAddNew",
                               QStringLiteral("Third"),
                               QString(),
                               {QStringLiteral("Main"), QStringLiteral("Spare"),
                                QStringLiteral("Third")}}),
    [](const ::testing::TestParamInfo<NameCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(GuiSettings, DeletingTheActiveOneMakesTheFirstRemainingActive)
{
    WriteSettings({{QStringLiteral("A"), QStringLiteral("a-store"), QStringLiteral("t")},
                   {QStringLiteral("B"), QStringLiteral("b-store"), QStringLiteral("t")},
                   {QStringLiteral("C"), QStringLiteral("c-store"), QStringLiteral("t")}},
                  QStringLiteral("B"));
    Open(QStringLiteral("Normal"));
    EXPECT_EQ(FView->ConfigNameBox()->currentText(), QStringLiteral("B"));
    // B goes from A, B, C while active, so A takes over as the first of the two left.
    Act("aDelete")->trigger();
    EXPECT_EQ(Names(), QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(FView->ViewModel()->ActiveConfigName(), QStringLiteral("A"));
    EXPECT_EQ(FView->ConfigNameBox()->currentText(), QStringLiteral("A"));
    EXPECT_EQ(Auth()->StoreEdit()->text(), QStringLiteral("a-store"));
    Act("aDelete")->trigger();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("C")});
    // The last one stays.
    EXPECT_FALSE(Act("aDelete")->isEnabled());
    // Triggering the disabled action directly must not remove C either.
    Act("aDelete")->trigger();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("C")});
}

struct StoreNameCase
{
    const char *Name;
    QString Store;
    const char *Trigger; // the page's "Connect" or the footer's "Save && Connect"
};

void PrintTo(const StoreNameCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiSettingsStoreName : public GuiSettingsBase,
                             public ::testing::WithParamInterface<StoreNameCase>
{
};

TEST_P(GuiSettingsStoreName, IsRefusedBeforeAnyRequest)
{
    const StoreNameCase &c = GetParam();
    WriteSettings({{QStringLiteral("A"), QStringLiteral("a-store"), QStringLiteral("t")}},
                  QStringLiteral("A"));
    // Bytes of the file before the attempt, compared at the end to show nothing was saved.
    const QByteArray before = [] {
        QFile file(SettingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    Open(QStringLiteral("Normal"));
    Retype(Auth()->StoreEdit(), c.Store);
    // Any trigger other than test means the footer button.
    if (QString::fromLatin1(c.Trigger) == QLatin1String("test"))
        Auth()->findChild<QPushButton *>(QStringLiteral("btnTestConnect"))->click();
    else
        FView->findChild<QPushButton *>(QStringLiteral("btnApply"))->click();
    QString expected;
    // The expected text comes from the checker itself, so the test follows its wording.
    try {
        qel::CheckedStoreName(c.Store);
    } catch (const qel::EInvalidStoreName &E) {
        expected = E.Message();
    }
    // Empty would mean the checker accepted the name, and the case would prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    // A test that ran would have ended in an error toast.
    EXPECT_EQ(FToasts.Centre->Texts(TMsgDlgType::mtWarning), QStringList{expected});
    EXPECT_TRUE(FToasts.Centre->Texts(TMsgDlgType::mtError).isEmpty());
    // The view stays open so the name can be corrected.
    EXPECT_TRUE(FView->VisibleState());
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, GuiSettingsStoreName,
    ::testing::Values(StoreNameCase{"DotOnTest", QStringLiteral("my.store"), "test"},
                      StoreNameCase{"SlashOnSave", QStringLiteral("a/b"), "save"},
                      StoreNameCase{"SpaceOnSave", QStringLiteral("my store"), "save"}),
    [](const ::testing::TestParamInfo<StoreNameCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

TEST_F(GuiSettings, FirstRunShowsTheLoadErrorOfADamagedFile)
{
    // Loaded once before, so the load below is the one that meets the damage.
    AppSettings();
    {
        QFile file(SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An object cut off after its brace cannot be parsed as JSON.
        file.write("{ not json");
    }
    AppSettings()->LoadSettings();
    const QString error = AppSettings()->LoadError();
    ASSERT_FALSE(error.isEmpty());
    Open(QStringLiteral("FirstRun"));
    // The view has to show the stored error once, as one warning.
    EXPECT_EQ(FToasts.Centre->Texts(TMsgDlgType::mtWarning), QStringList{error});
}
} // namespace
