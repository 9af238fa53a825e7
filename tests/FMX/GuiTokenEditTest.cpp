/*
 * Drives the token edit as a user would, with keys and clicks, and through its code interface, and
 * compares the token list, its text and the number of change events. The layout arithmetic is
 * tested apart from the widget, from token sizes to rectangles. The last part links the edit to a
 * dataset field and checks which changes put the dataset into edit state. Tokens are compared
 * without regard to case throughout, so adding one that differs only in case changes nothing.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Bind.Editors.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.TokenEdit.h"

namespace {
class GuiTokenEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Edit.resize(300, 120);
        // Counts the change events. SetText fires one as well, so tests reset the counter after
        // preparing their tokens.
        Edit.SetOnChange([this](QObject *) { ++Changes; });
    }

    // Enters a token the way a user does, key by key and then Return, so the rules for typed input
    // apply. SetText and Items go around some of them, such as read-only.
    void Type(const QString &AText)
    {
        Edit.InnerEdit()->setFocus();
        QTest::keyClicks(Edit.InnerEdit(), AText);
        QTest::keyClick(Edit.InnerEdit(), Qt::Key_Return);
    }

    TTokenEdit Edit;
    int Changes = 0;
};

TEST_F(GuiTokenEdit, EnterTakesTheTrimmedTokenOnceWithoutRegardToCase)
{
    Type(QStringLiteral(" red "));
    EXPECT_EQ(Edit.Text(), QStringLiteral("red"));
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Edit.InnerEdit()->text().isEmpty());

    // A duplicate is dropped silently: the first spelling stays, no change is reported, and the
    // entry is emptied as if the token had been taken.
    Type(QStringLiteral("RED"));
    EXPECT_EQ(Edit.Text(), QStringLiteral("red"));
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(Edit.InnerEdit()->text().isEmpty());
}

TEST_F(GuiTokenEdit, TooShortTokenIsRefusedAndTheEntryEmpties)
{
    Edit.SetMinTokenLength(3);
    Type(QStringLiteral("ab"));
    EXPECT_EQ(Edit.Count(), 0);
    EXPECT_TRUE(Edit.InnerEdit()->text().isEmpty());
    Type(QStringLiteral("abc"));
    EXPECT_EQ(Edit.Text(), QStringLiteral("abc"));
}

TEST_F(GuiTokenEdit, RemoveClickRemovesItsToken)
{
    Edit.SetText(QStringLiteral("red,green,blue"));
    Changes = 0;
    // Index 1 is green, the middle token, so the neighbours on both sides have to survive.
    QTest::mouseClick(Edit.ItemByIndex(1)->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(Edit.Text(), QStringLiteral("red,blue"));
    EXPECT_EQ(Changes, 1);
}

TEST_F(GuiTokenEdit, TextAndItemsByCode)
{
    Edit.SetText(QStringLiteral("red,,Red,green"));
    // Duplicates go; the first empty part stays a token.
    EXPECT_EQ(Edit.Items().ToStringList(),
              (QStringList{QStringLiteral("red"), QString(), QStringLiteral("green")}));
    EXPECT_EQ(Changes, 1);
    Edit.SetText(Edit.Text());
    EXPECT_EQ(Changes, 1); // the same text fires nothing

    // Adding a token that is already there returns the index of the existing one, here 2 for
    // green, and the count stays at 3.
    EXPECT_EQ(Edit.Items().Add(QStringLiteral("GREEN")), 2);
    EXPECT_EQ(Edit.Count(), 3);
    // Swapping the ends of red, empty, green gives green, empty, red; deleting index 1 then leaves
    // green and red.
    Edit.Items().Exchange(0, 2);
    EXPECT_EQ(Edit.Items().Get(0), QStringLiteral("green"));
    Edit.Items().Delete(1);
    EXPECT_EQ(Edit.Text(), QStringLiteral("green,red"));
    EXPECT_EQ(Edit.Items().IndexOf(QStringLiteral("RED")), 1);
    EXPECT_EQ(Edit.ItemByIndex(5), nullptr);

    // A null value clears the edit. An empty token can then be added by code, but only once: the
    // second is a duplicate and gives a null pointer.
    Edit.SetData(QVariant());
    EXPECT_EQ(Edit.Count(), 0);
    EXPECT_EQ(Edit.AddToken(QString())->Text(), QString());
    EXPECT_EQ(Edit.AddToken(QString()), nullptr);
}

TEST_F(GuiTokenEdit, ItemHeightHasAFloorOf20)
{
    Edit.SetItemHeight(10);
    EXPECT_EQ(Edit.ItemHeight(), 20);
}

// Read-only blocks the user and not the program: typing and the remove button do nothing, while
// SetText still works. Tokens added in that state get a disabled remove button.
TEST_F(GuiTokenEdit, ReadOnlyRefusesTypingAndRemovalButNotCode)
{
    Edit.SetText(QStringLiteral("red"));
    Edit.SetReadOnly(true);
    Changes = 0;
    Type(QStringLiteral("blue"));
    QTest::mouseClick(Edit.ItemByIndex(0)->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(Edit.Text(), QStringLiteral("red"));
    EXPECT_EQ(Changes, 0);

    Edit.SetText(QStringLiteral("red,green"));
    EXPECT_EQ(Edit.Count(), 2);
    EXPECT_EQ(Edit.ItemByIndex(1)->RemoveButton()->isEnabled(), false);
}

TEST_F(GuiTokenEdit, TokensAreLaidOutInTheContent)
{
    Edit.SetText(QStringLiteral("a,b"));
    const int w = Edit.viewport()->width();
    EXPECT_EQ(Edit.Content()->width(), w);
    EXPECT_EQ(Edit.ItemByIndex(0)->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(Edit.ItemByIndex(1)->y(), 0);
    // Each token starts where the one before ends plus a gap of 4, and one line of tokens makes
    // the content 28 high.
    EXPECT_EQ(Edit.ItemByIndex(1)->x(), Edit.ItemByIndex(0)->width() + 4);
    EXPECT_EQ(Edit.ItemByIndex(0)->height(), 28);
    EXPECT_EQ(Edit.Content()->height(), 28);
}

// ---- the layout arithmetic ----

struct LayoutCase
{
    const char *Name;
    // Each token is given by its wanted width and its margins, with empty braces for no margins.
    std::vector<TTokenBox> Tokens;
    int Width;
    int ItemHeight;
    std::vector<QRect> Expected;
    int ContentHeight;
};

void PrintTo(const LayoutCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class TokenLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// In a width of 200, two tokens of 80 end at 164; a third would reach 248, so it wraps. The second
// line starts at 28 + 4 = 32 and the content is 32 + 28 = 60 high. A token of 500 is cut to 200 on
// a line of its own.
TEST_P(TokenLayout, PlacesTokensInLines)
{
    const LayoutCase &c = GetParam();
    // The two fours are the gap between tokens and the gap between lines.
    const TTokenLayout layout = qel::LayoutTokens(c.Tokens, c.Width, c.ItemHeight, 4, 4);
    EXPECT_EQ(layout.Rects, c.Expected);
    EXPECT_EQ(layout.ContentHeight, c.ContentHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenLayout,
    ::testing::Values(LayoutCase{"Empty", {}, 200, 28, {}, 0},
                      LayoutCase{"ThreeOf80Wrap",
                                 {{80, {}}, {80, {}}, {80, {}}},
                                 200,
                                 28,
                                 {QRect(0, 0, 80, 28), QRect(84, 0, 80, 28), QRect(0, 32, 80, 28)},
                                 60},
                      LayoutCase{"WiderThanContentGetsContentWidth",
                                 {{80, {}}, {500, {}}},
                                 200,
                                 28,
                                 {QRect(0, 0, 80, 28), QRect(0, 32, 200, 28)},
                                 60},
                      LayoutCase{"FirstTokenMarginsAddToTheLine",
                                 {{80, QMargins(2, 3, 2, 3)}, {80, {}}},
                                 200,
                                 28,
                                 {QRect(2, 3, 84, 34), QRect(88, 0, 80, 34)},
                                 34},
                      LayoutCase{
                          "LineHeightFloor", {{30, {}}}, 200, 10, {QRect(0, 0, 30, 20)}, 20}),
    [](const ::testing::TestParamInfo<LayoutCase> &AInfo) { return AInfo.param.Name; });

// ---- the bind link ----

class GuiTokenEditLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The link needs an editor registered for the token edit's class, so this has to come
        // before the link is made.
        qel::RegisterBindEditors();
        Data.AddField(QStringLiteral("tags"), TFieldType::ftString, 255);
        Data.Open();
        Data.AppendRecord({QStringLiteral("red,green")});
        // Makes the record with the two tags the current one, whose value the link then shows in
        // the edit.
        Data.First();
        Edit.resize(300, 120);
        CreateLinkControlToField(&Bindings, QStringLiteral("tags"), &Edit, &Data);
    }

    TQelDataSet Data;
    TTokenEdit Edit;
    // Declared last and so destroyed first, while the dataset and the edit it connects still
    // exist.
    TBindingsList Bindings;
};

TEST_F(GuiTokenEditLink, OnlyTheMerchantsChangesStartAnEdit)
{
    EXPECT_EQ(Edit.Text(), QStringLiteral("red,green"));
    // Changes made by code leave the dataset in browse state, so filling the edit never starts an
    // edit by itself.
    Edit.SetText(QStringLiteral("red,green,blue"));
    Edit.Items().Add(QStringLiteral("pink"));
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);

    QTest::keyClicks(Edit.InnerEdit(), QStringLiteral("navy"));
    QTest::keyClick(Edit.InnerEdit(), Qt::Key_Return);
    EXPECT_EQ(Data.State(), TDataSetState::dsEdit);
    // The first typed token writes the whole text to the field, including blue and pink, which
    // code had added before.
    EXPECT_EQ(Data.FieldByName(QStringLiteral("tags"))->AsString(),
              QStringLiteral("red,green,blue,pink,navy"));

    // Ends the first edit, so that the edit state below can only come from the click on the remove
    // button.
    Data.Post();
    QTest::mouseClick(Edit.ItemByIndex(0)->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(Data.State(), TDataSetState::dsEdit);
    EXPECT_EQ(Data.FieldByName(QStringLiteral("tags"))->AsString(),
              QStringLiteral("green,blue,pink,navy"));
}

TEST(GuiTokenEditRegistry, ClassesAreCreatedByName)
{
    qel::RegisterTokenEditClasses();
    std::unique_ptr<TTokenEdit> edit(
        qel::TClassRegistry::Instance().CreateAs<TTokenEdit>(QStringLiteral("TTokenEdit")));
    ASSERT_NE(edit, nullptr);
    // The size a new edit starts with when nothing has resized it.
    EXPECT_EQ(edit->size(), QSize(200, 120));
}
} // namespace
