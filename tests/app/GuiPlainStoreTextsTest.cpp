/*
 * Feeds a string full of HTML through several widgets and a location block and checks that their
 * labels show it literally. Each table entry builds one widget under a host and returns the label
 * that carries its text; one parameterized test runs the same checks on them. The location block
 * gets the string through a view model record instead, so it has a test of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QLabel>
#include <QListWidget>
#include <QTextDocument>

#include "Frame.Inventory.LevelLocation.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.TokenEdit.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.ViewModel.InventoryLevels.h"

// Texts of the store or the merchant shown by labels: as they are, never as markup that could
// change the look or load a local file.
namespace {
// Qt labels guess the format by default, and text like this would be taken for rich text.
const QString KMarkup = QStringLiteral("<b>Bold</b><img src=\"file:///etc/hostname\">");

// A widget that shows AText, kept alive by AHost; the label that shows it.
using TShow = std::function<QLabel *(QWidget *AHost, const QString &AText)>;

struct TPlainCase
{
    const char *Name;
    TShow Show;
};

// Each function returns null when no label is found, which the test reports before reading the
// label.
const TPlainCase cPlainCases[] = {
    {"OptionListItem",
     [](QWidget *AHost, const QString &AText) {
         auto *list = new QListWidget(AHost);
         TQelListBoxItem *item = TQelListBoxItem::Add(list, AText);
         return item->findChild<QLabel *>(QStringLiteral("text"));
     }},
    {"CheckBoxCaption",
     [](QWidget *AHost, const QString &AText) {
         auto *box = new TQelCheckBox(AHost);
         box->SetText(AText);
         return box->findChild<QLabel *>(QStringLiteral("text"));
     }},
    {"LabeledContainerCaption",
     [](QWidget *AHost, const QString &AText) {
         auto *container = new TCustomLabeledContainer(AHost);
         container->SetText(AText);
         return container->findChild<QLabel *>(QStringLiteral("LabelRect"));
     }},
    {"TokenChip",
     [](QWidget *AHost, const QString &AText) {
         auto *token = new TTokenEditItem(AHost);
         token->SetText(AText);
         return token->findChild<QLabel *>();
     }},
};

class GuiPlainStoreTexts : public ::testing::TestWithParam<TPlainCase>
{
};

TEST_P(GuiPlainStoreTexts, LabelShowsTheTextAsItIs)
{
    QWidget host;
    // host owns the widget, so the label stays valid until the test ends.
    QLabel *label = GetParam().Show(&host, KMarkup);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), KMarkup);
    // A tool tip that repeats the text takes markup by itself: it must hold the text escaped.
    if (!label->toolTip().isEmpty()) {
        // Rendering the tool tip as HTML and reading it back gives the original string only if its
        // angle brackets were escaped.
        QTextDocument shown;
        shown.setHtml(label->toolTip());
        EXPECT_EQ(shown.toPlainText().trimmed(), KMarkup);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GuiPlainStoreTexts, ::testing::ValuesIn(cPlainCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(GuiPlainStoreTexts, LocationBlockShowsTheLocationNameAsItIs)
{
    // Declared before block, so it outlives the block that is given its address.
    TViewModelInventoryLevels levels;
    levels.ViewData()->AppendRecord({QStringLiteral("gid://shopify/InventoryLevel/1"),
                                     QStringLiteral("gid://shopify/InventoryItem/1"),
                                     QStringLiteral("gid://shopify/Location/1"), KMarkup, 3, 0});
    // The cursor is put on the one record before the block gets the model.
    levels.ViewData()->First();
    TFrameInventoryLevelLocation block;
    block.AfterConstruction();
    block.SetViewModel(&levels, nullptr);
    block.RefreshLocationsControls();
    auto *label = block.findChild<QLabel *>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), KMarkup);
}
} // namespace
