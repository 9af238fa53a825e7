#include <gtest/gtest.h>

#include <QLabel>
#include <QLocalSocket>
#include <QPushButton>
#include <QTest>

#include "Frame.NavMenu.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Platform.h"
#include "Shopify.Classes.h"
#include "Shopify.MainViewCtrls.h"
#include "Shopify.Settings.h"
#include "View.Child.h"
#include "View.Main.h"

namespace {
class TStandInList : public TChildView
{
    Q_OBJECT
public:
    explicit TStandInList(QWidget *AOwner = nullptr) : TChildView(AOwner) {}
};

class TStandInSettings : public TViewContent
{
    Q_OBJECT
public:
    explicit TStandInSettings(QWidget *AOwner = nullptr) : TViewContent(AOwner) {}
    QString Mode;

protected:
    void DoUpdateView(const TModelArgs &Args) override
    {
        for (const auto &[name, value] : Args)
            if (name == QStringLiteral("SettingsMode"))
                Mode = value.toString();
    }
};

class GuiMainView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"TChildProducts", "TChildCollections"})
            RegisterFrameClass<TStandInList>(QString::fromLatin1(name));
        RegisterFrameClass<TStandInSettings>(QStringLiteral("TViewSettings"));
        FView = std::make_unique<TMainView>();
        // The check reads FPending at call time, so a test can change the flag after the view is
        // built. The captured this stays valid because TearDown destroys FView first.
        FView->SetPendingCheck([this] { return FPending; });
        // Visibility checks depend on this: isVisible() is false for a child of a window that was
        // not shown.
        FView->show();
    }
    void TearDown() override
    {
        // The view goes first, while its frame classes are still registered and the tracker still
        // exists.
        FView.reset();
        for (const char *name : {"TChildProducts", "TChildCollections", "TViewSettings"})
            qel::TClassRegistry::Instance().Unregister(QString::fromLatin1(name));
        qel::SetDialogFunction(nullptr);
        // The views report to the tracker; the next suite makes its own.
        qel::FreeAnalyticsTracker();
    }

    std::unique_ptr<TMainView> FView;
    bool FPending = false;
};
} // namespace

TEST_F(GuiMainView, ListViewsAreKeptAndReused)
{
    FView->NavMenu()->ExecuteItem(FView->Action(QStringLiteral("aProducts")));
    TFrameBase *products = FView->ActiveView();
    ASSERT_NE(products, nullptr);
    EXPECT_TRUE(FView->NavMenu()->ItemOf(FView->Action(QStringLiteral("aProducts")))->IsSelected());
    FView->ShowChildView(QStringLiteral("TChildProducts"));
    EXPECT_EQ(FView->ActiveView(), products);
    FView->ShowChildView(QStringLiteral("TChildCollections"));
    EXPECT_FALSE(products->isVisible());
    FView->ShowChildView(QStringLiteral("TChildProducts"));
    EXPECT_EQ(FView->ActiveView(), products);
    EXPECT_TRUE(products->isVisible());
    // Four openings used two names, so two frames exist: a hidden list is kept instead of rebuilt.
    EXPECT_EQ(FView->ChildViews()->Count(), 2);

    // An unknown name opens nothing and leaves the previous view hidden.
    FView->ShowChildView(QStringLiteral("TChildNothing"));
    EXPECT_FALSE(products->isVisible());
}

TEST_F(GuiMainView, SettingsHidesTheMenuAndBackReturnsToTheList)
{
    FView->ShowChildView(QStringLiteral("TChildCollections"));
    TFrameBase *collections = FView->ActiveView();
    QTest::mouseClick(FView->NavMenu()->ItemOf(FView->Action(QStringLiteral("aSettings"))),
                      Qt::LeftButton);
    auto *settings = qobject_cast<TStandInSettings *>(FView->ActiveView());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Mode, QStringLiteral("Normal"));
    EXPECT_FALSE(FView->MenuLayout()->isVisible());
    // The full-area view covers the list, which stays as it was.
    EXPECT_TRUE(settings->isVisible());
    // Layout changes are applied from posted events, so the geometry is compared after these have
    // run.
    QCoreApplication::processEvents();
    EXPECT_EQ(settings->geometry(), FView->ContentLayout()->rect());

    // Hiding the settings view triggers the return: the menu comes back and the same collections
    // frame is active, not a new one.
    settings->Hide();
    EXPECT_TRUE(FView->MenuLayout()->isVisible());
    EXPECT_EQ(FView->ActiveView(), collections);
    EXPECT_TRUE(collections->isVisible());
}

TEST_F(GuiMainView, FirstRunOpensSettingsAndLeavingItOpensProducts)
{
    // No list has been opened at this point, so there is no earlier view to go back to, and hiding
    // the settings leads to TChildProducts.
    TMessageManager::DefaultManager().SendMessage(
        nullptr, std::make_unique<TMessageRunApp>(TAppRunMode::FirstRun));
    auto *settings = qobject_cast<TStandInSettings *>(FView->ActiveView());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Mode, QStringLiteral("FirstRun"));
    settings->Hide();
    ASSERT_NE(FView->ActiveView(), nullptr);
    EXPECT_EQ(FrameTagString(FView->ActiveView()), QStringLiteral("TChildProducts"));
}

TEST_F(GuiMainView, StoreSwitchReopensTheActiveListForTheNewStore)
{
    FView->ShowChildView(QStringLiteral("TChildCollections"));
    // QPointer becomes null when its object is deleted. A raw pointer could not show that, and a
    // new frame might even reuse the old address.
    QPointer<TFrameBase> old = FView->ActiveView();
    TMessageManager::DefaultManager().SendMessage(
        nullptr, std::make_unique<TMessageConfigActivate>(nullptr));
    // No events are processed in between, so the old frame has to be deleted while the message is
    // being handled, not by a deferred delete.
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(FView->ActiveView(), nullptr);
    EXPECT_EQ(FrameTagString(FView->ActiveView()), QStringLiteral("TChildCollections"));
}

TEST_F(GuiMainView, StatusLabelsShowTheLastQueuedValues)
{
    // Three values are sent before the event loop runs; the label must end at the last one, 20,
    // padded with a space on each side.
    for (int value : {40, 30, 20})
        TMessageManager::DefaultManager().SendMessage(
            nullptr, std::make_unique<TMessageThrottleChanged>(value));
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  std::make_unique<TMessageBulkChanged>(3));
    QCoreApplication::processEvents();
    auto *counter = FView->findChild<QLabel *>(QStringLiteral("LabelThrottleCounter"));
    auto *bulk = FView->findChild<QLabel *>(QStringLiteral("LabelBulk"));
    auto *bulkT = FView->findChild<QLabel *>(QStringLiteral("LabelBulkT"));
    EXPECT_EQ(counter->text(), QStringLiteral(" 20 "));
    EXPECT_TRUE(bulk->isVisible());
    EXPECT_EQ(bulk->text(), QStringLiteral(" 3 "));
    EXPECT_TRUE(bulkT->isVisible());
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  std::make_unique<TMessageBulkChanged>(0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bulk->isVisible());
    EXPECT_FALSE(bulkT->isVisible());
}

TEST_F(GuiMainView, CloseRequestAsksWhileChangesArePending)
{
    ASSERT_FALSE(FView->CloseRequestServer().isEmpty());
    FPending = true;
    QStringList asked;
    TModalResult answer = mrNo;
    qel::SetDialogFunction([&asked, &answer](const qel::TDialogRequest &ARequest) {
        asked.append(ARequest.Message);
        return answer;
    });
    // The connection closes when the local socket is destroyed at the end of the call. The lambda
    // returns nothing because ASSERT_TRUE expands to a plain return; a failure leaves the lambda,
    // not the test.
    const auto request = [this] {
        QLocalSocket socket;
        socket.connectToServer(FView->CloseRequestServer());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write("1221");
        socket.flush();
    };
    request();
    // The macro keeps processing events until the question has been recorded, since the request is
    // handled after request() has returned.
    QTRY_COMPARE(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Not all task completed. Close app?\n"
                                       "1 change is still being sent."));
    EXPECT_TRUE(FView->isVisible());

    answer = mrYes;
    request();
    QTRY_VERIFY(!FView->isVisible());
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(GuiMainView, SessionEndQueryAnswersWithTheCloseQuery)
{
    QStringList asked;
    qel::SetDialogFunction([&asked](const qel::TDialogRequest &ARequest) {
        asked.append(ARequest.Message);
        return mrNo;
    });
    // Result 1 lets the session end and 0 holds it back. With nothing pending the answer comes
    // without a question.
    EXPECT_EQ(TQelWndProc::Perform(FView.get(), TMainFormWndProc::WM_QUERYENDSESSION), 1);
    EXPECT_TRUE(asked.isEmpty());
    FPending = true;
    EXPECT_EQ(TQelWndProc::Perform(FView.get(), TMainFormWndProc::WM_QUERYENDSESSION), 0);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(FView->isVisible());
}

// One display setup and the minimum window size expected for it. A primary width of 1280 gives
// 1024x720, and 1920 gives 1300x720. A work area of 1200x700 is lower than 720, so the whole work
// area becomes the minimum. With width 0 and an invalid QSize the result falls back to 1024x720.
struct TMinimumCase
{
    const char *Name;
    int PrimaryWidth;
    QSize WorkArea;
    QSize Expected;
};

class GuiMainViewMinimum : public ::testing::TestWithParam<TMinimumCase>
{
};

TEST_P(GuiMainViewMinimum, FollowsThePrimaryDisplay)
{
    EXPECT_EQ(TMainView::MinimumSizeFor(GetParam().PrimaryWidth, GetParam().WorkArea),
              GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, GuiMainViewMinimum,
    ::testing::Values(TMinimumCase{"Narrow", 1280, QSize(1280, 1000), QSize(1024, 720)},
                      TMinimumCase{"Wide", 1920, QSize(1920, 1040), QSize(1300, 720)},
                      TMinimumCase{"SmallWorkArea", 1200, QSize(1200, 700), QSize(1200, 700)},
                      TMinimumCase{"NoDisplay", 0, QSize(), QSize(1024, 720)}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

#include "GuiMainViewTest.moc"

// The window is borderless: its drawn title area and buttons reach the system-controls service
// once it is shown.
TEST(GuiMainViewTitle, DrawnButtonsAndTheTitleAreaMaximiseAndRestore)
{
    auto controls = std::make_shared<TMainViewCtrls>();
    PlatformServiceAdd<IMainViewCtrls>(controls);
    {
        // The inner block destroys the window before the service is removed.
        TMainView view;
        view.show();
        EXPECT_TRUE(view.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(controls->MainForm(), &view);
        auto *maximize = view.findChild<QPushButton *>(QStringLiteral("btnMaximize"));
        auto *restore = view.findChild<QPushButton *>(QStringLiteral("btnRestore"));
        auto *title = view.findChild<QWidget *>(QStringLiteral("lTitleHeader"));
        ASSERT_TRUE(maximize && restore && title);
        EXPECT_FALSE(restore->isVisibleTo(&view));
        const QRect normal = view.geometry();

        QTest::mouseClick(maximize, Qt::LeftButton);
        EXPECT_TRUE(view.isMaximized());
        EXPECT_TRUE(restore->isVisibleTo(&view));
        EXPECT_FALSE(maximize->isVisibleTo(&view));
        QTest::mouseClick(restore, Qt::LeftButton);
        EXPECT_FALSE(view.isMaximized());
        EXPECT_TRUE(maximize->isVisibleTo(&view));
        EXPECT_EQ(view.geometry(), normal);

        // A double click toggles: the first one maximises, the second restores.
        QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(20, 10));
        EXPECT_TRUE(view.isMaximized());
        QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(20, 10));
        EXPECT_FALSE(view.isMaximized());
        EXPECT_TRUE(controls->AppResRect().isEmpty());
    }
    PlatformServiceRemove(IMainViewCtrls::IID());
    qel::FreeAnalyticsTracker();
}
