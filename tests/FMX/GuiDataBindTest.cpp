/*
 * Checks how data sets are bound to edits, combo boxes and grids, and the arithmetic behind grid
 * column widths. The width tests need no data: they set bounds on columns and compare the clamped
 * results. The link tests share a fixture with two open data sets and a bindings list; each
 * creates a link, then moves the data set or acts on the control and looks at the other side. User
 * input starts an edit in the data set, whereas changes made by code or by scrolling leave it
 * browsing.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"

namespace {
// ---- column parameters and the width arithmetic ----

TEST(DataBindColumnParams, CreateGivesTheDefaults)
{
    const TColumnParams p = TColumnParams::Create(QStringLiteral("title"));
    EXPECT_EQ(p.FName, QStringLiteral("title"));
    EXPECT_EQ(p.FCaption, QStringLiteral("title"));
    // -1 marks a width that was not declared; a column made from such parameters reports its
    // current width instead.
    EXPECT_EQ(p.FWidth, -1);
    EXPECT_EQ(p.FColumnStyle, QStringLiteral("StringColumn"));
    EXPECT_EQ(p.FMinWidth, 20);
    EXPECT_EQ(p.FMaxWidth, 800);
    EXPECT_FALSE(p.FReadOnly);
}

TEST(DataBindColumnParams, SettersChangeTheRecordAndChain)
{
    TColumnParams p = TColumnParams::Create(QStringLiteral("id"));
    // The setters change p itself and hand it on, so copy is taken after both calls and p has the
    // new caption as well.
    const TColumnParams copy = p.SetCaption(QStringLiteral("ID")).SetWidth(90);
    EXPECT_EQ(p.FCaption, QStringLiteral("ID"));
    EXPECT_EQ(copy.FWidth, 90);
    // Sets the width and both bounds to 60, which leaves clamping no other result.
    p.SetFixedWidth(60);
    EXPECT_EQ(p.FWidth, 60);
    EXPECT_EQ(p.FMinWidth, 60);
    EXPECT_EQ(p.FMaxWidth, 60);
}

// One clamping example: the two bounds, the width asked for and the width that must come out.
struct ClampCase
{
    const char *Name;
    int MinWidth;
    int MaxWidth;
    float Width;
    float Expected;
};

void PrintTo(const ClampCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class DataBindClamp : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(DataBindClamp, ClampsByTheBounds)
{
    const ClampCase &c = GetParam();
    TQelLinkGridToDataSourceColumn column;
    column.MinWidth = c.MinWidth;
    column.MaxWidth = c.MaxWidth;
    EXPECT_FLOAT_EQ(ClampColumnWidth(&column, c.Width), c.Expected);
    // The free function and the column's own method have to agree for each row.
    EXPECT_FLOAT_EQ(column.HCheckWidth(c.Width), c.Expected);
}

// Two rows pin the corner cases. With both bounds 0, a width of 300 comes out as 20, not 0. With a
// minimum of 100 above a maximum of 50, a width of 70 comes out as 50, so the maximum wins.
INSTANTIATE_TEST_SUITE_P(Cases, DataBindClamp,
                         ::testing::Values(ClampCase{"BelowMin", 20, 800, 10, 20},
                                           ClampCase{"Within", 20, 800, 150.5f, 150.5f},
                                           ClampCase{"AboveMax", 20, 800, 900, 800},
                                           ClampCase{"FixedWidth", 60, 60, 300, 60},
                                           ClampCase{"ZeroBounds", 0, 0, 300, 20},
                                           ClampCase{"MinAboveMaxGivesMax", 100, 50, 70, 50}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(DataBindWidths, InflateClampsAndTellsWhetherItFitted)
{
    TQelLinkGridToDataSourceColumn column;
    column.SetWidth(100);
    // 100 - 500 is -400, which is raised to the minimum of 20; the result is false because the
    // requested change did not fit.
    EXPECT_FALSE(InflateColumnWidth(&column, -500));
    EXPECT_FLOAT_EQ(column.Width(), 20);
    // 20 + 30.7 is 50.7, within the bounds, so it reports a fit, but the stored width loses its
    // fraction and is 50.
    EXPECT_TRUE(column.HInflateWidth(30.7f));
    EXPECT_FLOAT_EQ(column.Width(), 50);
    SetClampedColumnWidth(&column, 5000);
    EXPECT_FLOAT_EQ(column.Width(), 800);

    // A column of another kind moves unclamped and reports no fit.
    TLinkGridToDataSourceColumn plain;
    plain.SetWidth(100);
    EXPECT_FALSE(InflateColumnWidth(&plain, -500));
    EXPECT_FLOAT_EQ(plain.Width(), -400);
    EXPECT_FLOAT_EQ(ClampColumnWidth(&plain, 5), 5);
}

TEST(DataBindWidths, DeclaredWidthsAndPercents)
{
    // Both arguments are null, as the width arithmetic works on the columns alone.
    TLinkGridToDataSource link(nullptr, nullptr);
    TQelLinkGridToDataSourceColumn *declared =
        AddLinkGridColumn(&link, TColumnParams::Create(QStringLiteral("a")).SetWidth(150));
    TQelLinkGridToDataSourceColumn *undeclared =
        AddLinkGridColumn(&link, TColumnParams::Create(QStringLiteral("b")));
    EXPECT_EQ(declared->DefWidth(), 150);
    // No declared width: the current width reads back, the default one.
    EXPECT_FLOAT_EQ(undeclared->Width(), TLinkGridToDataSourceColumn::DefaultWidth);
    EXPECT_EQ(undeclared->DefWidth(), int(TLinkGridToDataSourceColumn::DefaultWidth));
    // The link takes ownership of the column through the unique_ptr, so it is reached again
    // through Columns().
    link.AddColumn(std::make_unique<TLinkGridToDataSourceColumn>());
    link.Columns().back()->SetWidth(70);
    // The declared 150, the default 80 and the current 70 of the plain column add up to 300.
    EXPECT_EQ(SumColumnDefWidths(&link), 150 + 80 + 70);
    // 150 of 600 is 25 percent.
    EXPECT_DOUBLE_EQ(ColumnWidthPercent(declared, 600), 25.0);
}

// ---- links ----

// A small product table with a status field and a fill source of statuses.
class GuiDataBind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Data.AddField(QStringLiteral("title"), TFieldType::ftString, 255);
        Data.AddField(QStringLiteral("status"), TFieldType::ftString, 20);
        Data.Open();
        Data.AppendRecord({QStringLiteral("Hat"), QStringLiteral("ACTIVE")});
        Data.AppendRecord({QStringLiteral("Scarf"), QStringLiteral("DRAFT")});
        // Appending leaves the data set on the newest record, so this puts each test at "Hat" to
        // start with.
        Data.First();
        Statuses.AddField(QStringLiteral("code"), TFieldType::ftString, 20);
        Statuses.AddField(QStringLiteral("caption"), TFieldType::ftString, 40);
        Statuses.Open();
        Statuses.AppendRecord({QStringLiteral("ACTIVE"), QStringLiteral("Active")});
        Statuses.AppendRecord({QStringLiteral("DRAFT"), QStringLiteral("Draft")});
        Statuses.AppendRecord({QStringLiteral("ARCHIVED"), QStringLiteral("Archived")});
    }

    TQelDataSet Data;
    TQelDataSet Statuses;
    // Declared last and therefore destroyed first, while the data sets its links refer to still
    // exist.
    TBindingsList Bindings;
};

TEST_F(GuiDataBind, OnlyTypingStartsAnEdit)
{
    QLineEdit edit;
    CreateLinkControlToField(&Bindings, QStringLiteral("title"), &edit, &Data);
    EXPECT_EQ(edit.text(), QStringLiteral("Hat"));
    Data.Next(); // a scroll
    EXPECT_EQ(edit.text(), QStringLiteral("Scarf"));
    // QLineEdit emits textEdited only for user input, not for setText, and the link likewise
    // leaves the field at "Scarf" and the data set browsing.
    edit.setText(QStringLiteral("Set by code"));
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Data.FieldByName(QStringLiteral("title"))->AsString(), QStringLiteral("Scarf"));

    // Empties the edit so that the typed letters do not follow the text set by code.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("Cap"));
    EXPECT_EQ(Data.State(), TDataSetState::dsEdit);
    EXPECT_EQ(Data.FieldByName(QStringLiteral("title"))->AsString(), QStringLiteral("Cap"));
    EXPECT_EQ(edit.text(), QStringLiteral("Cap"));
}

TEST_F(GuiDataBind, OpeningTheDataSetFillsTheControlWithoutAnEdit)
{
    TQelDataSet later;
    later.AddField(QStringLiteral("title"), TFieldType::ftString, 40);
    QLineEdit edit;
    // Linking to a data set that is still closed is allowed; the edit just stays empty.
    CreateLinkControlToField(&Bindings, QStringLiteral("title"), &edit, &later);
    EXPECT_EQ(edit.text(), QString());
    later.Open();
    // The edit follows to the appended record, and filling it must not count as typing, so the
    // state is still dsBrowse afterwards.
    later.AppendRecord({QStringLiteral("Gloves")});
    EXPECT_EQ(edit.text(), QStringLiteral("Gloves"));
    EXPECT_EQ(later.State(), TDataSetState::dsBrowse);
}

TEST_F(GuiDataBind, AnInactiveLinkFollowsNoLonger)
{
    QLineEdit edit;
    CreateLinkControlToField(&Bindings, QStringLiteral("title"), &edit, &Data);
    SetBindingsActive(&Bindings, false);
    Data.Next();
    EXPECT_EQ(edit.text(), QStringLiteral("Hat"));
    // The key still reaches the edit, but the inactive link does not pass it on, so no edit
    // starts.
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);
    SetBindingsActive(&Bindings, true);
    // Activation loads the current record again. The data set moved to the second one in the
    // meantime, so "Scarf" replaces both the old text and the typed letter.
    EXPECT_EQ(edit.text(), QStringLiteral("Scarf"));
}

TEST_F(GuiDataBind, AFillLinkWritesTheChoiceBackAtOnce)
{
    TQelDataSetModel fill(&Statuses);
    QComboBox box;
    // The status field stores the code while the list shows the caption, so a record holding
    // "ACTIVE" selects the entry "Active".
    CreateLinkFillControlToField(&Bindings, QStringLiteral("status"), QStringLiteral("code"), &fill,
                                 &Data, &box, QStringLiteral("caption"));
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(2), QStringLiteral("Archived"));
    EXPECT_EQ(box.currentText(), QStringLiteral("Active"));
    // Filling the list and selecting the matching entry must not be taken for a choice by the
    // user.
    EXPECT_EQ(Data.State(), TDataSetState::dsBrowse);

    box.setFocus();
    box.show();
    QTest::keyClick(&box, Qt::Key_Down); // the merchant picks the next entry
    EXPECT_EQ(box.currentText(), QStringLiteral("Draft"));
    // The choice reaches the field without the box losing focus, but the record is not posted yet.
    EXPECT_EQ(Data.State(), TDataSetState::dsEdit);
    EXPECT_EQ(Data.FieldByName(QStringLiteral("status"))->AsString(), QStringLiteral("DRAFT"));

    // A new status in the fill source shows in the list.
    Statuses.AppendRecord({QStringLiteral("UNLISTED"), QStringLiteral("Unlisted")});
    EXPECT_EQ(box.count(), 4);
}

TEST_F(GuiDataBind, AnAdapterIsFoundForTheNearestRegisteredBase)
{
    class TSearchEdit : public QLineEdit
    {
    };
    TSearchEdit edit; // no meta object of its own: found as a QLineEdit
    EXPECT_NE(qel::TControlAdapters::Instance().Create(&edit), nullptr);
    QWidget plain;
    // A bare QWidget has no registered class among its bases, so the search ends with null.
    EXPECT_EQ(qel::TControlAdapters::Instance().Create(&plain), nullptr);
}

TEST_F(GuiDataBind, TheGridLinkMakesItsColumnsAndMovesTheDataSet)
{
    TQelGrid grid;
    TLinkGridToDataSource *link = CreateLinkGridToDataSource(&Bindings, &grid, &Data);
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("title"))
                                .SetCaption(QStringLiteral("Title"))
                                .SetWidth(120)
                                .SetReadOnly(true));
    AddLinkGridColumn(link, TColumnParams::Create(QStringLiteral("status")));
    // Switched on once both columns are described; the grid's model then shows the two of them.
    SetBindingsActive(&Bindings, true);
    ASSERT_EQ(grid.Model()->columnCount(), 2);
    EXPECT_EQ(grid.Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Title"));
    EXPECT_EQ(grid.columnWidth(0), 120);
    EXPECT_FALSE(grid.Model()->flags(grid.Model()->index(0, 0)) & Qt::ItemIsEditable);
    // Row 1 is the second record and column 1 the status, hence "DRAFT".
    EXPECT_EQ(grid.Model()->index(1, 1).data().toString(), QStringLiteral("DRAFT"));
    grid.setCurrentIndex(grid.Model()->index(1, 1));
    // Model rows count from 0 and RecNo from 1, so selecting row 1 moves the data set to record 2.
    EXPECT_EQ(Data.RecNo(), 2);
    Data.First();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    SetBindingsActive(&Bindings, false);
    // Deactivating empties the grid, unlike an edit, which keeps its last text.
    EXPECT_EQ(grid.Model()->rowCount(), 0);
}
} // namespace
