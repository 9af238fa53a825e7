/*
 * Tests the validator that watches form controls, marks those with bad input and opens a hint with
 * the message. A fixture shows an active window with three filled edits; the tests register them,
 * change their text or focus, and look at the mark, the hint and the results. Typing only toggles
 * the mark, while leaving a control or asking for it opens the hint. The window has to be active
 * before a test starts, since focus changes decide when the hint appears.
 */
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "Qel.Assert.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Registration.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.Validator.h"

namespace {
// Counts its calls; rejects what the empty-text validator rejects.
class TCountingValidator final : public TEmptyTextValidator
{
public:
    using TEmptyTextValidator::TEmptyTextValidator;
    // Gives the same verdict as its base class and only adds the count, so a test can tell whether
    // the control's own validators were asked.
    bool Validate(const QVariant &AValue, QString &AMessage) override
    {
        ++Calls;
        return TEmptyTextValidator::Validate(AValue, AMessage);
    }
    int Calls = 0;
};

// A shown, active form with three edits 200 wide, the first focused.
class GuiValidator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry can create classes by name only after this; the last test relies on it.
        qel::RegisterLibraryClasses();
        auto *column = new QVBoxLayout(&FForm);
        // Taken by reference to the pointer, so the new edit is stored in the array and not in a
        // copy.
        for (QLineEdit *&edit : FEdits) {
            edit = new QLineEdit(&FForm);
            // Fixes the hint's position: the tests expect its left edge at 180, which is 20 short
            // of the edit's right edge.
            edit->setFixedWidth(200);
            edit->setText(QStringLiteral("ok"));
            column->addWidget(edit);
        }
        FForm.resize(500, 200);
        FForm.show();
        FForm.activateWindow();
        // Key focus works only in an active window, so without this the focus checks would depend
        // on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FForm));
        FEdits[0]->setFocus();
        QApplication::processEvents();
    }

    // The name given to the validator starts its message, as in "Title can't be empty". AInfo is
    // shown on a second line of the hint.
    void RegisterTitle(QLineEdit *AEdit, const QString &AInfo = QString())
    {
        ASSERT_TRUE(FValidator.AddControl(
            AEdit, {std::make_shared<TEmptyTextValidator>(QStringLiteral("Title"), true)}, AInfo));
    }

    QPoint GlobalPos(QWidget *AControl) const { return AControl->mapToGlobal(QPoint(0, 0)); }

    QWidget FForm;
    QLineEdit *FEdits[3] = {};
    // Declared after the form and so destroyed before it, while the edits it watches still exist.
    TQelValidator FValidator;
};

TEST_F(GuiValidator, TypingMarksTheEditWithoutAHint)
{
    QLineEdit *edit = FEdits[0];
    RegisterTitle(edit, QStringLiteral("Every product needs a title."));
    // The edit starts with "ok", so two backspaces empty it and the second one makes it invalid.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);

    QWidget *effect = FValidator.ControlEffect(edit);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isVisible());
    EXPECT_EQ(effect->parentWidget(), edit);
    // The mark is a child of the edit and covers all of it, so it moves with the edit.
    EXPECT_EQ(effect->geometry(), edit->rect());
    EXPECT_FALSE(FValidator.IsHintOpen());

    QTest::keyClicks(edit, QStringLiteral("T"));
    // The mark is hidden and not deleted once the text is valid, so the pointer taken above can
    // still be used.
    EXPECT_FALSE(effect->isVisible());
}

TEST_F(GuiValidator, LeavingAnInvalidEditShowsTheHintBesideIt)
{
    QLineEdit *edit = FEdits[0];
    RegisterTitle(edit, QStringLiteral("Every product needs a title."));
    edit->clear();
    EXPECT_FALSE(FValidator.IsHintOpen());
    // Clearing the text alone opens no hint; it is the loss of focus that does, and the focus
    // still moves on to the next edit.
    QTest::keyClick(edit, Qt::Key_Tab);

    ASSERT_TRUE(FValidator.IsHintOpen());
    EXPECT_TRUE(FEdits[1]->hasFocus());
    EXPECT_EQ(FValidator.ValidationHintText()->text(),
              QStringLiteral("Title can't be empty\nEvery product needs a title."));
    QWidget *hint = FValidator.ValidationHintPopup();
    const QPoint at = GlobalPos(edit);
    // Below the control: 180 to the right of its left edge and level with its bottom.
    EXPECT_EQ(hint->pos().x(), at.x() + 180);
    EXPECT_EQ(hint->pos().y(), at.y() + edit->height());
    EXPECT_GE(hint->width(), 110);
    EXPECT_GE(hint->height(), 27);
    // Two lines need more than one.
    EXPECT_GT(hint->height(), FValidator.ValidationHintText()->fontMetrics().height() * 2);

    // Typing closes it again.
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_FALSE(FValidator.IsHintOpen());
}

TEST_F(GuiValidator, TopPlacementOpensAboveTheControl)
{
    QLineEdit *edit = FEdits[1];
    edit->clear();
    ASSERT_TRUE(FValidator.AddControl(edit, {std::make_shared<TEmptyTextValidator>()}, QString(),
                                      nullptr, TPlacement::Top));
    // The second argument asks for the hint; with false only the result and the mark are updated.
    EXPECT_FALSE(FValidator.ValidateControl(edit, true));
    QWidget *hint = FValidator.ValidationHintPopup();
    ASSERT_TRUE(FValidator.IsHintOpen());
    // Above the control, the hint's bottom edge meets the control's top, so its height is taken
    // off the y position.
    EXPECT_EQ(hint->pos(), GlobalPos(edit) + QPoint(180, -hint->height()));
    EXPECT_EQ(FValidator.ValidationHintText()->text(), QStringLiteral("The field can't be empty"));
}

TEST_F(GuiValidator, ValidateShowsTheFirstFailureAndFocusesIt)
{
    for (QLineEdit *edit : FEdits)
        RegisterTitle(edit);
    FEdits[0]->clear(); // invalid but disabled: counts as valid
    FEdits[0]->setEnabled(false);
    FEdits[2]->clear();

    // IsValid only answers. Validate also moves the focus to the first failing control and opens
    // its hint.
    EXPECT_FALSE(FValidator.IsValid());
    EXPECT_FALSE(FValidator.IsHintOpen());
    EXPECT_FALSE(FValidator.Validate());
    EXPECT_TRUE(FEdits[2]->hasFocus());
    ASSERT_TRUE(FValidator.IsHintOpen());
    EXPECT_EQ(FValidator.ValidationHintPopup()->pos().x(), GlobalPos(FEdits[2]).x() + 180);
    // The disabled first edit is empty too but is skipped, so the third is the first failure.
    EXPECT_EQ(FValidator.FirstNotValid(false), FEdits[2]);

    FEdits[2]->setEnabled(false);
    EXPECT_TRUE(FValidator.Validate());
    EXPECT_TRUE(FValidator.IsValid());
    EXPECT_EQ(FValidator.FirstNotValid(false), nullptr);
}

// Registering a control again replaces its earlier entry, callback included, and must not hook its
// change event a second time. Otherwise one change would be validated twice.
TEST_F(GuiValidator, SecondRegistrationIsChainedOnce)
{
    QLineEdit *edit = FEdits[0];
    int first = 0;
    int second = 0;
    ASSERT_TRUE(FValidator.AddControl(edit, {std::make_shared<TEmptyTextValidator>()}, QString(),
                                      [&](bool) { ++first; }));
    ASSERT_TRUE(FValidator.AddControl(edit, {std::make_shared<TEmptyTextValidator>()}, QString(),
                                      [&](bool) { ++second; }));
    QTest::keyClicks(edit, QStringLiteral("a"));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // A check box's own handler is taken over and still runs, after the validation.
    TQelCheckBox box(&FForm);
    int validations = 0;
    int oldRuns = 0;
    // Starts at -1 so that a handler that never ran cannot be mistaken for one that ran before any
    // validation.
    int validationsSeenByOld = -1;
    box.SetOnChange([&](QObject *) {
        ++oldRuns;
        validationsSeenByOld = validations;
    });
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(FValidator.AddControl(&box,
                                          {std::make_shared<TCheckBoxMustBeCheckedValidator>()},
                                          QString(), [&](bool) { ++validations; }));
    // One change gives one validation and one run of the old handler, although the box was
    // registered twice. The old handler sees a count of 1, so it ran second.
    box.SetIsChecked(true);
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(oldRuns, 1);
    EXPECT_EQ(validationsSeenByOld, 1);
}

TEST_F(GuiValidator, TheMarkComesFromTheStyleOrTheHandler)
{
    for (QLineEdit *edit : FEdits)
        RegisterTitle(edit);
    // Without the style: a red frame that lets the mouse through (made on the first failure).
    FEdits[0]->clear();
    auto *plain = qobject_cast<qel::TRectangle *>(FValidator.ControlEffect(FEdits[0]));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Stroke(), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(plain->Fill().alpha(), 0);
    // The frame lies over the edit, so without this attribute it would swallow the clicks meant
    // for the text.
    EXPECT_TRUE(plain->testAttribute(Qt::WA_TransparentForMouseEvents));

    FForm.setStyleSheet(
        QStringLiteral("*[styleLookup=\"ValidatorEffectStyle\"] { qproperty-Stroke: #123456; }"));
    // The mark is made on the first failure, so this edit's mark is created with the style already
    // in place.
    FEdits[1]->clear();
    auto *styled = qobject_cast<qel::TRectangle *>(FValidator.ControlEffect(FEdits[1]));
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(qel::StyleLookup(styled), QStringLiteral("ValidatorEffectStyle"));
    // Qt sets style sheet properties when a widget is polished, so this forces it before the
    // colour is read.
    styled->ensurePolished();
    EXPECT_EQ(styled->Stroke(), QColor(0x12, 0x34, 0x56));

    auto *own = new QWidget;
    // A widget handed over by the handler is used in place of the built-in frame. It is made a
    // child of the edit, which then frees it.
    FValidator.SetOnGetEffect([own](QObject *, QWidget *, QWidget *&AEffect) { AEffect = own; });
    FEdits[2]->clear();
    EXPECT_EQ(FValidator.ControlEffect(FEdits[2]), own);
    EXPECT_EQ(own->parentWidget(), FEdits[2]);
}

TEST_F(GuiValidator, SwitchingOffClosesTheHintAndHidesTheMarks)
{
    QLineEdit *edit = FEdits[0];
    RegisterTitle(edit);
    edit->clear();
    ASSERT_FALSE(FValidator.ValidateControl(edit, true));
    ASSERT_TRUE(FValidator.IsHintOpen());
    ASSERT_TRUE(FValidator.ControlEffect(edit)->isVisible());

    FValidator.SetEnabled(false);
    EXPECT_FALSE(FValidator.IsHintOpen());
    EXPECT_FALSE(FValidator.ControlEffect(edit)->isVisible());
    // While switched off, even the empty edit passes and nothing is shown.
    EXPECT_TRUE(FValidator.ValidateControl(edit, true));
}

TEST_F(GuiValidator, HandledOnValidateDecidesAlone)
{
    QLineEdit *edit = FEdits[0];
    auto counting = std::make_shared<TCountingValidator>();
    ASSERT_TRUE(FValidator.AddControl(edit, {counting}));
    edit->clear();
    // Clearing the edit may already have run the validator, so only calls after this point count.
    const int before = counting->Calls;
    QString answer;
    // Once the handler reports the case as handled, its message alone decides: no text means
    // valid, any text is the error. The empty edit therefore passes first and fails later, with
    // its own validator never asked.
    FValidator.SetOnValidate([&](QObject *, QWidget *, QString &AMessage, bool &AHandled) {
        AMessage = answer;
        AHandled = true;
    });
    EXPECT_TRUE(FValidator.ValidateControl(edit, false));
    EXPECT_TRUE(FValidator.IsValidControl(edit));
    answer = QStringLiteral("Handle is taken");
    EXPECT_FALSE(FValidator.ValidateControl(edit, false));
    EXPECT_EQ(FValidator.ValidationMessage(), QStringLiteral("Handle is taken"));
    EXPECT_EQ(counting->Calls, before);
}

TEST_F(GuiValidator, FreedControlLeavesTheRegistryAndClosesItsHint)
{
    auto *edit = new QLineEdit(&FForm);
    edit->show();
    RegisterTitle(edit);
    ASSERT_FALSE(FValidator.ValidateControl(edit, true));
    ASSERT_TRUE(FValidator.IsHintOpen());
    // The registry must drop the control by itself, as the validator would otherwise keep a
    // dangling pointer. With no control left, the validator counts as valid.
    delete edit;
    EXPECT_FALSE(FValidator.IsHintOpen());
    EXPECT_FALSE(FValidator.IsContainControl(edit));
    EXPECT_TRUE(FValidator.IsValid());
}

TEST_F(GuiValidator, RegistrationRulesAndQueries)
{
    EXPECT_FALSE(FValidator.AddControl(nullptr, {std::make_shared<TEmptyTextValidator>()}));
    EXPECT_FALSE(FValidator.AddControl(FEdits[0], {}));
    // A control that was never registered does not count as valid here, so false can mean either
    // unknown or failing.
    EXPECT_FALSE(FValidator.IsValidControl(FEdits[0]));

    auto validator = std::make_shared<TEmptyTextValidator>();
    ASSERT_TRUE(FValidator.AddControl(FEdits[0], {validator}));
    // Registration makes the validator object belong to this TQelValidator, which it can reach
    // through Owner.
    EXPECT_EQ(validator->Owner(), &FValidator);
    EXPECT_TRUE(FValidator.IsContainControlValidator<TEmptyTextValidator>(FEdits[0]));
    EXPECT_FALSE(FValidator.IsContainControlValidator<TEmailValidator>(FEdits[0]));
    EXPECT_FALSE(FValidator.IsContainControlValidator<TEmptyTextValidator>(FEdits[1]));

    QWidget plain(&FForm);
    try {
        FValidator.AddControl(&plain, {std::make_shared<TEmptyTextValidator>()});
        // Reached only when no exception was thrown, which would mean the plain widget was
        // accepted.
        ADD_FAILURE() << "a plain widget has no change event to chain";
    } catch (const EAssertionFailed &e) {
        // Compared letter for letter, so changing the message in the validator breaks this test.
        EXPECT_EQ(e.Message(), QStringLiteral("Unkonwn Control..."));
    }
    // Checked only on leaving, the same widget is accepted, since no change event is needed for
    // that.
    EXPECT_TRUE(FValidator.AddControl(&plain, {std::make_shared<TEmptyTextValidator>()}, QString(),
                                      nullptr, TPlacement::Bottom, QString(), vtOnExit));

    std::unique_ptr<TQelValidator> created(
        qel::TClassRegistry::Instance().CreateAs<TQelValidator>(QStringLiteral("TQelValidator")));
    EXPECT_NE(created, nullptr);
}
} // namespace
