/*
 * Builds the navigation menu inside a small host window and drives it with simulated mouse clicks,
 * direct calls and a broadcast message. The fixture feeds it four actions and records what runs in
 * FRan, so a test can compare what ran with which button is marked. The tests then check the
 * layout, the selection, the narrow and wide forms, the lifetime of the master button and the new
 * version notice. Buttons are addressed by the order they were added, with the footer item last.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "Frame.NavMenu.h"
#include "Qel.CheckNewVersion.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.Controls.h"

namespace {
// The main window's arrangement: a menu area holding a panel holding the menu.
class GuiNavMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts at the expanded width, so a collapse shows up as a change of the host's own
        // width.
        FHost.resize(TFrameNavMenu::ExpandedWidth, 700);
        auto *hostLayout = new QVBoxLayout(&FHost);
        auto *panel = new QWidget(&FHost);
        hostLayout->addWidget(panel);
        auto *panelLayout = new QVBoxLayout(panel);
        FMenu = new TFrameNavMenu(panel);
        panelLayout->addWidget(FMenu);
        // The text drops the leading letter of the name, so aProducts reads Products.
        for (const char *name : {"aProducts", "aCollections", "aLocations", "aSettings"}) {
            auto *action = new TQelAction(&FHost);
            action->setObjectName(QString::fromLatin1(name));
            action->setText(QString::fromLatin1(name).mid(1));
            QObject::connect(action, &QAction::triggered, &FHost,
                             [this, action] { FRan.append(action); });
            FActions.append(action);
        }
        // Gets a handler but no menu item, for running an action the menu doesn't show.
        FGraphQL = new TQelAction(&FHost);
        QObject::connect(FGraphQL, &QAction::triggered, &FHost, [this] { FRan.append(FGraphQL); });
        for (int i = 0; i < 3; ++i)
            FMenu->AddItem(FActions[i]);
        // The footer item is added as one that takes no focus: it runs its action but leaves the
        // selection alone.
        FMenu->AddFooterItem(FActions[3], true);
        FHost.show();
    }
    // The menu reports to the tracker; the next suite makes its own.
    void TearDown() override { qel::FreeAnalyticsTracker(); }

    // Style name of the button at AIndex; 0 to 2 are the list items and 3 is the footer item.
    QString StyleOf(int AIndex) const { return qel::StyleLookup(FMenu->Buttons()[AIndex]); }

    // Owns the panel, the menu and the actions through Qt's parents, so the plain pointers below
    // are not deleted here.
    QWidget FHost;
    TFrameNavMenu *FMenu = nullptr;
    QList<QAction *> FActions;
    QAction *FGraphQL = nullptr;
    QList<QAction *> FRan;
};

} // namespace

TEST_F(GuiNavMenu, ItemsFollowInTheOrderAdded)
{
    // Layouts are applied by posted events, so positions are only right after these have run.
    QApplication::processEvents();
    const auto &items = FMenu->Buttons();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]->y() + TFrameNavMenu::ItemHeight, items[1]->y());
    EXPECT_EQ(items[1]->y() + TFrameNavMenu::ItemHeight, items[2]->y());
    EXPECT_EQ(items[0]->height(), 52);
    EXPECT_EQ(FMenu->Footer()->height(), 52);
    EXPECT_EQ(items[3]->focusPolicy(), Qt::NoFocus);
}

TEST_F(GuiNavMenu, ClickSelectsOnlyItemsThatTakeTheFocus)
{
    QTest::mouseClick(FMenu->Buttons()[1], Qt::LeftButton);
    EXPECT_EQ(FRan, QList<QAction *>{FActions[1]});
    EXPECT_TRUE(FMenu->Buttons()[1]->IsSelected());
    EXPECT_EQ(StyleOf(1), QStringLiteral("menu.item.active.style"));

    // Settings runs but the list item stays marked.
    QTest::mouseClick(FMenu->Buttons()[3], Qt::LeftButton);
    EXPECT_EQ(FRan.size(), 2);
    EXPECT_TRUE(FMenu->Buttons()[1]->IsSelected());
    EXPECT_FALSE(FMenu->Buttons()[3]->IsSelected());

    // An action without an item runs and changes no selection.
    FMenu->ExecuteItem(FGraphQL);
    EXPECT_EQ(FRan.last(), FGraphQL);
    EXPECT_TRUE(FMenu->Buttons()[1]->IsSelected());

    FMenu->ExecuteItem(FActions[0]);
    EXPECT_TRUE(FMenu->Buttons()[0]->IsSelected());
    EXPECT_FALSE(FMenu->Buttons()[1]->IsSelected());
    EXPECT_EQ(StyleOf(1), QStringLiteral("menu.item.style"));
}

TEST_F(GuiNavMenu, CollapsingNarrowsTheHostAndKeepsTheSelection)
{
    // A styled master button: its glyph parts are children of those names.
    QPushButton master;
    // The newest child is last in children(), so each name goes to the widget just made.
    new QWidget(&master), master.children().last()->setObjectName(QStringLiteral("glyph_expand"));
    new QWidget(&master), master.children().last()->setObjectName(QStringLiteral("glyph_collapse"));
    FMenu->SetMasterButton(&master);
    auto *expand = master.findChild<QWidget *>(QStringLiteral("glyph_expand"));
    auto *collapse = master.findChild<QWidget *>(QStringLiteral("glyph_collapse"));
    EXPECT_TRUE(expand->isHidden());
    EXPECT_FALSE(collapse->isHidden());
    // Item 0 is selected first, so the collapse has to swap its active style for the small active
    // one.
    FMenu->ExecuteItem(FActions[0]);
    QTest::mouseClick(&master, Qt::LeftButton);
    EXPECT_FALSE(FMenu->IsExpanded());
    EXPECT_EQ(FHost.width(), 84);
    EXPECT_EQ(StyleOf(0), QStringLiteral("menu.item.small.active.style"));
    EXPECT_EQ(StyleOf(1), QStringLiteral("menu.item.small.style"));
    EXPECT_FALSE(expand->isHidden());
    EXPECT_TRUE(collapse->isHidden());

    FMenu->ToggleExpander();
    EXPECT_EQ(FHost.width(), 260);
    EXPECT_EQ(StyleOf(0), QStringLiteral("menu.item.active.style"));
    EXPECT_EQ(StyleOf(2), QStringLiteral("menu.item.style"));
}

TEST_F(GuiNavMenu, MasterButtonFreedElsewhereIsDropped)
{
    auto *master = new QPushButton;
    FMenu->SetMasterButton(master);
    // Deleting it outside the menu must clear the menu's pointer, or the later SetMasterButton
    // could touch freed memory.
    delete master;
    EXPECT_EQ(FMenu->MasterButton(), nullptr);
    FMenu->SetMasterButton(nullptr);
}

TEST_F(GuiNavMenu, NewVersionShowsTheNoticeWithoutDotsAndCloseHidesIt)
{
    // isVisible also needs every parent shown, which the fixture did with FHost.show().
    EXPECT_FALSE(FMenu->PanelButtons()->isVisible());
    TMessageManager::DefaultManager().SendMessage(nullptr,
                                                  std::make_unique<TMessageIsNewVersion>());
    EXPECT_TRUE(FMenu->PanelButtons()->isVisible());
    EXPECT_EQ(FMenu->PanelButtons()->height(), 97);
    EXPECT_FALSE(FMenu->LayoutTabDots()->isVisible());
    EXPECT_FALSE(FMenu->SlideTimer()->isActive());

    int downloads = 0;
    FMenu->SetOnDownloadClick([&downloads](QObject *) { ++downloads; });
    QTest::mouseClick(FMenu->ButtonDownload(), Qt::LeftButton);
    EXPECT_EQ(downloads, 1);

    QTest::mouseClick(FMenu->ButtonCloseNewVersion(), Qt::LeftButton);
    EXPECT_FALSE(FMenu->PanelButtons()->isVisible());
}
