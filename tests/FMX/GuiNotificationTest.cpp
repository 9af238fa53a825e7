/*
 * Tests the program's own notification toasts on the primary display, from creation through
 * stacking to closing. A test asks the centre for a notification, fills it in and shows it, then
 * finds the resulting window among the active alerts and clicks, drags or cancels it. Leaving the
 * list of active alerts, being freed and moving the remaining toasts are separate steps, and the
 * later ones need the event loop. That is why some checks follow an action directly while others
 * wait. A toast can free itself, so tests that outlast one hold it in a QPointer.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Form.Notification.h"
#include "Qel.MainThread.h"
#include "Qel.Notification.Internal.h"
#include "ToastTestSupport.h"

namespace {
class GuiNotification : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FWorkArea = GetPrimaryDisplay().WorkArea;
        FCenter.SetOnClick([this](const void *, const QString &AName) { FClicks << AName; });
    }

    // Shows a notification without sound and returns its toast. A named toast is looked up by
    // name, because showing a name again updates the existing toast, which needn't be the last in
    // the list. Without a name the newest one, at the back, is meant. A time-out of 0 keeps the
    // notification's own default.
    TFormNotification *Show(const QString &AText, const QString &AName = QString(),
                            int ATimeout = 0)
    {
        auto notification = FCenter.CreateNotification();
        notification->SetTitle(QStringLiteral("Title"));
        notification->SetText(AText);
        notification->SetName(AName);
        notification->SetEnableSound(false);
        if (ATimeout > 0)
            static_cast<TQelNotificationInternal &>(*notification).SetShowTimeout(ATimeout);
        FCenter.Show(notification.get());
        for (TFormNotification *toast : FCenter.ActiveAlerts())
            if (!AName.isEmpty() && toast->TagString() == AName)
                return toast;
        return FCenter.ActiveAlerts().back();
    }

    // Computed as y plus height because QRect::bottom() is one less: for y 0 and height 1040 it
    // gives 1039, not 1040. Right() avoids the same offset.
    int Bottom() const { return FWorkArea.y() + FWorkArea.height(); }
    int Right() const { return FWorkArea.x() + FWorkArea.width(); }

    // Runs the queued hand-overs and the events until the toast's moves have ended.
    static void Settle() { QTest::qWait(TFormNotification::AnimationMs + 150); }

    QRect FWorkArea;
    TQelNotificationCenterInternal FCenter;
    QStringList FClicks;
};

TEST_F(GuiNotification, ThreeStackUpwardAndRestackAfterTheMiddleCloses)
{
    TFormNotification *first = Show(QStringLiteral("One"));
    TFormNotification *second =
        Show(QStringLiteral("Two, a longer text that wraps over a few lines of the toast"));
    TFormNotification *third = Show(QStringLiteral("Three"));
    ASSERT_EQ(FCenter.ActiveAlerts().size(), 3u);
    for (TFormNotification *toast : {first, second, third}) {
        EXPECT_TRUE(toast->isVisible());
        EXPECT_EQ(toast->x() + toast->width(), Right());
    }
    EXPECT_EQ(first->y(), Bottom() - first->height());
    // Neighbours overlap by 2 pixels. With the first at y 900 and a second 120 high, the second
    // starts at 900 - 118 = 782 and ends at 902.
    EXPECT_EQ(second->y(), first->y() - (second->height() - 2));
    EXPECT_EQ(third->y(), second->y() - (third->height() - 2));
    EXPECT_GT(second->height(), TFormNotification::MinHeight);

    QPointer<TFormNotification> middle = second;
    QTest::mouseClick(second->CloseButton(), Qt::LeftButton);
    // The toast leaves the list at once, before its window has been freed.
    EXPECT_EQ(FCenter.ActiveAlerts(), (std::vector<TFormNotification *>{first, third}));
    QTRY_VERIFY(middle.isNull()); // a closed toast frees itself
    // Waits because the toasts above the gap move down in an animation; the lowest one has no
    // reason to move.
    QTRY_COMPARE(third->y(), first->y() - (third->height() - 2));
    EXPECT_EQ(first->y(), Bottom() - first->height());
}

// The windows, transparent margins and all, lie wholly inside the screen's free area, as
// they are shown and after the stack closes up.
TEST_F(GuiNotification, EveryToastOfAStackLiesInsideTheAvailableArea)
{
    std::vector<TFormNotification *> toasts;
    for (const QString &text :
         {QStringLiteral("One"), QStringLiteral("Two"),
          QStringLiteral("Three, a text long enough to wrap over lines"), QStringLiteral("Four")})
        toasts.push_back(Show(text));
    const auto expectInside = [](const std::vector<TFormNotification *> &AToasts) {
        for (TFormNotification *toast : AToasts) {
            const QRect area = toast->screen()->availableGeometry();
            EXPECT_TRUE(area.contains(toast->frameGeometry()))
                << toast->Text().toStdString() << " at y " << toast->frameGeometry().y()
                << ", height " << toast->frameGeometry().height() << ", area bottom "
                << area.y() + area.height();
        }
    };
    expectInside(toasts);

    QTest::mouseClick(toasts.front()->CloseButton(), Qt::LeftButton);
    // Dropped before the event loop runs, since the closed toast frees itself there and the
    // pointer would dangle.
    toasts.erase(toasts.begin());
    Settle();
    expectInside(toasts);
}

// A file path has no space to wrap at: it wraps inside the toast all the same, and the toast
// stays inside the work area.
TEST_F(GuiNotification, ALongPathWrapsInsideTheToastInsideTheWorkArea)
{
    const QString text = QStringLiteral("Export to \"/home/merchant/Documents/exports/"
                                        "products_export_2024_05_01_10_30.csv\" failed.");
    TFormNotification *toast = Show(text);
    Settle();
    EXPECT_EQ(toast->Text(), text);
    EXPECT_TRUE(FWorkArea.contains(qeltest::ShownToastRect(toast)));
    const QLabel *label = toast->TextLabel();
    const int lines = qeltest::ExpectTextFitsLabel(label);
    EXPECT_GT(lines, 2);
    // The text's height plus 45 is a lower bound here, because a toast also has a minimum height.
    EXPECT_GE(toast->height(), label->heightForWidth(label->width()) + 45);
}

TEST_F(GuiNotification, SameNameUpdatesTheToastInPlace)
{
    TFormNotification *job = Show(QStringLiteral("Loading"), QStringLiteral("job"));
    TFormNotification *other = Show(QStringLiteral("Other"));
    const QPoint place = job->pos();
    TFormNotification *again =
        Show(QStringLiteral("Loaded, and this text is long enough to need more lines"),
             QStringLiteral("job"));
    // The same window is reused, so pointers to it stay good and the list keeps its order and
    // length.
    EXPECT_EQ(again, job);
    EXPECT_EQ(FCenter.ActiveAlerts(), (std::vector<TFormNotification *>{job, other}));
    EXPECT_EQ(job->Text(),
              QStringLiteral("Loaded, and this text is long enough to need more lines"));
    EXPECT_EQ(job->pos(), place);
    // Taller: the text height plus 45.
    EXPECT_EQ(job->height(), job->TextLabel()->heightForWidth(job->TextArea()->width()) + 45);
}

TEST_F(GuiNotification, ClickOnTheTextClosesAndRaisesOnClickOnceAfterTheEvent)
{
    Show(QStringLiteral("Other"));
    QPointer<TFormNotification> toast = Show(QStringLiteral("Click me"), QStringLiteral("click"));
    QTest::mouseClick(toast->TextLabel(), Qt::LeftButton);
    EXPECT_TRUE(FClicks.isEmpty()); // raised after the current event
    // The clicked toast is already out of the list although its click hasn't been reported yet.
    EXPECT_EQ(FCenter.ActiveAlerts().size(), 1u);
    QTRY_COMPARE(FClicks, QStringList{QStringLiteral("click")});
    QTRY_VERIFY(toast.isNull());
    // Keeps the event loop running after the first report, so that a second one would have time to
    // arrive and fail the count.
    Settle();
    EXPECT_EQ(FClicks.size(), 1);
}

TEST_F(GuiNotification, DraggedToastStaysOpenAndIsLeftOutOfTheStack)
{
    TFormNotification *first = Show(QStringLiteral("One"));
    TFormNotification *dragged = Show(QStringLiteral("Two"));
    TFormNotification *third = Show(QStringLiteral("Three"));
    // Establishes that the countdown was running, so that finding it stopped after the drag means
    // something.
    EXPECT_TRUE(dragged->StopShowTimer().isActive());

    QWidget *header = dragged->Header();
    const QPoint start(20, 10);
    QTest::mousePress(header, Qt::LeftButton, {}, start);
    // Taken as a global point before the move, since the header travels with the toast and its
    // local coordinates shift.
    const QPoint target = header->mapToGlobal(start) + QPoint(-300, -200);
    // In a move event no button is the cause, so the first button argument is NoButton, while the
    // second says that the left one is held down.
    QMouseEvent move(QEvent::MouseMove, header->mapFromGlobal(target), target, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &move);
    QTest::mouseRelease(header, Qt::LeftButton, {}, header->mapFromGlobal(target));
    const QPoint placed = dragged->pos();
    EXPECT_TRUE(dragged->IsUserMovedOrResized());
    EXPECT_FALSE(dragged->StopShowTimer().isActive());
    EXPECT_FALSE(dragged->CountDown()->isVisible());
    // The toast started flush with the right edge, so a drag of -300 leaves it exactly 300 to the
    // left of that place.
    EXPECT_EQ(placed.x(), Right() - dragged->width() - 300);

    QTest::mouseClick(first->CloseButton(), Qt::LeftButton);
    // The third drops to the very bottom: neither the closed toast nor the dragged one keeps a
    // place in the stack.
    QTRY_COMPARE(third->y(), Bottom() - third->height());
    Settle();
    EXPECT_EQ(dragged->pos(), placed);
    // A new toast stands on the newest one left in the stack.
    TFormNotification *fourth = Show(QStringLiteral("Four"));
    EXPECT_EQ(fourth->y(), third->y() - (fourth->height() - 2));
}

TEST_F(GuiNotification, RingClickHoldsTheToastOtherClosesAreRefused)
{
    // Both get 300 ms, so the click on the ring below has to come before that runs out.
    TFormNotification *held = Show(QStringLiteral("Held"), QString(), 300);
    TFormNotification *timed = Show(QStringLiteral("Timed"), QString(), 300);
    QPointer<TFormNotification> timedGuard = timed;
    EXPECT_EQ(held->StopShowTimer().interval(), 300);
    QTest::mouseClick(held->CountDown(), Qt::LeftButton, {},
                      QPoint(1, held->CountDown()->height() / 2));
    EXPECT_FALSE(held->StopShowTimer().isActive());
    EXPECT_FALSE(held->CountDown()->isVisible());

    // Once held, the toast refuses a plain close() and stays visible.
    EXPECT_FALSE(held->close());
    EXPECT_TRUE(held->isVisible());
    // The other one's time-out closes it.
    QTRY_VERIFY(timedGuard.isNull());
    EXPECT_EQ(FCenter.ActiveAlerts(), std::vector<TFormNotification *>{held});
}

TEST_F(GuiNotification, CancelDestroysTheFirstOfThatNameOthersKeepTheirPlaces)
{
    TFormNotification *a = Show(QStringLiteral("A"), QStringLiteral("a"));
    Show(QStringLiteral("B"), QStringLiteral("b"));
    TFormNotification *c = Show(QStringLiteral("C"));
    const QPoint place = c->pos();
    // A name that no toast has must change nothing.
    FCenter.Cancel(QStringLiteral("none"));
    EXPECT_EQ(FCenter.ActiveAlerts().size(), 3u);
    FCenter.Cancel(QStringLiteral("b"));
    EXPECT_EQ(FCenter.ActiveAlerts(), (std::vector<TFormNotification *>{a, c}));
    Settle();
    // Unlike closing by click, cancelling leaves a gap: after the time a move would take, the
    // toast above hasn't come down.
    EXPECT_EQ(c->pos(), place);
    EXPECT_EQ(a->height(), TFormNotification::MinHeight);
    FCenter.CancelAll();
    EXPECT_TRUE(FCenter.ActiveAlerts().empty());
}

TEST(GuiNotificationCenter, IdAndNotificationKind)
{
    TQelNotificationCenterInternal center;
    EXPECT_EQ(center.NotificationCenterID(), QStringLiteral("Internal"));
    auto notification = center.CreateNotification();
    // The Show helper above casts to this type without a check, which is sound only as long as
    // this holds.
    auto *internal = dynamic_cast<TQelNotificationInternal *>(notification.get());
    ASSERT_NE(internal, nullptr);
    // This default applies when no time-out is set, and 10000 ms is long enough for toasts to stay
    // up during the stacking tests.
    EXPECT_EQ(internal->ShowTimeout(), 10000);
}
} // namespace
