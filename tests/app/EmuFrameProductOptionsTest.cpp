/*
 * Runs the product options frame against the emulated store. The test asks the emulator for a
 * product with two or more options and hands its ID to the frame. It then checks the option list,
 * the starting row and the list height, and chooses the second option to compare its name and
 * values with the store's reply.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>

#include "../storedata/MutationTestFixture.h"
#include "Frame.Product.Options.h"
#include "Qel.MainThread.h"
#include "Shopify.FMX.Classes.h"

using namespace qel::test;

namespace {
class EmuFrameProductOptions : public EmuStoreCoreTest
{
};

// A row drawn by a TQelListBoxItem widget gives that widget's text, and a plain row its item's own
// text.
QStringList Texts(const QListWidget *AList)
{
    QStringList texts;
    for (int i = 0; i < AList->count(); ++i)
        if (auto *item = qobject_cast<TQelListBoxItem *>(AList->itemWidget(AList->item(i))))
            texts << item->Text();
        else
            texts << AList->item(i)->text();
    return texts;
}

TEST_F(EmuFrameProductOptions, ListsTheOptionsAndTheValuesOfTheChosenOne)
{
    // A product of the demo store with two or more options.
    const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
        "{ products(first: 30) { edges { node { id options { name values } } } } }"));
    QString id;
    QJsonArray options;
    for (const QJsonValue &edge :
         reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
             .toArray()) {
        options = edge[QStringLiteral("node")][QStringLiteral("options")].toArray();
        if (options.size() >= 2) {
            id = edge[QStringLiteral("node")][QStringLiteral("id")].toString();
            break;
        }
    }
    // The ID is set only once a product qualifies, so this stops the test when none of those read
    // has two options.
    ASSERT_FALSE(id.isEmpty());
    QStringList names;
    for (const QJsonValue &option : options)
        names << option[QStringLiteral("name")].toString();

    TFrameProductOptions frame;
    frame.AfterConstruction();
    frame.Show();
    frame.UpdateView({{QStringLiteral("ProductID"), id}});
    ASSERT_TRUE(TMainThread::WaitFor([&] { return frame.Options()->count() > 0; }, 30000));
    EXPECT_EQ(Texts(frame.Options()), names);
    EXPECT_EQ(frame.Options()->currentRow(), 0);
    // The list is as tall as its rows: three options give 3 * 32 + 4 = 100.
    EXPECT_EQ(frame.Options()->height(), int(names.size()) * 32 + 4);

    frame.Options()->setCurrentRow(1);
    QStringList values;
    for (const QJsonValue &value : options[1][QStringLiteral("values")].toArray())
        values << value.toString();
    EXPECT_EQ(frame.OptionName()->text(), names[1]);
    EXPECT_EQ(Texts(frame.Values()), values);
}
} // namespace
