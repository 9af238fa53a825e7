/*
 * Checks edit controls with special input handling: buttons that fill an edit from a file dialog,
 * a number box and a combo edit. The dialog tests replace the real dialog with a function that
 * records each request and returns a prepared answer. The other tests send wheel, key and mouse
 * events to the widgets and check which of them change the value, and which are left to the
 * surrounding scroll area.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Edit.h"
#include "Qel.FMX.NumberBox.h"

namespace {
// A file-dialog function that records the request and answers with Files.
class GuiOpenDialogEditButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qel::SetFileDialogFunction([this](const qel::TFileDialogRequest &ARequest) {
            Requests.push_back(ARequest);
            return Files;
        });
        Edit.resize(240, 28);
    }
    // The installed function captures this fixture and outlives the test, so it must be removed
    // before the fixture is destroyed.
    void TearDown() override { qel::SetFileDialogFunction({}); }

    std::vector<qel::TFileDialogRequest> Requests;
    // The answer of the next dialog; left empty, it stands for a cancelled one.
    QStringList Files;
    QLineEdit Edit;
};

TEST_F(GuiOpenDialogEditButton, FullPathPresetsFolderAndNameCancelLeavesTheEdit)
{
    TOpenDialogEditButton button(&Edit);
    Edit.setText(QStringLiteral("/home/shop/exports/products.csv"));
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_FALSE(Requests[0].Save);
    // The text is split after the last slash, so the folder keeps its trailing slash and the rest
    // becomes the file name.
    EXPECT_EQ(Requests[0].InitialDir, QStringLiteral("/home/shop/exports/"));
    EXPECT_EQ(Requests[0].FileName, QStringLiteral("products.csv"));
    EXPECT_EQ(Edit.text(), QStringLiteral("/home/shop/exports/products.csv"));
}

TEST_F(GuiOpenDialogEditButton, NameOnlyKeepsTheDefaultFolderAndTakesTheChoice)
{
    TSaveDialogEditButton button(&Edit);
    Edit.setText(QStringLiteral("products.jsonl"));
    Files = {QStringLiteral("/tmp/out/products.jsonl")};
    EXPECT_TRUE(button.Execute());
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Requests[0].Save);
    // A bare name holds no folder, so the request leaves it empty and the dialog can use its
    // default.
    EXPECT_TRUE(Requests[0].InitialDir.isEmpty());
    EXPECT_EQ(Requests[0].FileName, QStringLiteral("products.jsonl"));
    EXPECT_EQ(Edit.text(), QStringLiteral("/tmp/out/products.jsonl"));
}

// Sends one wheel event to the middle of the widget. Qt counts the angle in eighths of a degree,
// so 120 is one notch of a common mouse, and a negative value scrolls down.
void SendWheel(QWidget *AWidget, int ADelta)
{
    const QPointF local(AWidget->width() / 2.0, AWidget->height() / 2.0);
    QWheelEvent event(local, AWidget->mapToGlobal(local), QPoint(), QPoint(0, ADelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered synchronously, so callers can check the effect right after the call.
    QApplication::sendEvent(AWidget, &event);
}

struct WheelCase
{
    const char *Name;
    bool UseMouseWheel;
    double Expected;
};

void PrintTo(const WheelCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiNumberBoxWheel : public ::testing::TestWithParam<WheelCase>
{
};

TEST_P(GuiNumberBoxWheel, WheelStepsOnlyWhenAllowed)
{
    const WheelCase &c = GetParam();
    TQelNumberBox box;
    box.setValue(20);
    box.SetUseMouseWheel(c.UseMouseWheel);
    SendWheel(&box, 120);
    EXPECT_EQ(box.value(), c.Expected);
}

// One notch up adds the default increment of 5 to 20 and gives 25; with the wheel switched off the
// value stays 20.
INSTANTIATE_TEST_SUITE_P(Cases, GuiNumberBoxWheel,
                         ::testing::Values(WheelCase{"On", true, 25}, WheelCase{"Off", false, 20}),
                         [](const ::testing::TestParamInfo<WheelCase> &AInfo) {
                             return AInfo.param.Name;
                         });

TEST(GuiNumberBox, KeysAndDragsDoNotStepButTypingDoes)
{
    TQelNumberBox box;
    box.resize(120, 28);
    box.show();
    box.setValue(20);
    int userChanges = 0;
    QObject::connect(&box, &TQelNumberBox::UserChanged, [&] { ++userChanges; });
    // These are the keys that step an ordinary Qt spin box.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(&box, key);
    // Drags upwards from inside the box to a point above it.
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(10, 14));
    QTest::mouseMove(&box, QPoint(10, -40));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(10, -40));
    EXPECT_EQ(box.value(), 20);
    EXPECT_EQ(userChanges, 0);
    box.setValue(30); // by code
    EXPECT_EQ(userChanges, 0);

    // Selecting everything makes the typed digits replace the 30 instead of joining it.
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("42"));
    EXPECT_EQ(box.value(), 42);
    // Typing may report a change per key, so only the fact that it was reported is checked.
    EXPECT_GT(userChanges, 0);
}

TEST(GuiNumberBox, NegativeVertIncrementIsStoredAsZero)
{
    TQelNumberBox box;
    EXPECT_EQ(box.VertIncrement(), 5);
    box.SetVertIncrement(-2);
    EXPECT_EQ(box.VertIncrement(), 0);
}

class GuiComboEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Area.resize(200, 150);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        Combo = new TQelStyledComboEdit;
        for (const char *s : {"Shirts", "Shoes", "Hats"})
            Combo->addItem(QString::fromLatin1(s));
        layout->addWidget(Combo);
        // Makes the content far taller than the 150 pixel area, so that there is something to
        // scroll.
        layout->addSpacing(800);
        Area.setWidget(content);
        Area.setWidgetResizable(true);
        Area.show();
        // The window has to be on screen before focus and wheel events are tried.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Area));
    }

    QScrollArea Area;
    TQelStyledComboEdit *Combo = nullptr;
};

TEST_F(GuiComboEdit, UnfocusedLeavesTheWheelToTheScrollArea)
{
    Combo->setEditText(QStringLiteral("Sh"));
    Area.setFocus();
    SendWheel(Combo, -120);
    // Without focus the combo does not use the event, which passes on to the scroll area, and the
    // half-typed "Sh" survives.
    EXPECT_GT(Area.verticalScrollBar()->value(), 0);
    EXPECT_EQ(Combo->currentText(), QStringLiteral("Sh"));
}

TEST_F(GuiComboEdit, FocusedStepsAndStaysOnTheLastItem)
{
    Combo->setCurrentIndex(1);
    Combo->setFocus();
    Area.activateWindow();
    QTest::qWait(1);
    // Whether a window can become active depends on the platform, so the test is skipped where
    // focus cannot be had.
    if (!Combo->hasFocus())
        GTEST_SKIP() << "no focus on this platform";
    SendWheel(Combo, -120);
    EXPECT_EQ(Combo->currentText(), QStringLiteral("Hats"));
    // On the last item the list does not wrap round, and the combo still consumes the event, so
    // the area stays at 0.
    SendWheel(Combo, -120);
    EXPECT_EQ(Combo->currentText(), QStringLiteral("Hats"));
    EXPECT_EQ(Area.verticalScrollBar()->value(), 0);
}
} // namespace
