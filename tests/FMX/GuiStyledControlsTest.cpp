/*
 * Checks helpers that size, style, scale, animate and show Qt widgets, running them on real
 * widgets and reading the result back through Qt or the helpers' own getters. Two table-driven
 * groups cover resizing by alignment and the choice of style part, and a third covers the rounding
 * of scaled lengths. Single tests follow for style data, margins, displays, mouse capture,
 * animations, forms, the style book, actions and page sliding. Several tests depend on a fixed
 * order: a window has to be shown, activated or polished, with its events processed, before the
 * state they check exists.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Objects.h"

using qel::TAlignLayout;

namespace {
// One row of the resize table: an alignment and a wanted size, with the whole-pixel size that
// should come out and whether a resize took place.
struct AutoSizeCase
{
    // Becomes the last part of the test's name, so it has to be unique in its table and hold only
    // letters, digits and underscores.
    const char *Name;
    TAlignLayout Align;
    QSizeF Ideal;
    QSize Expected; // from a control of 100 x 30
    bool Resized;   // whether the control was resized at all (a whole-pixel size alone cannot
                    // tell a skipped resize from one to the same size)
};

// GoogleTest finds this by argument type and prints the name in messages, where it would otherwise
// dump the bytes of the struct.
void PrintTo(const AutoSizeCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiApplyAutoSize : public ::testing::TestWithParam<AutoSizeCase>
{
};

TEST_P(GuiApplyAutoSize, SizesByAlignment)
{
    const AutoSizeCase &c = GetParam();
    QWidget control;
    // This resize sets the flag as well, so it has to come before the flag is cleared, or every
    // row would look resized.
    control.resize(100, 30);
    qel::SetControlAlign(&control, c.Align);
    // Every resize call sets the flag, also one to the size the control already has.
    control.setAttribute(Qt::WA_Resized, false);
    ApplyAutoSize(&control, c.Ideal);
    EXPECT_EQ(control.size(), c.Expected);
    EXPECT_EQ(control.testAttribute(Qt::WA_Resized), c.Resized);
}

// The wanted size is compared with the current one first and rounded to whole pixels only after
// that. For None a width of 100.0001 counts as equal to 100, while 100.01 is a change that still
// ends at 100, seen only by the flag. Where one axis counts, a difference of 0.0009 is ignored and
// one of 0.002 is not. Client and Fit leave the size alone whatever is wanted; Top with 140 x 44
// keeps the width of 100 and takes only the 44.
INSTANTIATE_TEST_SUITE_P(
    Gui, GuiApplyAutoSize,
    ::testing::Values(
        AutoSizeCase{"NoneTakesBoth", TAlignLayout::None, {140, 44}, {140, 44}, true},
        AutoSizeCase{"CenterTakesBoth", TAlignLayout::Center, {60, 20}, {60, 20}, true},
        AutoSizeCase{"NoneSameSizeUnchanged", TAlignLayout::None, {100, 30}, {100, 30}, false},
        AutoSizeCase{"NoneWithinSingleToleranceUnchanged",
                     TAlignLayout::None,
                     {100.0001, 30},
                     {100, 30},
                     false},
        AutoSizeCase{
            "NoneBeyondSingleToleranceResized", TAlignLayout::None, {100.01, 30}, {100, 30}, true},
        AutoSizeCase{"ClientKeepsSize", TAlignLayout::Client, {140, 44}, {100, 30}, false},
        AutoSizeCase{"FitKeepsSize", TAlignLayout::Fit, {140, 44}, {100, 30}, false},
        AutoSizeCase{"TopTakesHeightOnly", TAlignLayout::Top, {140, 44}, {100, 44}, true},
        AutoSizeCase{
            "HorizontalTakesHeightOnly", TAlignLayout::Horizontal, {10, 50}, {100, 50}, true},
        AutoSizeCase{
            "TopWithinToleranceUnchanged", TAlignLayout::Top, {140, 30.0005}, {100, 30}, false},
        AutoSizeCase{
            "TopJustBeyondToleranceResized", TAlignLayout::Top, {140, 30.002}, {100, 30}, true},
        AutoSizeCase{"TopHalfPixelRoundsUp", TAlignLayout::Top, {140, 30.6}, {100, 31}, true},
        AutoSizeCase{"LeftTakesWidthOnly", TAlignLayout::Left, {140, 44}, {140, 30}, true},
        AutoSizeCase{"LeftSameWidthUnchanged", TAlignLayout::Left, {100, 44}, {100, 30}, false},
        AutoSizeCase{"FitRightTakesWidthOnly", TAlignLayout::FitRight, {70, 44}, {70, 30}, true},
        AutoSizeCase{"VerticalWithinToleranceUnchanged",
                     TAlignLayout::Vertical,
                     {100.0009, 44},
                     {100, 30},
                     false},
        AutoSizeCase{"VerticalJustBeyondToleranceResized",
                     TAlignLayout::Vertical,
                     {99.998, 44},
                     {100, 30},
                     true}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A control with the style parts a test case asks for.
struct PartsCase
{
    const char *Name;
    // Each part: name and kind ('r' rectangle shape, 'l' plain widget, 'o' non-widget object).
    std::vector<std::pair<const char *, char>> Parts;
    // Can be true with no stroke turned off: a plain widget named border is found, but has no
    // stroke to change.
    bool BorderFound;
    const char *StrokeOff; // part whose stroke TryTurnOffBorder turns off, or nullptr
    const char *Coloured;  // part whose colour TrySetBGColor changes, or nullptr
};

void PrintTo(const PartsCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Builds one control per row from its list of parts, so that both tests below run over the same
// set of part combinations.
class GuiStyleParts : public ::testing::TestWithParam<PartsCase>
{
protected:
    // Makes the parts as direct children of the control, in the order listed. The object name is
    // what the lookup goes by, so shapes, plain widgets and bare objects can all carry the same
    // name and differ only in type.
    void SetUp() override
    {
        for (const auto &[name, kind] : GetParam().Parts) {
            const QString partName = QString::fromLatin1(name);
            if (kind == 'r') {
                auto *shape = new qel::TRectangle(&FControl, partName);
                // White and black are the old colours the tests expect back, and what an untouched
                // shape must still have at the end.
                shape->SetFill(Qt::white);
                shape->SetStroke(Qt::black);
            } else if (kind == 'l')
                (new QWidget(&FControl))->setObjectName(partName);
            else
                (new QObject(&FControl))->setObjectName(partName);
        }
    }

    qel::TShape *Shape(const char *AName) const
    {
        return FControl.findChild<qel::TShape *>(QString::fromLatin1(AName));
    }

    // Parent of every part made in SetUp, so the parts are freed with it and must not be deleted
    // by hand.
    QWidget FControl;
};

// The search stops at the first part that is a widget, shape or not, with border tried before
// background. With a plain widget named border and a shape named background the result is true,
// yet the background keeps its stroke. A non-widget object named border is passed over, and
// content is used instead.
TEST_P(GuiStyleParts, TryTurnOffBorderTakesFirstControlPart)
{
    const PartsCase &c = GetParam();
    EXPECT_EQ(TryTurnOffBorder(&FControl), c.BorderFound);
    // Goes through every shape, not only the expected one, so that a stroke turned off on a second
    // part fails too.
    for (auto *shape : FControl.findChildren<qel::TShape *>()) {
        const bool off = c.StrokeOff && shape->objectName() == QLatin1String(c.StrokeOff);
        EXPECT_EQ(shape->StrokeKind(), off ? qel::TShape::None : qel::TShape::Solid)
            << shape->objectName().toStdString();
    }
}

// Unlike the border search, this one passes over parts that are not shapes: with a plain border
// widget and a background shape, the background is coloured. With both as shapes the background is
// again the one taken, the reverse of the order used for the stroke.
TEST_P(GuiStyleParts, TrySetBGColorTakesFirstShapePart)
{
    const PartsCase &c = GetParam();
    // The last argument picks the colour: true changes the fill, false the stroke. The result is
    // the colour that was there before.
    const QColor fill = TrySetBGColor(&FControl, Qt::red, true);
    const QColor stroke = TrySetBGColor(&FControl, Qt::green, false);
    if (!c.Coloured) {
        // With no shape to colour, the caller gets its own colour back, so the result alone does
        // not tell whether anything changed.
        EXPECT_EQ(fill, QColor(Qt::red));
        EXPECT_EQ(stroke, QColor(Qt::green));
    } else {
        EXPECT_EQ(fill, QColor(Qt::white));
        EXPECT_EQ(stroke, QColor(Qt::black));
    }
    for (auto *shape : FControl.findChildren<qel::TShape *>()) {
        const bool coloured = c.Coloured && shape->objectName() == QLatin1String(c.Coloured);
        EXPECT_EQ(shape->Fill(), coloured ? QColor(Qt::red) : QColor(Qt::white));
        EXPECT_EQ(shape->Stroke(), coloured ? QColor(Qt::green) : QColor(Qt::black));
    }
}

// Each row gives the parts, whether a border part is found, the part that loses its stroke and the
// part that is coloured. The last two differ when border and background are both shapes. A part
// named frame matches none of the searched names and stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Gui, GuiStyleParts,
    ::testing::Values(
        PartsCase{"NoParts", {}, false, nullptr, nullptr},
        PartsCase{"BackgroundShape", {{"background", 'r'}}, true, "background", "background"},
        PartsCase{"BorderBeforeBackgroundForStroke",
                  {{"background", 'r'}, {"border", 'r'}},
                  true,
                  "border",
                  "background"},
        PartsCase{"BorderLayoutNoShape", {{"border", 'l'}}, true, nullptr, nullptr},
        PartsCase{"BorderLayoutThenBackgroundShape",
                  {{"border", 'l'}, {"background", 'r'}},
                  true,
                  nullptr,
                  "background"},
        PartsCase{"ContentShapeOnly", {{"content", 'r'}}, true, "content", "content"},
        PartsCase{"NonControlPartSkipped",
                  {{"border", 'o'}, {"content", 'r'}},
                  true,
                  "content",
                  "content"},
        PartsCase{"OtherNamesIgnored", {{"frame", 'r'}}, false, nullptr, nullptr}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A child with a style lookup of its own closes off its parts: the outer control must not find the
// button's background, though it lies in its widget tree. Otherwise colouring a panel could colour
// a button inside it.
TEST(GuiStyleLookup, PartsOfNestedStyledControlsStayTheirs)
{
    QWidget control;
    auto *button = new QWidget(&control);
    qel::SetStyleLookup(button, QStringLiteral("button.green"));
    new qel::TRectangle(button, QStringLiteral("background"));
    EXPECT_EQ(qel::StyleLookup(button), QStringLiteral("button.green"));
    EXPECT_EQ(qel::FindStylePart(&control, QStringLiteral("background")), nullptr);
    EXPECT_NE(qel::FindStylePart(button, QStringLiteral("background")), nullptr);

    // The typed lookups report success by their result and hand the part over through the last
    // argument, which is still null after a failed search.
    qel::TShape *shape = nullptr;
    EXPECT_TRUE(FindStyleShape(button, QStringLiteral("background"), shape));
    QWidget *part = nullptr;
    EXPECT_FALSE(FindStyleControl(button, QStringLiteral("missing"), part));
    EXPECT_EQ(part, nullptr);
}

// The text before the first dot names the part and the rest is the property path within it. A name
// without a dot is kept on the control itself and read back with StyleData.
TEST(GuiStyleLookup, StyleDataReachesPartProperties)
{
    QWidget control;
    auto *path = new qel::TPath(&control, QStringLiteral("ImgPath"));
    auto *text = new QWidget(&control);
    text->setObjectName(QStringLiteral("text"));
    EXPECT_TRUE(qel::SetStyleData(&control, QStringLiteral("ImgPath.Data.Data"),
                                  QStringLiteral("M0,0H1V1Z")));
    EXPECT_EQ(path->Data(), QStringLiteral("M0,0H1V1Z"));
    EXPECT_TRUE(qel::SetStyleData(&control, QStringLiteral("ImgPath.Stroke.Kind"),
                                  QStringLiteral("Solid")));
    EXPECT_EQ(path->StrokeKind(), qel::TShape::Solid);
    // Margins work on a plain widget too, not only on shapes; the 24 is read back as the left
    // margin.
    EXPECT_TRUE(qel::SetStyleData(&control, QStringLiteral("text.margins.left"), 24));
    EXPECT_EQ(qel::ControlMargins(text).left(), 24);
    EXPECT_TRUE(qel::SetStyleData(&control, QStringLiteral("is_skip_focus"), true));
    EXPECT_TRUE(qel::StyleData(&control, QStringLiteral("is_skip_focus")).toBool());
    // Two ways to fail: no part has the name, or the part exists but does not know the property.
    // Both give false and no exception.
    EXPECT_FALSE(qel::SetStyleData(&control, QStringLiteral("missing.visible"), false));
    EXPECT_FALSE(qel::SetStyleData(&control, QStringLiteral("ImgPath.NoSuchThing"), 1));
}

TEST(GuiControlHelpers, MarginsAndZeroWhileDestroying)
{
    QWidget control;
    control.resize(80, 20);
    qel::SetControlMargins(&control, QMarginsF(1, 2, 3, 4));
    // Horizontal is left plus right, 1 + 3 = 4, and vertical is top plus bottom, 2 + 4 = 6. The
    // control of 80 x 20 therefore takes up 84 x 26.
    EXPECT_FLOAT_EQ(ControlHorzMargins(&control), 4);
    EXPECT_FLOAT_EQ(ControlVertMargins(&control), 6);
    EXPECT_FLOAT_EQ(ControlWidthWithMargins(&control), 84);
    EXPECT_FLOAT_EQ(ControlHeightWithMargins(&control), 26);
    // From here on the margins count as zero although they were never reset, so the width with
    // margins falls from 84 to the bare 80.
    qel::MarkDestroying(&control);
    EXPECT_FLOAT_EQ(ControlHorzMargins(&control), 0);
    EXPECT_FLOAT_EQ(ControlVertMargins(&control), 0);
    EXPECT_FLOAT_EQ(ControlWidthWithMargins(&control), 80);
}

// A scene whose scale is set by the test. It has to be a QObject as well, since the scale helpers
// are given a QObject and get the scale from its IScene side.
class FixedScene : public QObject, public qel::IScene
{
public:
    explicit FixedScene(float AScale) : FScale(AScale) {}
    float GetSceneScale() const override { return FScale; }

private:
    float FScale;
};

// One row of the scaling table: Length times Scale, rounded to a whole number, should give
// Expected.
struct ScaleCase
{
    const char *Name;
    float Scale;
    int Length;
    int Expected;
};

void PrintTo(const ScaleCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiSceneScaled : public ::testing::TestWithParam<ScaleCase>
{
};

// Exact halves go to the even neighbour: 10 x 1.25 = 12.5 gives 12, while 6 x 1.25 = 7.5 gives 8.
// Ordinary rounding up would turn the 12.5 into 13. Values that are not ties go to the nearest
// number, as 8.75 to 9.
TEST_P(GuiSceneScaled, RoundsTiesToEven)
{
    FixedScene scene(GetParam().Scale);
    EXPECT_EQ(SceneScaled(&scene, GetParam().Length), GetParam().Expected);
}

// The scales 1.25 and 1.5 are exact as floats, so the products ending in .5 are true ties and not
// values slightly off.
INSTANTIATE_TEST_SUITE_P(Gui, GuiSceneScaled,
                         ::testing::Values(ScaleCase{"TenAtOneAndAQuarter", 1.25f, 10, 12},
                                           ScaleCase{"SixAtOneAndAQuarter", 1.25f, 6, 8},
                                           ScaleCase{"ThreeAtOneAndAHalf", 1.5f, 3, 4},
                                           ScaleCase{"FiveAtOneAndAHalf", 1.5f, 5, 8},
                                           ScaleCase{"SevenAtOneAndAQuarter", 1.25f, 7, 9},
                                           ScaleCase{"ElevenAtOne", 1.0f, 11, 11}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Anything without a scene scale counts as unscaled, null included, so callers need no check of
// their own before scaling a length.
TEST(GuiSceneScale, NonSceneIsOne)
{
    QObject plain;
    QWidget window;
    QWidget child(&window);
    EXPECT_FLOAT_EQ(GetSceneScale(&plain), 1);
    EXPECT_FLOAT_EQ(GetSceneScale(&child), 1);
    EXPECT_FLOAT_EQ(GetSceneScale(nullptr), 1);
    EXPECT_EQ(SceneScaled(&plain, 10), 10);
}

TEST(GuiControlHelpers, PrimaryDisplay)
{
    // The only display is not marked primary. It is not taken as a fallback; the result is an
    // empty display with index -1.
    const qel::TDisplay none =
        GetPrimaryDisplay({qel::TDisplay{0, false, QRect(0, 0, 800, 600), QRect(0, 0, 800, 560)}});
    EXPECT_EQ(none.Index, -1);
    EXPECT_FALSE(none.Primary);
    EXPECT_TRUE(none.Bounds.isEmpty());
    EXPECT_TRUE(none.WorkArea.isEmpty());

    // The flag decides, not the position in the list: the second entry is returned with its own
    // index and bounds.
    const qel::TDisplay second = GetPrimaryDisplay(
        {qel::TDisplay{0, false, QRect(0, 0, 800, 600), QRect()},
         qel::TDisplay{1, true, QRect(800, 0, 1920, 1080), QRect(800, 0, 1920, 1040)}});
    EXPECT_EQ(second.Index, 1);
    EXPECT_EQ(second.Bounds, QRect(800, 0, 1920, 1080));

    // The running application has a primary screen (the offscreen one).
    EXPECT_TRUE(GetPrimaryDisplay().Primary);
}

// The constraint is also Qt's own minimum size, so layouts and window resizing respect it.
TEST(GuiControlHelpers, MinimumSizeConstraints)
{
    QWidget form;
    SetConstraintsMinSize(&form, QSizeF(590, 235));
    EXPECT_EQ(GetConstraintsMinSize(&form), QSizeF(590, 235));
    EXPECT_EQ(form.minimumSize(), QSize(590, 235));
}

TEST(GuiControlHelpers, MouseCapture)
{
    QWidget window;
    auto *control = new QWidget(&window);
    auto *other = new QWidget(&window);
    // Qt lets only a visible widget grab the mouse, so the window has to be shown before the
    // capture.
    window.show();
    EXPECT_FALSE(IsMouseCaptured(control));
    CaptureMouse(control);
    EXPECT_TRUE(IsMouseCaptured(control));
    EXPECT_FALSE(IsMouseCaptured(other));
    // Released through Qt and not through a helper, which shows that IsMouseCaptured follows Qt's
    // state.
    control->releaseMouse();
    EXPECT_FALSE(IsMouseCaptured(control));
}

// Property names are compared without regard to case, so all the animations of one property stop
// whichever spelling they were made with. Animations of other properties on the same control must
// run on.
TEST(GuiControlHelpers, StopPropertyAnimationsOfOneProperty)
{
    QWidget control;
    auto *opacity1 = new QPropertyAnimation(&control, "windowOpacity", &control);
    auto *opacity2 = new QPropertyAnimation(&control, "WINDOWOPACITY", &control);
    auto *geometry = new QPropertyAnimation(&control, "geometry", &control);
    for (auto *animation : {opacity1, opacity2}) {
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // At 100 seconds no animation can end by itself during the test, so a stopped state can
        // only come from the helper.
        animation->setDuration(100000);
    }
    geometry->setStartValue(QRect(0, 0, 10, 10));
    geometry->setEndValue(QRect(0, 0, 20, 20));
    geometry->setDuration(100000);
    for (auto *animation : {opacity1, opacity2, geometry})
        animation->start();

    StopPropertyAnimations(&control, QStringLiteral("WindowOpacity"));
    EXPECT_EQ(opacity1->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(opacity2->state(), QAbstractAnimation::Stopped);
    // A stopped animation also loses its target, so starting it again would no longer move the
    // control. It is not deleted, so pointers to it stay valid.
    EXPECT_EQ(opacity1->targetObject(), nullptr);
    EXPECT_EQ(opacity1->parent(), &control); // still owned
    EXPECT_EQ(geometry->state(), QAbstractAnimation::Running);
    EXPECT_EQ(geometry->targetObject(), &control);
}

TEST(GuiControlHelpers, ShowFormKeepActiveLeavesTheActiveWindow)
{
    QWidget main;
    main.show();
    main.activateWindow();
    // Activation arrives as an event. The assert below ends the test if the window did not become
    // active, since the final check would then prove nothing.
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &main);

    QWidget toast;
    ShowFormKeepActive(&toast);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toast.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &main);
}

TEST(GuiControlHelpers, ShowFormModalReturnsTheModalResult)
{
    QDialog dialog;
    // Queued before the blocking call and run by the event loop inside it. Without this timer
    // nothing would close the dialog and the test would hang.
    QTimer::singleShot(0, &dialog, [&dialog] {
        EXPECT_TRUE(dialog.isModal());
        dialog.done(5);
    });
    EXPECT_EQ(ShowFormModal(&dialog), 5);
    // Without a form the call returns at once with the result of a cancelled dialog.
    EXPECT_EQ(ShowFormModal(nullptr), QDialog::Rejected);
}

TEST(GuiStyleBook, ResourceStringsRoundTrip)
{
    TQelStyleBook empty;
    // A book without styles gives no value at all, which callers can tell apart from an empty
    // list.
    EXPECT_FALSE(empty.WriteResourceStrings().has_value());

    TQelStyleBook book;
    ASSERT_TRUE(book.LoadFromResource());
    EXPECT_EQ(book.StyleCount(), 1);
    EXPECT_TRUE(book.CurrentStyle().contains(QLatin1String("button.green")));
    const auto lines = book.WriteResourceStrings();
    ASSERT_TRUE(lines.has_value());
    EXPECT_GT(lines->size(), 10);

    TQelStyleBook copy;
    // The copy is filled from the written lines alone, so equal styles prove that nothing is lost
    // on the way out and back.
    copy.ReadResourceStrings(*lines);
    EXPECT_EQ(copy.StyleCount(), 1);
    EXPECT_EQ(copy.CurrentStyle(), book.CurrentStyle());
    // A failed load leaves the styles already held in place, so the count remains 1.
    EXPECT_FALSE(book.LoadFromResource(QStringLiteral(":/style/missing.qss")));
    EXPECT_EQ(book.StyleCount(), 1);
}

TEST(GuiStyleBook, StyleManagerStylesEveryWindow)
{
    {
        // The inner scope ends the book's life before the last check: a book that styles the
        // application must take its style sheet away when it is destroyed.
        TQelStyleBook book;
        book.AddStyle(QStringLiteral("*[styleLookup=\"x\"] { color: red; }"));
        book.SetUseStyleManager(true);
        EXPECT_EQ(qApp->styleSheet(), book.CurrentStyle());
    }
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST(GuiStyleBook, ProgramColoursOutliveTheStyleSheet)
{
    TQelStyleBook book;
    ASSERT_TRUE(book.LoadFromResource());
    book.SetUseStyleManager(true);

    QWidget holder;
    auto *coloured = new qel::TRectangle(&holder, QStringLiteral("background"));
    QWidget other;
    // The first holder is changed through the colour and border helpers, this one through style
    // data, as both ways have to survive a new polish.
    auto *styled = new qel::TRectangle(&other, QStringLiteral("background"));
    // The old colour is the style's; the new one stays when the part is polished again.
    EXPECT_EQ(TrySetBGColor(&holder, Qt::red, false), QColor(0xd8dee4));
    EXPECT_TRUE(TryTurnOffBorder(&holder));
    EXPECT_TRUE(
        qel::SetStyleData(&other, QStringLiteral("background.Fill.Color"), QColor(Qt::blue)));

    // Moving the holders under a new window and showing it makes Qt polish their parts again,
    // which is when the style sheet could overwrite the colours set by code.
    QWidget window;
    holder.setParent(&window);
    other.setParent(&window);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(coloured->Stroke(), QColor(Qt::red));
    EXPECT_EQ(coloured->StrokeKind(), qel::TShape::None);
    EXPECT_EQ(styled->Fill(), QColor(Qt::blue));
    // Only the fill was set by code here, so the stroke still comes from the style sheet.
    EXPECT_EQ(styled->Stroke(), QColor(0xd8dee4));
    // Both holders live on the stack, and the window, declared last, is destroyed first. It would
    // delete them as its children, so they have to be detached before the scope ends.
    holder.setParent(nullptr);
    other.setParent(nullptr);
}

TEST(GuiQelAction, ImageNameChangeAndAssign)
{
    TQelAction action;
    int changed = 0;
    QObject::connect(&action, &QAction::changed, [&] { ++changed; });
    action.SetImageName(QStringLiteral("PATH_ADD"));
    // Setting the name it already has sends no signal, so the count stays at 1 and connected
    // buttons are not refreshed for nothing.
    action.SetImageName(QStringLiteral("PATH_ADD"));
    EXPECT_EQ(changed, 1);

    TQelAction copy;
    action.setText(QStringLiteral("Add"));
    copy.Assign(action);
    EXPECT_EQ(copy.text(), QStringLiteral("Add"));
    EXPECT_EQ(copy.ImageName(), QStringLiteral("PATH_ADD"));
}

// One change of the lookup name calls the handler once. The name is kept as the styleLookup
// property, where style sheet selectors can match it.
TEST(GuiStyledControl, StyleLookupAndApplyEvent)
{
    TQelStyledControl control;
    int applied = 0;
    control.SetOnApplyStyleLookup([&](TQelStyledControl *) { ++applied; });
    control.SetStyleLookup(QStringLiteral("icon_app"));
    EXPECT_EQ(control.property("styleLookup").toString(), QStringLiteral("icon_app"));
    EXPECT_EQ(applied, 1);
}

// Next and Back of a wizard: the new page is current at once and slides in from the side it
// lies on, while the old one slides out; once done, only the new page is shown, in its place.
TEST(GuiSlideToPage, TheNewPageSlidesInAndTheOldOneLeaves)
{
    QStackedWidget stack;
    stack.resize(300, 200);
    // Made without a parent because the stack takes ownership when the page is added.
    auto *first = new QWidget;
    auto *second = new QWidget;
    stack.addWidget(first);
    stack.addWidget(second);
    stack.show();
    // The layout gives the pages their final geometry on showing, so the resting place can only be
    // read after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    const QRect place = first->geometry();

    // Runs forward to page 1 and then back to page 0, so both directions are checked on the same
    // stack.
    for (const int target : {1, 0}) {
        QWidget *from = stack.currentWidget();
        QWidget *to = stack.widget(target);
        qel::SlideToPage(&stack, target);
        EXPECT_EQ(stack.currentIndex(), target);
        EXPECT_TRUE(from->isVisible()) << "the old page leaves in sight";
        // Forward comes from the right, back from the left.
        EXPECT_EQ(to->x() > 0, target == 1);
        // Also rules out a missing slide on the way back, where an x of 0 would pass the check
        // above.
        EXPECT_NE(to->pos(), place.topLeft());
        bool done = false;
        // Polls every 20 ms, at most 100 times, so a slide that never ends fails after about two
        // seconds and does not hang.
        for (int tick = 0; tick < 100 && !done; ++tick) {
            QTest::qWait(20);
            done = !from->isVisible();
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(to->geometry(), place);
        // The page that left is hidden but put back at the resting place, so it would appear there
        // if shown again.
        EXPECT_EQ(from->pos(), place.topLeft());
    }
    // Out of range and the current page change nothing.
    qel::SlideToPage(&stack, 5);
    qel::SlideToPage(&stack, 0);
    EXPECT_EQ(stack.currentIndex(), 0);
}
} // namespace
