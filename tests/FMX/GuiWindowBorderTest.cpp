/*
 * Exercises a window border, which turns frame thickness into padding and passes an image to a
 * form's glyph, and message hooks attached to a widget. A border comes from a service that must be
 * installed first, or is constructed directly on a form. Hooks attach on construction and detach
 * on destruction; the newest sees a message first and hands it to older ones through the base
 * WndProc.
 */
#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include "Qel.FMX.FormBorders.Win.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Platform.Win.h"

namespace {
// Margins are listed as left, top, right, bottom, the order QMargins takes.
struct PaddingCase
{
    const char *Name;
    QMargins Frame;
    QMargins Expected;
};

void PrintTo(const PaddingCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WindowBorderPadding : public ::testing::TestWithParam<PaddingCase>
{
};

TEST_P(WindowBorderPadding, FromFrameThickness)
{
    // Negative left and top values count by their size, and the top then loses 4 but stops at 0:
    // -8 gives 4, and 2 gives 0.
    EXPECT_EQ(TQelWindowBorderWin::FramePadding(GetParam().Frame), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowBorderPadding,
    ::testing::Values(PaddingCase{"SizingFrame", {8, 8, 8, 8}, {8, 4, 8, 8}},
                      PaddingCase{"NegativeLeftTop", {-8, -8, 8, 8}, {8, 4, 8, 8}},
                      PaddingCase{"NoFrameTopNotNegative", {0, 0, 0, 0}, {0, 0, 0, 0}},
                      PaddingCase{"ThinTop", {1, 2, 1, 1}, {1, 0, 1, 1}}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(GuiWindowBorder, SetImageFindsTheGlyphOfTheStyleLink)
{
    QWidget form;
    auto *link = new QWidget(&form);
    // Names and nesting are in place before the border is created, so the glyph can be found
    // inside this link.
    link->setObjectName(QStringLiteral("windowborderstyle"));
    auto *glyph = new qel::TGlyph(link, QStringLiteral("glyphstyle"));

    qel::InstallWindowBorderService();
    TQelWindowBorderWin *border = qel::WindowBorderService()->CreateWindowBorder(&form);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(TQelWindowBorderWin::Of(&form), border);

    qel::TImageList images;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    images.Add(QStringLiteral("app"), QIcon(pixmap));
    border->SetImage(0, &images);
    EXPECT_EQ(border->Glyph(), glyph);
    EXPECT_EQ(glyph->ImageIndex(), 0);
    // The glyph refers to this very list, not to a copy.
    EXPECT_EQ(glyph->Images(), &images);

    form.resize(300, 200);
    form.show();
    // A widget has no window handle until its native window exists, which show() brings about.
    ASSERT_NE(form.windowHandle(), nullptr);
    // The real frame depends on the system, so the expected padding is computed from the margins
    // the window reports.
    EXPECT_EQ(link->contentsMargins(),
              TQelWindowBorderWin::FramePadding(form.windowHandle()->frameMargins()));
    qel::UninstallWindowBorderService();
    EXPECT_EQ(qel::WindowBorderService(), nullptr);
}

TEST(GuiWindowBorder, WithoutGlyphNothingHappens)
{
    QWidget form;
    TQelWindowBorderWin border(&form);
    qel::TImageList images;
    // Neither the missing glyph nor an index beyond the empty list matters here: the call returns
    // and Glyph() stays null.
    border.SetImage(3, &images);
    EXPECT_EQ(border.Glyph(), nullptr);
}

// A hook that answers message 1221 itself and passes everything else on.
class CloseHook : public TQelWndProc
{
public:
    using TQelWndProc::TQelWndProc;
    // Counts answered messages only, so a message that is merely passed on leaves it unchanged.
    int Handled = 0;
    void WndProc(TWndMessage &AMessage) override
    {
        if (AMessage.Msg == 1221) {
            ++Handled;
            AMessage.Result = 1;
            return;
        }
        TQelWndProc::WndProc(AMessage);
    }
};

// Answers message 17 with the sum of its parameters, which shows that both arrive intact: 2 and 3
// give 5.
class AnswerHook : public TQelWndProc
{
public:
    using TQelWndProc::TQelWndProc;
    void WndProc(TWndMessage &AMessage) override
    {
        if (AMessage.Msg == 17)
            AMessage.Result = AMessage.WParam + AMessage.LParam;
        else
            TQelWndProc::WndProc(AMessage);
    }
};

TEST(GuiWndProc, HooksChainAndComeOffInAnyOrder)
{
    QWidget window;
    // With no hook attached, Perform returns 0.
    EXPECT_EQ(TQelWndProc::Perform(&window, 1221), 0);
    auto answer = std::make_unique<AnswerHook>(&window);
    auto close = std::make_unique<CloseHook>(&window);
    EXPECT_EQ(TQelWndProc::Perform(&window, 1221), 1);
    EXPECT_EQ(TQelWndProc::Perform(&window, 17, 2, 3), 5); // passed on to the older hook
    EXPECT_EQ(close->Handled, 1);

    answer.reset(); // the older hook goes first
    // Message 17 now passes through the remaining hook unanswered and gives 0, while 1221 is still
    // answered: removing the older hook leaves the newer one working.
    EXPECT_EQ(TQelWndProc::Perform(&window, 17, 2, 3), 0);
    EXPECT_EQ(TQelWndProc::Perform(&window, 1221), 1);
    close.reset();
    EXPECT_EQ(TQelWndProc::Perform(&window, 1221), 0);

    // A hook can be attached again after the chain has been emptied. Declared after window, it is
    // destroyed before it.
    CloseHook again(&window);
    EXPECT_EQ(TQelWndProc::Perform(&window, 1221), 1);
}
} // namespace
