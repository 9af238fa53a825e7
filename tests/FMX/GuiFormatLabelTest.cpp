/*
 * Checks how a format label turns HTML-like markup into shown text, character formats and link
 * ranges, and how its links answer the mouse. A table of cases drives the parsing tests: each one
 * compares the tag-free text and the look of single characters, or else the message of the
 * exception. The mouse tests put a label on a real window and send events through that window, so
 * hit testing, cursor and click handler are checked together. The remaining tests cover link
 * positions, plain text that must not be parsed, restyling of links and creation by class name.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Labels.h"
#include "Qel.FMX.Registration.h"
#include "Qel.Nullable.h"

namespace {
// The look of one character: the spans over it laid on in order, as the layout draws them.
QTextCharFormat FormatAt(const TCustomFormatLabel &ALabel, int APosition)
{
    // A later span overrides only the properties it sets, so bold from one span and colour from
    // another add up. Ranges are half-open: start 6 with length 2 covers positions 6 and 7. A
    // position under no span gives an empty format.
    QTextCharFormat format;
    for (const QTextLayout::FormatRange &range : ALabel.Formats())
        if (APosition >= range.start && APosition < range.start + range.length)
            format.merge(range.format);
    return format;
}

struct TCharLook
{
    // Counts characters of the shown text, not of the markup: in "Found <b>12</b>" the digit 1 is
    // at 6.
    int Position;
    bool Bold;
    bool Italic;
    bool Underline;
    QColor Color; // invalid: the label's own colour
};

struct TParseCase
{
    const char *Name;
    const char *Markup;
    const char *Shown;
    std::vector<TCharLook> Looks;
    // When set, the case expects an exception with this message, and Shown and Looks are not read.
    const char *Error = nullptr;
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const TParseCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiFormatLabelParse : public ::testing::TestWithParam<TParseCase>
{
};

TEST_P(GuiFormatLabelParse, ShowsTextWithoutTagsAndItsSpans)
{
    const TParseCase &c = GetParam();
    TFormatLabel label;
    const QString markup = QString::fromUtf8(c.Markup);
    // An error case must both throw and leave the label usable: the markup is shown unchanged and
    // no format remains. FAIL returns from the test, so the checks after the try block run only
    // when the exception came.
    if (c.Error) {
        try {
            label.SetText(markup);
            FAIL() << "no error raised";
        } catch (const EInvalidOpException &E) {
            EXPECT_EQ(E.Message(), QString::fromUtf8(c.Error));
        }
        // The faulty text shows as it was given.
        EXPECT_EQ(label.DisplayText(), markup);
        EXPECT_TRUE(label.Formats().isEmpty());
        return;
    }
    label.SetText(markup);
    EXPECT_EQ(label.DisplayText(), QString::fromUtf8(c.Shown));
    for (const TCharLook &look : c.Looks) {
        const QTextCharFormat format = FormatAt(label, look.Position);
        // Adds the character position to the message of a failed check in this pass of the loop.
        SCOPED_TRACE(look.Position);
        EXPECT_EQ(format.fontWeight() == QFont::Bold, look.Bold);
        EXPECT_EQ(format.fontItalic(), look.Italic);
        EXPECT_EQ(format.fontUnderline(), look.Underline);
        // Without an expected colour the format must carry no foreground at all, so the label's
        // own colour applies. Comparing colours would miss a span that sets the same colour
        // explicitly.
        if (look.Color.isValid())
            EXPECT_EQ(format.foreground().color(), look.Color);
        else
            EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush));
    }
}

const QColor Red(0xff, 0x00, 0x00);
// The link colour expected while a test has not called SetLinkColor.
const QColor LinkBlue(0x10, 0x83, 0xEE);

// Two kinds of bad markup are kept apart. A tag that cannot be read ends the parsing, and the rest
// is shown as it stands: "<b>x</b> <i" gives "x <i" with the x still bold. Tags that can be read
// but do not pair up raise an exception. Positions follow the shown text, so in "Found 12 of 40"
// the bold numbers begin at 6 and 12.
INSTANTIATE_TEST_SUITE_P(
    GuiMarkup, GuiFormatLabelParse,
    ::testing::Values(
        TParseCase{"TwoBoldNumbers",
                   "Found <b>12</b> of <b>40</b>",
                   "Found 12 of 40",
                   {{0, false, false, false, {}},
                    {6, true, false, false, {}},
                    {8, false, false, false, {}},
                    {12, true, false, false, {}}}},
        TParseCase{"ItalicInsideBold",
                   "<b>a<i>b</i>c</b>d",
                   "abcd",
                   {{0, true, false, false, {}},
                    {1, true, true, false, {}},
                    {2, true, false, false, {}},
                    {3, false, false, false, {}}}},
        TParseCase{"NamesIgnoreCase",
                   "<B>x</B><STRONG>y</strong><Em>z</EM><U>w</u>",
                   "xyzw",
                   {{0, true, false, false, {}},
                    {1, true, false, false, {}},
                    {2, false, true, false, {}},
                    {3, false, false, true, {}}}},
        TParseCase{"FontColourMadeOpaque",
                   "<font color=\"#ff0000\">r</font>s",
                   "rs",
                   {{0, false, false, false, Red}, {1, false, false, false, {}}}},
        TParseCase{"FontColourInsideBoldKeepsBold",
                   "<b><font color = \"#FF0000\">r</font></b>",
                   "r",
                   {{0, true, false, false, Red}}},
        TParseCase{"FontColourNotHexLeavesLook",
                   "<font color=\"red\">r</font>",
                   "r",
                   {{0, false, false, false, {}}}},
        TParseCase{"LinkUnderlinedInLinkColour",
                   "go <a href=\"x\">here</a>!",
                   "go here!",
                   {{2, false, false, false, {}},
                    {3, false, false, true, LinkBlue},
                    {7, false, false, false, {}}}},
        TParseCase{"LinkWithoutHrefIsPlain", "<a>here</a>", "here", {{0, false, false, false, {}}}},
        TParseCase{
            "UnknownTagRemoved", "<span class=\"k\">z</span>", "z", {{0, false, false, false, {}}}},
        TParseCase{"BlankAfterLessThanStops", "1 < 2 <b>x</b>", "1 < 2 <b>x</b>", {}},
        TParseCase{"EmptyNameStops", "a <> <b>c</b>", "a <> <b>c</b>", {}},
        TParseCase{"UnquotedValueStops",
                   "<b>x</b> <font color=#ff0000>r</font>",
                   "x <font color=#ff0000>r</font>",
                   {{0, true, false, false, {}}}},
        TParseCase{"UnclosedTagAtEndStops", "<b>x</b> <i", "x <i", {{0, true, false, false, {}}}},
        TParseCase{"StartWithoutEnd", "<b>x", "", {}, "HTML start tag without end tag"},
        TParseCase{"EndWithoutStart", "x</b>", "", {}, "HTML end tag without start tag"},
        TParseCase{"EndDoesNotMatch", "<b>x</i>", "", {}, "HTML end tag doesn't match start tag"}),
    [](const ::testing::TestParamInfo<TParseCase> &AInfo) {
        // GoogleTest uses this as the test's suffix, so names must be unique and made of letters
        // and digits.
        return std::string(AInfo.param.Name);
    });

TEST(GuiFormatLabel, LinkRangesCountTagFreeText)
{
    TFormatLabel label;
    label.SetText(QStringLiteral(
        "<b>Read</b> the <a href=\"help\">help</a> or <a href=\"faq\"><i>FAQ</i></a>"));
    // The shown text is "Read the help or FAQ". The first link covers 9 to 12 and the second 17 to
    // 19; EndPos is one past the last character, hence 13 and 20. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(label.Links().size(), 2u);
    EXPECT_EQ(label.Links()[0].HRef, QStringLiteral("help"));
    EXPECT_EQ(label.Links()[0].StartPos, 9);
    EXPECT_EQ(label.Links()[0].EndPos, 13);
    EXPECT_EQ(label.Links()[1].HRef, QStringLiteral("faq"));
    EXPECT_EQ(label.Links()[1].StartPos, 17);
    EXPECT_EQ(label.Links()[1].EndPos, 20);
}

// A label on a real window, clicked through the window so that hit testing decides who gets
// the mouse.
class GuiFormatLabelMouse : public ::testing::Test
{
protected:
    class TRecorder : public QWidget
    {
    public:
        int Presses = 0;

    protected:
        // Counts the presses that reach the window itself, which happens when hit testing does not
        // give them to the label.
        void mousePressEvent(QMouseEvent *) override { ++Presses; }
    };

    void SetUp() override
    {
        FWindow.resize(400, 100);
        // The window is the parent and deletes the label, so the fixture holds a plain pointer.
        FLabel = new TFormatLabel(&FWindow);
        FLabel->SetText(QStringLiteral("Open <a href=\"x\">the help pages</a> now"));
        FLabel->setGeometry(10, 10, 380, 30);
        FWindow.show();
        // The tests send events to windowHandle(), and positions are reliable once the window is
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FWindow));
    }

    // A point inside the n-th character of the shown text, in window coordinates.
    QPoint CharPoint(int APosition) const
    {
        const QFontMetrics metrics(FLabel->font());
        const QString text = FLabel->DisplayText();
        // The width of the text before the character, plus 2 pixels to step inside it. In "Open
        // the help pages now" the link covers 5 to 18, so position 7 falls on the link and
        // position 1 outside it.
        const int x = metrics.horizontalAdvance(text.left(APosition)) + 2;
        return FLabel->mapTo(&FWindow, QPoint(x, FLabel->height() / 2));
    }

    TRecorder FWindow;
    TFormatLabel *FLabel = nullptr;
};

TEST_F(GuiFormatLabelMouse, ClickOnLinkRaisesOnLinkClickOnce)
{
    QStringList clicked;
    FLabel->SetOnLinkClick(
        [&clicked](TCustomFormatLabel *, const QString &AHRef) { clicked << AHRef; });
    QWindow *window = FWindow.windowHandle();

    QTest::mouseMove(window, QPoint(2, 2)); // the pointer may already rest on the link
    QTest::mouseMove(window, CharPoint(7));
    EXPECT_EQ(FLabel->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(window, Qt::LeftButton, {}, CharPoint(7));
    EXPECT_EQ(clicked, QStringList{QStringLiteral("x")});

    // Outside the link: no call, the default cursor.
    QTest::mouseMove(window, CharPoint(1));
    EXPECT_NE(FLabel->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(window, Qt::LeftButton, {}, CharPoint(1));
    // A right click on the link must not count, so the list still holds the one entry from the
    // left click.
    QTest::mouseClick(window, Qt::RightButton, {}, CharPoint(7));
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(GuiFormatLabelMouse, WithoutHandlerTheClickPassesThrough)
{
    // Without a handler the label is transparent for the mouse, so Qt's hit testing skips it and
    // the press lands on the window, even over link text.
    QTest::mouseClick(FWindow.windowHandle(), Qt::LeftButton, {}, CharPoint(7));
    EXPECT_EQ(FWindow.Presses, 1);
    EXPECT_TRUE(FLabel->testAttribute(Qt::WA_TransparentForMouseEvents));

    FLabel->SetOnLinkClick([](TCustomFormatLabel *, const QString &) {});
    EXPECT_FALSE(FLabel->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Taking the handler away must restore the transparency, or the label would go on swallowing
    // clicks meant for the window.
    FLabel->SetOnLinkClick(nullptr);
    EXPECT_TRUE(FLabel->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(GuiFormatLabel, StoreNameThroughThePlainSetterShowsAsItIs)
{
    // Its tags are opened and not closed, so the markup setter must refuse it.
    const QString storeName = QStringLiteral("Tom's <b> shop & <a href=\"x\">more");
    TFormatLabel label;
    EXPECT_THROW(label.SetText(storeName), EInvalidOpException);

    // Valid markup goes in first, so that the plain setter has old formats and links to clear.
    label.SetText(QStringLiteral("<b>bold</b> <a href=\"y\">link</a>"));
    label.SetPlainText(storeName);
    EXPECT_EQ(label.DisplayText(), storeName);
    EXPECT_EQ(label.Text(), storeName);
    EXPECT_TRUE(label.Formats().isEmpty());
    EXPECT_TRUE(label.Links().empty());
    // A later change of the link colour does not parse it either.
    EXPECT_NO_THROW(label.SetLinkColor(Qt::red));
    EXPECT_EQ(label.DisplayText(), storeName);
}

TEST(GuiFormatLabel, LinkColourAndStyleReformat)
{
    TFormatLabel label;
    label.SetText(QStringLiteral("<a href=\"x\">l</a>"));
    label.SetLinkColor(QColor(0x22, 0x33, 0x44));
    // Only the first flag is set: the link turns bold and loses its default underline without a
    // new SetText.
    label.SetLinkStyle({true, false, false});
    const QTextCharFormat format = FormatAt(label, 0);
    EXPECT_EQ(format.foreground().color(), QColor(0x22, 0x33, 0x44));
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(format.fontUnderline());
}

TEST(GuiFormatLabel, RegisteredByNameWithTheirAlignment)
{
    qel::RegisterFMXClasses();
    QWidget parent;
    auto &registry = qel::TClassRegistry::Instance();
    auto *label = registry.CreateAs<TFormatLabel>(QStringLiteral("TFormatLabel"), &parent);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parent(), &parent);
    // The mask cuts out one direction, so the vertical part of the alignment does not affect the
    // check.
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeading);
    auto *hint = registry.CreateAs<TInfoHint>(QStringLiteral("TInfoHint"), &parent);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->alignment() & Qt::AlignVertical_Mask, Qt::AlignTop);
    EXPECT_NE(registry.CreateAs<TCustomFormatLabel>(QStringLiteral("TCustomFormatLabel"), &parent),
              nullptr);
    // A name must match in full; an unknown one gives null instead of an exception.
    EXPECT_EQ(registry.Create(QStringLiteral("TFormatLabelX")), nullptr);
}
} // namespace
