/*
 * Drives the running program through its collections and locations lists with real mouse and key
 * events, then checks both what the widgets show and which queries the store received. A test
 * starts the program, opens a list through its menu action, picks a row by a field's value, clicks
 * it and reads the detail frames. Loading is asynchronous, so results are polled for with WaitFor,
 * while Pump gives a fixed time for painting or for showing that nothing more happens. The log of
 * store requests keeps growing during a test, so checks on new traffic first note a count or size
 * and compare against it.
 */
#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "Child.Collections.h"
#include "Child.Locations.h"
#include "Control.ConditionRules.h"
#include "Frame.Base.h"
#include "Frame.Collection.Conditions.h"
#include "Frame.Filter.Locations.h"
#include "Frame.Location.Details.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Core.h"
#include "Shopify.Grid.Thumbs.h"
#include "WinHarness.h"

namespace {
// Holds the steps both lists share and no data of its own: the view is passed to each helper that
// needs it, and the request helpers read the harness's log afresh on each call.
class WinCollectionsTest : public qel::WinHarnessTest
{
protected:
    // Returns the view once it can be used, or null when the menu action fails or the wait runs
    // out, so callers assert on the result before going on. Ready means visible with an active
    // data set of at least one record; a list that stays empty therefore counts as not opened.
    template <class T> T *OpenList(const char *AAction, const char *AClass)
    {
        if (!TriggerMenuItem(QString::fromLatin1(AAction)))
            return nullptr;
        // Declared outside the lambda because each poll looks the view up again, which finds a
        // widget created some time after the menu action. If the lookup by name gives nothing, a
        // widget of type T is taken instead.
        T *view = nullptr;
        const bool shown = WaitFor([&] {
            view = FindWidget<T>(QString::fromLatin1(AClass));
            if (!view)
                for (QWidget *widget : QApplication::allWidgets())
                    if (auto *candidate = qobject_cast<T *>(widget))
                        view = candidate;
            // The order matters: the view and its view model are tested for null before anything
            // is read through them.
            return view && view->isVisible() && view->ViewModel() &&
                   view->ViewModel()->ViewData()->Active() &&
                   view->ViewModel()->ViewData()->RecordCount() > 0;
        });
        return shown ? view : nullptr;
    }
    // The first row of the list whose field AField answers APredicate; -1 when none.
    static int FindRow(TChildDetailsList *AView, const char *AField,
                       const std::function<bool(const QVariant &)> &APredicate)
    {
        // The result is a row of the data set. ClickRow uses the same number as a row of the
        // grid's model, so the two must be in the same order.
        TQelDataSet *data = AView->ViewModel()->ViewData();
        const int field = data->FieldByName(QString::fromLatin1(AField))->Index();
        for (int row = 0; row < data->RowCount(); ++row)
            if (APredicate(data->RowValue(row, field)))
                return row;
        return -1;
    }
    // Clicks row ARow until the list's current record is that row: on a busy display the first
    // click can land while the grid still lays out its rows.
    static void ClickRow(TChildDetailsList *AView, int ARow)
    {
        TQelGrid *grid = AView->Grid();
        const bool focused = WaitFor([&] {
            // Checked before clicking, so a row that is already current gets no click, and an
            // earlier click that took effect late ends the wait without another one.
            if (AView->ViewModel()->ViewData()->CurrentRow() == ARow)
                return true;
            const QModelIndex index = grid->model()->index(ARow, 1);
            // Scrolling comes first because visualRect answers in viewport coordinates: for a row
            // out of view the centre would lie outside the viewport and the click would miss it.
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(index).center());
            Pump(100);
            return AView->ViewModel()->ViewData()->CurrentRow() == ARow;
        });
        EXPECT_TRUE(focused) << "row " << ARow << " never became the current record";
        Pump(50);
    }
    // Finds the tab by the frame class name kept in its tab data, so the check does not depend on
    // the caption. A name that no tab carries clicks nothing.
    static void ClickTab(TChildDetailsList *AView, const QString &AClassName)
    {
        QTabBar *bar = AView->DetailsTabs()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabData(i).toString() == AClassName)
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        Pump(50);
    }
    // Requests of the collection-products lookup among those received so far.
    int CollectionProductsRequests() const
    {
        // Counts from the start of the log, so a test takes the number before an action and
        // compares it afterwards.
        int count = 0;
        for (const QJsonValue &request : StoreRequests())
            if (QueryOf(request).contains(QStringLiteral("collection(id:")))
                ++count;
        return count;
    }
    // The last query with the text among the requests from index AFrom on ("" when none).
    QString LastQueryWith(const QString &AText, qsizetype AFrom = 0) const
    {
        // Works on one copy of the log from the newest request back. With 7 requests and AFrom 5
        // it looks at 6, then 5. When AFrom equals the size, nothing has arrived since and the
        // result is empty, which lets callers poll until it is not.
        const QJsonArray requests = StoreRequests();
        for (qsizetype i = requests.size() - 1; i >= AFrom; --i)
            if (QueryOf(requests.at(i)).contains(AText))
                return QueryOf(requests.at(i));
        return QString();
    }
    // Gives null when the view has no such frame or it is of another type, so the caller asserts
    // before use.
    TFrameCollectionConditions *Conditions(TChildDetailsList *AView) const
    {
        return qobject_cast<TFrameCollectionConditions *>(
            AView->DetailsFrames()->Value(QStringLiteral("TFrameCollectionConditions")));
    }
};

const QString ConditionsTab = QStringLiteral("TFrameCollectionConditions");

// Follows one conditions frame through both kinds of collection: a smart one shows rules and hides
// the product search, a manual one shows products and the search but no rules.
TEST_F(WinCollectionsTest, CollectionsShowWithThumbnailsAndSmartRules)
{
    ASSERT_TRUE(StartProgram());
    auto *view = OpenList<TChildCollections>("aCollections", "TChildCollections");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Grid()->objectName(), QStringLiteral("CollectionsG"));
    // The thumbnails are looked up under the grid's object name, which is why that name is checked
    // just before.
    const std::shared_ptr<IGridThumbsItem> thumbs =
        Core()->GridThumbsManager()->FindItem(QStringLiteral("CollectionsG"));
    ASSERT_TRUE(thumbs);
    // Taken before the wait and used just in its failure message: -1 there tells that no picture
    // was present at the start.
    const int withImage = FindRow(view, "image", [&](const QVariant &AID) {
        return thumbs->GetThumb(AID.toString()) != nullptr;
    });
    EXPECT_TRUE(WaitFor([&] {
        return FindRow(view, "image", [&](const QVariant &AID) {
                   return thumbs->GetThumb(AID.toString()) != nullptr;
               }) >= 0;
    })) << withImage;
    // The pictures settle: none still loading, some real.
    auto *own = dynamic_cast<TGridThumbsItem *>(thumbs.get());
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(WaitFor(
        [&] {
            // A row's picture can be absent, the loading image, the "no picture" image or a real
            // one. One loading image fails the whole poll; absent and "no picture" rows are passed
            // over. Three rows holding a real picture, "no picture" and nothing give real = 1, and
            // the wait ends.
            int real = 0;
            for (int row = 0; row < view->Grid()->Model()->rowCount(); ++row) {
                const QImage *picture =
                    own->GetThumb(view->Grid()->Model()->index(row, 0).data().toString());
                // Compares the image contents, not the pointers, so a copy of the loading image is
                // recognised too.
                if (picture && *picture == own->BitmapLoad())
                    return false;
                real += picture && *picture != own->BitmapNo() ? 1 : 0;
            }
            return real > 0;
        },
        20000));
    Pump(300);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("CollectionsList")));
    // The columns fill the grid's width, give or take the rounding of each column.
    EXPECT_LE(std::abs(qel::ShownColumnsWidth(view->Grid()) - view->Grid()->viewport()->width()),
              view->Grid()->Model()->ColumnCount());

    const int smart =
        FindRow(view, "isCustom", [](const QVariant &AValue) { return !AValue.toBool(); });
    ASSERT_GE(smart, 0);
    ClickRow(view, smart);
    ClickTab(view, ConditionsTab);
    TFrameCollectionConditions *frame = Conditions(view);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !frame->RuleRows().isEmpty(); }));
    EXPECT_FALSE(frame->LayoutSearch()->isVisible());
    // Two booleans that differ mean exactly one of the radio buttons is checked.
    EXPECT_NE(frame->RadioAll()->isChecked(), frame->RadioAny()->isChecked());
    for (TConditionRules *row : frame->RuleRows())
        EXPECT_FALSE(row->Column().isEmpty());
    Pump(300);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("CollectionConditions")));

    const int manual =
        FindRow(view, "isCustom", [](const QVariant &AValue) { return AValue.toBool(); });
    ASSERT_GE(manual, 0);
    ClickRow(view, manual);
    // The frame is the one fetched for the smart collection. Waiting for products lets it switch
    // to the new row before the checks that the search shows and the old rules are gone.
    ASSERT_TRUE(WaitFor([&] { return frame->ProductsList()->count() > 0; }));
    EXPECT_TRUE(frame->LayoutSearch()->isVisible());
    EXPECT_TRUE(frame->RuleRows().isEmpty());

    // Enter asks the store for products; Backspace empties the results.
    QLineEdit *edit = frame->SearchEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("a"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return frame->SearchList()->count() > 0; }));
    EXPECT_TRUE(LastQueryWith(QStringLiteral("products(")).contains(QStringLiteral("query:")));
    Pump(300);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("CollectionProducts")));
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Checked with no wait, so the results must be emptied while the key press itself is handled.
    EXPECT_EQ(frame->SearchList()->count(), 0);
}

// Checks that a detail tab asks the store when it is first shown for a row, not when the row
// changes behind it, and that coming back to it sends nothing new.
TEST_F(WinCollectionsTest, EachTabLoadsOncePerRowWhenFirstShown)
{
    ASSERT_TRUE(StartProgram());
    auto *view = OpenList<TChildCollections>("aCollections", "TChildCollections");
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->ViewModel()->ViewData()->RecordCount(), 2);
    // Another tab must be in front before the row changes; with the conditions tab showing, the
    // click on row 1 could load it at once.
    ClickTab(view, QStringLiteral("TFrameCollectionMeta"));
    Pump(300);
    const int before = CollectionProductsRequests();
    ClickRow(view, 1);
    // That no request comes cannot be polled for, so the test lets a fixed time pass and then
    // compares the count.
    Pump(500);
    EXPECT_EQ(CollectionProductsRequests(), before);

    ClickTab(view, ConditionsTab);
    ASSERT_TRUE(WaitFor([&] { return CollectionProductsRequests() == before + 1; }));
    ClickTab(view, QStringLiteral("TFrameCollectionMeta"));
    ClickTab(view, ConditionsTab);
    // Time for a second, unwanted request to arrive; the count must still be one above the start.
    Pump(500);
    EXPECT_EQ(CollectionProductsRequests(), before + 1);
}

// Applies changed filter flags, then clears them, and reads the outcome from the queries sent
// rather than from the rows listed.
TEST_F(WinCollectionsTest, LocationsDrawerSendsTheStatusFlags)
{
    ASSERT_TRUE(StartProgram());
    auto *view = OpenList<TChildLocations>("aLocations", "TChildLocations");
    ASSERT_NE(view, nullptr);
    // The defaults ask for the inactive locations too.
    EXPECT_TRUE(LastQueryWith(QStringLiteral("locations("))
                    .contains(QStringLiteral("includeInactive: true")));
    Pump(300);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("LocationsList")));

    QTest::mouseClick(view->ButtonFilter(), Qt::LeftButton);
    auto *filter = qobject_cast<TFrameFilterLocations *>(view->FilterFrame());
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(WaitFor([&] { return filter->isVisible(); }));
    // This click ticks the active box, which starts unticked: ticked, the query drops
    // includeInactive. The click on the legacy box likewise adds includeLegacy.
    QTest::mouseClick(filter->ActiveBox(), Qt::LeftButton);
    QTest::mouseClick(filter->LegacyBox(), Qt::LeftButton);
    filter->EditFilter()->setFocus();
    QTest::keyClicks(filter->EditFilter(), QStringLiteral("Depot"));
    // Noted right before Apply, so the query sent when the list opened cannot be taken for the new
    // one.
    const qsizetype sent = StoreRequests().size();
    QTest::mouseClick(filter->ButtonApply(), Qt::LeftButton);
    // Other requests (the background fills) may come first.
    ASSERT_TRUE(
        WaitFor([&] { return !LastQueryWith(QStringLiteral("locations("), sent).isEmpty(); }));
    QString query = LastQueryWith(QStringLiteral("locations("), sent);
    EXPECT_FALSE(query.contains(QStringLiteral("includeInactive")));
    EXPECT_TRUE(query.contains(QStringLiteral("includeLegacy: true")));
    // Accepts the argument with or without a space after the colon, and leaves the closing quote
    // out so that text may follow the typed word.
    EXPECT_TRUE(query.contains(QStringLiteral("query: \"Depot")) ||
                query.contains(QStringLiteral("query:\"Depot")))
        << query.toStdString();
    EXPECT_FALSE(filter->isVisible());

    // Clear goes back to the defaults: inactive ones in, legacy ones out.
    QTest::mouseClick(view->ButtonFilter(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return filter->isVisible(); }));
    // The reopened drawer still holds the applied choice, so Clear has a changed state to reset.
    EXPECT_TRUE(filter->ActiveBox()->IsChecked());
    // A fresh mark: from the older one, the query sent by Apply would already satisfy the wait.
    const qsizetype applied = StoreRequests().size();
    QTest::mouseClick(filter->ButtonClear(), Qt::LeftButton);
    ASSERT_TRUE(
        WaitFor([&] { return !LastQueryWith(QStringLiteral("locations("), applied).isEmpty(); }));
    query = LastQueryWith(QStringLiteral("locations("), applied);
    EXPECT_TRUE(query.contains(QStringLiteral("includeInactive: true")));
    EXPECT_FALSE(query.contains(QStringLiteral("includeLegacy")));
}

// Needs a location in the store's data whose isActive is false; without one the test stops at the
// row check.
TEST_F(WinCollectionsTest, InactiveLocationShowsItsDeactivationDate)
{
    ASSERT_TRUE(StartProgram());
    auto *view = OpenList<TChildLocations>("aLocations", "TChildLocations");
    ASSERT_NE(view, nullptr);
    const int inactive =
        FindRow(view, "isActive", [](const QVariant &AValue) { return !AValue.toBool(); });
    ASSERT_GE(inactive, 0);
    ClickRow(view, inactive);
    auto *details = qobject_cast<TFrameLocationDetails *>(
        view->DetailsFrames()->Value(QStringLiteral("TFrameLocationDetails")));
    ASSERT_NE(details, nullptr);
    // The frame may exist before its values do, so the wait is for the date's text and not for the
    // frame.
    ASSERT_TRUE(WaitFor([&] {
        return !details->Grid()->GetRowValue(QStringLiteral("deactivatedAt")).toString().isEmpty();
    }));
    // The demo connection does not show IDs.
    EXPECT_EQ(details->Grid()->Rows().first()->TagString(), QStringLiteral("name"));

    ClickTab(view, QStringLiteral("TFrameLocationAddress"));
    Pump(300);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("LocationAddress")));
}
} // namespace
