#include <gtest/gtest.h>

#include <memory>

#include "Qel.DataSet.Model.h"

namespace {
// Counts the model's signals and checks that rowCount always agrees with what was announced.
struct TModelWatch
{
    explicit TModelWatch(TQelDataSetModel &AModel) : Model(AModel)
    {
        QObject::connect(&Model, &QAbstractItemModel::modelReset, [this] {
            ++Resets;
            Rows = Model.rowCount();
        });
        QObject::connect(&Model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int AFirst, int ALast) {
                             Rows += ALast - AFirst + 1;
                             ++Inserts;
                         });
        QObject::connect(&Model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int AFirst, int ALast) {
                             Rows -= ALast - AFirst + 1;
                             ++Removes;
                         });
        QObject::connect(&Model, &QAbstractItemModel::dataChanged, [this] { ++Changes; });
        Rows = Model.rowCount();
    }
    TQelDataSetModel &Model;
    int Rows = 0, Resets = 0, Inserts = 0, Removes = 0, Changes = 0;
};

std::unique_ptr<TQelDataSet> MakeTable()
{
    auto t = std::make_unique<TQelDataSet>();
    t->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    t->AddField(QStringLiteral("title"), TFieldType::ftWideString, 255)
        ->SetDisplayLabel(QStringLiteral("Title"));
    t->AddField(QStringLiteral("tracked"), TFieldType::ftBoolean);
    t->Open();
    t->AppendRecord({QStringLiteral("p1"), QStringLiteral("Hat"), false});
    t->AppendRecord({QStringLiteral("p2"), QStringLiteral("Cap"), true});
    return t;
}
} // namespace

TEST(DataSetModel, FollowsRowsAndShowsTheEditedValues)
{
    auto table = MakeTable();
    TQelDataSetModel model(table.get());
    TModelWatch watch(model);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Title"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Cap"));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::CheckStateRole).toInt(), Qt::Checked);

    table->Append(); // shown while being inserted
    EXPECT_EQ(watch.Rows, 3);
    EXPECT_EQ(model.rowCount(), 3);
    table->Cancel();
    EXPECT_EQ(watch.Rows, 2);

    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("title"))->SetAsString(QStringLiteral("Beret"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Beret"));
    EXPECT_GE(watch.Changes, 1);
    table->Post();
    table->Delete();
    EXPECT_EQ(watch.Rows, 1);
    EXPECT_EQ(model.rowCount(), 1);

    // Disabled controls: one reset at the end, counts agree again.
    table->DisableControls();
    for (int i = 0; i < 10; ++i)
        table->AppendRecord({QStringLiteral("b%1").arg(i), QStringLiteral("t"), false});
    table->EnableControls();
    EXPECT_EQ(watch.Rows, 11);
    EXPECT_EQ(watch.Resets, 1);
    EXPECT_EQ(watch.Inserts, 1);
    EXPECT_EQ(watch.Removes, 2);
}

TEST(DataSetModel, EditsThroughTheModelAreTheUsersChange)
{
    auto table = MakeTable();
    TQelDataSetModel model(table.get());
    model.SetColumns({QStringLiteral("title"), QStringLiteral("tracked")});
    EXPECT_EQ(model.columnCount(), 2);

    EXPECT_TRUE(model.setData(model.index(1, 0), QStringLiteral("Fedora")));
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_EQ(table->State(), TDataSetState::dsEdit);
    EXPECT_EQ(table->FieldByName(QStringLiteral("title"))->AsString(), QStringLiteral("Fedora"));

    // Another row: the pending edit is posted first.
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(table->RowValue(1, 1).toString(), QStringLiteral("Fedora"));
    EXPECT_TRUE(table->FieldByName(QStringLiteral("tracked"))->AsBoolean());

    table->FieldByName(QStringLiteral("title"))->SetReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("x")));

    table.reset(); // the model outlives its data set
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.DataSet(), nullptr);
}
