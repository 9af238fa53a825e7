/*
 * Runs the whole program against the store emulator and checks its main window: how a start ends,
 * moving between the lists, the settings and the Help pop-up, the message boxes, a close request
 * during a pending change, and a store switch during caching. The fixture judges what is in front
 * by the selected menu item together with the active view's name, and tests that go past the start
 * wait for that before they act. Settings, faults and queued answers must be set before the step
 * that meets them. Variants of one scenario come from tables of cases.
 */
#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "Child.Products.h"
#include "Frame.NavMenu.h"
#include "Frame.Product.Details.h"
#include "Qel.CheckNewVersion.h"
#include "Qel.CloseRequest.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Dialogs.h"
#include "Qel.FMX.Menus.h"
#include <QFileInfo>
#include <QLabel>

#include "Qel.FMX.Platform.h"
#include "Qel.FMX.Validator.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.CacheManager.h"
#include "Shopify.CacheTask.Products.h"
#include "Shopify.Core.h"
#include "Shopify.Data.App.h"
#include "Shopify.MutationController.h"
#include "Shopify.Settings.h"
#include "Shopify.Types.h"
#include "View.Child.h"
#include "View.Main.h"
#include "View.Settings.h"
#include "View.Splash.h"
#include "WinHarness.h"
#include "WinStandIns.h"

namespace {
class WinMainTest : public qel::WinHarnessTest
{
protected:
    TFrameBase *Active() const { return MainView()->ActiveView(); }
    // Empty while no view is active, so a comparison inside a wait is false instead of reading
    // through a null pointer.
    QString ActiveName() const { return Active() ? FrameTagString(Active()) : QString(); }
    bool Selected(const char *AAction) const
    {
        // Goes from the action's name to the action and on to its menu item; an action without an
        // item counts as not selected.
        TMainView *main = MainView();
        TNavMenuItem *item = main->NavMenu()->ItemOf(main->Action(QString::fromLatin1(AAction)));
        return item && item->IsSelected();
    }
    bool ProductsInFront() const
    {
        // Both halves are needed, since the menu selection and the view in front are separate
        // states and a wait could otherwise end between the two changes.
        return Selected("aProducts") && ActiveName() == QStringLiteral("TChildProducts");
    }
    // The full-area view in front (settings or release notes, or a stand-in), or nullptr.
    TFrameBase *FullView() const
    {
        // inherits() compares class names at run time, so the release notes view needs no header
        // here. A list view in front gives nullptr.
        TFrameBase *view = Active();
        const bool full =
            view && (view->inherits("TViewSettings") || view->inherits("TViewReleaseNotes") ||
                     qobject_cast<TWinStandInView *>(view));
        return full ? view : nullptr;
    }
    // The mode the settings view was opened in: "FirstRun" or "Normal".
    static QString ModeOf(TFrameBase *AView)
    {
        // The real settings view is asked for its enum; another view is read through its
        // SettingsMode property, which gives an empty string if it has none. AView must not be
        // null, so callers first wait for FullView().
        if (auto *settings = qobject_cast<TViewSettings *>(AView))
            return settings->SettingsMode() == TAppSettingsMode::FirstRun
                       ? QStringLiteral("FirstRun")
                       : QStringLiteral("Normal");
        return AView->property("SettingsMode").toString();
    }
    QStringList DatabaseFiles() const
    {
        // A Data folder that was not made gives an empty list too, so both cases count as no
        // database.
        return QDir(DataRoot() + QStringLiteral("Data"))
            .entryList({QStringLiteral("*.db")}, QDir::Files);
    }
};

// How the start-up ends for each kind of settings file.
struct TStartCase
{
    const char *Name;
    // What is done to the settings before the start. Demo leaves them as the fixture made them.
    enum TKind
    {
        Demo,
        NoSettings,
        RevokedToken
    } Kind;
    const char *SettingsMode; // "": the products list
    // Whether the store should receive requests at all during the start; without settings none may
    // go out.
    bool StoreAsked;
    // Whether a database file should exist afterwards. It is apart from StoreAsked because a
    // refused token reaches the store and still leaves no file.
    bool Database;
};

// GoogleTest finds this by argument type and prints the case's name in its messages instead of the
// bytes of the struct.
void PrintTo(const TStartCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinMainStartTest : public WinMainTest, public ::testing::WithParamInterface<TStartCase>
{
};

TEST_P(WinMainStartTest, RunModeFollowsTheSettings)
{
    const TStartCase &c = GetParam();
    // Both changes come before StartProgram(), because the start is what reads the settings.
    if (c.Kind == TStartCase::NoSettings)
        UseNoSettings();
    if (c.Kind == TStartCase::RevokedToken)
        OverrideDemoValue(QStringLiteral("token"),
                          QStringLiteral("shpat_revoked_0000000000000000"));
    ASSERT_TRUE(StartProgram());
    const QString mode = QString::fromLatin1(c.SettingsMode);
    if (mode.isEmpty())
        ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    else {
        ASSERT_TRUE(WaitFor([this] { return FullView() != nullptr; }));
        // FullView() is not null here: the wait above would have ended the test otherwise.
        EXPECT_EQ(ModeOf(FullView()), mode);
        EXPECT_FALSE(MainView()->MenuLayout()->isVisible());
        // No list was shown before the settings screen, not even for a moment.
        EXPECT_EQ(MainView()->findChild<TChildView *>(), nullptr);
    }
    // Leaves time for late requests, so that an unwanted one or a second connection test would
    // still be counted below.
    Pump(300);
    const QJsonArray requests = StoreRequests();
    if (c.StoreAsked) {
        // An ASSERT, because the next check reads the first request.
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(QueryOf(requests.first()), TShopifyConnection::TestConnectionQuery());
        // The test goes out while the window is made, and only once.
        const auto tests =
            std::count_if(requests.begin(), requests.end(), [](const auto &ARequest) {
                return QueryOf(ARequest) == TShopifyConnection::TestConnectionQuery();
            });
        EXPECT_EQ(tests, 1);
    } else
        EXPECT_TRUE(requests.isEmpty()) << QJsonDocument(requests).toJson().toStdString();
    // Compares two truths: any database file found against the one the case expects.
    EXPECT_EQ(!DatabaseFiles().isEmpty(), c.Database) << DatabaseFiles().join(u',').toStdString();
    // A failed test at start-up is no error for the merchant.
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(u'\n').toStdString();
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.Start.") + QString::fromLatin1(c.Name)));
}

// The lambda turns the case's name into the last part of the test's name, which has to be made of
// letters, digits or underscores. RevokedToken, for example, expects the settings in Normal mode,
// one connection test at the store and no database file.
INSTANTIATE_TEST_SUITE_P(
    Modes, WinMainStartTest,
    ::testing::Values(TStartCase{"DemoStore", TStartCase::Demo, "", true, true},
                      TStartCase{"NoSettingsFile", TStartCase::NoSettings, "FirstRun", false,
                                 false},
                      TStartCase{"RevokedToken", TStartCase::RevokedToken, "Normal", true, false}),
    [](const ::testing::TestParamInfo<TStartCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

TEST_F(WinMainTest, SwitchingBackShowsTheSameListView)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    // A QPointer turns null when its view is destroyed, so a view that was rebuilt in between
    // cannot pass for the old one in the comparison below.
    const QPointer<TFrameBase> products = Active();

    ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aCollections")));
    ASSERT_TRUE(WaitFor([this] { return ActiveName() == QStringLiteral("TChildCollections"); }));
    EXPECT_TRUE(Selected("aCollections"));
    // The view is hidden, not closed, which is what lets the switch back show the same object.
    EXPECT_FALSE(products->isVisible());
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.Collections")));

    ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aProducts")));
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    EXPECT_EQ(Active(), products.data());
    EXPECT_TRUE(products->isVisible());
    // The products and the collections; a third would mean that the way back had opened a new
    // view.
    EXPECT_EQ(MainView()->ChildViews()->Count(), 2);
    // Each view opened says so on the splash (and so in the log).
    const QString log = qel::ProgramLogText(DataRoot());
    EXPECT_TRUE(log.contains(QStringLiteral("Splash: Showing TChildCollections ...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Splash: Showing TChildProducts ...")));
}

TEST_F(WinMainTest, CollapsedMenuIsNarrow)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    auto *master = FindWidget<QPushButton>(QStringLiteral("btnMenuMaster"));
    ASSERT_NE(master, nullptr);
    QTest::mouseClick(master, Qt::LeftButton);
    // The target is the program's own constant, so this wait would hold whatever its value is. The
    // check that follows pins the number.
    ASSERT_TRUE(WaitFor(
        [this] { return MainView()->MenuLayout()->width() == TFrameNavMenu::CollapsedWidth; }));
    EXPECT_EQ(MainView()->MenuLayout()->width(), 84);
    Pump(100);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.Collapsed")));
    // The same button widens the menu again, so one click undoes the other.
    QTest::mouseClick(master, Qt::LeftButton);
    EXPECT_TRUE(WaitFor(
        [this] { return MainView()->MenuLayout()->width() == TFrameNavMenu::ExpandedWidth; }));
}

TEST_F(WinMainTest, SettingsHideTheMenuAndBackRestoresBoth)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    const QPointer<TFrameBase> products = Active();

    // The screen views of the products list that reached the collector.
    auto productViews = [this] {
        // Counts how often the class name occurs in the text of the hits, not the hits themselves.
        // One hit may hold it more than once, so the test compares counts before and after and
        // expects no exact number.
        return QString::fromUtf8(QJsonDocument(Emulator().AnalyticsHits()).toJson())
            .count(QStringLiteral("TChildProducts"));
    };
    // The first view has to be recorded before the settings open; arriving later, it could be
    // taken for the return to the list.
    ASSERT_TRUE(WaitFor([&] { return productViews() >= 1; }, 15000));

    ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aSettings")));
    ASSERT_TRUE(WaitFor([this] { return FullView() != nullptr; }));
    EXPECT_EQ(ModeOf(FullView()), QStringLiteral("Normal"));
    EXPECT_FALSE(MainView()->MenuLayout()->isVisible());
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.Settings")));
    // Lets hits that are still on their way arrive before the count that the return is measured
    // against.
    Pump(500);
    const int viewsBefore = productViews();

    auto *back = FindWidget<QPushButton>(QStringLiteral("btnBack"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([this] { return MainView()->MenuLayout()->isVisible(); }));
    // The same object as before: the settings lay over the list and did not replace it.
    EXPECT_EQ(Active(), products.data());
    EXPECT_TRUE(products->isVisible());
    // The list stayed shown under the settings: coming back to it is a screen view all the same.
    EXPECT_TRUE(WaitFor([&] { return productViews() > viewsBefore; }, 15000))
        << "views of the products list: " << viewsBefore;
}

TEST_F(WinMainTest, HelpPopupOffersHelpFaqAndAbout)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aHelpMenu")));
    QWidget *popup = MainView()->HelpPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitFor([popup] { return popup->isVisible(); }));
    EXPECT_EQ(popup->height(), 150);
    QStringList texts;
    for (auto *item : popup->findChildren<TNavMenuItem *>())
        texts << item->text();
    // Compares the texts as a list, so the order of the items counts as well as their wording.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Help"), QStringLiteral("FAQ"),
                                  QStringLiteral("About")}));
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.HelpPopup"), popup));
    // The help item stays unselected: the list in front is still the products list.
    EXPECT_TRUE(ProductsInFront());
}

// Takes the browser's place: the addresses the desktop was asked to open.
class TBrowserStandIn final : public QObject
{
    Q_OBJECT

public:
    TBrowserStandIn()
    {
        // Qt calls the slot by its name, so Open has to stay a slot that takes a QUrl. Both
        // schemes are covered, whichever the program's addresses use.
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
    }
    ~TBrowserStandIn() override
    {
        // Gives both schemes back to the desktop, so that tests later in the same process do not
        // open addresses here.
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Kept in order of arrival with duplicates, so an address opened twice shows as a size of 2.
    QStringList Opened;

public slots:
    void Open(const QUrl &AUrl) { Opened << AUrl.toString(); }
};

// An item of the Help pop-up, reached by a click or by keys from the first item.
struct THelpItemCase
{
    const char *Name;
    // The action's name; the item's object name is this with "mi_" in front, for example
    // "mi_aFAQ".
    const char *Item;
    bool ByMouse;
    std::vector<Qt::Key> Keys; // before Enter
    const char *Address;       // the action the opened address names; empty: the About window
};

void PrintTo(const THelpItemCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinHelpPopupTest : public WinMainTest, public ::testing::WithParamInterface<THelpItemCase>
{
};

TEST_P(WinHelpPopupTest, AnItemClosesThePopupAndRunsItsAction)
{
    const THelpItemCase &c = GetParam();
    // A local object, so its destructor restores the handlers on every way out, including a failed
    // ASSERT.
    TBrowserStandIn browser;
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aHelpMenu")));
    QWidget *popup = MainView()->HelpPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitFor([popup] { return popup->isVisible(); }));
    auto *item = popup->findChild<TNavMenuItem *>(QStringLiteral("mi_") + QLatin1String(c.Item));
    ASSERT_NE(item, nullptr);
    if (c.ByMouse) {
        QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->rect().center());
    } else {
        // The focused widget is looked up anew for each key, because an arrow key may have moved
        // the focus to another item.
        for (Qt::Key key : c.Keys) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        // Makes sure the keys led to the item meant before Enter runs whatever has the focus.
        EXPECT_EQ(QApplication::focusWidget(), item);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    EXPECT_TRUE(WaitFor([popup] { return !popup->isVisible(); }, 2000));
    // Looks at the first character: an empty address skips this branch and goes on to the About
    // window.
    if (*c.Address) {
        ASSERT_TRUE(WaitFor([&browser] { return !browser.Opened.isEmpty(); }, 2000));
        EXPECT_EQ(browser.Opened.size(), 1);
        EXPECT_TRUE(browser.Opened.value(0).contains(QLatin1String(c.Address)))
            << browser.Opened.join(QLatin1Char(' ')).toStdString();
        // The rest concerns the About window, which these items do not open.
        return;
    }
    // The About window is the splash view in another mode, so it is reached through the splash
    // service. The shared pointer is held to the end because about is a plain pointer into the
    // same object.
    std::shared_ptr<ISplash> splash;
    ASSERT_TRUE(PlatformServiceSupports<ISplash>(splash));
    auto *about = dynamic_cast<TViewSplash *>(splash.get());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(WaitFor([about] { return about->isVisible() && about->IsAboutMode(); }, 2000));
    EXPECT_TRUE(browser.Opened.isEmpty());
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.About"), about));
}

// The key cases also fix where the focus goes. HelpByEnter presses no arrow, so the pop-up must
// open with Help focused; Down leads from there to FAQ; Up from the first item has to wrap round
// to About, the last.
INSTANTIATE_TEST_SUITE_P(
    Items, WinHelpPopupTest,
    ::testing::Values(THelpItemCase{"HelpByClick", "aHelp", true, {}, "get_help"},
                      THelpItemCase{"FaqByClick", "aFAQ", true, {}, "get_faq"},
                      THelpItemCase{"AboutByClick", "aAbout", true, {}, ""},
                      THelpItemCase{"HelpByEnter", "aHelp", false, {}, "get_help"},
                      THelpItemCase{"FaqByDownAndEnter", "aFAQ", false, {Qt::Key_Down}, "get_faq"},
                      THelpItemCase{"AboutByUpAndEnter", "aAbout", false, {Qt::Key_Up}, ""}),
    [](const ::testing::TestParamInfo<THelpItemCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

// The program's message boxes as its screens show them, over the main window: each one draws
// its panel and holds its whole text and its buttons.
struct TMessageBoxCase
{
    const char *Name;
    enum TKind
    {
        Confirm, // the platform's Yes/No confirmation
        Warning, // the platform's warning with OK
        Error,   // the platform's error with OK (a start that failed)
        StyledYesNo,
        StyledWarning
    } Kind;
    // Read as UTF-8, since one of the texts holds a typographic apostrophe.
    const char *Text;
    // Passed on for StyledYesNo alone; the other kinds leave it empty.
    const char *Caption;
};

void PrintTo(const TMessageBoxCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinMessageBoxTest : public WinMainTest, public ::testing::WithParamInterface<TMessageBoxCase>
{
};

TEST_P(WinMessageBoxTest, ReadsWholeOverTheMainWindow)
{
    const TMessageBoxCase &c = GetParam();
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    Pump(500);
    // Has to come before the box opens, because the calls below return with the box already
    // answered. The name given here is the one the picture is looked up by at the end.
    ShowDialogsOnScreen(QStringLiteral("WinMessageBoxTest.") + QLatin1String(c.Name));
    const QString text = QString::fromUtf8(c.Text);
    const auto warning = TMessageDialogParams::Create(TMsgDlgType::mtWarning)
                             .Buttons(TMsgDlgButtons{TMsgDlgBtn::mbOK})
                             .DefaultButton(TMsgDlgBtn::mbOK);
    // No answer is queued, so the confirmations are expected to come back as a refusal and the
    // styled warning with its OK button.
    switch (c.Kind) {
    case TMessageBoxCase::Confirm:
        EXPECT_FALSE(TDialogServiceHelper::ShowConfirm(text));
        break;
    case TMessageBoxCase::Warning:
        TDialogServiceHelper::ShowWarning(text);
        break;
    case TMessageBoxCase::Error:
        TDialogServiceHelper::ShowError(text);
        break;
    case TMessageBoxCase::StyledYesNo:
        EXPECT_FALSE(ConfirmYesNo(text, QString::fromUtf8(c.Caption)));
        break;
    case TMessageBoxCase::StyledWarning:
        EXPECT_EQ(ShowMessageDialog(text, warning), mrOk);
        break;
    }
    // Exactly one box, with its text unchanged, line breaks included.
    EXPECT_EQ(Dialogs(), QStringList{text});
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(QEL_SCREENSHOT_DIR "/WinMessageBoxTest.") +
                                  QLatin1String(c.Name) + QStringLiteral(".png")));
}

// The texts cover what makes a box hard to lay out: a long path without spaces, quotation marks, a
// forced line break, and a single short line.
INSTANTIATE_TEST_SUITE_P(
    Boxes, WinMessageBoxTest,
    ::testing::Values(
        TMessageBoxCase{"CloseWhileSending", TMessageBoxCase::Confirm,
                        "Not all task completed. Close app?", ""},
        TMessageBoxCase{"RemoveMedia", TMessageBoxCase::Confirm,
                        "Are you sure you want to remove product media(s) completely?", ""},
        TMessageBoxCase{"RewriteExport", TMessageBoxCase::Confirm,
                        "File \"/home/merchant/Documents/products_export_2023_08_01_10_15.csv\" "
                        "already exists. Rewrite?",
                        ""},
        TMessageBoxCase{"CannotExport", TMessageBoxCase::Warning,
                        "Cannot export to \"/home/merchant/Documents/products.csv\". Permission "
                        "denied",
                        ""},
        TMessageBoxCase{"StartFailed", TMessageBoxCase::Error,
                        "The store database could not be opened.", ""},
        TMessageBoxCase{"RemoveProducts", TMessageBoxCase::StyledYesNo,
                        "Are you sure you want to remove product(s) completely?\r\nThis "
                        "can\u2019t be undone.",
                        "Confirmation"},
        TMessageBoxCase{"ClearMassChanger", TMessageBoxCase::StyledYesNo,
                        "Do you want to clear all lines?", "Confirmation"},
        TMessageBoxCase{"TooManyToDelete", TMessageBoxCase::StyledWarning,
                        "You need to select fewer than 10 products for deletion", ""},
        TMessageBoxCase{"EmptyMassField", TMessageBoxCase::StyledWarning,
                        "The \"Compare at price\" field can't be empty.", ""}),
    [](const ::testing::TestParamInfo<TMessageBoxCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

TEST_F(WinMainTest, CloseRequestAsksWhileAChangeIsBeingSent)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    // Asked of the store directly, so the change below names a product that exists there.
    const QJsonObject products =
        Emulator().GraphQL(QStringLiteral("{ products(first: 1) { edges { node { id } } } }"));
    // A missing key gives an empty value at each step down, so any unexpected reply ends as an
    // empty ID and is caught by the check after it.
    const QString id = products.value(QStringLiteral("data"))
                           .toObject()
                           .value(QStringLiteral("products"))
                           .toObject()
                           .value(QStringLiteral("edges"))
                           .toArray()
                           .first()
                           .toObject()
                           .value(QStringLiteral("node"))
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toString();
    ASSERT_FALSE(id.isEmpty());
    // The store holds the reply of the change for a while.
    // Only the mutation stalls: the list's own queries may reach the store first.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("stall"), 1, QStringLiteral("/admin/"), 8000,
                                 QStringLiteral("productUpdate")));
    const std::shared_ptr<IMutationController> controller = Core()->MutationController();
    auto item = controller->CreateItem();
    item->SetMutationName(QStringLiteral("productUpdate"));
    item->SetID(id);
    item->SetInputQuery(QStringLiteral("mutation productUpdate($input: ProductInput!) { "
                                       "productUpdate(input: $input) { product { id } "
                                       "userErrors { field message } } }"));
    // The variables travel as JSON text, here an "input" object with the ID and the new title.
    item->SetInputVariable(QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("input"),
                                   QJsonObject{{QStringLiteral("id"), id},
                                               {QStringLiteral("title"), QStringLiteral("Held")}}}})
            .toJson(QJsonDocument::Compact)));
    // Ownership passes to the controller; item must not be used after this.
    ASSERT_TRUE(controller->AddItem(std::move(item)));
    // The question depends on a change that is still pending. The 8000 ms stall has to outlast
    // both close requests below.
    ASSERT_TRUE(controller->IsWorking());

    // Sends the message over the local socket, with a new connection for each request. An ASSERT
    // in here leaves the lambda alone; the wait for the dialog after the call then fails in its
    // turn.
    const auto sendRequest = [this] {
        QLocalSocket socket;
        socket.connectToServer(MainView()->CloseRequestServer());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(qel::KCloseRequestMessage);
        ASSERT_TRUE(socket.waitForBytesWritten(2000));
        socket.disconnectFromServer();
    };
    ShowDialogsOnScreen(QStringLiteral("WinMainTest.CloseQuestion"));
    // Queued before the request, so the answer is ready when the question opens.
    QueueAnswer(mrNo);
    sendRequest();
    ASSERT_TRUE(WaitFor([this] { return Dialogs().size() == 1; }));
    EXPECT_EQ(Dialogs().first(), QStringLiteral("Not all task completed. Close app?\n"
                                                "1 change is still being sent."));
    // Gives the window time to close wrongly; checked at once, it would still be visible either
    // way.
    Pump(200);
    EXPECT_TRUE(MainView()->isVisible());

    QueueAnswer(mrYes);
    sendRequest();
    // The list of dialogs keeps the first question, so the second request brings it to 2.
    ASSERT_TRUE(WaitFor([this] { return Dialogs().size() == 2; }));
    EXPECT_TRUE(WaitFor([this] { return !MainView()->isVisible(); }));
}

TEST_F(WinMainTest, NewerVersionShowsTheNotice)
{
    // Set before the start, so that the version check already runs with the short step.
    TCheckNewVersion::Instance().SetWaitStepMs(5);
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    TFrameNavMenu *menu = MainView()->NavMenu();
    ASSERT_TRUE(WaitFor([menu] { return menu->PanelButtons()->isVisible(); }, 15000));
    EXPECT_EQ(menu->PanelButtons()->height(), 97);
    EXPECT_FALSE(menu->LayoutTabDots()->isVisible());
    Pump(100);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.NewVersion")));
}

TEST_F(WinMainTest, CollectorRecordsTheStart)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    EXPECT_TRUE(WaitFor(
        [this] {
            // The text is put in lower case first, so the name searched for has to be in lower
            // case too. The quotes around it make it match as a whole string and not as part of a
            // longer one.
            return QJsonDocument(Emulator().AnalyticsHits())
                .toJson()
                .toLower()
                .contains("\"startapp\"");
        },
        15000))
        << QJsonDocument(Emulator().AnalyticsHits()).toJson().toStdString();
}
} // namespace

namespace {
// A store switch while the old store's products are being cached: the old task ends before the
// new store's database opens, so nothing of the old store lands there.
TEST_F(WinMainTest, SwitchDuringTheProductsCacheLeavesTheNewStoreClean)
{
    // The second connection is added before the start and stays inactive until Activate() is
    // called, so the program begins on the first store.
    AddConnection(QStringLiteral("Second store"),
                  {{QStringLiteral("storeName"), QStringLiteral("second-store")}});
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsInFront(); }));
    std::shared_ptr<ICacheManager> manager;
    ASSERT_TRUE(PlatformServiceSupports<ICacheManager>(manager));
    // The old store's first page arrives only after the switch.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("delay"), 1, QStringLiteral("/admin/"), 1500));
    manager->AddTask(std::make_unique<TProductCacheTask>(), true);
    // The connection test is the first request of a start, so a second one means that a read of
    // the old store is under way when the switch comes.
    ASSERT_TRUE(WaitFor([this] { return StoreRequests().size() >= 2; }));

    ASSERT_TRUE(AppSettings()->Activate(QStringLiteral("Second store")));
    ASSERT_TRUE(WaitFor([this] { return ActiveName() == QStringLiteral("TChildProducts"); }));
    // The label shows the connection's name, not the store name behind it.
    EXPECT_EQ(FindWidget<QLabel>(QStringLiteral("LabelConfig"))->text(),
              QStringLiteral("Second store"));
    // Outlasts the 1500 ms delay by a second, so the old store's page has had time to arrive
    // before the rows are counted.
    Pump(2500);
    const QString newFile = TDataApp::DatabaseFileName(DataRoot() + QStringLiteral("Data"),
                                                       QStringLiteral("second-store"));
    // Checked before the count, because toInt() gives 0 for a missing value as well and an absent
    // database could pass for an empty one.
    ASSERT_TRUE(QFileInfo::exists(newFile));
    EXPECT_EQ(
        CacheValue(QStringLiteral("second-store"), QStringLiteral("SELECT COUNT(*) FROM products"))
            .toInt(),
        0);
    // No product to show: the detail tabs are disabled and nothing is marked as missing.
    auto *list = qobject_cast<TChildProducts *>(Active());
    ASSERT_NE(list, nullptr);
    // Without this wait the loop below could run over no frames and pass without checking
    // anything.
    ASSERT_TRUE(WaitFor([list] { return list->DetailsFrames()->Count() > 0; }));
    for (const QString &name : list->DetailsFrames()->Keys())
        EXPECT_FALSE(list->DetailsFrames()->Value(name)->isEnabled()) << name.toStdString();
    auto *details = qobject_cast<TFrameProductDetails *>(
        list->DetailsFrames()->Value(QStringLiteral("TFrameProductDetails")));
    ASSERT_NE(details, nullptr);
    for (QWidget *editor : details->findChildren<QWidget *>()) {
        // An editor may have no mark at all or one that is hidden; both count as not marked.
        QWidget *mark = details->Validator()->ControlEffect(editor);
        EXPECT_TRUE(mark == nullptr || !mark->isVisible()) << editor->objectName().toStdString();
    }
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.SecondStore")));
}
} // namespace

#include "WinMainTest.moc"
