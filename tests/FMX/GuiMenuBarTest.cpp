/*
 * Checks how a menu bar places its items, by comparing item rectangles with sizes worked out from
 * the items' own size hints. The fixture builds a shown bar of 260 by 400 with four items, the
 * second one hidden, and the tests switch its direction, show or hide that second item and read
 * the geometry again. The expected values therefore follow the platform's font instead of fixed
 * pixel heights.
 */
#include <gtest/gtest.h>

#include <QAction>

#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Menus.h"

namespace {
class GuiMenuBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FBar.resize(260, 400);
        for (const char *text : {"Products", "Collections", "Locations", "Settings"}) {
            auto *action = new TQelAction(QString::fromLatin1(text), &FBar);
            action->SetImageName(QStringLiteral("PATH_PRODUCTS"));
            FItems.append(FBar.AddItem(action));
        }
        // With this item hidden, item 2 comes directly after item 0, which the position checks
        // below rely on.
        FItems[1]->hide();
        FBar.show();
    }

    TQelMenuBar FBar;
    QList<TQelMenuItem *> FItems;
};

TEST_F(GuiMenuBar, VerticalStacksVisibleItemsAtFullInnerWidth)
{
    auto *content = new QWidget(&FBar);
    content->setObjectName(QStringLiteral("content"));
    // The inner area is 236 wide (260 - 10 - 14) and starts at (10, 6), so item 0 must fill x 10
    // to 246.
    content->setGeometry(10, 6, 260 - 10 - 14, 400 - 6 - 8); // offsets 10, 6, 14, 8
    content->lower();
    // Margins are left, top, right, bottom. Item 2 moves to x 14 (10 + 4) and narrows to 230 (236
    // - 4 - 2), and its bottom 5 pushes item 3 down.
    qel::SetControlMargins(FItems[2], QMarginsF(4, 3, 2, 5));
    FBar.SetIsVertical(true);

    const int h0 = FItems[0]->sizeHint().height();
    const int h2 = FItems[2]->sizeHint().height();
    EXPECT_EQ(FItems[0]->geometry(), QRect(10, 6, 236, h0));
    EXPECT_EQ(FItems[2]->geometry(), QRect(14, 6 + h0 + 3, 230, h2));
    EXPECT_EQ(FItems[3]->geometry(),
              QRect(10, 6 + h0 + 3 + h2 + 5, 236, FItems[3]->sizeHint().height()));

    // Showing the hidden item puts it back in its place.
    FItems[1]->show();
    EXPECT_EQ(FItems[1]->geometry().top(), 6 + h0);
    EXPECT_EQ(FItems[2]->geometry().top(), 6 + h0 + FItems[1]->sizeHint().height() + 3);
}

TEST_F(GuiMenuBar, WithoutContentPartAndHorizontal)
{
    FBar.SetIsVertical(true);
    EXPECT_EQ(FItems[0]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(FItems[0]->width(), 260);
    // The hidden item 1 takes no room, so item 2 starts where item 0 ends.
    EXPECT_EQ(FItems[2]->geometry().top(), FItems[0]->sizeHint().height());

    FBar.SetIsVertical(false);
    EXPECT_EQ(FItems[0]->geometry(), QRect(0, 0, FItems[0]->sizeHint().width(), 400));
    EXPECT_EQ(FItems[2]->geometry().left(), FItems[0]->sizeHint().width());
}

TEST_F(GuiMenuBar, NoRealignWhileUpdating)
{
    FBar.SetIsVertical(true);
    const QRect before = FItems[2]->geometry();
    FBar.BeginUpdate();
    FItems[1]->show();
    EXPECT_EQ(FItems[2]->geometry(), before);
    FBar.EndUpdate();
    EXPECT_GT(FItems[2]->geometry().top(), before.top());
}

// An item's own show takes its place also while the bar is hidden; the bar's own hiding and
// showing moves nothing.
TEST_F(GuiMenuBar, AnItemShownWhileTheBarIsHiddenTakesItsPlaceWhenTheBarShows)
{
    FBar.SetIsVertical(true);
    const QRect before = FItems[2]->geometry();
    FBar.hide();
    FBar.show();
    EXPECT_EQ(FItems[2]->geometry(), before);
    FBar.hide();
    FItems[1]->show();
    FBar.show();
    // The shown item takes over the top that item 2 had, and item 2 moves further down.
    EXPECT_EQ(FItems[1]->geometry().top(), before.top());
    EXPECT_GT(FItems[2]->geometry().top(), before.top());
    FBar.hide();
    FItems[1]->hide();
    FBar.show();
    EXPECT_EQ(FItems[2]->geometry(), before);
}

TEST_F(GuiMenuBar, ItemsShowTheActionAndItsPathIcon)
{
    EXPECT_EQ(FItems[0]->text(), QStringLiteral("Products"));
    EXPECT_FALSE(FItems[0]->icon().isNull());
    // Declared before the item that points to it, so the action is destroyed last.
    TQelAction plain(QStringLiteral("Plain"));
    TQelMenuItem item(&plain);
    EXPECT_TRUE(item.icon().isNull());
    plain.SetImageName(QStringLiteral("PATH_ADD"));
    EXPECT_FALSE(item.icon().isNull());
}
} // namespace
