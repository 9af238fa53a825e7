#include <cstdlib>

#include <QImage>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "LayoutCheck.h"

// The ticks of the program's check lists, drawn with its style sheet: one box each, in the
// style's green when ticked, and the caption clear of it.
namespace {
struct TListCase
{
    const char *Name;
    const char *Style;       // the list's own style name, or empty
    const char *HolderStyle; // the style name of the pop-up that holds it, or empty
};

const TListCase cListCases[] = {
    {"EditLocations", "transparentlistboxstyle", ""},
    {"ExportFields", "listboxfields", ""},
    {"ColumnMenu", "", "grid.config.popupstyle"},
};

constexpr QRgb KTickedGreen = 0xff1e8e5a;

// A dark grey pixel: the caption's text (the box's edges are green, its tick white).
bool IsInk(QRgb APixel)
{
    const int r = qRed(APixel), g = qGreen(APixel), b = qBlue(APixel);
    return qGray(APixel) < 140 && std::abs(r - g) < 40 && std::abs(g - b) < 40;
}

class GuiCheckListLook : public ::testing::TestWithParam<TListCase>
{
};

TEST_P(GuiCheckListLook, OneGreenBoxAndTheCaptionBesideIt)
{
    const TListCase &c = GetParam();
    QWidget host;
    host.setStyleSheet(qel::test::ProgramStyleSheet());
    host.setProperty("styleLookup", QString::fromLatin1(c.HolderStyle));
    auto *layout = new QVBoxLayout(&host);
    auto *list = new QListWidget(&host);
    list->setProperty("styleLookup", QString::fromLatin1(c.Style));
    layout->addWidget(list);
    auto *item = new QListWidgetItem(QStringLiteral("Title"), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    host.resize(240, 80);
    host.show();
    // The host's picture: a transparent list shows what lies under it.
    const QImage picture = host.grab().toImage();
    const QRect row =
        list->visualItemRect(item).translated(list->viewport()->mapTo(&host, QPoint()));
    QRect box;
    QRect ink;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (pixel == KTickedGreen)
                box |= QRect(x, y, 1, 1);
            else if (IsInk(pixel))
                ink |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(box.isEmpty()) << "no ticked box";
    EXPECT_GE(box.width(), 16);
    ASSERT_FALSE(ink.isEmpty()) << "no caption";
    // Nothing dark before the box (a second, platform box) and the caption after it.
    EXPECT_GT(ink.left(), box.right() + 2) << "the caption runs into the box";
}

INSTANTIATE_TEST_SUITE_P(Cases, GuiCheckListLook, ::testing::ValuesIn(cListCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
