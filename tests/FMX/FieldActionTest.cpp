/*
 * Checks the actions a mass changer applies to a field: the value computed from an old one, the
 * title and the editors that take the input. Value tests go through Prepared, which creates an
 * action from its class reference, gives it an editor kind, fills the editors and posts them; only
 * then is CalculateNewValue asked. Two tables drive the parameterised suites, one row per test.
 * The locale test changes the process-wide default and puts it back before it asserts. The editor
 * tests call Init on actions they build themselves and look at widget types and geometry.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>

#include "Qel.API.Types.h"
#include "Qel.FMX.MassChanger.FieldAction.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Qel.Variants.h"

namespace {
using TClass = TQelMassChangerFieldActionClass;

// The two editor kinds make the same action treat empty input differently: setting to an empty
// text clears under KText, but keeps the old 12 under KNumber.
const TQelEditPropertiesClass KText = EditPropertiesClass<TVerticalGridRowEditProperties>();
const TQelEditPropertiesClass KNumber = EditPropertiesClass<TVerticalGridRowFloatEditProperties>();

// An action of that class on a field of that editor kind, its editors filled with the texts
// and read (as the mass changer does before a preview).
std::unique_ptr<TQelMassChangerFieldAction>
Prepared(const TClass &AClass, const TQelEditPropertiesClass &AKind, const QStringList &AInputs)
{
    // Created without a parent, so the unique_ptr is the only owner.
    std::unique_ptr<TQelMassChangerFieldAction> action(AClass.Create(nullptr));
    // Init has to precede the loop, because the kind passed here decides which editors
    // ValueBoxList holds.
    action->Init(AKind);
    // Stops at the shorter of the two lists, so surplus inputs are ignored and an editor without
    // an input keeps its initial text. The cast fits kinds that are edited in a QLineEdit; a memo
    // kind, for one, uses a QPlainTextEdit.
    for (int i = 0; i < AInputs.size() && i < action->ValueBoxList().size(); ++i)
        qobject_cast<QLineEdit *>(action->ValueBoxList().at(i))->setText(AInputs.at(i));
    action->PostEditValues();
    return action;
}

// For Raises the computation has to throw, and the row's Expected is not looked at.
enum class TOutcome
{
    Value,
    Raises
};

struct TActionCase
{
    const char *Name;
    TClass Class;
    // Chooses the editor kind, KNumber or KText, and says nothing about the type of Old:
    // AppendTextToNumberAdds runs a text kind on the number 10.
    bool Numeric;
    QStringList Inputs;
    QVariant Old;
    // Compared by type as well as by value, so 15.0 and a qint64 15 are different expectations.
    QVariant Expected;
    TOutcome Outcome = TOutcome::Value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TActionCase; otherwise a failing row is printed as raw bytes.
void PrintTo(const TActionCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

QString S(const char *AText)
{
    return QString::fromUtf8(AText);
}

// Removing the tags "Red, blue" splits at the comma into "Red" and " blue". The first matches
// "red" regardless of case, the second matches nothing because of its blank, so "red,green,blue"
// becomes "green,blue". Replacing does respect case and goes on after each match: "aaa" with "aa"
// to "b" gives "ba". Adding to numbers keeps whole values whole, 10 + 5 being a qint64 15, while
// percentages give a real number: 3 less 10 % is 2.7. A null old value stays null when increased,
// but counts as empty text for a replace or a tag.
const TActionCase KActionCases[] = {
    {"SetToText", TClass::Of<TFieldActionSetTo>(), false, {S("New")}, S("Old"), S("New")},
    {"SetToEmptyTextClears", TClass::Of<TFieldActionSetTo>(), false, {S("")}, S("Old"), S("")},
    {"SetToEmptyNumberKeepsOld", TClass::Of<TFieldActionSetTo>(), true, {S("")}, 12, 12},
    {"ReplaceIsCaseSensitive",
     TClass::Of<TFieldActionReplace>(),
     false,
     {S("an"), S("AN")},
     S("banana"),
     S("bANANa")},
    {"ReplaceLeavesOtherCase",
     TClass::Of<TFieldActionReplace>(),
     false,
     {S("an"), S("AN")},
     S("BANANA"),
     S("BANANA")},
    {"ReplaceDoesNotOverlap",
     TClass::Of<TFieldActionReplace>(),
     false,
     {S("aa"), S("b")},
     S("aaa"),
     S("ba")},
    {"ReplaceEmptyFindKeepsText",
     TClass::Of<TFieldActionReplace>(),
     false,
     {S(""), S("x")},
     S("banana"),
     S("banana")},
    {"ReplaceEmptyWithRemoves",
     TClass::Of<TFieldActionReplace>(),
     false,
     {S("an"), S("")},
     S("banana"),
     S("ba")},
    {"ReplaceNumberEmptyWithKeepsOld",
     TClass::Of<TFieldActionReplace>(),
     true,
     {S("5"), S("")},
     15,
     15},
    {"ReplaceNullOldGivesEmptyText",
     TClass::Of<TFieldActionReplace>(),
     false,
     {S("a"), S("b")},
     QVariant(),
     S("")},
    {"AppendJoinsTexts",
     TClass::Of<TFieldActionAppend>(),
     false,
     {S(" XL")},
     S("Shirt"),
     S("Shirt XL")},
    {"PrependJoinsTexts",
     TClass::Of<TFieldActionPrepend>(),
     false,
     {S("New ")},
     S("Shirt"),
     S("New Shirt")},
    {"AppendTextToNumberAdds", TClass::Of<TFieldActionAppend>(), false, {S("5")}, 10, 15.0},
    {"AppendUnconvertibleRaises",
     TClass::Of<TFieldActionAppend>(),
     false,
     {S("abc")},
     10,
     QVariant(),
     TOutcome::Raises},
    {"AppendTagOnEmpty", TClass::Of<TFieldActionAppendTag>(), false, {S("sale")}, S(""), S("sale")},
    {"AppendTagOnNull",
     TClass::Of<TFieldActionAppendTag>(),
     false,
     {S("sale")},
     QVariant(),
     S("sale")},
    {"AppendTagAddsComma",
     TClass::Of<TFieldActionAppendTag>(),
     false,
     {S("sale")},
     S("new,linen"),
     S("new,linen,sale")},
    {"RemoveTagBlankPartMatchesNothing",
     TClass::Of<TFieldActionRemoveTag>(),
     false,
     {S("Red, blue")},
     S("red,green,blue"),
     S("green,blue")},
    {"RemoveTagDropsEmptyParts",
     TClass::Of<TFieldActionRemoveTag>(),
     false,
     {S("green")},
     S("red,,green,blue"),
     S("red,blue")},
    {"RemoveTagEverything",
     TClass::Of<TFieldActionRemoveTag>(),
     false,
     {S("a,B")},
     S("A,b"),
     S("")},
    {"IncreaseByValueText",
     TClass::Of<TFieldActionIncreaseByValue>(),
     true,
     {S("1")},
     S("19.99"),
     20.99},
    {"IncreaseByValueWhole",
     TClass::Of<TFieldActionIncreaseByValue>(),
     true,
     {S("5")},
     10,
     QVariant::fromValue<qint64>(15)},
    {"DecreaseByValue", TClass::Of<TFieldActionDecreaseByValue>(), true, {S("3")}, S("10.5"), 7.5},
    {"IncreaseByValueNullStaysNull",
     TClass::Of<TFieldActionIncreaseByValue>(),
     true,
     {S("1")},
     QVariant(),
     QVariant()},
    {"IncreaseByValueUnconvertibleRaises",
     TClass::Of<TFieldActionIncreaseByValue>(),
     true,
     {S("1")},
     S("n/a"),
     QVariant(),
     TOutcome::Raises},
    {"IncreaseByPercent", TClass::Of<TFieldActionIncreaseByPercent>(), true, {S("10")}, 200, 220.0},
    {"DecreaseByPercentBelowZero",
     TClass::Of<TFieldActionDecreaseByPercent>(),
     true,
     {S("150")},
     200,
     -100.0},
    {"DecreaseByPercentIsReal",
     TClass::Of<TFieldActionDecreaseByPercent>(),
     true,
     {S("10")},
     3,
     2.7},
    {"PercentEmptyKeepsOld", TClass::Of<TFieldActionIncreaseByPercent>(), true, {S("")}, 3, 3},
};

class FieldActionValues : public ::testing::TestWithParam<TActionCase>
{
};

TEST_P(FieldActionValues, NewValueFromOld)
{
    const TActionCase &c = GetParam();
    auto action = Prepared(c.Class, c.Numeric ? KNumber : KText, c.Inputs);
    // Leaves before Expected is used, since a raising row holds only a null placeholder there.
    if (c.Outcome == TOutcome::Raises) {
        EXPECT_THROW(action->CalculateNewValue(c.Old), EVariantTypeCastError);
        return;
    }
    const QVariant result = action->CalculateNewValue(c.Old);
    // The type needs its own check because QVariant compares numbers across types: an int 15
    // equals a double 15.0, so the value check alone would miss a changed result type.
    EXPECT_EQ(result.metaType(), c.Expected.metaType()) << result.typeName();
    EXPECT_EQ(result, c.Expected) << qel::VarToStr(result).toStdString();
    // The action is not changed by a computation.
    EXPECT_EQ(action->CalculateNewValue(c.Old), result);
}

// The empty prefix leaves test names such as FieldActionValues.NewValueFromOld/SetToText. The row
// names become part of them, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, FieldActionValues, ::testing::ValuesIn(KActionCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(FieldActionCommaLocale, PriceTextIncreasesInTheInvariantForm)
{
    // A default-constructed QLocale is a copy of the current default, which is what gets restored
    // later.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The merchant types in the locale; the old value is the store's text.
    auto action = Prepared(TClass::Of<TFieldActionIncreaseByValue>(), KNumber, {S("1,5")});
    QVariant result;
    QString error;
    // Catching here turns a failed conversion into a text for the check on error, and lets the run
    // reach the line that restores the locale.
    try {
        result = action->CalculateNewValue(S("19.99"));
    } catch (const EQelException &e) {
        error = e.Message();
    }
    // The input "1" reads the same in both notations, so this second action tests the reading of
    // the old value "19.99" by itself.
    auto byOne = Prepared(TClass::Of<TFieldActionIncreaseByValue>(), KNumber, {S("1")});
    const QVariant byOneResult = byOne->CalculateNewValue(S("19.99"));
    // Restored ahead of the expectations, as the default locale is shared by every later test in
    // the process.
    QLocale::setDefault(saved);

    EXPECT_EQ(error, QString());
    // The typed "1,5" is read as 1.5 and "19.99" with its point, so the sum is 21.49, written with
    // a point although the default locale was German.
    EXPECT_EQ(qel::VarToStr(result), S("21.49"));
    EXPECT_EQ(qel::VarToStr(byOneResult), S("20.99"));
}

struct TTitleCase
{
    const char *Name;
    TClass Class;
    const char *Title;
};

void PrintTo(const TTitleCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// Titles are not unique: TFieldActionAppend and TFieldActionAppendTag both give "Append", so a
// title cannot serve to identify a class.
const TTitleCase KTitleCases[] = {
    {"SetTo", TClass::Of<TFieldActionSetTo>(), "Set to"},
    {"Replace", TClass::Of<TFieldActionReplace>(), "Replace"},
    {"Append", TClass::Of<TFieldActionAppend>(), "Append"},
    {"Prepend", TClass::Of<TFieldActionPrepend>(), "Prepend"},
    {"AppendTag", TClass::Of<TFieldActionAppendTag>(), "Append"},
    {"RemoveTag", TClass::Of<TFieldActionRemoveTag>(), "Remove"},
    {"IncreaseByValue", TClass::Of<TFieldActionIncreaseByValue>(), "Increase by Value"},
    {"DecreaseByValue", TClass::Of<TFieldActionDecreaseByValue>(), "Decrease by Value"},
    {"IncreaseByPercent", TClass::Of<TFieldActionIncreaseByPercent>(), "Increase by %"},
    {"DecreaseByPercent", TClass::Of<TFieldActionDecreaseByPercent>(), "Decrease by %"},
};

class FieldActionTitles : public ::testing::TestWithParam<TTitleCase>
{
};

TEST_P(FieldActionTitles, AskedOfTheClass)
{
    // The title comes from the class reference, so no action has to be created to show it.
    EXPECT_EQ(GetParam().Class.GetTitle(), S(GetParam().Title));
}

INSTANTIATE_TEST_SUITE_P(, FieldActionTitles, ::testing::ValuesIn(KTitleCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(FieldActionBase, HasNoTitle)
{
    // The base class raises instead of returning an empty text, so asking for a title it does not
    // have cannot go unnoticed.
    EXPECT_THROW(TClass::Of<TQelMassChangerFieldAction>().GetTitle(), EAbstractError);
}

// ---- value editors ----

TEST(GuiFieldActionEditors, ReplaceHasTwoEditorsSideBySide)
{
    QWidget line;
    auto *action = new TFieldActionReplace(&line);
    action->Init(KText);
    action->resize(400, 50);
    ASSERT_EQ(action->ValueBoxList().size(), 2);
    ASSERT_EQ(action->ValueBoxListProp().size(), 2);
    auto *find = qobject_cast<QLineEdit *>(action->ValueBoxList().at(0));
    auto *with = qobject_cast<QLineEdit *>(action->ValueBoxList().at(1));
    // Stops the test here if either cast failed, because the lines below dereference both
    // pointers.
    ASSERT_TRUE(find && with);
    EXPECT_EQ(find->placeholderText(), S("Find"));
    EXPECT_EQ(with->placeholderText(), S("Replace with"));
    EXPECT_EQ(find->parentWidget(), action);
    EXPECT_EQ(find->width(), 160);
    EXPECT_EQ(find->x(), 2);
    // With the first editor at 2 and 160 wide, the second starts at 2 + 160 + 4 = 166.
    EXPECT_EQ(with->x(), find->x() + find->width() + 4);
    EXPECT_EQ(with->y(), find->y());
    EXPECT_GE(action->BestHeight(), 50);
    // The width ends at the right edge of the last editor, with no margin added after it.
    EXPECT_EQ(action->CalcWidth(), with->x() + with->width());
    // Each editor reads its value through its own editor kind, whose parent is the editor.
    EXPECT_EQ(action->ValueBoxListProp().at(1)->parent(), with);
}

TEST(GuiFieldActionEditors, SizesFollowTheFieldsEditorKind)
{
    TFieldActionSetTo memoAction;
    memoAction.Init(EditPropertiesClass<TVerticalGridRowMemoProperties>());
    ASSERT_EQ(memoAction.ValueBoxList().size(), 1);
    EXPECT_TRUE(qobject_cast<QPlainTextEdit *>(memoAction.ValueBoxList().first()));
    EXPECT_EQ(memoAction.BestHeight(), 90);

    TFieldActionSetTo comboAction;
    comboAction.Init(EditPropertiesClass<TVerticalGridRowComboEditProperties>());
    auto *combo = qobject_cast<QComboBox *>(comboAction.ValueBoxList().first());
    // Only an editable combo box has a line edit, and the placeholder text is set on that inner
    // edit.
    ASSERT_TRUE(combo && combo->lineEdit());
    EXPECT_EQ(combo->lineEdit()->placeholderText(), S("Set value"));
    EXPECT_EQ(comboAction.BestHeight(), 50);

    // Never given a kind through Init, so it has no editors to measure and its width is 0.
    TQelMassChangerFieldAction none;
    EXPECT_EQ(none.CalcWidth(), 0);
    QWidget other;
    other.resize(80, 20);
    // The selected action resizes the widgets handed to it in the list: this one grows from 80 to
    // 160.
    comboAction.OnActionWasSelected(QVariant(), {&other});
    EXPECT_EQ(other.width(), 160);
}
} // namespace
