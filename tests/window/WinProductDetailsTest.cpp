/*
 * Drives the detail tabs of the products list with simulated mouse and keyboard input, then
 * compares the widgets with the data behind them and with the calls an emulated store received. A
 * test usually focuses or ticks rows, shows a tab, edits in it, waits for the apply bar and clicks
 * Apply. The call log is marked just before such a click, so what is read afterwards belongs to
 * that action. The store is also queried directly to find a product that has the options, media or
 * collections a test needs. The parameterized part at the end makes every tab, closes the program
 * and checks that the objects are gone.
 */
#include <map>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "Child.Products.h"
#include "Frame.ApplyChanges.h"
#include "Frame.Product.Collections.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Media.h"
#include "Frame.Product.Meta.h"
#include "Frame.Product.Options.h"
#include "Qel.DataSet.Model.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.TokenEdit.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Qel.Notification.h"
#include "Shopify.Core.h"
#include "Shopify.Dialogs.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.ListBoxItem.Image.h"
#include "Shopify.ViewModel.Products.h"
#include "View.Main.h"
#include "WinProductsList.h"

namespace {
// These strings serve both as keys for showing a tab or asking for its frame and as the values
// compared with a frame's ClassName(), so they must match the class names exactly.
const QString KDetails = QStringLiteral("TFrameProductDetails");
const QString KOptions = QStringLiteral("TFrameProductOptions");
const QString KCollections = QStringLiteral("TFrameProductCollections");
const QString KMedia = QStringLiteral("TFrameProductMedia");
const QString KMeta = QStringLiteral("TFrameProductMeta");

using qel::TStoreCall;

// The detail tabs of the products list in the running program, driven through their widgets.
class WinProductDetailsTest : public qel::WinProductsListTest
{
protected:
    // A failed ASSERT inside OpenProducts returns from that helper alone. The wrapper makes SetUp
    // stop too, and GoogleTest then skips the test body instead of running it on a list that did
    // not open.
    void SetUp() override
    {
        qel::WinProductsListTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenProducts(50));
    }

    // Clicks the middle of the row's first column. The event goes to the viewport because item
    // views take mouse input there and visualRect is in viewport coordinates, so the row has to be
    // in view. A second call on the same row takes the tick off again.
    void Tick(int ARow)
    {
        const QModelIndex cell = Grid()->Model()->index(ARow, 0);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(cell).center());
    }
    QStringList TabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < List()->TabDetails()->count(); ++i)
            texts << List()->TabDetails()->tabText(i);
        return texts;
    }

    // A store product with the most options, media and custom collections asked for.
    QJsonArray StoreProducts() const
    {
        // The limits bound what tests can ask for: a predicate sees at most 20 products, with up
        // to 3 media and 5 collections each. Asking for 4 media would match no product.
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ products(first: 20) { edges { node { id title options { name values } "
            "media(first: 3) { edges { node { mediaContentType } } } "
            "collections(first: 5) { edges { node { id ruleSet { appliedDisjunctively } } } } } } "
            "} }"));
        // ASSERT cannot be used in a function that returns a value, so an error reply is recorded
        // as a failure and the code goes on. Without the expected data the chain of lookups ends
        // in an empty array.
        EXPECT_FALSE(reply.contains(QStringLiteral("errors")))
            << QJsonDocument(reply).toJson().left(600).toStdString();
        return reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
            .toArray();
    }
    // Counts the edges that came back for the named list, so the query's limit caps the result. A
    // name absent from the node gives an undefined value, which turns into an empty array and 0.
    static int CountOf(const QJsonValue &ANode, const char *AList)
    {
        return int(ANode[QString::fromLatin1(AList)][QStringLiteral("edges")].toArray().size());
    }
    // Returns the ID of the first product in reply order that the predicate accepts, or an empty
    // string if none does; callers assert on that. The search stops at the match, so whatever the
    // predicate stored in its captures last belongs to the returned product.
    QString ProductWith(const std::function<bool(const QJsonValue &)> &APredicate) const
    {
        for (const QJsonValue &edge : StoreProducts())
            if (APredicate(edge[QStringLiteral("node")]))
                return edge[QStringLiteral("node")][QStringLiteral("id")].toString();
        return QString();
    }
};

TEST_F(WinProductDetailsTest, EveryDetailTabIsThereInOrderWithItsCaption)
{
    // Qt reads a single ampersand in a tab caption as a shortcut marker. The text is therefore
    // stored with two and shown with one.
    EXPECT_EQ(TabTexts(), (QStringList{QStringLiteral("Details"), QStringLiteral("Options"),
                                       QStringLiteral("Collections"), QStringLiteral("Media"),
                                       QStringLiteral("SEO && Tags")}));
    // Asking by name makes a frame that does not exist yet, so this also proves that each of the
    // five can be created.
    for (const QString &name : {KDetails, KOptions, KCollections, KMedia, KMeta})
        EXPECT_NE(List()->DetailsFrame(name), nullptr) << name.toStdString();
    EXPECT_FALSE(List()->TabDetails()->tabIcon(0).isNull());
}

TEST_F(WinProductDetailsTest, OnlyTheShownTabsFrameIsMadeAtTheStartAndEveryOtherOnceWhenAsked)
{
    // The dictionary is watched directly, because asking the list for a frame by name would create
    // it and spoil the check.
    const TDictionaryFrames *made = List()->DetailsFrames();
    ASSERT_TRUE(WaitFor([made] { return made->Count() > 0; }));
    // The first frame is already there; the extra time gives an unwanted second one the chance to
    // appear before the keys are compared.
    Pump(300);
    EXPECT_EQ(made->Keys(), QStringList{KDetails});

    // A click on a tab and a call by name each make the one frame asked for.
    ASSERT_TRUE(ShowTab(KOptions));
    EXPECT_EQ(made->Keys(), (QStringList{KDetails, KOptions}));
    TFrameBase *media = List()->DetailsFrame(KMedia);
    ASSERT_NE(media, nullptr);
    // Keys come back in alphabetical order, not in order of creation: Media was made after Options
    // but stands before it.
    EXPECT_EQ(made->Keys(), (QStringList{KDetails, KMedia, KOptions}));

    // Asked again in both ways, every frame stays the one made first.
    std::map<QString, TFrameBase *> first;
    for (const QString &name : {KDetails, KOptions, KCollections, KMedia, KMeta})
        first[name] = List()->DetailsFrame(name);
    EXPECT_EQ(first[KMedia], media);
    // Goes through the tabs in the reverse order and by click, where the loop above asked by name,
    // so both ways are compared on the same frames.
    for (const QString &name : {KMeta, KCollections, KMedia, KOptions, KDetails}) {
        ASSERT_TRUE(ShowTab(name)) << name.toStdString();
        EXPECT_EQ(List()->DetailsFrame(name), first[name]) << name.toStdString();
    }
    EXPECT_EQ(made->Count(), 5);
    // The dictionary holds one frame per key and could not reveal a duplicate. Counting by class
    // name in the widget tree would.
    for (const QString &name : {KDetails, KOptions, KCollections, KMedia, KMeta}) {
        int frames = 0;
        for (const TFrameBase *frame : List()->TabDetails()->findChildren<TFrameBase *>())
            frames += frame->ClassName() == name ? 1 : 0;
        EXPECT_EQ(frames, 1) << name.toStdString();
    }
}

TEST_F(WinProductDetailsTest, ATypedTitleShowsTheApplyBarAndApplySendsOnlyThatField)
{
    const QString id = RowIDs().value(3);
    ASSERT_TRUE(FocusProduct(id));
    ASSERT_TRUE(ShowTab(KDetails));
    auto *details = Tab<TFrameProductDetails>(KDetails);
    ASSERT_NE(details, nullptr);
    auto *title = qobject_cast<QLineEdit *>(RowEditor(details->Grid(), "title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(),
              Products()->ViewData()->FieldByName(QStringLiteral("title"))->AsString());
    EXPECT_FALSE(title->text().isEmpty());
    // Filling the editor from the focused record must not count as a change, so the bar has to
    // stay hidden until something is typed.
    EXPECT_FALSE(ApplyBarShown());

    TypeInto(title, QStringLiteral("Weekend tote"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductDetailsTest.Details")));
    Mark();
    ClickApply();
    ASSERT_TRUE(WaitFor([&] { return !Calls(QStringLiteral("productUpdate")).isEmpty(); }));
    ASSERT_TRUE(WaitSaved());
    // The wait above ends at the first update. This pause lets a surplus one arrive, so that the
    // count of 1 below means something.
    Pump(300);
    const QList<TStoreCall> updates = Calls(QStringLiteral("productUpdate"));
    ASSERT_EQ(updates.size(), 1);
    QJsonObject input = Input(updates.first());
    // take() removes the ID from the object while checking it. What remains is then compared as a
    // whole, so any field sent besides the title fails the test.
    EXPECT_EQ(input.take(QStringLiteral("id")).toString(), id);
    EXPECT_EQ(input, (QJsonObject{{QStringLiteral("title"), QStringLiteral("Weekend tote")}}));
}

TEST_F(WinProductDetailsTest, TwoTickedRowsGetATypedVendorInOneBulkOperation)
{
    Tick(1);
    Tick(2);
    // Two ticked rows switch the details to the mass editor. The tab must not be used before that,
    // or the typed vendor would go to the single focused product.
    ASSERT_TRUE(
        WaitFor([this] { return List()->ActiveViewID() == QStringLiteral("mass_editor"); }));
    ASSERT_TRUE(ShowTab(KDetails));
    auto *details = Tab<TFrameProductDetails>(KDetails);
    QWidget *vendor = RowEditor(details->Grid(), "vendor");
    ASSERT_NE(vendor, nullptr);
    TypeInto(vendor, QStringLiteral("Harbour Goods"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    Mark();
    ClickApply();
    ASSERT_TRUE(WaitFor(
        [&] { return !Calls(QStringLiteral("bulkOperationRunMutation")).isEmpty(); }, 20000));
    // Gives time for a second bulk operation or a separate update per product to show up; both are
    // ruled out below.
    Pump(500);
    EXPECT_EQ(Calls(QStringLiteral("bulkOperationRunMutation")).size(), 1);
    EXPECT_TRUE(Calls(QStringLiteral("productUpdate")).isEmpty());
}

TEST_F(WinProductDetailsTest, AfterAddProductTheTitleIsUnmarkedThenRequiredAndAVendorIsNot)
{
    // Starting on another tab makes the switch to Details after the click on Add observable.
    ASSERT_TRUE(ShowTab(KMedia));
    auto *details = Tab<TFrameProductDetails>(KDetails);
    auto *title = qobject_cast<QLineEdit *>(RowEditor(details->Grid(), "title"));
    ASSERT_NE(title, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
    Pump(300);
    // The tab widget holds the page, and the frame sits inside it, so the current widget is
    // compared with the frame's parent.
    EXPECT_EQ(List()->TabDetails()->currentWidget(), details->parentWidget());
    EXPECT_TRUE(title->text().isEmpty());
    // The window's focus child: a display without a window manager activates no window.
    EXPECT_EQ(MainView()->focusWidget(), title);
    // A title that was not validated yet may have no mark at all or a hidden one; both count as
    // unmarked.
    QWidget *mark = details->Validator()->ControlEffect(title);
    EXPECT_TRUE(mark == nullptr || !mark->isVisible());
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductDetailsTest.AddProduct")));

    // Apply with the title still blank: the Details tab comes forward, the title is marked
    // and nothing goes to the store.
    ASSERT_TRUE(ShowTab(KMeta));
    // The Meta tab was brought forward first, so Details being current after this Apply shows that
    // the refused title pulled it back.
    Mark();
    ClickApply();
    // The expected outcome is that no call is made, which leaves nothing to wait for, so a fixed
    // time has to pass before the log is read.
    Pump(500);
    EXPECT_EQ(List()->TabDetails()->currentWidget(), details->parentWidget());
    mark = details->Validator()->ControlEffect(title);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_TRUE(Calls(QStringLiteral("productCreate")).isEmpty());

    TypeInto(title, QStringLiteral("Linen apron"));
    Mark();
    ClickApply();
    ASSERT_TRUE(WaitFor([&] { return !Calls(QStringLiteral("productCreate")).isEmpty(); }));
    const QJsonObject input = Input(Calls(QStringLiteral("productCreate")).first());
    EXPECT_EQ(input.value(QStringLiteral("title")).toString(), QStringLiteral("Linen apron"));
    // The vendor was left blank: it neither stopped the save, unlike the title, nor went out as an
    // empty value.
    EXPECT_FALSE(input.contains(QStringLiteral("vendor")));
}

TEST_F(WinProductDetailsTest, SeoFieldsAndTagsTypedAndAppliedReachTheStore)
{
    const QString id = RowIDs().value(5);
    ASSERT_TRUE(FocusProduct(id));
    ASSERT_TRUE(ShowTab(KMeta));
    auto *meta = Tab<TFrameProductMeta>(KMeta);
    ASSERT_NE(meta, nullptr);
    auto *handle = qobject_cast<QLineEdit *>(RowEditor(meta->Grid(), "handle"));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->text(),
              Products()->ViewData()->FieldByName(QStringLiteral("handle"))->AsString());
    auto *tags = qobject_cast<TCustomTokenEdit *>(RowEditor(meta->Grid(), "tags"));
    ASSERT_NE(tags, nullptr);
    const int tagsBefore = tags->Count();

    TypeInto(RowEditor(meta->Grid(), "seo_title"), QStringLiteral("Tote for the weekend"));
    // The token editor takes its typing in an inner line edit. Return turns the typed text into a
    // token, which is why the count rises by one before anything is applied.
    tags->InnerEdit()->setFocus();
    QTest::keyClicks(tags->InnerEdit(), QStringLiteral("summer"));
    QTest::keyClick(tags->InnerEdit(), Qt::Key_Return);
    EXPECT_EQ(tags->Count(), tagsBefore + 1);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductDetailsTest.Seo")));
    Mark();
    ClickApply();
    ASSERT_TRUE(WaitFor([&] { return !Calls(QStringLiteral("productUpdate")).isEmpty(); }));
    ASSERT_TRUE(WaitSaved());
    Pump(300);
    QJsonObject seo;
    QJsonArray sentTags;
    // The SEO fields and the tags may travel in one update or in several, so they are gathered
    // over all the calls, and each call must name the focused product.
    for (const TStoreCall &call : Calls(QStringLiteral("productUpdate"))) {
        const QJsonObject input = Input(call);
        EXPECT_EQ(input.value(QStringLiteral("id")).toString(), id);
        if (input.contains(QStringLiteral("seo")))
            seo = input.value(QStringLiteral("seo")).toObject();
        if (input.contains(QStringLiteral("tags")))
            sentTags = input.value(QStringLiteral("tags")).toArray();
    }
    EXPECT_EQ(seo.value(QStringLiteral("title")).toString(),
              QStringLiteral("Tote for the weekend"));
    // The list sent may also carry tags the product had before, so the new one is looked for
    // instead of comparing the whole array.
    EXPECT_TRUE(sentTags.contains(QJsonValue(QStringLiteral("summer"))));
}

TEST_F(WinProductDetailsTest, OptionsShowTheFocusedProductsOptionsAndTheChosenOnesValues)
{
    QJsonArray options;
    // The predicate copies the options out as it goes. As the search ends at the first match, the
    // array afterwards holds the options of the returned product.
    const QString id = ProductWith([&](const QJsonValue &ANode) {
        options = ANode[QStringLiteral("options")].toArray();
        return options.size() >= 2;
    });
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(FocusProduct(id));
    ASSERT_TRUE(ShowTab(KOptions));
    auto *frame = Tab<TFrameProductOptions>(KOptions);
    ASSERT_NE(frame, nullptr);
    // The options reach the frame some time after the focus moves. Waiting for the exact count
    // keeps the loop below from reading a half-filled list.
    ASSERT_TRUE(WaitFor([&] { return frame->Options()->count() == options.size(); }, 20000));
    for (int i = 0; i < options.size(); ++i) {
        auto *item = qobject_cast<TQelListBoxItem *>(
            frame->Options()->itemWidget(frame->Options()->item(i)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Text(), options[i][QStringLiteral("name")].toString());
    }
    QListWidget *list = frame->Options();
    // Picks the second option, index 1, which the demand for at least two options above guarantees
    // to exist. The name and values on the right must then follow the click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(frame->OptionName()->text(), options[1][QStringLiteral("name")].toString());
    QStringList values;
    for (int i = 0; i < frame->Values()->count(); ++i)
        values << frame->Values()->item(i)->text();
    QStringList expected;
    for (const QJsonValue &value : options[1][QStringLiteral("values")].toArray())
        expected << value.toString();
    EXPECT_EQ(values, expected);
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductDetailsTest.Options")));
}

TEST_F(WinProductDetailsTest, AChosenCollectionAndARemovedOneReachTheStoreInOrderOnApply)
{
    QString id;
    for (const QJsonValue &edge : StoreProducts()) {
        const QJsonValue node = edge[QStringLiteral("node")];
        bool custom = false;
        // A collection without a rule set is a custom one, whose products are chosen by hand.
        // Collections with rules take their products by those rules and cannot be joined or left
        // like this.
        for (const QJsonValue &c :
             node[QStringLiteral("collections")][QStringLiteral("edges")].toArray())
            custom = custom || c[QStringLiteral("node")][QStringLiteral("ruleSet")].isNull();
        if (custom) {
            id = node[QStringLiteral("id")].toString();
            break;
        }
    }
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(FocusProduct(id));
    ASSERT_TRUE(ShowTab(KCollections));
    auto *frame = Tab<TFrameProductCollections>(KCollections);
    ASSERT_NE(frame, nullptr);
    QListWidget *list = frame->ListData();
    ASSERT_TRUE(WaitFor([&] { return list->count() > 0; }, 20000));
    const auto listIDs = [list] {
        QStringList ids;
        for (int i = 0; i < list->count(); ++i)
            ids << list->item(i)->data(qel::ItemTagRole).toString();
        return ids;
    };
    // The order matters from here on. With A and B listed and J joined, the list must read A, B,
    // J, and after the first is removed B, J.
    const QStringList before = listIDs();

    // A suggestion the product is not in yet: typed, then picked from the list.
    QLineEdit *search = frame->SearchEdit();
    QString joined;
    QString title;
    for (const QJsonValue &edge :
         Emulator()
             .GraphQL(QStringLiteral("{ collections(first: 50) { edges { node { id title ruleSet { "
                                     "appliedDisjunctively } } } } }"))
                 [QStringLiteral("data")][QStringLiteral("collections")][QStringLiteral("edges")]
             .toArray()) {
        const QJsonValue node = edge[QStringLiteral("node")];
        // Takes the first custom collection that the frame does not list yet, so that picking it
        // is a real change.
        if (node[QStringLiteral("ruleSet")].isNull() &&
            !before.contains(node[QStringLiteral("id")].toString())) {
            joined = node[QStringLiteral("id")].toString();
            title = node[QStringLiteral("title")].toString();
            break;
        }
    }
    ASSERT_FALSE(joined.isEmpty());
    search->setFocus();
    // Typing the title brings up suggestions, Down moves to the first and Return takes it. The
    // search box then empties itself, ready for another entry.
    QTest::keyClicks(search, title);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(search->text().isEmpty());
    ASSERT_EQ(listIDs(), before + QStringList{joined});

    // Each row is a widget set on its list item, with its own delete button found by object name.
    // Clicking it changes the frame's list; the store hears of it on Apply.
    QWidget *first = list->itemWidget(list->item(0));
    ASSERT_NE(first, nullptr);
    auto *remove = first->findChild<QToolButton *>(QStringLiteral("button_delete"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    Pump(100);
    EXPECT_EQ(listIDs(), before.mid(1) + QStringList{joined});
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductDetailsTest.Collections")));

    Mark();
    ClickApply();
    // Joining and leaving go out as two separate updates, so waiting for the first would read the
    // log too early. The join must come first and the leave second.
    ASSERT_TRUE(WaitFor([&] { return Calls(QStringLiteral("productUpdate")).size() >= 2; }, 20000));
    Pump(300);
    const QList<TStoreCall> updates = Calls(QStringLiteral("productUpdate"));
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(Input(updates[0]).value(QStringLiteral("collectionsToJoin")).toArray(),
              QJsonArray{joined});
    EXPECT_EQ(Input(updates[1]).value(QStringLiteral("collectionsToLeave")).toArray(),
              QJsonArray{before.first()});
}

TEST_F(WinProductDetailsTest, MediaFromABlankAddressIsRefusedAGivenOneAddedAndTwoDeletedInOneCall)
{
    const QString id =
        ProductWith([](const QJsonValue &ANode) { return CountOf(ANode, "media") >= 2; });
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(FocusProduct(id));
    ASSERT_TRUE(ShowTab(KMedia));
    auto *frame = Tab<TFrameProductMedia>(KMedia);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return frame->Items().size() >= 2; }, 20000));
    // The previews come in after the list.
    WaitFor(
        [&] {
            for (TShopifyImageListBoxItem *item : frame->Items())
                if (item->Status() != QLatin1String("FAILED") && item->ShownFileName().isEmpty())
                    return false;
            return true;
        },
        20000);
    Pump(200);
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinProductDetailsTest.Media")));

    // "Add from URL": blank is refused and the dialog stays; an address is sent.
    const QString url = Emulator().HttpsBaseUrl() + QStringLiteral("/cdn/shop/files/media-1.png");
    bool stayedOpen = false;
    bool shot = false;
    // Stands in for the user while a modal form runs; its return value is the form's result. A
    // form of another type is cancelled, so the test does not hang on it. The local variables are
    // captured by reference, so the handler is taken off again right after the click.
    SetModalHandler([&](QWidget *AForm) {
        auto *dialog = qobject_cast<TAppDialogs *>(AForm);
        if (!dialog)
            return int(mrCancel);
        dialog->show();
        Pump(100);
        shot = SaveScreenshot(QStringLiteral("WinProductDetailsTest.AddFromURL"), dialog);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        // Read straight after OK on the empty field: the dialog must not have accepted and must
        // still be open. The second OK, with the address filled in, is the one that ends it.
        stayedOpen = dialog->result() != mrOk && dialog->isVisible();
        dialog->SetValue(0, url);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        dialog->hide();
        return dialog->result();
    });
    Mark();
    QTest::mouseClick(frame->findChild<QToolButton *>(QStringLiteral("btnAddURL")), Qt::LeftButton);
    SetModalHandler(nullptr);
    EXPECT_TRUE(shot);
    EXPECT_TRUE(stayedOpen);
    ASSERT_TRUE(WaitFor([this] { return !FToasts.isEmpty(); }, 5000));
    // The toast belongs to the first, blank attempt, while the create call checked next comes from
    // the second.
    EXPECT_EQ(FToasts.first(), QStringLiteral("URL can't be blank"));
    ASSERT_TRUE(
        WaitFor([&] { return !Calls(QStringLiteral("productCreateMedia")).isEmpty(); }, 20000));
    const QJsonArray media = Calls(QStringLiteral("productCreateMedia"))
                                 .first()
                                 .Variables[QStringLiteral("media")]
                                 .toArray();
    EXPECT_EQ(media.first()[QStringLiteral("originalSource")].toString(), url);

    // "Delete selected" on two items: one call with both IDs.
    ASSERT_TRUE(WaitFor([&] { return frame->Items().size() >= 2; }, 20000));
    // The IDs are copied before the deletion, since the items may be gone once it is done. They
    // are in row order, which the call must keep.
    const QList<TShopifyImageListBoxItem *> items = frame->Items();
    const QStringList chosen{items[0]->ID(), items[1]->ID()};
    // Clears whatever was selected before, so that exactly rows 0 and 1 go into the call.
    frame->ListData()->clearSelection();
    frame->ListData()->item(0)->setSelected(true);
    frame->ListData()->item(1)->setSelected(true);
    // The answer has to be queued before the click, because the confirmation comes up while the
    // click is being handled.
    QueueAnswer(mrYes);
    Mark();
    QTest::mouseClick(frame->findChild<QToolButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
    ASSERT_TRUE(
        WaitFor([&] { return !Calls(QStringLiteral("productDeleteMedia")).isEmpty(); }, 20000));
    Pump(500);
    const QList<TStoreCall> deletes = Calls(QStringLiteral("productDeleteMedia"));
    ASSERT_EQ(deletes.size(), 1);
    QStringList sent;
    for (const QJsonValue &value : deletes.first().Variables[QStringLiteral("mediaIds")].toArray())
        sent << value.toString();
    EXPECT_EQ(sent, chosen);
    ASSERT_EQ(Dialogs().size(), 1);
    EXPECT_EQ(Dialogs().first(),
              QStringLiteral("Are you sure you want to remove product media(s) completely?"));
}

// How the program is left with every detail tab made: the frames, their bindings and both view
// models go with the window, whichever record the tabs show at the end.
struct TTeardownCase
{
    const char *Name;
    bool EndInMassMode; // the tabs are made on the mass record and the program ends there
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo(const TTeardownCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinProductDetailsTeardown : public WinProductDetailsTest,
                                  public ::testing::WithParamInterface<TTeardownCase>
{
protected:
    // The mode is told by which data set the detail tabs are bound to. The mass view model may not
    // exist yet, so it is tested before its data is asked for.
    bool InMassMode() const
    {
        return List()->MassViewModel() &&
               List()->BindSourceDBDetails()->DataSet() == List()->MassViewModel()->ViewData();
    }
    void ShowEveryTab()
    {
        for (const QString &name : {KDetails, KOptions, KCollections, KMedia, KMeta})
            ASSERT_TRUE(ShowTab(name)) << name.toStdString();
    }
};

TEST_P(WinProductDetailsTeardown, EveryTabMadeGoesWithTheProgramInSingleAndMassMode)
{
    const bool endInMass = GetParam().EndInMassMode;
    // In the single case the frames are made on a single record and then shown again on the mass
    // one, so they live through the change of data set. In the mass case they are first made after
    // both rows are ticked.
    if (!endInMass) {
        ASSERT_NO_FATAL_FAILURE(ShowEveryTab());
    }
    Tick(1);
    Tick(2);
    ASSERT_TRUE(WaitFor([this] { return InMassMode(); }));
    ASSERT_NO_FATAL_FAILURE(ShowEveryTab());
    if (!endInMass) {
        // Takes the tick off row 2 again. One ticked row is left, which brings the tabs back to
        // the products' own data.
        Tick(2);
        ASSERT_TRUE(WaitFor([this] { return !InMassMode(); }));
        EXPECT_EQ(List()->BindSourceDBDetails()->DataSet(), Products()->ViewData());
    }
    EXPECT_EQ(List()->DetailsFrames()->Count(), 5);
    // A QPointer turns null when its object is destroyed, so these can be looked at after the
    // shutdown without keeping anything alive.
    std::vector<QPointer<QObject>> made{List(), List()->VariantsFrame()};
    for (const QString &name : {KDetails, KOptions, KCollections, KMedia, KMeta})
        made.emplace_back(List()->DetailsFrame(name));
    // Watches the mass view model without owning it, since a shared pointer here would hold the
    // token alive. Both cases have been in mass mode by now, so the model exists.
    const std::weak_ptr<void> massAlive = List()->MassViewModel()->AliveToken();

    ASSERT_NO_FATAL_FAILURE(AskToEnd(qel::TEndBy::WindowClose));
    // Closing the window is waited for before ShutDown, so the program ends by the user's route
    // first and is torn down after.
    ASSERT_TRUE(WaitFor([this] { return !MainView()->isVisible(); }));
    ShutDown();
    // Nothing was edited, so closing must not ask any question; if it did, the texts are printed.
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(u'|').toStdString();
    for (const QPointer<QObject> &gone : made)
        EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(massAlive.expired());
}

INSTANTIATE_TEST_SUITE_P(Modes, WinProductDetailsTeardown,
                         ::testing::Values(TTeardownCase{"BackInSingleMode", false},
                                           TTeardownCase{"InMassMode", true}),
                         [](const ::testing::TestParamInfo<TTeardownCase> &AInfo) {
                             // The name becomes part of the test's own name, where GoogleTest
                             // accepts letters and digits. Each case therefore needs a unique name
                             // without spaces or punctuation.
                             return std::string(AInfo.param.Name);
                         });
} // namespace
