/*
 * Tests the frame base class, the child list view, the modal window and the progress overlay,
 * mostly through small subclasses that count hook calls. The fixture registers these subclasses by
 * name, because frames are looked up and created through the class registry, and cleans up the
 * registry, the modal function and the analytics tracker after each test. Modal tests swap the
 * modal loop for a lambda that inspects the window and returns a result at once; one test runs the
 * default loop and ends it from a timer. The overlay tests let the event loop run, since painting
 * and animation happen there.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "Form.Modal.h"
#include "Frame.Base.h"
#include "Frame.Progress.h"
#include "PaintCounter.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"
#include "Shopify.ViewModel.h"
#include "View.Child.h"

namespace {
// Counts the hooks and keeps the last update arguments.
class TCountingFrame : public TFrameBase
{
    Q_OBJECT
public:
    explicit TCountingFrame(QWidget *AOwner = nullptr) : TFrameBase(AOwner) {}

    int Shows = 0;
    int Hides = 0;
    int Setups = 0;
    int Created = 0;
    int Updates = 0;
    TModelArgs LastArgs;

protected:
    // Counts first and then calls the base, whose own work on showing still has to run. DoHide
    // follows the same pattern; without the base call there, the handler set with SetOnHide might
    // be lost.
    void DoShow() override
    {
        ++Shows;
        TFrameBase::DoShow();
    }
    void DoHide() override
    {
        ++Hides;
        TFrameBase::DoHide();
    }
    // Replaces the base hook and just counts. Two calls of Show in a row are expected to run it
    // once.
    void SetupView() override { ++Setups; }
    void AfterCreateView() override { ++Created; }
    void DoUpdateView(const TModelArgs &Args) override
    {
        ++Updates;
        // Takes a copy, because Args is a reference and the tests read the arguments after the
        // call has returned.
        LastArgs = Args;
    }
};

// A minimal concrete list view: it supplies a title and an apply bar and leaves the rest to
// TChildView. It has no view model, which the test of the edit codes depends on.
class TTestChildView : public TChildView
{
    Q_OBJECT
public:
    explicit TTestChildView(QWidget *AOwner = nullptr) : TChildView(AOwner) {}

protected:
    // The bar gets LayoutChanges as its parent, so it sits in the strip whose visibility and
    // geometry the apply bar test checks.
    TFrameBase *CreateApplyChangesView() override { return new TCountingFrame(LayoutChanges()); }
    QString GetViewTitle() override { return QStringLiteral("Things"); }
};

// A registered class that is no frame, so a lookup by its name has to fail because of its type and
// not because the name is missing.
class TPlainObject : public QObject
{
    Q_OBJECT
public:
    explicit TPlainObject(QObject *AParent = nullptr) : QObject(AParent) {}
};

// Registers the test classes and removes them afterwards.
class GuiFrameBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterFrameClass<TCountingFrame>(QStringLiteral("TCountingFrame"));
        RegisterFrameClass<TTestChildView>(QStringLiteral("TTestChildView"));
        qel::TClassRegistry::Instance().Register<TPlainObject>(QStringLiteral("TPlainObject"));
    }
    void TearDown() override
    {
        // One test unregisters TCountingFrame itself, so this loop can also meet a name that is
        // already gone.
        for (const char *name : {"TCountingFrame", "TTestChildView", "TPlainObject"})
            qel::TClassRegistry::Instance().Unregister(QString::fromLatin1(name));
        // Drops the function a test has set: its lambda captures locals of that test by reference,
        // and those no longer exist.
        SetFormModalFunction(nullptr);
        // The views report to the tracker; the next suite makes its own.
        qel::FreeAnalyticsTracker();
    }
};
} // namespace

TEST_F(GuiFrameBase, ShowAndHideRunTheirHooksOnlyOnTransitions)
{
    TCountingFrame frame;
    frame.Show();
    frame.Show();
    // The second Show found the frame already shown, so the hooks ran once for two calls.
    EXPECT_EQ(frame.Shows, 1);
    EXPECT_EQ(frame.Setups, 1);
    EXPECT_TRUE(frame.isVisible());

    int hidden = 0;
    // This handler runs besides the DoHide hook; both counts reach 1 for the two Hide calls below.
    frame.SetOnHide([&hidden, &frame](QObject *ASender) {
        EXPECT_EQ(ASender, &frame);
        ++hidden;
    });
    frame.Hide();
    frame.Hide();
    frame.Show();
    EXPECT_EQ(frame.Hides, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(frame.Shows, 2);

    // The platform's visibility is corrected even when no hook runs.
    frame.setVisible(false);
    // setVisible went past Hide, so the frame still regards itself as shown. Show therefore runs
    // no hook and Shows stays at 2, but the widget has to become visible again.
    frame.Show();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.Shows, 2);
}

TEST_F(GuiFrameBase, DataShownPassesTheReloadFlagOnlyForABooleanMessage)
{
    TCountingFrame frame;
    // A boolean message turns into one argument, named ReloadData, that holds the flag.
    TMessage<bool> reload(true);
    frame.OnViewModelMessaging(nullptr, qel::vmDataShown, &reload);
    ASSERT_EQ(frame.LastArgs.size(), 1u);
    EXPECT_EQ(frame.LastArgs[0].first, QStringLiteral("ReloadData"));
    EXPECT_EQ(frame.LastArgs[0].second, QVariant(true));

    // A message of another type, or none at all, still updates the view but passes no arguments.
    // With the first call that makes three updates.
    TMessage<QString> other(QStringLiteral("x"));
    frame.OnViewModelMessaging(nullptr, qel::vmDataShown, &other);
    EXPECT_TRUE(frame.LastArgs.empty());
    frame.OnViewModelMessaging(nullptr, qel::vmDataShown, nullptr);
    EXPECT_TRUE(frame.LastArgs.empty());
    EXPECT_EQ(frame.Updates, 3);

    // An edit code does not concern the data shown, so the count stays at 3.
    frame.OnViewModelMessaging(nullptr, qel::vmEditing, nullptr);
    EXPECT_EQ(frame.Updates, 3);
}

TEST_F(GuiFrameBase, FrameClassesAreFoundOnlyForRegisteredFrames)
{
    EXPECT_FALSE(TFrameBase::GetFrameViewClass(QStringLiteral("TMissingView")));
    // This name is registered, but its class does not derive from TFrameBase, so the answer is the
    // same as for an unknown name.
    EXPECT_FALSE(TFrameBase::GetFrameViewClass(QStringLiteral("TPlainObject")));
    // The child view lookup is stricter: TCountingFrame is a frame but not a TChildView.
    EXPECT_FALSE(TChildView::GetChildViewClass(QStringLiteral("TCountingFrame")));
    EXPECT_TRUE(TChildView::GetChildViewClass(QStringLiteral("TTestChildView")));

    const TFrameClass frameClass = TFrameBase::GetFrameViewClass(QStringLiteral("TCountingFrame"));
    ASSERT_TRUE(frameClass);
    // The frame is created without a parent, so the unique_ptr is what deletes it.
    std::unique_ptr<TFrameBase> frame(frameClass.Create());
    auto *counting = qobject_cast<TCountingFrame *>(frame.get());
    ASSERT_NE(counting, nullptr);
    // AfterCreateView has run by the time Create returns, while the frame is still hidden; showing
    // it is left to the caller.
    EXPECT_EQ(counting->Created, 1);
    EXPECT_FALSE(counting->isVisible());

    // A name unregistered later is no frame class any more.
    qel::TClassRegistry::Instance().Unregister(QStringLiteral("TCountingFrame"));
    EXPECT_FALSE(TFrameBase::GetFrameViewClass(QStringLiteral("TCountingFrame")));
}

TEST_F(GuiFrameBase, ListViewWithoutViewModelIgnoresEditCodes)
{
    std::unique_ptr<TFrameBase> view(
        TChildView::GetChildViewClass(QStringLiteral("TTestChildView")).Create());
    auto *child = qobject_cast<TChildView *>(view.get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->ViewModel(), nullptr);
    EXPECT_EQ(child->LabelTitle()->text(), QStringLiteral("Things"));
    ASSERT_NE(child->ApplyChangesView(), nullptr);
    // With no view model to ask about changes, neither edit code may bring up the apply bar.
    child->OnViewModelMessaging(nullptr, qel::vmEditing, nullptr);
    child->OnViewModelMessaging(nullptr, qel::vmEditEnded, nullptr);
    EXPECT_FALSE(child->ApplyChangesView()->VisibleState());

    // The refresh codes show and hide the overlay.
    child->OnViewModelMessaging(nullptr, qel::vmBeforeRefresh, nullptr);
    // Progress() does not give a QWidget, hence the cast. The view itself is not shown in this
    // test, so isVisible would be false for its children; isVisibleTo asks whether the overlay
    // would appear together with the view.
    EXPECT_TRUE(dynamic_cast<QWidget *>(child->Progress())->isVisibleTo(child));
    child->OnViewModelMessaging(nullptr, qel::vmAfterRefresh, nullptr);
    EXPECT_FALSE(dynamic_cast<QWidget *>(child->Progress())->isVisibleTo(child));
}

TEST_F(GuiFrameBase, DictionaryDropsFramesFreedElsewhere)
{
    TDictionaryFrames frames;
    auto *first = new TCountingFrame;
    // A QPointer becomes null when its object is deleted, which later proves that ClearAndFree
    // freed the frame and did not just forget it.
    QPointer<TCountingFrame> second = new TCountingFrame;
    frames.Add(QStringLiteral("first"), first);
    frames.Add(QStringLiteral("second"), second);
    // Deleted behind the dictionary's back. The entry has to go by itself, or ClearAndFree would
    // delete the same frame a second time.
    delete first;
    EXPECT_FALSE(frames.ContainsKey(QStringLiteral("first")));
    EXPECT_EQ(frames.Count(), 1);
    frames.ClearAndFree();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(frames.Count(), 0);

    // An extracted frame stays alive and is no longer watched.
    auto *kept = new TCountingFrame;
    frames.Add(QStringLiteral("kept"), kept);
    // Extract hands the frame back to the caller, so the ClearAndFree that follows must not reach
    // it and the test deletes it itself.
    EXPECT_EQ(frames.Extract(QStringLiteral("kept")), kept);
    frames.ClearAndFree();
    EXPECT_FALSE(kept->isVisible());
    delete kept;
}

TEST_F(GuiFrameBase, ModalWindowLeavesTheCallersContentIntact)
{
    QWidget owner;
    // A stack object: if it were still a child of the window when that is destroyed, Qt would call
    // delete on it. The null parent checked below shows that it was let go in time.
    TCountingFrame content;
    QWidget *shownIn = nullptr;
    SetFormModalFunction([&shownIn, &content](QWidget *AForm) {
        shownIn = AForm;
        EXPECT_EQ(content.window(), AForm);
        // The size is rounded to whole pixels: 299.6 by 200.2 becomes 300 by 200. Cutting off the
        // fraction would give 299, and rounding up would give 201.
        EXPECT_EQ(AForm->size(), QSize(300, 200));
        return mrOk;
    });
    EXPECT_EQ(TFormModal::ShowDialog(&owner, &content, QSizeF(299.6, 200.2)), mrOk);
    EXPECT_NE(shownIn, nullptr);
    EXPECT_EQ(content.parentWidget(), nullptr);
    EXPECT_EQ(content.Shows, 1);
    EXPECT_EQ(content.Hides, 1);
}

TEST_F(GuiFrameBase, ModalWindowOfAClassFreesItsContentAfterTheWindow)
{
    // Turns null once the content is destroyed. Here the dialog creates the content from a class
    // and has to free it too, unlike content handed in by a caller.
    QPointer<TFrameBase> content;
    SetFormModalFunction([&content](QWidget *AForm) {
        auto *form = qobject_cast<TFormModal *>(AForm);
        content = form ? form->Content() : nullptr;
        return mrCancel;
    });
    EXPECT_EQ(TFormModal::ShowDialog(
                  nullptr, TFrameBase::GetFrameViewClass(QStringLiteral("TCountingFrame"))),
              mrCancel);
    EXPECT_TRUE(content.isNull());

    // An unknown class shows an empty window.
    bool shown = false;
    SetFormModalFunction([&shown](QWidget *AForm) {
        shown = qobject_cast<TFormModal *>(AForm) && !static_cast<TFormModal *>(AForm)->Content();
        return mrCancel;
    });
    TFormModal::ShowDialog(nullptr, TFrameBase::GetFrameViewClass(QStringLiteral("TNone")));
    EXPECT_TRUE(shown);
}

TEST_F(GuiFrameBase, DefaultModalLoopEndsWithTheWindowsResult)
{
    TFormModal form;
    // The zero timer fires once an event loop runs, which is inside ShowFormModal. Setting the
    // result ends that loop; without it the call would wait for a user.
    QTimer::singleShot(0, &form, [&form] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.windowModality(), Qt::WindowModal);
        form.SetModalResult(mrYes);
    });
    EXPECT_EQ(ShowFormModal(&form), mrYes);

    TFormModal closed;
    // Closing the window without setting a result counts as mrCancel.
    QTimer::singleShot(0, &closed, [&closed] { closed.close(); });
    EXPECT_EQ(ShowFormModal(&closed), mrCancel);
}

// The content takes the whole client; the apply bar's place lies over its bottom only while
// the bar is shown, and takes no clicks otherwise.
TEST_F(GuiFrameBase, ApplyBarPlaceTakesNoRoomWhileTheBarIsHidden)
{
    std::unique_ptr<TFrameBase> view(
        TChildView::GetChildViewClass(QStringLiteral("TTestChildView")).Create());
    auto *child = qobject_cast<TChildView *>(view.get());
    ASSERT_NE(child, nullptr);
    auto *content = new QWidget(child->LayoutClient());
    static_cast<QVBoxLayout *>(child->LayoutClient()->layout())->addWidget(content, 1);
    child->resize(456, 404);
    child->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(child));
    QWidget *client = child->LayoutClient();
    QWidget *place = child->LayoutChanges();
    // A point in the middle, 10 pixels above the lower edge: within the 48 pixels of the bar while
    // it is shown, and on the content otherwise.
    const QPoint bottom(client->width() / 2, client->height() - 10);

    EXPECT_EQ(content->geometry().bottom(), client->rect().bottom());
    EXPECT_FALSE(place->isVisible());
    EXPECT_EQ(client->childAt(bottom), content);

    // The bar alone is shown here; the place around it has to follow, and has to go away again
    // with Hide.
    child->ApplyChangesView()->Show();
    EXPECT_TRUE(place->isVisible());
    // The place spans the full width and ends at the lower edge, so in a client 300 high it would
    // start at 252. The content still reaches the bottom, so the place lies over it and takes no
    // row of the layout.
    EXPECT_EQ(place->geometry(), QRect(0, client->height() - 48, client->width(), 48));
    // childAt gives the deepest child at the point, which may be the bar, something in it, or the
    // place itself.
    EXPECT_TRUE(place->isAncestorOf(client->childAt(bottom)) || client->childAt(bottom) == place);
    EXPECT_EQ(content->geometry().bottom(), client->rect().bottom());

    child->ApplyChangesView()->Hide();
    EXPECT_FALSE(place->isVisible());
    EXPECT_EQ(client->childAt(bottom), content);
}

// Collects the distinct pixel values of the image; an image without pixels gives 0.
int ColourCount(const QImage &AImage)
{
    QSet<QRgb> colours;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            colours.insert(AImage.pixel(x, y));
    return int(colours.size());
}

// While a list refreshes, its overlay shows an indicator that turns.
TEST_F(GuiFrameBase, ProgressOverlayShowsARunningIndicator)
{
    QWidget host;
    host.resize(400, 300);
    auto *progress = new TFrameProgress(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    progress->ShowSplash();
    // Found by its object name, so renaming the widget inside the frame makes this test stop at
    // the next check.
    auto *indicator = progress->findChild<QWidget *>(QStringLiteral("AniIndicator"));
    ASSERT_NE(indicator, nullptr);
    ASSERT_TRUE(indicator->isVisible());
    const QImage first = indicator->grab().toImage();
    // A blank widget gives one colour and a flat shape on a background gives two, so more than two
    // needs real drawing.
    EXPECT_GT(ColourCount(first), 2) << "the indicator draws nothing";
    EXPECT_TRUE(progress->IsAnimating());
    bool turned = false;
    // Polls at most 100 times with 20 ms between, about two seconds, and stops at the first
    // picture that differs. A slow machine gets its time without delaying a normal run.
    for (int tick = 0; tick < 100 && !turned; ++tick) {
        QTest::qWait(20);
        turned = indicator->grab().toImage() != first;
    }
    EXPECT_TRUE(turned) << "the indicator stands still";
    progress->HideSplash();
    EXPECT_FALSE(progress->IsAnimating());
    EXPECT_FALSE(progress->isVisible());
}

namespace {
struct OverlayCase
{
    const char *Name;
    // The refresh ends within the call that began it, as a page from the cache does.
    bool EndsInTheSameCall;
};

void PrintTo(const OverlayCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class GuiProgressOverlay : public ::testing::TestWithParam<OverlayCase>
{
};
} // namespace

// The overlay paints as soon as the list waits, and never for a refresh that was over before
// the window could be painted: that would paint the whole window over an empty list.
TEST_P(GuiProgressOverlay, PaintsOnlyWhenTheRefreshOutlastsItsCall)
{
    const OverlayCase &c = GetParam();
    QWidget host;
    host.resize(400, 300);
    auto *progress = new TFrameProgress(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Lets the paints caused by showing the host finish before the counter is made, so they are
    // not counted.
    QTest::qWait(20);
    const qel::test::TPaintCounter counter(progress);
    progress->ShowSplash();
    // ShowSplash may schedule a paint but not perform it; otherwise even a refresh that ends at
    // once would flash the overlay.
    EXPECT_EQ(counter.Paints(), 0) << "the overlay painted inside the call that showed it";
    if (c.EndsInTheSameCall)
        progress->HideSplash();
    // Gives the event loop time for scheduled paints. When the splash was hidden before this
    // point, none may be left to run.
    QTest::qWait(50);
    if (c.EndsInTheSameCall) {
        EXPECT_EQ(counter.Paints(), 0);
        EXPECT_FALSE(progress->isVisible());
    } else {
        // At least one and no exact number, since the running indicator can cause further paints
        // within the 50 ms.
        EXPECT_GE(counter.Paints(), 1);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_TRUE(progress->IsAnimating());
        progress->HideSplash();
    }
}

INSTANTIATE_TEST_SUITE_P(Refreshes, GuiProgressOverlay,
                         ::testing::Values(OverlayCase{"PageFromTheCache", true},
                                           OverlayCase{"PageFromTheStore", false}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

#include "GuiFrameBaseTest.moc"
