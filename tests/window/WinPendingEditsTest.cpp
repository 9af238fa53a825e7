/*
 * Drives the products window against an emulated store while an edit is unsaved, then compares
 * what was sent with what the store and the local cache hold. The base fixture opens fifty
 * products and supplies helpers for typing and reading back; derived suites prepare the emulator
 * in BeforeStart or add a table of cases. Tests usually note the IDs first, type, wait for the
 * Apply bar and set the mark before they act, because call positions are counted from the mark.
 * Sending is asynchronous, so most store checks poll, and tests that end the program call ShutDown
 * before they read the results.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "Child.Products.h"
#include "Frame.ApplyChanges.h"
#include "Frame.Filter.Products.h"
#include "Frame.Product.Collections.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Variants.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Classes.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.Settings.h"
#include "Shopify.StoreSwitch.h"
#include "Shopify.ViewModel.ProductCollections.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "View.Main.h"
#include "View.ReleaseNotes.h"
#include "View.Settings.h"
#include "WinProductsList.h"

namespace {

// Edits the merchant leaves pending in the products list: what Escape, closing, a store switch,
// a reload, Ctrl+S, an update of the list and a discarded insert do to them, seen in the store
// and the cache.
class WinPendingEditsTest : public qel::WinProductsListTest
{
protected:
    void SetUp() override
    {
        qel::WinProductsListTest::SetUp();
        // SetUp runs on the fully built object, so this virtual call reaches the override of a
        // derived suite; from a constructor it would not.
        ASSERT_NO_FATAL_FAILURE(OpenProducts(50, [this] { BeforeStart(); }));
    }
    // What a suite sets up in the emulator before the program starts.
    virtual void BeforeStart() {}

    // The cast gives null when the title's editor is not a QLineEdit.
    QLineEdit *Title() { return qobject_cast<QLineEdit *>(TitleEditor()); }
    // Opens the editor of the first variant's SKU cell and types ASku over it, unposted.
    QLineEdit *TypeSku(const QString &ASku)
    {
        TQelGrid *grid = Variants()->DataG();
        // Row 0 is the first variant and column 4 its SKU. The position is fixed, so a change to
        // the order of the model's columns has to be followed here, or the text lands in another
        // field.
        QLineEdit *editor = OpenCellEditor(grid, grid->Model()->index(0, 4));
        if (editor) {
            editor->selectAll();
            QTest::keyClicks(editor, ASku);
        }
        // Null when no editor opened; the callers assert on it before they go on. The editor stays
        // open, and a test that wants the value posted presses Return itself.
        return editor;
    }
    QString FirstVariantID() const
    {
        // Reads the record the data set stands on, which is the first variant as long as the
        // cursor has not moved. The tests call it after VariantsShown and before they type.
        return Variants()->ViewModel()->ViewData()->FieldByName(QStringLiteral("id"))->AsString();
    }
    QString StoreSku(const QString &AVariantID) const
    {
        // Asks the emulator itself, not the program, so the answer shows what really arrived. An
        // unknown ID gives an empty string, which fails a comparison with a typed SKU without
        // further checks.
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("query($id: ID!) { productVariant(id: $id) { sku } }"),
            {{QStringLiteral("id"), AVariantID}});
        return reply[QStringLiteral("data")][QStringLiteral("productVariant")]
                    [QStringLiteral("sku")]
                        .toString();
    }
    QString CachedSku(const QString &AVariantID) const
    {
        // The local counterpart of StoreSku: a save is complete when both return the typed text.
        return CacheValue(Emulator().StoreName(),
                          QStringLiteral("SELECT sku FROM variants WHERE id = ?"), {AVariantID})
            .toString();
    }
    // The products list's own title editor shows the product's stored title.
    QString ShownTitle() const
    {
        return Products()->ViewData()->FieldByName(QStringLiteral("title"))->AsString();
    }
    void ClickDiscard()
    {
        QWidget *bar = List()->ApplyChangesView();
        // A missing bar leaves the pointer null, and the assertion reports that before the click
        // would use it.
        auto *discard = bar ? bar->findChild<QPushButton *>(QStringLiteral("btnCancel")) : nullptr;
        ASSERT_NE(discard, nullptr);
        QTest::mouseClick(discard, Qt::LeftButton);
    }
    // Keyboard short-cuts need an active window; a display without a window manager
    // activates none by itself.
    void ActivateMainWindow()
    {
        QApplication::setActiveWindow(MainView());
        ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == MainView(); }));
    }
    bool ToastShown(const QString &APart) const
    {
        // Polls, since a toast may appear after the call that caused it. A part of the text is
        // enough, and the whole of FToasts is searched, so the match need not be the latest
        // message.
        return WaitFor([&] {
            for (const QString &toast : FToasts)
                if (toast.contains(APart))
                    return true;
            return false;
        });
    }
};

// One typed title stays pending through the whole test while Escape is sent to the main window,
// the drawer, the suggestion list and a modal window in turn. Applying it at the end proves that
// none of these steps dropped it.
TEST_F(WinPendingEditsTest, EscapeClosesTheDrawerTheListAndDialogsButNeverTheMainWindow)
{
    const QString id = RowIDs().value(3);
    const QString stored = StoreTitle(id);
    ASSERT_TRUE(FocusProduct(id));
    QLineEdit *title = Title();
    ASSERT_NE(title, nullptr);
    TypeInto(title, QStringLiteral("Kept through Escape"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));

    // Escape goes to the title's editor and to the grid, as either could pass it on to the window.
    // Pump then leaves time for a close that was only queued.
    QTest::keyClick(title, Qt::Key_Escape);
    QTest::keyClick(Grid(), Qt::Key_Escape);
    Pump(200);
    ASSERT_TRUE(MainView()->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Kept through Escape"));
    EXPECT_TRUE(ApplyBarShown());

    // The filter drawer.
    List()->ToggleFilter();
    TFrameFilterProducts *filter = List()->Filter();
    ASSERT_TRUE(WaitFor([filter] { return filter->isVisible(); }));
    // The focus is moved into the drawer first, so that Escape starts from one of its own
    // controls.
    filter->CheckDraft()->setFocus();
    QTest::keyClick(filter->CheckDraft(), Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([this] { return !List()->MultiView()->IsShowed(); }));
    EXPECT_TRUE(MainView()->isVisible());

    // The suggestion list of the collections search.
    ASSERT_TRUE(ShowTab(QStringLiteral("TFrameProductCollections")));
    auto *collections = Tab<TFrameProductCollections>(QStringLiteral("TFrameProductCollections"));
    ASSERT_NE(collections, nullptr);
    QLineEdit *search = collections->SearchEdit();
    TStyledAutocompleteEdit *suggestions = TStyledAutocompleteEdit::Of(search);
    ASSERT_NE(suggestions, nullptr);
    search->setFocus();
    // Ctrl+Space opens the list with nothing typed, so the search text plays no part in this step.
    QTest::keyClick(search, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([suggestions] { return suggestions->IsPopupOpen(); }, 20000));
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([suggestions] { return !suggestions->IsPopupOpen(); }));
    EXPECT_TRUE(MainView()->isVisible());

    // A tool's modal window.
    bool shown = false;
    bool closed = false;
    // The form is shown here, and the flags are checked straight after trigger returns, so the
    // handler has to run inside that call. The form is hidden at the end even if Escape failed,
    // which lets the test go on and report it through closed.
    SetModalHandler([&](QWidget *AForm) {
        AForm->show();
        shown = QTest::qWaitForWindowExposed(AForm);
        QTest::keyClick(AForm, Qt::Key_Escape);
        closed = WaitFor([AForm] { return !AForm->isVisible(); });
        AForm->hide();
        return AForm->property("ModalResult").toInt();
    });
    List()->Action(QStringLiteral("aExport"))->trigger();
    // The handler refers to shown and closed, which live on this stack frame; it is removed before
    // they go out of scope.
    SetModalHandler(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closed);
    ASSERT_TRUE(MainView()->isVisible());
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinPendingEditsTest.AfterEscapes")));

    // The edit was never lost: it still applies.
    EXPECT_EQ(StoreTitle(id), stored);
    ClickApply();
    ASSERT_TRUE(
        WaitFor([&] { return StoreTitle(id) == QLatin1String("Kept through Escape"); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return CachedTitle(id) == QLatin1String("Kept through Escape"); }));
}

// How the program is asked to close while an edit is pending.
struct TCloseCase
{
    const char *Name;
    // Which request ends the program; AskToEnd carries it out.
    qel::TEndBy Way;
    enum TEdit
    {
        ListedTitle, // the title of a listed product, typed
        NewProduct,  // a product added and its title typed
        OpenSkuCell  // a variant's SKU typed into the grid, its cell editor still open
    } Edit;
};

// Found by argument-dependent lookup, so GoogleTest prints the case's name in its messages and not
// the bytes of the struct.
void PrintTo(const TCloseCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// TEST_P needs a fixture with the parameter interface. It is added in a class of its own so that
// the plain TEST_F tests can go on using WinPendingEditsTest.
class WinPendingEditsClose : public WinPendingEditsTest,
                             public ::testing::WithParamInterface<TCloseCase>
{
};

// Makes one edit, asks the program to end and waits for the window to vanish. ShutDown then lets
// the queue empty, and after it the store, the cache and, for products, the recorded call are
// compared with the typed text.
TEST_P(WinPendingEditsClose, ThePendingEditIsSavedAndSentBeforeTheProgramEnds)
{
    const TCloseCase &c = GetParam();
    const QString typed = QStringLiteral("Saved on the way out");
    const bool newProduct = c.Edit == TCloseCase::NewProduct;
    // A new product has no store ID yet, so this stays empty until the product is looked up by its
    // title at the end of the test.
    QString id = newProduct ? QString() : RowIDs().value(2);
    QString variant;
    if (newProduct) {
        ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
    } else {
        ASSERT_TRUE(FocusProduct(id));
    }
    // This branch does not wait for the Apply bar: text in a cell that is still open does not
    // bring it up, as the Ctrl+S test below also checks.
    if (c.Edit == TCloseCase::OpenSkuCell) {
        ASSERT_TRUE(VariantsShown());
        variant = FirstVariantID();
        ASSERT_NE(TypeSku(typed), nullptr);
    } else {
        QLineEdit *title = Title();
        ASSERT_NE(title, nullptr);
        TypeInto(title, typed);
        ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    }
    Mark();

    // Saved first, the change reaches the store while the close waits: no question.
    ASSERT_NO_FATAL_FAILURE(AskToEnd(c.Way));
    ASSERT_TRUE(WaitFor([this] { return !MainView()->isVisible(); }));
    // An empty list means that no dialog came up during the close.
    EXPECT_EQ(Dialogs(), QStringList());
    // The end of the program sends what is queued.
    ShutDown();
    // A SKU is a variant's field, so the product calls checked further down do not apply. The
    // values in the store and the cache settle this case.
    if (c.Edit == TCloseCase::OpenSkuCell) {
        EXPECT_EQ(StoreSku(variant), typed);
        EXPECT_EQ(CachedSku(variant), typed);
        return;
    }
    const QList<qel::TStoreCall> sent =
        Calls(newProduct ? QStringLiteral("productCreate") : QStringLiteral("productUpdate"));
    // Closing and the end of the program both take part in saving, yet the title must go out once:
    // two calls would mean a repeated update or, for a new product, a duplicate.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Input(sent.first()).value(QStringLiteral("title")).toString(), typed);
    if (!newProduct) {
        EXPECT_EQ(Input(sent.first()).value(QStringLiteral("id")).toString(), id);
    } else {
        // The quotes keep the words of the title together in the search. Up to five matches are
        // asked for so that a second product of the same title would show up and fail the size
        // check below.
        const QJsonObject found = Emulator().GraphQL(
            QStringLiteral(
                "{ products(first: 5, query: \"title:'%1'\") { edges { node { id } } } }")
                .arg(typed));
        const QJsonArray edges =
            found[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                .toArray();
        ASSERT_EQ(edges.size(), 1);
        id = edges.first()[QStringLiteral("node")][QStringLiteral("id")].toString();
    }
    EXPECT_EQ(StoreTitle(id), typed);
    EXPECT_EQ(CachedTitle(id), typed);
}

// Four chosen pairs, not every combination: each kind of edit appears at least once, and the
// listed title is tried both with the close button and with Sigterm. The names end up in the test
// names and must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Ways, WinPendingEditsClose,
    ::testing::Values(
        TCloseCase{"TitleByTheCloseButton", qel::TEndBy::WindowClose, TCloseCase::ListedTitle},
        TCloseCase{"OpenSkuCellByTheCloseButton", qel::TEndBy::WindowClose,
                   TCloseCase::OpenSkuCell},
        TCloseCase{"NewProductByTheUpdatersRequest", qel::TEndBy::CloseRequest,
                   TCloseCase::NewProduct},
        TCloseCase{"TitleByTheSessionsEnd", qel::TEndBy::Sigterm, TCloseCase::ListedTitle}),
    [](const ::testing::TestParamInfo<TCloseCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });

// How the variant edit and the collection joined on a tab shown for the first time are saved.
struct TTabsSaveCase
{
    const char *Name;
    bool ByClosing; // else by Apply
};

void PrintTo(const TTabsSaveCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinPendingEditsTabs : public WinPendingEditsTest,
                            public ::testing::WithParamInterface<TTabsSaveCase>
{
protected:
    // Reads at most fifty collections. An unknown product gives an empty list, because a missing
    // JSON path turns into an empty array.
    QStringList StoreCollections(const QString &AProductID) const
    {
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("query($id: ID!) { product(id: $id) { collections(first: 50) { edges "
                           "{ node { id } } } } }"),
            {{QStringLiteral("id"), AProductID}});
        QStringList ids;
        for (const QJsonValue &edge : reply[QStringLiteral("data")][QStringLiteral("product")]
                                           [QStringLiteral("collections")][QStringLiteral("edges")]
                                               .toArray())
            ids << edge[QStringLiteral("node")][QStringLiteral("id")].toString();
        return ids;
    }
    // A custom collection the product is not in: its ID and title.
    std::pair<QString, QString> CollectionToJoin(const QString &AProductID) const
    {
        // The search is limited to custom collections, since a smart collection fills itself by
        // its rules and cannot be joined by hand. The first one not in this list is returned, or a
        // pair of empty strings, which the caller has to test for.
        const QStringList in = StoreCollections(AProductID);
        const QJsonObject reply = Emulator().GraphQL(QStringLiteral(
            "{ collections(first: 50, query: \"collection_type:custom\") { edges { node { id "
            "title } } } }"));
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("collections")][QStringLiteral("edges")]
                 .toArray()) {
            const QJsonValue node = edge[QStringLiteral("node")];
            if (!in.contains(node[QStringLiteral("id")].toString()))
                return {node[QStringLiteral("id")].toString(),
                        node[QStringLiteral("title")].toString()};
        }
        return {};
    }
    // The position among the store requests since the mark of the first call of the mutation
    // whose document holds APart; -1 when there is none.
    int CallIndex(const QString &AName, const QString &APart) const
    {
        // Each request is turned back into compact JSON, so one text search covers both the query
        // and its variables. The bracket after the name keeps longer names out: productUpdate(
        // does not match a name that merely starts with productUpdate. The result counts from the
        // first request, not from the mark, which is fine for comparing two positions.
        const QJsonArray requests = StoreRequests();
        for (qsizetype i = FMark; i < requests.size(); ++i) {
            const QString body = QString::fromUtf8(
                QJsonDocument(requests.at(i).toObject()).toJson(QJsonDocument::Compact));
            if (body.contains(AName + QLatin1Char('(')) && body.contains(APart))
                return int(i);
        }
        return -1;
    }
};

// Leaves two changes pending in different tabs, a collection joined and a SKU posted, then saves
// both in one go. The collection is changed first but must be sent last, so the order of sending
// cannot simply follow the order of editing.
TEST_P(WinPendingEditsTabs, AVariantEditAndAJoinedCollectionAreSavedInOrder)
{
    const QString id = RowIDs().value(2);
    ASSERT_TRUE(FocusProduct(id));
    // The tab must not exist yet; otherwise the case of a tab created with changes already around
    // it would not be tested.
    ASSERT_FALSE(List()->DetailsFrames()->ContainsKey(QStringLiteral("TFrameProductCollections")));
    const auto [joined, title] = CollectionToJoin(id);
    ASSERT_FALSE(joined.isEmpty());

    // The collections tab, shown for the first time, joins one.
    ASSERT_TRUE(ShowTab(QStringLiteral("TFrameProductCollections")));
    auto *collections = Tab<TFrameProductCollections>(QStringLiteral("TFrameProductCollections"));
    ASSERT_NE(collections, nullptr);
    // Typing waits until the tab's view model has finished loading, so the search does not run
    // into a load still under way.
    ASSERT_TRUE(WaitFor([collections] {
        return !TModelStateHelper::IsWorking(collections->GetViewModel()->State());
    }));
    QLineEdit *search = collections->SearchEdit();
    search->setFocus();
    // The full title is typed, then Down and Return take the suggestion by keyboard. The Apply bar
    // that follows shows that the joining counts as a change.
    QTest::keyClicks(search, title);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));

    ASSERT_TRUE(VariantsShown());
    const QString variant = FirstVariantID();
    QLineEdit *sku = TypeSku(QStringLiteral("SKU-TABS-1"));
    ASSERT_NE(sku, nullptr);
    // Return posts the cell here, so the variant edit is already in the data set when the save
    // starts, unlike the open cell of the closing test.
    QTest::keyClick(sku, Qt::Key_Return);
    Mark();

    if (GetParam().ByClosing) {
        // The answer is queued before the close is asked for, so a question raised on the way
        // finds its Yes and does not hold up the test.
        QueueAnswer(mrYes);
        ASSERT_NO_FATAL_FAILURE(AskToEnd(qel::TEndBy::WindowClose));
        ASSERT_TRUE(WaitFor([this] { return !MainView()->isVisible(); }));
        ShutDown();
    } else {
        ClickApply();
        // The two changes travel in separate calls, so each has its own wait.
        ASSERT_TRUE(
            WaitFor([&] { return StoreSku(variant) == QLatin1String("SKU-TABS-1"); }, 20000));
        ASSERT_TRUE(WaitFor([&] { return StoreCollections(id).contains(joined); }, 20000));
    }
    EXPECT_EQ(StoreSku(variant), QStringLiteral("SKU-TABS-1"));
    EXPECT_TRUE(StoreCollections(id).contains(joined));
    // The variants are saved before the collections.
    const int variantCall = CallIndex(QStringLiteral("productVariantUpdate"), variant);
    const int joinCall = CallIndex(QStringLiteral("productUpdate"), joined);
    ASSERT_GE(variantCall, 0);
    // This also covers a collection that was never sent: its position would be -1, and a
    // variantCall of 0 or more is not less than that.
    EXPECT_LT(variantCall, joinCall);
}

INSTANTIATE_TEST_SUITE_P(Ways, WinPendingEditsTabs,
                         ::testing::Values(TTabsSaveCase{"OnApply", false},
                                           TTabsSaveCase{"OnClose", true}),
                         [](const ::testing::TestParamInfo<TTabsSaveCase> &AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// An added product without a title cannot be saved. The close has to stop there, with the window
// open, the row still an insert and the reason shown in a toast.
TEST_F(WinPendingEditsTest, AVetoedSaveKeepsTheWindowTheNewRowAndTheApplyBar)
{
    ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
    // Kept so that the check after the vetoed close can tell the same new row from another one.
    const QString newID = Products()->CurrentID();
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    Mark();
    // The title is still blank: the save is vetoed and nothing is asked.
    MainView()->close();
    // Something that must not happen cannot be waited for, so events run for a fixed time before
    // the window is checked.
    Pump(500);
    EXPECT_TRUE(MainView()->isVisible());
    EXPECT_TRUE(Dialogs().isEmpty()) << Dialogs().join(u'\n').toStdString();
    EXPECT_TRUE(ToastShown(QStringLiteral("Your changes were not saved: Title can't be empty")))
        << FToasts.join(u'\n').toStdString();
    EXPECT_EQ(Products()->CurrentID(), newID);
    // dsInsert means the row has not been posted: the veto came before the data set accepted it.
    EXPECT_EQ(Products()->ViewData()->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(ApplyBarShown());
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinPendingEditsTest.VetoedClose")));
    Pump(300);
    EXPECT_TRUE(Calls(QStringLiteral("productCreate")).isEmpty());
}

// A new version is on offer: the release notes' "Download now" starts a recorder in the
// updater's place, which only notes that it was started.
class WinPendingEditsUpdate : public WinPendingEditsTest
{
protected:
    // Runs through the hook in SetUp, so the announcement and the recorder are in place when the
    // program first looks for them.
    void BeforeStart() override
    {
        ASSERT_TRUE(AnnounceNewVersion(QStringLiteral("2023.8.0.120"),
                                       QStringLiteral("<p>Faster search.</p>")));
        ASSERT_TRUE(StandInForUpdater());
    }
    // The recorder leaves a file, so its existence is the whole proof of a start. A test that
    // expects no start has to give it time first.
    bool UpdaterStarted() const { return QFileInfo::exists(UpdaterCalls()); }
};

TEST_F(WinPendingEditsUpdate, ThePendingTitleIsOnItsWayToTheStoreBeforeTheUpdaterStarts)
{
    const QString id = RowIDs().value(2);
    const QString typed = QStringLiteral("Saved before the update");
    ASSERT_TRUE(FocusProduct(id));
    TypeInto(Title(), typed);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    Mark();

    TViewReleaseNotes *notes = ClickDownloadNow();
    ASSERT_NE(notes, nullptr);
    // Opening the release notes must not save by itself; this makes sure that the click on the
    // button below is what saves.
    EXPECT_TRUE(Products()->IsModified());
    QTest::mouseClick(notes->DownloadButton(), Qt::LeftButton);
    // The click saved the edit before it started the updater: by its end the change is queued
    // or sent.
    EXPECT_FALSE(Products()->IsModified());
    // Read without a wait, right after the click. Sending runs in the background, so the change
    // may be queued or may have arrived already, and both are accepted; an edit in neither place
    // would be lost.
    EXPECT_TRUE(TStoreSwitcher::FromCore().HasPendingMutations() || StoreTitle(id) == typed);
    ASSERT_TRUE(WaitFor([this] { return UpdaterStarted(); }));
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinPendingEditsTest.UpdaterStarted")));

    EXPECT_TRUE(WaitFor([&] { return StoreTitle(id) == typed; }, 20000));
    EXPECT_TRUE(WaitFor([&] { return CachedTitle(id) == typed; }));
    const QList<qel::TStoreCall> sent = Calls(QStringLiteral("productUpdate"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(Input(sent.first()).value(QStringLiteral("id")).toString(), id);
    EXPECT_FALSE(ApplyBarShown());
}

// The vendor is typed and the title left blank: the blank title causes the veto, and the vendor's
// text shows afterwards whether the row kept its content.
TEST_F(WinPendingEditsUpdate, AVetoedSaveStartsNoUpdaterAndKeepsTheNewRowItsEditAndTheApplyBar)
{
    ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
    const QString newID = Products()->CurrentID();
    auto *details = Tab<TFrameProductDetails>(QStringLiteral("TFrameProductDetails"));
    ASSERT_NE(details, nullptr);
    QWidget *vendor = RowEditor(details->Grid(), "vendor");
    ASSERT_NE(vendor, nullptr);
    TypeInto(vendor, QStringLiteral("Kept Vendor"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    Mark();

    TViewReleaseNotes *notes = ClickDownloadNow();
    ASSERT_NE(notes, nullptr);
    // The title is still blank: the save is vetoed, and the hand-over stops.
    QTest::mouseClick(notes->DownloadButton(), Qt::LeftButton);
    EXPECT_TRUE(ToastShown(QStringLiteral("Your changes were not saved: Title can't be empty")))
        << FToasts.join(u'\n').toStdString();
    Pump(500);
    EXPECT_FALSE(UpdaterStarted());
    // The hand-over must stop before the updater is even copied, not just before it is started.
    EXPECT_FALSE(QFileInfo::exists(TViewReleaseNotes::UpdaterCopyPath()));

    // Back in the list, the new row holds what was typed, still to apply.
    QTest::mouseClick(notes->CancelButton(), Qt::LeftButton);
    // Cancel leaves the release notes; the row is examined once the list is the active view again.
    ASSERT_TRUE(WaitFor([this] { return MainView()->ActiveView() == List(); }));
    EXPECT_EQ(Products()->CurrentID(), newID);
    EXPECT_EQ(Products()->ViewData()->State(), TDataSetState::dsInsert);
    EXPECT_EQ(Products()->ViewData()->FieldByName(QStringLiteral("vendor"))->AsString(),
              QStringLiteral("Kept Vendor"));
    EXPECT_TRUE(ApplyBarShown());
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinPendingEditsTest.VetoedUpdate")));
    EXPECT_TRUE(Calls(QStringLiteral("productCreate")).isEmpty());
}

// Two stores of the emulator, each a connection of the program.
class WinPendingEditsSwitch : public WinPendingEditsTest
{
protected:
    void BeforeStart() override
    {
        // The returned object holds the store's name and token. It is kept because the connection
        // below needs both, and because StoreTitle takes it later to ask this store and not the
        // first.
        FSecond = Emulator().AddStore(QStringLiteral("second-store"), 2, 50);
        ASSERT_FALSE(FSecond.isEmpty());
        AddConnection(QStringLiteral("Second store"),
                      {{QStringLiteral("storeName"), FSecond[QStringLiteral("storeName")]},
                       {QStringLiteral("token"), FSecond[QStringLiteral("token")]}});
    }
    // Switches to the second store in Settings and waits for its products list.
    void SwitchToSecondStore()
    {
        ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aSettings")));
        TViewSettings *settings = nullptr;
        // Views that are not shown may be among the children, so the search goes by the visible
        // state and repeats until one has it.
        ASSERT_TRUE(WaitFor([&] {
            for (TViewSettings *view : MainView()->findChildren<TViewSettings *>())
                if (view->VisibleState())
                    settings = view;
            return settings != nullptr;
        }));
        const int second = settings->ConfigNameBox()->findText(QStringLiteral("Second store"));
        ASSERT_GE(second, 0);
        settings->ConfigNameBox()->setCurrentIndex(second);
        // Lets the program react to the changed index before the Apply button is looked up and
        // clicked.
        Pump(100);
        QPushButton *apply = nullptr;
        for (QPushButton *button :
             settings->findChildren<QPushButton *>(QStringLiteral("btnApply")))
            apply = button;
        ASSERT_NE(apply, nullptr);
        QTest::mouseClick(apply, Qt::LeftButton);
        // Both signs are needed: the label names the new connection, and the list is back on view.
        // List is tested for null because it may not exist at every moment of the switch.
        ASSERT_TRUE(WaitFor(
            [this] {
                return FindWidget<QLabel>(QStringLiteral("LabelConfig"))->text() ==
                           QLatin1String("Second store") &&
                       List() && List()->VisibleState();
            },
            20000));
    }
    QJsonObject FSecond;
};

// The title is never applied by hand here; the switch itself has to save it and send it to the
// first store.
TEST_F(WinPendingEditsSwitch, AStoreSwitchSendsThePendingEditToTheStoreItWasMadeIn)
{
    const QString id = RowIDs().value(4);
    ASSERT_TRUE(FocusProduct(id));
    TypeInto(Title(), QStringLiteral("Typed in the first store"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));

    ASSERT_NO_FATAL_FAILURE(SwitchToSecondStore());

    // Compared once and without a wait: when the second store's list is on view, the edit must
    // already have arrived in the first store and its cache.
    EXPECT_EQ(StoreTitle(id), QStringLiteral("Typed in the first store"));
    EXPECT_EQ(CachedTitle(id), QStringLiteral("Typed in the first store"));
    // Nothing of it went to the second store.
    for (const QJsonValue &request : StoreRequests()) {
        // Requests of both stores share one record, so they are told apart by the store name.
        // Reading from the second store is allowed, but a productUpdate sent there is a failure.
        if (request[QStringLiteral("store")].toString() == QLatin1String("second-store")) {
            EXPECT_FALSE(QueryOf(request).contains(QLatin1String("productUpdate(")));
        }
    }
    // The same ID is looked up in the other store's cache. The text is compared and not the row's
    // existence, so a product with an equal ID there does no harm.
    EXPECT_NE(CachedTitle(id, QStringLiteral("second-store")),
              QStringLiteral("Typed in the first store"));
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinPendingEditsTest.SecondStore")));
}

// Two ticked rows bring up the mass editor, and the switch happens in that state. Afterwards a
// single edit must work as usual, which means that nothing of the selection may be left over to
// catch the Apply.
TEST_F(WinPendingEditsSwitch, AfterTwoTicksAndAStoreSwitchApplySendsTheEditToTheNewStore)
{
    Tick(0);
    Tick(1);
    ASSERT_TRUE(
        WaitFor([this] { return List()->ActiveViewID() == QStringLiteral("mass_editor"); }));
    ASSERT_NO_FATAL_FAILURE(SwitchToSecondStore());
    // The second store's first page, in its own order.
    ASSERT_TRUE(WaitFor(
        [this] {
            // Three conditions together mark a finished switch: no work in progress, a full page
            // of fifty rows, and a current product that belongs to that page. One alone could be
            // true while the list is still changing.
            return !TModelStateHelper::IsWorking(Products()->State()) && RowIDs().size() == 50 &&
                   RowIDs().contains(Products()->CurrentID());
        },
        20000));
    Pump(500);
    // Read after the wait, because an ID taken earlier could belong to the first store.
    const QString id = RowIDs().value(3);
    ASSERT_TRUE(FocusProduct(id));
    TypeInto(Title(), QStringLiteral("Typed in the second store"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ClickApply();
    EXPECT_TRUE(WaitFor(
        [&] { return StoreTitle(id, FSecond) == QLatin1String("Typed in the second store"); },
        20000));
    EXPECT_TRUE(WaitFor([&] {
        return CachedTitle(id, QStringLiteral("second-store")) ==
               QLatin1String("Typed in the second store");
    }));
}

// Ticking Select all replaces the single product's panels by the mass editor. The posted but
// unsaved SKU has to be saved on that change, without a click on Apply.
TEST_F(WinPendingEditsTest, TickingSelectAllSavesThePendingVariantEditFirst)
{
    const QString id = RowIDs().value(1);
    ASSERT_TRUE(FocusProduct(id));
    ASSERT_TRUE(VariantsShown());
    const QString variant = FirstVariantID();
    QLineEdit *editor = TypeSku(QStringLiteral("SKU-KEPT-1"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));

    // QTest clicks the middle of a widget by default; the point near the corner aims at the box
    // itself, in case the widget is wider than its box.
    QTest::mouseClick(List()->CheckBoxSel(), Qt::LeftButton, {}, QPoint(8, 8));
    ASSERT_TRUE(
        WaitFor([this] { return List()->ActiveViewID() == QStringLiteral("mass_editor"); }));
    EXPECT_TRUE(WaitFor([&] { return StoreSku(variant) == QLatin1String("SKU-KEPT-1"); }, 20000));
    EXPECT_EQ(CachedSku(variant), QStringLiteral("SKU-KEPT-1"));
}

// The change exists just as text in a cell that is still open, so the products are not yet marked
// as changed. Ctrl+S has to close the cell, post its value and send it in one step.
TEST_F(WinPendingEditsTest, CtrlSAppliesTheOpenCellWhenItHoldsTheOnlyChange)
{
    ASSERT_TRUE(FocusProduct(RowIDs().value(2)));
    ASSERT_TRUE(VariantsShown());
    const QString variant = FirstVariantID();
    ASSERT_NO_FATAL_FAILURE(ActivateMainWindow());
    // The grid may delete the editor when the cell closes. QPointer then turns null, so the wait
    // below can ask about it without touching a deleted object.
    const QPointer<QLineEdit> editor = TypeSku(QStringLiteral("SKU-BY-CTRL-S"));
    ASSERT_NE(editor, nullptr);
    // No bar yet: this confirms that the shortcut is tried while the program has no other change
    // to apply.
    EXPECT_FALSE(ApplyBarShown());
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    // The cell's editor is closed, its value taken.
    EXPECT_TRUE(WaitFor([&] { return !editor || !editor->isVisible(); }));
    EXPECT_TRUE(
        WaitFor([&] { return StoreSku(variant) == QLatin1String("SKU-BY-CTRL-S"); }, 20000));
    EXPECT_EQ(CachedSku(variant), QStringLiteral("SKU-BY-CTRL-S"));
    EXPECT_TRUE(WaitFor([this] { return !Products()->IsModified(); }));
    EXPECT_FALSE(ApplyBarShown());
}

// The rows of the details and the SEO tabs whose typing a reload of the list must not take.
struct TReloadCase
{
    const char *Name;
    const char *Tab;
    const char *Field;
};

void PrintTo(const TReloadCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinPendingEditsReload : public WinPendingEditsTest,
                              public ::testing::WithParamInterface<TReloadCase>
{
protected:
    // Finds the editor by names alone, so one test body serves both tabs. Each step gives null
    // when the tab, its grid or the row is missing, and the test stops on that.
    QLineEdit *Editor()
    {
        const QString tab = QString::fromLatin1(GetParam().Tab);
        if (!ShowTab(tab))
            return nullptr;
        auto *frame = List()->DetailsFrame(tab);
        auto *grid = frame ? frame->findChild<TQelKeyVerticalGrid *>() : nullptr;
        return grid ? qobject_cast<QLineEdit *>(RowEditor(grid, GetParam().Field)) : nullptr;
    }
    // Despite its name this reads the program's data set, not the store: after typing it returns
    // the edited text, before any save.
    QString StoredValue() const
    {
        return Products()
            ->ViewData()
            ->FieldByName(QString::fromLatin1(GetParam().Field))
            ->AsString();
    }
};

// Works in two halves on the same editor. Keys typed during the reload must leave the text, the
// data set and the Apply bar as they were; the same kind of typing afterwards must count as an
// edit and be saved.
TEST_P(WinPendingEditsReload, KeysTypedWhileTheListReloadsAreNotTakenAndNotShown)
{
    const QString id = RowIDs().value(3);
    ASSERT_TRUE(FocusProduct(id));
    QLineEdit *editor = Editor();
    ASSERT_NE(editor, nullptr);
    const QString stored = editor->text();
    EXPECT_EQ(stored, StoredValue());
    editor->setFocus();
    // Puts the cursor at the end with nothing selected, so typed text would be added to the old
    // value and not replace it.
    editor->end(false);
    // The list's reload waits for the store a while.
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("delay"), 1, QStringLiteral("/admin/"), 1500,
                                 QStringLiteral("nodes(")));
    Mark();
    List()->Action(QStringLiteral("ActionRefresh"))->trigger();
    // The keys must fall inside the reload, so the test waits for its task to exist. The delayed
    // answer set up above keeps the task alive long enough for the typing.
    ASSERT_TRUE(WaitFor([this] { return Products()->RefreshTask() != nullptr; }));
    QTest::keyClicks(editor, QStringLiteral("-lost"));
    EXPECT_EQ(editor->text(), stored);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinPendingEditsTest.DuringReload.") +
                               QString::fromLatin1(GetParam().Name)));
    // The reload has ended when the task is gone. The checks are then repeated, since the keys
    // might have been held back and only now be delivered.
    ASSERT_TRUE(WaitFor([this] { return !Products()->RefreshTask(); }, 20000));
    Pump(200);
    EXPECT_EQ(editor->text(), stored);
    EXPECT_EQ(StoredValue(), stored);
    EXPECT_FALSE(Products()->IsModified());
    EXPECT_FALSE(ApplyBarShown());

    // Once the list is back, typing is an edit again, and it reaches the store.
    editor->setFocus();
    // The cursor goes to the end again, so a stored handle of blue-cup would become blue-cup-kept.
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral("-kept"));
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    // The data set follows the typing at once, without Return and before Apply is clicked.
    EXPECT_EQ(StoredValue(), stored + QStringLiteral("-kept"));
    ClickApply();
    ASSERT_TRUE(WaitSaved());
    ASSERT_TRUE(WaitFor([&] { return !Calls(QStringLiteral("productUpdate")).isEmpty(); }, 20000));
    // A column name cannot be bound as a parameter, so it is put into the text of the query; the
    // ID is bound in the usual way.
    EXPECT_EQ(CacheValue(Emulator().StoreName(),
                         QStringLiteral("SELECT %1 FROM products WHERE id = ?")
                             .arg(QString::fromLatin1(GetParam().Field)),
                         {id})
                  .toString(),
              stored + QStringLiteral("-kept"));
}

INSTANTIATE_TEST_SUITE_P(Rows, WinPendingEditsReload,
                         ::testing::Values(TReloadCase{"Title", "TFrameProductDetails", "title"},
                                           TReloadCase{"Handle", "TFrameProductMeta", "handle"}),
                         [](const ::testing::TestParamInfo<TReloadCase> &AInfo) {
                             return std::string(AInfo.param.Name);
                         });

// Adding a product moves the cursor to the new row. Discarding it must remove that row alone and
// bring the cursor back to where it stood.
TEST_F(WinPendingEditsTest, DiscardingAnAddedProductLeavesEveryListedProductAndTheCursor)
{
    const QStringList before = RowIDs();
    const QString current = before.value(2);
    ASSERT_TRUE(FocusProduct(current));
    ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    ClickDiscard();
    ASSERT_TRUE(WaitFor([this] { return !Products()->IsModified(); }));
    Pump(200);
    // Joined in order, so a row that moved fails the comparison just as a lost or extra one does.
    EXPECT_EQ(RowIDs().join(u','), before.join(u','));
    EXPECT_EQ(Products()->CurrentID(), current);
    EXPECT_EQ(Grid()->Model()->rowCount(), int(before.size()));
    // The cache must hold the fifty products from the start: a discarded insert may leave no row
    // behind there either.
    EXPECT_EQ(
        CacheValue(Emulator().StoreName(), QStringLiteral("SELECT COUNT(*) FROM products")).toInt(),
        50);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinPendingEditsTest.DiscardedInsert")));
}
// How an edit ends after two rows were ticked and another view was shown and left.
struct TAfterMassCase
{
    const char *Name;
    const char *Action;    // the menu action of the view shown in between
    const char *ViewClass; // its class name
    const char *Back;      // the view's button that leads back; none: the menu's Products
    enum TEnd
    {
        Apply,
        CtrlS,
        Discard,
        AddedThenDiscarded // a product added and discarded in that state
    } End;
};

void PrintTo(const TAfterMassCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class WinPendingEditsAfterMass : public WinPendingEditsTest,
                                 public ::testing::WithParamInterface<TAfterMassCase>
{
protected:
    // Compares the class name of the visible frames, so the view needs no header here. The match
    // is exact: a frame of a class derived from the named one would not count.
    bool ShowView(const char *AAction, const char *AClassName)
    {
        if (!TriggerMenuItem(QString::fromLatin1(AAction)))
            return false;
        return WaitFor([&] {
            for (TFrameBase *view : MainView()->findChildren<TFrameBase *>())
                if (view->isVisible() &&
                    QLatin1String(view->metaObject()->className()) == QLatin1String(AClassName))
                    return true;
            return false;
        });
    }
    int CachedProducts() const
    {
        return CacheValue(Emulator().StoreName(), QStringLiteral("SELECT COUNT(*) FROM products"))
            .toInt();
    }
};

// Shows the mass editor, leaves it through another view and comes back, and only then makes a
// single edit. What is checked is that the Apply bar now acts on this edit and no longer on the
// mass editor.
TEST_P(WinPendingEditsAfterMass, TheApplyBarActsOnTheEditItShows)
{
    const TAfterMassCase &c = GetParam();
    const QStringList rows = RowIDs();
    Tick(0);
    Tick(1);
    ASSERT_TRUE(
        WaitFor([this] { return List()->ActiveViewID() == QStringLiteral("mass_editor"); }));
    ASSERT_TRUE(ShowView(c.Action, c.ViewClass));
    if (c.Back) {
        QAbstractButton *back = nullptr;
        // Several views may own a button of this name, so the visible one is picked.
        for (auto *button : MainView()->findChildren<QAbstractButton *>(QLatin1String(c.Back)))
            if (button->isVisible())
                back = button;
        ASSERT_NE(back, nullptr);
        QTest::mouseClick(back, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([this] { return List() && List()->VisibleState(); }));
        // The ticks stay through Settings: the merchant unticks them to edit one product.
        Tick(0);
        // Tick works as a toggle here: these second calls take back the ticks set at the start,
        // and the wait confirms that the mass editor is gone.
        Tick(1);
        ASSERT_TRUE(
            WaitFor([this] { return List()->ActiveViewID() != QStringLiteral("mass_editor"); }));
    } else {
        // On the way back through the menu the test unticks nothing and goes straight on to the
        // single edit.
        ASSERT_TRUE(ShowView("aProducts", "TChildProducts"));
    }
    ASSERT_NO_FATAL_FAILURE(ActivateMainWindow());
    Mark();

    // This case ends in its own branch: a discarded insert leaves no stored product whose title
    // could be compared.
    if (c.End == TAfterMassCase::AddedThenDiscarded) {
        ASSERT_NO_FATAL_FAILURE(ClickAddProduct());
        ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
        ClickDiscard();
        ASSERT_TRUE(WaitFor([this] { return !Products()->IsModified(); }));
        EXPECT_TRUE(WaitFor([this] { return !ApplyBarShown(); }));
        // Leaves time for a row or a call that might still appear, before the absence of both is
        // checked.
        Pump(500);
        EXPECT_EQ(RowIDs().join(u','), rows.join(u','));
        EXPECT_TRUE(Calls(QStringLiteral("productCreate")).isEmpty());
        EXPECT_EQ(CachedProducts(), 50);
        return;
    }

    const QString id = rows.value(3);
    // Taken from the store before typing, as the value that a discard has to bring back.
    const QString stored = StoreTitle(id);
    const QString typed = QStringLiteral("Typed after the mass edit");
    ASSERT_TRUE(FocusProduct(id));
    QLineEdit *title = Title();
    ASSERT_NE(title, nullptr);
    TypeInto(title, typed);
    ASSERT_TRUE(WaitFor([this] { return ApplyBarShown(); }));
    // The bar being visible is not enough: a button left disabled by the mass editor would make
    // the click do nothing.
    EXPECT_TRUE(ApplyButton()->isEnabled());
    switch (c.End) {
    case TAfterMassCase::Apply:
        ClickApply();
        break;
    case TAfterMassCase::CtrlS:
        QTest::keyClick(title, Qt::Key_S, Qt::ControlModifier);
        break;
    // Only Discard gets here, because the added product has already returned above.
    default:
        ClickDiscard();
        break;
    }
    if (c.End == TAfterMassCase::Discard) {
        ASSERT_TRUE(WaitFor([this] { return !Products()->IsModified(); }));
        EXPECT_EQ(title->text(), stored);
        // A row change would send an edit that was only hidden.
        ASSERT_TRUE(FocusProduct(rows.value(5)));
        // Gives an update set off by the change of row time to go out; without the pause the
        // checks below could pass too early.
        Pump(1000);
        EXPECT_TRUE(Calls(QStringLiteral("productUpdate")).isEmpty());
        EXPECT_EQ(StoreTitle(id), stored);
        EXPECT_EQ(CachedTitle(id), stored);
        return;
    }
    EXPECT_TRUE(WaitFor([&] { return StoreTitle(id) == typed; }, 20000));
    EXPECT_TRUE(WaitFor([&] { return CachedTitle(id) == typed; }));
    EXPECT_TRUE(WaitFor([this] { return !Products()->IsModified() && !ApplyBarShown(); }));
    // One title, one call: a second one would mean that the edit was also sent by another route.
    EXPECT_EQ(Calls(QStringLiteral("productUpdate")).size(), 1);
}

// The fourth value picks the way back: btnBack for the button of Settings, nullptr for the menu
// after Collections. Ctrl+S is run after Collections alone; the other three endings are run after
// both views.
INSTANTIATE_TEST_SUITE_P(
    Ends, WinPendingEditsAfterMass,
    ::testing::Values(TAfterMassCase{"ApplyAfterCollections", "aCollections", "TChildCollections",
                                     nullptr, TAfterMassCase::Apply},
                      TAfterMassCase{"CtrlSAfterCollections", "aCollections", "TChildCollections",
                                     nullptr, TAfterMassCase::CtrlS},
                      TAfterMassCase{"DiscardAfterCollections", "aCollections", "TChildCollections",
                                     nullptr, TAfterMassCase::Discard},
                      TAfterMassCase{"ApplyAfterSettings", "aSettings", "TViewSettings", "btnBack",
                                     TAfterMassCase::Apply},
                      TAfterMassCase{"DiscardAfterSettings", "aSettings", "TViewSettings",
                                     "btnBack", TAfterMassCase::Discard},
                      TAfterMassCase{"AddedThenDiscardedAfterCollections", "aCollections",
                                     "TChildCollections", nullptr,
                                     TAfterMassCase::AddedThenDiscarded},
                      TAfterMassCase{"AddedThenDiscardedAfterSettings", "aSettings",
                                     "TViewSettings", "btnBack",
                                     TAfterMassCase::AddedThenDiscarded}),
    [](const ::testing::TestParamInfo<TAfterMassCase> &AInfo) {
        return std::string(AInfo.param.Name);
    });
} // namespace
