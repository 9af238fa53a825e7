/*
 * Tests the styled controls and their helpers: buttons, check and combo boxes, the autocomplete
 * list, the labelled container, tabs, the default button and the class registry. Controls are
 * built on the spot, driven by synthetic mouse, key and wheel events, and judged by their state
 * and by counters fed from signals, callbacks or TFakeLink. Behaviour with many variants is laid
 * out in case tables run by TEST_P. Tests of focus and painting show their window and wait for it
 * before they go on.
 */
#include <gtest/gtest.h>

#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"

namespace {
// A style part "text" that needs a fixed size.
class TFixedText : public QWidget, public IControlAutoSize
{
public:
    TFixedText(QWidget *AParent, QSizeF ANeed) : QWidget(AParent), Need(ANeed)
    {
        setObjectName(QStringLiteral("text"));
    }
    bool GetAutoSize() override { return true; }
    // Need is read at each call, so a test can change the caption's size later and have the button
    // measure again.
    void CalcIdealSize(QSizeF &ASize) override { ASize = Need; }
    QSizeF Need;
};

struct ButtonCase
{
    const char *Name;
    double Need;
    int StartWidth;
    QMarginsF ButtonMargins;
    int GlyphWidth; // 0: no glyph part
    int ExpectedWidth;
};

void PrintTo(const ButtonCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiButtonAutoSize : public ::testing::TestWithParam<ButtonCase>
{
};

TEST_P(GuiButtonAutoSize, GrowsToFitNeverShrinks)
{
    const ButtonCase &c = GetParam();
    TQelButton button;
    button.resize(c.StartWidth, 30);
    qel::SetControlMargins(&button, c.ButtonMargins);
    auto *text = new TFixedText(&button, QSizeF(c.Need, 20));
    if (c.GlyphWidth > 0) {
        auto *glyph = new QWidget(&button);
        // The glyph enters the sum with its own width plus its left and right margins: 16 + 2 + 2
        // = 20.
        glyph->setObjectName(QStringLiteral("glyphstyle"));
        glyph->resize(c.GlyphWidth, 16);
        qel::SetControlAlign(glyph, qel::TAlignLayout::Left);
        qel::SetControlMargins(glyph, QMarginsF(2, 0, 2, 0));
    }
    button.SetText(QStringLiteral("Caption"));
    EXPECT_EQ(button.width(), c.StartWidth); // AutoSize is off
    // Switching AutoSize on measures at once, without a new text or a resize.
    button.SetAutoSize(true);
    EXPECT_EQ(button.width(), c.ExpectedWidth);
    EXPECT_EQ(button.height(), 30); // the caption's 20 is less than the height it has

    // A shorter caption leaves the width as it is.
    text->Need = QSizeF(10, 10);
    button.SetText(QStringLiteral("A"));
    button.resize(button.width(), 30);
    EXPECT_EQ(button.width(), c.ExpectedWidth);
}

// The wanted width is the caption plus 8 plus margins and glyph: 260 + 8 + 3 + 5 = 276 with button
// margins, 260 + 8 + 20 = 288 with a glyph. A caption of 140 fits in 200, so that width stays.
INSTANTIATE_TEST_SUITE_P(
    Gui, GuiButtonAutoSize,
    ::testing::Values(
        ButtonCase{"NarrowCaptionKeepsWidth", 140, 200, {}, 0, 200},
        ButtonCase{"WideCaptionGrowsByEightAndMargins", 260, 200, {3, 0, 5, 0}, 0, 260 + 8 + 8},
        ButtonCase{"LeftGlyphAddsItsWidthAndMargins", 260, 200, {}, 16, 260 + 16 + 4 + 8}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// An edit link that records what the control asked of it.
class TFakeLink : public qel::IControlEditLink
{
public:
    bool ReadOnly() const override { return IsReadOnly; }
    // Counts the request even when it is refused, so a link that declined can be told from one
    // that was not asked.
    bool Edit() override
    {
        ++Edits;
        return AcceptEdit;
    }
    void Modified() override { ++Modifications; }
    void Reset() override { ++Resets; }
    void UpdateRecord() override { ++Updates; }

    bool IsReadOnly = false;
    bool AcceptEdit = true;
    int Edits = 0;
    int Modifications = 0;
    int Resets = 0;
    int Updates = 0;
};

enum class TUserAction
{
    None,
    Click,
    Space
};

// One run of a check box: AllowGrayed is set, Written goes in through SetData, Action is
// performed, and Read is what Data returns afterwards. The two visible flags tell which background
// part is on show.
struct CheckCase
{
    const char *Name;
    bool AllowGrayed;
    QVariant Written;
    TUserAction Action;
    QVariant Read;
    bool BackgroundVisible;
    bool GrayedVisible;
    int Changes;
};

void PrintTo(const CheckCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiCheckBoxStates : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(GuiCheckBoxStates, ValueActionAndParts)
{
    const CheckCase &c = GetParam();
    TQelCheckBox box;
    box.resize(120, 19);
    box.SetAllowGrayed(c.AllowGrayed);
    int changes = 0;
    // Hooked up before SetData, so Changes counts the write as well as the user's action: writing
    // true and pressing Space makes 2, writing false to a fresh box and clicking it makes 1.
    box.SetOnChange([&changes](QObject *) { ++changes; });
    box.SetData(c.Written);
    if (c.Action == TUserAction::Click)
        QTest::mouseClick(&box, Qt::LeftButton);
    else if (c.Action == TUserAction::Space)
        QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(box.Data(), c.Read);
    auto *background =
        qobject_cast<QWidget *>(qel::FindStylePart(&box, QStringLiteral("background")));
    auto *grayed =
        qobject_cast<QWidget *>(qel::FindStylePart(&box, QStringLiteral("background_grayed")));
    ASSERT_TRUE(background && grayed);
    // isHidden tells whether a part itself was hidden. isVisible would be false for both parts,
    // since the box is not shown in this test.
    EXPECT_EQ(!background->isHidden(), c.BackgroundVisible);
    EXPECT_EQ(!grayed->isHidden(), c.GrayedVisible);
    EXPECT_EQ(changes, c.Changes);
}

// An empty value reads back empty when AllowGrayed is on and as false when it is off. Text that is
// no boolean, and other types such as 3.5, uncheck the box; a fresh box is unchecked already, so
// these count no change.
INSTANTIATE_TEST_SUITE_P(
    Gui, GuiCheckBoxStates,
    ::testing::Values(
        CheckCase{"GrayedEmptyReadsEmpty", true, QVariant(), TUserAction::None, QVariant(), false,
                  true, 1},
        // Leaving the empty state fires OnChange although the box was checked already.
        CheckCase{"GrayedEmptyClickChecks", true, QVariant(), TUserAction::Click, true, true, false,
                  2},
        CheckCase{"GrayedEmptySpaceChecks", true, QVariant(), TUserAction::Space, true, true, false,
                  2},
        CheckCase{"PlainEmptyUnchecks", false, QVariant(), TUserAction::None, false, true, false,
                  0},
        CheckCase{"TrueThenSpaceUnchecks", false, true, TUserAction::Space, false, true, false, 2},
        CheckCase{"FalseThenClickChecks", false, false, TUserAction::Click, true, true, false, 1},
        CheckCase{"GrayedTrueIsNotEmpty", true, true, TUserAction::None, true, true, false, 1},
        CheckCase{"StringTrueChecks", false, QStringLiteral("True"), TUserAction::None, true, true,
                  false, 1},
        CheckCase{"UnreadableStringUnchecks", false, QStringLiteral("maybe"), TUserAction::None,
                  false, true, false, 0},
        CheckCase{"OtherValueUnchecks", false, 3.5, TUserAction::None, false, true, false, 0}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A user's toggle calls Edit, Modified and UpdateRecord once each and emits UserToggled;
// SetIsChecked called by code does none of this. One box goes through an accepted edit, a
// read-only link and a refused edit while the counters keep running, so the order of the steps
// matters.
TEST(GuiCheckBox, OnlyTheMerchantsToggleGoesThroughTheLink)
{
    TQelCheckBox box;
    box.resize(120, 19);
    TFakeLink link;
    box.SetEditLink(&link);
    int toggles = 0;
    QObject::connect(&box, &TQelCheckBox::UserToggled, [&toggles] { ++toggles; });

    box.SetIsChecked(true); // by code
    EXPECT_EQ(link.Edits, 0);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_FALSE(box.IsChecked());
    EXPECT_EQ(link.Edits, 1);
    EXPECT_EQ(link.Modifications, 1);
    EXPECT_EQ(link.Updates, 1);
    EXPECT_EQ(toggles, 1);

    // A read-only link stops the toggle before Edit is asked, so Edits stays at 1 after a click
    // and a Space.
    link.IsReadOnly = true;
    QTest::mouseClick(&box, Qt::LeftButton);
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_FALSE(box.IsChecked());
    EXPECT_EQ(link.Edits, 1);

    link.IsReadOnly = false;
    // When Edit returns false the box keeps its state and calls Reset once; Modified and
    // UserToggled stay at their earlier count of 1.
    link.AcceptEdit = false; // the record cannot be edited
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_FALSE(box.IsChecked());
    EXPECT_EQ(link.Resets, 1);
    EXPECT_EQ(link.Modifications, 1);
    EXPECT_EQ(toggles, 1);
    // The link was declared after the box and so dies first; detaching it keeps the box from
    // holding a dangling pointer while it is destroyed.
    box.SetEditLink(nullptr);
}

// The style sheet sees the checked state whether it was set before the box was first shown or
// after.
TEST(GuiCheckBox, TheSheetDrawsTheStateSetBeforeAndAfterTheFirstShow)
{
    QWidget host;
    // The second rule depends on the IsChecked property. Qt matches property selectors when it
    // polishes a widget, so a later change of state shows up only if the style is applied again.
    host.setStyleSheet(QStringLiteral(
        "TQelCheckBox #background { background-color: rgb(200, 0, 0); }"
        "TQelCheckBox[IsChecked=\"true\"] #background { background-color: rgb(0, 0, 200); }"));
    auto *box = new TQelCheckBox(&host);
    box->resize(120, 19);
    box->SetIsChecked(true);
    // The part's own colour, whatever is drawn over it: blue when checked, red when not.
    const auto looksChecked = [box] {
        auto *background =
            qobject_cast<QWidget *>(qel::FindStylePart(box, QStringLiteral("background")));
        const QImage image = background->grab().toImage();
        const QColor colour = image.pixelColor(image.width() / 2, image.height() / 2);
        // Exactly one of red and blue must win. A grey part has both equal, which fails here
        // instead of passing for red.
        EXPECT_NE(colour.blue() > colour.red(), colour.red() > colour.blue());
        return colour.blue() > colour.red();
    };
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(looksChecked());
    box->SetIsChecked(false);
    EXPECT_FALSE(looksChecked());
    box->SetIsChecked(true);
    EXPECT_TRUE(looksChecked());
}

TEST(GuiCheckBox, ReleaseOutsideTheBoxTogglesNothing)
{
    TQelCheckBox box;
    box.resize(120, 19);
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(box.IsPressed());
    // Built by hand so that the move reports the left button as held, as in a drag;
    // QTest::mouseMove has no argument for that. The press at x 5 lies inside the 120 wide box, x
    // 300 does not.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 5), box.mapToGlobal(QPointF(300, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    EXPECT_FALSE(box.IsPressed());
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_FALSE(box.IsChecked());
}

// A combo box at the top of a tall page in a scroll box.
class GuiComboBox : public ::testing::Test
{
protected:
    // The page is 2000 high in a 300 high area, which gives the vertical bar room to move.
    // setWidget hands the page, and the combo box on it, to FArea. Keyboard focus needs an active
    // window, hence the wait at the end.
    void SetUp() override
    {
        auto *page = new QWidget;
        page->setFixedSize(300, 2000);
        FCombo = new TQelComboBox(page);
        FCombo->setGeometry(10, 10, 200, 30);
        for (const char *text : {"Red", "Green", "Blue"})
            FCombo->addItem(QString::fromLatin1(text));
        FCombo->setCurrentIndex(0);
        FArea.setWidget(page);
        FArea.resize(320, 300);
        FArea.show();
        FArea.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FArea));
    }
    // Sends one wheel event straight to the combo box; 120 is one notch, and a negative delta
    // means the next item or down the page. Qt passes a wheel event that a widget ignores on to
    // its parents, which is how it can reach the scroll area.
    void Wheel(int ADelta)
    {
        const QPointF local(20, 15);
        QWheelEvent event(local, FCombo->mapToGlobal(local), QPoint(), QPoint(0, ADelta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(FCombo, &event);
    }

    QScrollArea FArea;
    TQelComboBox *FCombo = nullptr;
};

TEST_F(GuiComboBox, WithoutFocusTheWheelScrollsThePage)
{
    // Focus goes to the area so that the combo box surely lacks it. The box must then ignore the
    // event, or the page would not move.
    FArea.setFocus();
    ASSERT_FALSE(FCombo->hasFocus());
    Wheel(-120);
    EXPECT_GT(FArea.verticalScrollBar()->value(), 0);
    EXPECT_EQ(FCombo->currentIndex(), 0);
    EXPECT_FALSE(FCombo->hasFocus());
}

TEST_F(GuiComboBox, WithFocusTheWheelStepsClampedAndTellsTheLink)
{
    TFakeLink link;
    FCombo->SetEditLink(&link);
    int userChanges = 0;
    QObject::connect(FCombo, &TQelComboBox::UserChanged, [&userChanges] { ++userChanges; });
    FCombo->setFocus();
    ASSERT_TRUE(FCombo->hasFocus());
    // A turn past the end changes nothing, and the totals below show that it neither emits
    // UserChanged nor calls Edit.
    Wheel(120); // already the first item
    EXPECT_EQ(FCombo->currentIndex(), 0);
    // Four notches from index 0 lead to 1 and 2 and then stop. The two surplus ones are still
    // consumed, as the page stays at 0, and count as no change: 2 user changes, 2 edits.
    for (int i = 0; i < 4; ++i)
        Wheel(-120);
    EXPECT_EQ(FCombo->currentIndex(), 2);
    EXPECT_EQ(FArea.verticalScrollBar()->value(), 0);
    EXPECT_EQ(userChanges, 2);
    EXPECT_EQ(link.Edits, 2);
    EXPECT_EQ(link.Modifications, 2);

    link.IsReadOnly = true;
    Wheel(120);
    EXPECT_EQ(FCombo->currentIndex(), 2);
    EXPECT_EQ(userChanges, 2);
    // FCombo belongs to the fixture and outlives the local link, so the link is detached before
    // the test returns.
    FCombo->SetEditLink(nullptr);
}

TEST_F(GuiComboBox, DataValueSelectsByTextOrNothing)
{
    FCombo->SetData(QStringLiteral("Blue"));
    EXPECT_EQ(FCombo->currentIndex(), 2);
    EXPECT_EQ(FCombo->Data(), QVariant(QStringLiteral("Blue")));
    FCombo->SetData(QStringLiteral("Purple"));
    EXPECT_EQ(FCombo->currentIndex(), -1);
    EXPECT_FALSE(FCombo->Data().isValid());
    // Selecting Red first makes the clearing visible: the index falls from 0 to -1 instead of
    // staying where the unknown text left it.
    FCombo->SetData(QStringLiteral("Red"));
    FCombo->SetData(QVariant());
    EXPECT_EQ(FCombo->currentIndex(), -1);
}

TEST(GuiListBox, ItemsCarryTextDetailAndTag)
{
    TQelComboBox combo;
    const int index = AddComboBoxItem(&combo, QStringLiteral("Canada"), QStringLiteral("CA"),
                                      QStringLiteral("38"));
    EXPECT_EQ(combo.itemText(index), QStringLiteral("Canada"));
    EXPECT_EQ(combo.itemData(index, qel::ItemDetailRole).toString(), QStringLiteral("CA"));
    EXPECT_EQ(combo.itemData(index, qel::ItemTagRole).toString(), QStringLiteral("38"));
    QListWidget list;
    QListWidgetItem *item = AddListBoxItem(&list, QStringLiteral("Canada"), QStringLiteral("CA"));
    // The list owns the item from here, so nothing deletes it by hand. With the tag argument left
    // out, the tag reads back as an empty string.
    EXPECT_EQ(item->listWidget(), &list);
    EXPECT_EQ(item->data(qel::ItemDetailRole).toString(), QStringLiteral("CA"));
    EXPECT_EQ(item->data(qel::ItemTagRole).toString(), QString());
}

struct AutocompleteCase
{
    const char *Name;
    // Steps: "r" types the text; "<Down>", "<Up>", "<Enter>", "<Esc>", "<Back>",
    // "<CtrlSpace>" press keys; "<Clear>" selects all and deletes it.
    std::vector<const char *> Steps;
    // State expected after the last step. Items and Row are compared only while the list is open,
    // so closed cases leave them at {} and -1; Selections counts the on_select_item calls.
    bool Open;
    std::vector<const char *> Items;
    int Row;
    const char *Text;
    int Selections;
};

void PrintTo(const AutocompleteCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiAutocompleteKeys : public ::testing::TestWithParam<AutocompleteCase>
{
};

// Whatever is not one of the key names is typed as text, so a misspelled name would go in letter
// by letter. Keys are sent to the edit even while the list is open, so the presentation has to
// pick them up there.
void RunStep(QLineEdit *AEdit, const QString &AStep)
{
    static const std::map<QString, Qt::Key> keys{{QStringLiteral("<Down>"), Qt::Key_Down},
                                                 {QStringLiteral("<Up>"), Qt::Key_Up},
                                                 {QStringLiteral("<Enter>"), Qt::Key_Return},
                                                 {QStringLiteral("<Esc>"), Qt::Key_Escape},
                                                 {QStringLiteral("<Back>"), Qt::Key_Backspace}};
    if (AStep == QLatin1String("<CtrlSpace>"))
        QTest::keyClick(AEdit, Qt::Key_Space, Qt::ControlModifier);
    else if (AStep == QLatin1String("<Clear>")) {
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Delete);
    } else if (keys.count(AStep))
        QTest::keyClick(AEdit, keys.at(AStep));
    else
        QTest::keyClicks(AEdit, AStep);
}

TEST_P(GuiAutocompleteKeys, ListsAndTakes)
{
    const AutocompleteCase &c = GetParam();
    QLineEdit edit;
    edit.resize(240, 30);
    // Registering comes first because SetEditPresentation picks the class by its style name. The
    // cast gives null for any other class, and the assertion then ends the test before the pointer
    // is used.
    qel::RegisterEditStyleClasses();
    auto *presentation = qobject_cast<TStyledAutocompleteEdit *>(
        qel::SetEditPresentation(&edit, qel::AutocompleteEditStyleName()));
    ASSERT_NE(presentation, nullptr);
    presentation->SetModelData(
        QStringLiteral("lookup_list"),
        QStringList{QStringLiteral("Red"), QStringLiteral("Rose"), QStringLiteral("Blue")});
    int selections = 0;
    presentation->SetModelData(QStringLiteral("on_select_item"),
                               QVariant::fromValue(qel::TNotifyEvent([&](QObject *ASender) {
                                   EXPECT_EQ(ASender, presentation);
                                   ++selections;
                               })));
    for (const char *step : c.Steps)
        RunStep(&edit, QString::fromLatin1(step));

    EXPECT_EQ(presentation->IsPopupOpen(), c.Open);
    if (c.Open) {
        QStringList items, expected;
        for (int i = 0; i < presentation->List()->count(); ++i)
            items << presentation->List()->item(i)->text();
        for (const char *item : c.Items)
            expected << QString::fromLatin1(item);
        EXPECT_EQ(items, expected);
        EXPECT_EQ(presentation->List()->currentRow(), c.Row);
        EXPECT_EQ(presentation->Popup()->width(), edit.width());
    }
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.Text));
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());
    EXPECT_EQ(selections, c.Selections);
}

// Emptying the edit has two outcomes: select all and Delete lists all three values with no row
// chosen, while Backspace on the last letter closes the list. From no row, Up goes to the last and
// Down to the first; from a row both stop at the ends, so three Downs over Red and Rose end at row
// 1.
INSTANTIATE_TEST_SUITE_P(
    Gui, GuiAutocompleteKeys,
    ::testing::Values(
        AutocompleteCase{
            "TypingListsMatchesFirstSelected", {"r"}, true, {"Red", "Rose"}, 0, "r", 0},
        AutocompleteCase{"LetterCaseIsIgnored", {"RO"}, true, {"Rose"}, 0, "RO", 0},
        AutocompleteCase{"NoMatchCloses", {"r", "x"}, false, {}, -1, "rx", 0},
        AutocompleteCase{"ClearingListsAllNoneSelected",
                         {"r", "<Clear>"},
                         true,
                         {"Red", "Rose", "Blue"},
                         -1,
                         "",
                         0},
        AutocompleteCase{"UpFromNothingGoesToLast",
                         {"b", "<Clear>", "<Up>"},
                         true,
                         {"Red", "Rose", "Blue"},
                         2,
                         "",
                         0},
        AutocompleteCase{"DownFromNothingGoesToFirst",
                         {"b", "<Clear>", "<Down>"},
                         true,
                         {"Red", "Rose", "Blue"},
                         0,
                         "",
                         0},
        AutocompleteCase{"UpStopsAtFirst", {"r", "<Up>"}, true, {"Red", "Rose"}, 0, "r", 0},
        AutocompleteCase{"DownStopsAtLast",
                         {"r", "<Down>", "<Down>", "<Down>"},
                         true,
                         {"Red", "Rose"},
                         1,
                         "r",
                         0},
        AutocompleteCase{
            "EnterTakesTheSelection", {"r", "<Down>", "<Enter>"}, false, {}, -1, "Rose", 1},
        AutocompleteCase{"EscCloses", {"r", "<Esc>"}, false, {}, -1, "r", 0},
        AutocompleteCase{"EmptyingBackspaceCloses", {"r", "<Back>"}, false, {}, -1, "", 0},
        AutocompleteCase{
            "BackspaceLeavingTextLists", {"ro", "<Back>"}, true, {"Red", "Rose"}, 0, "r", 0},
        AutocompleteCase{
            "CtrlSpaceOpens", {"b", "<Esc>", "<CtrlSpace>"}, true, {"Blue"}, 0, "b", 0}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(GuiAutocomplete, ManyMatchesShowEightRows)
{
    QLineEdit edit;
    edit.resize(240, 30);
    TStyledAutocompleteEdit presentation(&edit);
    QStringList values;
    for (int i = 0; i < 20; ++i)
        values << QStringLiteral("Item %1").arg(i);
    presentation.SetModelData(QStringLiteral("lookup_list"), values);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("it"));
    ASSERT_TRUE(presentation.IsPopupOpen());
    EXPECT_EQ(presentation.List()->count(), 20);
    const QMargins margins = presentation.List()->contentsMargins();
    // All 20 matches are in the list, but the height is that of 8 rows plus frame, margins and 4
    // more pixels.
    EXPECT_EQ(presentation.Popup()->height(), presentation.List()->frameWidth() * 2 +
                                                  8 * TStyledAutocompleteEdit::ItemHeight +
                                                  margins.top() + margins.bottom() + 4);
    // A double click on the selected item takes it.
    QListWidget *list = presentation.List();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(presentation.Popup()));
    const QRect rect = list->visualItemRect(list->item(0));
    // QAbstractItemView remembers the pressed item and treats a double click on another one as a
    // plain press, so a click comes first. Mouse events go to the viewport, whose coordinates
    // visualItemRect uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    const QPointF point = rect.center();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, point,
                            list->viewport()->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &doubleClick);
    EXPECT_EQ(edit.text(), QStringLiteral("Item 0"));
    EXPECT_FALSE(presentation.IsPopupOpen());
}

TEST(GuiLabeledContainer, LeftPaddingIsTheLabelColumn)
{
    TLabeledContainer container;
    EXPECT_EQ(container.size(), QSize(250, 38));
    container.SetText(QStringLiteral("Title"));
    // The left padding follows the label column, 150 until a length is set, so the 5 given here is
    // dropped while the other three sides are kept.
    container.SetPadding(QMargins(5, 6, 7, 8));
    EXPECT_EQ(container.Padding(), QMargins(150, 6, 7, 8));
    container.SetLabelColumnLength(100);
    EXPECT_EQ(container.Padding(), QMargins(100, 6, 7, 8));
    EXPECT_EQ(container.LabelRect()->width(), 100);
    EXPECT_EQ(container.LabelRect()->text(), QStringLiteral("Title"));
    // A child control is placed right of the label column.
    auto *edit = new QLineEdit;
    container.layout()->addWidget(edit);
    container.show();
    // The edit gets its place when the pending layout events have run, so x is read after them.
    QApplication::processEvents();
    EXPECT_GE(edit->x(), 100);
}

TEST(GuiTabs, VisibleTabHelpers)
{
    QTabWidget tabs;
    auto *first = new QWidget;
    auto *second = new QWidget;
    tabs.addTab(first, QStringLiteral("One"));
    tabs.addTab(second, QStringLiteral("Two"));
    // A hidden tab keeps its index and still counts in QTabWidget::count, so the helpers have to
    // skip it: with tab 0 hidden, the first visible page is the second one.
    tabs.setTabVisible(0, false);
    EXPECT_EQ(CountVisibleTabs(&tabs), 1);
    EXPECT_EQ(FirstVisibleTab(&tabs), second);
    tabs.setTabVisible(1, false);
    EXPECT_EQ(CountVisibleTabs(&tabs), 0);
    EXPECT_EQ(FirstVisibleTab(&tabs), nullptr);
}

// A pop-up's (or drawer's) Enter: the default button, unless the focused control keeps Enter
// for itself or is a button of its own. A radio or check box passes Enter on and keeps Space.
enum class TFocusOn
{
    Edit,
    MultiLineEditor,
    OtherButton,
    Radio,
    CheckBox,
    StyledCheckBox
};

struct DefaultButtonCase
{
    const char *Name;
    TFocusOn Focus;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    bool DefaultEnabled;
    int DefaultClicks;
    int OtherClicks;
    bool Toggled; // the focused radio or check box changed its state
};

void PrintTo(const DefaultButtonCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiDefaultButton : public ::testing::TestWithParam<DefaultButtonCase>
{
};

TEST_P(GuiDefaultButton, EnterPressesTheDefaultButton)
{
    const DefaultButtonCase &c = GetParam();
    // All the controls share one scope, so the cases differ only in the focused control, the key
    // and whether Apply is enabled. The scope deletes them at the end.
    QWidget scope;
    auto *layout = new QVBoxLayout(&scope);
    auto *edit = new QLineEdit(&scope);
    auto *memo = new QPlainTextEdit(&scope);
    auto *other = new QPushButton(QStringLiteral("Cancel"), &scope);
    // A checked radio alone in its group: a click leaves it as it is.
    auto *radio = new QRadioButton(QStringLiteral("All products"), &scope);
    radio->setChecked(true);
    auto *check = new QCheckBox(QStringLiteral("Active"), &scope);
    auto *styled = new TQelCheckBox(&scope);
    styled->SetText(QStringLiteral("Draft"));
    styled->setFocusPolicy(Qt::StrongFocus);
    auto *apply = new QPushButton(QStringLiteral("Apply"), &scope);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{edit, memo, other, radio, check, styled, apply})
        layout->addWidget(widget);
    apply->setEnabled(c.DefaultEnabled);
    // Apply is made the default even when it is disabled; Enter is then expected to click nothing.
    qel::SetDefaultButton(&scope, apply);
    int applied = 0;
    int others = 0;
    QObject::connect(apply, &QPushButton::clicked, [&applied] { ++applied; });
    QObject::connect(other, &QPushButton::clicked, [&others] { ++others; });
    scope.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scope));
    // A new TFocusOn value needs an entry here, as at throws for a key it does not find.
    const std::map<TFocusOn, QWidget *> targets{
        {TFocusOn::Edit, edit},         {TFocusOn::MultiLineEditor, memo},
        {TFocusOn::OtherButton, other}, {TFocusOn::Radio, radio},
        {TFocusOn::CheckBox, check},    {TFocusOn::StyledCheckBox, styled}};
    // All three states are compared, not just that of the focused control, so a toggle anywhere
    // shows up.
    const auto state = [&] {
        return std::vector<bool>{radio->isChecked(), check->isChecked(), styled->IsChecked()};
    };
    const std::vector<bool> before = state();
    QWidget *focus = targets.at(c.Focus);
    focus->setFocus();
    QTest::keyClick(focus, c.Key, c.Modifiers);
    // The exact counts also rule out a double press, in which the focused button takes Enter and
    // the default button reacts to the same key.
    EXPECT_EQ(applied, c.DefaultClicks);
    EXPECT_EQ(others, c.OtherClicks);
    EXPECT_EQ(state() != before, c.Toggled);
    if (c.Focus == TFocusOn::MultiLineEditor) {
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));
    }
}

// Keypad Enter arrives with KeypadModifier and still counts as a plain Enter, while Shift makes it
// no default key. The radio and both check boxes must keep their state on Enter; Space toggles the
// check boxes without a click on Apply.
INSTANTIATE_TEST_SUITE_P(
    Keys, GuiDefaultButton,
    ::testing::Values(DefaultButtonCase{"EnterInAnEdit", TFocusOn::Edit, Qt::Key_Return,
                                        Qt::NoModifier, true, 1, 0, false},
                      DefaultButtonCase{"KeypadEnterInAnEdit", TFocusOn::Edit, Qt::Key_Enter,
                                        Qt::KeypadModifier, true, 1, 0, false},
                      DefaultButtonCase{"EnterInAMultiLineEditorIsANewLine",
                                        TFocusOn::MultiLineEditor, Qt::Key_Return, Qt::NoModifier,
                                        true, 0, 0, false},
                      DefaultButtonCase{"EnterOnAnotherButtonPressesThatOne", TFocusOn::OtherButton,
                                        Qt::Key_Return, Qt::NoModifier, true, 0, 1, false},
                      DefaultButtonCase{"ShiftEnterIsNoDefaultKey", TFocusOn::Edit, Qt::Key_Return,
                                        Qt::ShiftModifier, true, 0, 0, false},
                      DefaultButtonCase{"ADisabledDefaultIsNotPressed", TFocusOn::Edit,
                                        Qt::Key_Return, Qt::NoModifier, false, 0, 0, false},
                      DefaultButtonCase{"EnterOnACheckedRadioPressesTheDefault", TFocusOn::Radio,
                                        Qt::Key_Return, Qt::NoModifier, true, 1, 0, false},
                      DefaultButtonCase{"EnterOnACheckBoxPressesTheDefault", TFocusOn::CheckBox,
                                        Qt::Key_Return, Qt::NoModifier, true, 1, 0, false},
                      DefaultButtonCase{"EnterOnAStyledCheckBoxPressesTheDefault",
                                        TFocusOn::StyledCheckBox, Qt::Key_Return, Qt::NoModifier,
                                        true, 1, 0, false},
                      DefaultButtonCase{"SpaceOnACheckBoxToggles", TFocusOn::CheckBox,
                                        Qt::Key_Space, Qt::NoModifier, true, 0, 0, true},
                      DefaultButtonCase{"SpaceOnAStyledCheckBoxToggles", TFocusOn::StyledCheckBox,
                                        Qt::Key_Space, Qt::NoModifier, true, 0, 0, true}),
    [](const ::testing::TestParamInfo<DefaultButtonCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

TEST(GuiStdCtrlsRegistry, SixClassesAreCreatedByName)
{
    // Both calls come before the lookups, as the names below are created from the one shared
    // registry that they fill.
    qel::RegisterStdCtrlsClasses();
    qel::RegisterListBoxClasses();
    const auto &registry = qel::TClassRegistry::Instance();
    for (const char *name : {"TCustomLabeledContainer", "TLabeledContainer", "TQelButton",
                             "TQelCheckBox", "TQelSplitter", "TQelComboBox"}) {
        std::unique_ptr<QObject> object(registry.Create(QString::fromLatin1(name)));
        ASSERT_NE(object, nullptr) << name;
        // className comes from the meta-object; a class without its own Q_OBJECT macro would
        // report its base class here and fail.
        EXPECT_STREQ(object->metaObject()->className(), name);
    }
}
} // namespace
