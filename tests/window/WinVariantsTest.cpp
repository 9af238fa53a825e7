/*
 * Drives the running program's products list with mouse clicks, keystrokes and answered modal
 * dialogs, then compares the outcome across the widgets, the view models' data sets, the program's
 * local database and the store emulator. The base fixture resets the emulator, starts the program
 * and waits for a loaded product grid; a test then focuses or ticks rows, and the variants and
 * inventory frames follow. Work finishes asynchronously, so checks poll with WaitFor, while checks
 * that something did not happen first pump events for a while. A modal handler must be installed
 * before the click that opens its dialog. Further fixtures add parameter tables and number entry
 * under a locale.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "Child.Products.h"
#include "Frame.Inventory.AdjustQuantity.h"
#include "Frame.Inventory.LevelLocation.h"
#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Popup.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Product.Variants.h"
#include "LocaleTest.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Editor.Conversion.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Shopify.Core.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "View.Main.h"
#include "View.MassChanger.h"
#include "WinHarness.h"

namespace {
// The variants and inventory of the products list, and its two mass changers, in the running
// program against the emulator.
class WinVariantsTest : public qel::WinHarnessTest
{
protected:
    void SetUp() override
    {
        // The order matters: the emulator gets its fresh data before the program starts, so the
        // first load already sees it. A failed ASSERT here is fatal, and googletest then skips the
        // test body, so tests can rely on a loaded list.
        qel::WinHarnessTest::SetUp();
        ASSERT_TRUE(Emulator().Reset(3, 60));
        ASSERT_TRUE(StartProgram());
        ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aProducts")));
        // List() is null until the products list is the active view. This wait has to succeed
        // before the next one, whose condition dereferences List() at once.
        ASSERT_TRUE(WaitFor([this] { return List() != nullptr; }));
        ASSERT_TRUE(WaitFor(
            [this] {
                // Rows alone are not enough, since they can be there while a refresh still runs
                // and could change them. Three rows are required because tests below tick or focus
                // rows 0 to 2 without checking that they exist.
                TViewModelProducts *model = List()->ProductsViewModel();
                return model && !model->RefreshTask() && Grid()->Model()->rowCount() >= 3;
            },
            20000));
    }

    TChildProducts *List() const
    {
        // Gives null when the active view is of another class. Grid(), Variants() and the tests
        // use the result unchecked and so depend on the wait in SetUp.
        return qobject_cast<TChildProducts *>(MainView()->ActiveView());
    }
    TQelGrid *Grid() const { return List()->Grid(); }
    TFrameProductVariants *Variants() const
    {
        return qobject_cast<TFrameProductVariants *>(List()->VariantsFrame());
    }
    // Focuses the product of ARow and waits for its variants.
    bool FocusProduct(int ARow)
    {
        // Column 2, which holds the title, is clicked to move the focus; Tick() uses column 0
        // instead. The rectangle is in viewport coordinates, so the click is sent to the viewport
        // and not to the grid.
        const QModelIndex cell = Grid()->Model()->index(ARow, 2);
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                          Grid()->visualRect(cell).center());
        return WaitFor(
            [this] {
                TViewModelVariants *model = Variants()->ViewModel();
                // The condition asks for an idle model with rows but does not name the product.
                // Tests that need the store's inventory of the new product therefore go on to
                // WaitForLevels or SettledBlock.
                return !TModelStateHelper::IsWorking(model->State()) &&
                       Variants()->DataG()->Model()->rowCount() > 0;
            },
            20000);
    }
    TFrameInventoryQuantity *ShowQuantityTab() const
    {
        // Brings the Quantity page to the front as a side effect, also when another page was
        // chosen in between, and returns its frame. The result is null if the inventory frame has
        // another class, so callers assert it before use.
        Variants()->TabControlDetail()->setCurrentWidget(Variants()->FrameInventory());
        auto *inventory = qobject_cast<TFrameInventoryMain *>(Variants()->FrameInventory());
        return inventory ? inventory->FrameQuantity() : nullptr;
    }
    // The first location block once the levels have been laid out for the store's reply: the
    // cached rows make blocks of their own, which that layout frees, so the front block is
    // taken once it has stayed the same for a second.
    static QPointer<TFrameInventoryLevelLocation> SettledBlock(TFrameInventoryQuantity *AQuantity)
    {
        // The first poll finds a front block that differs from the null pointer, notes it and
        // fails; a later poll finds the same one, pumps for a second and compares again. QPointer
        // turns null when its block is deleted, so a freed block cannot be mistaken for a new one
        // at the same address. After a timeout the last noted block is returned, which may be
        // null, so callers assert it.
        QPointer<TFrameInventoryLevelLocation> block;
        WaitFor(
            [&] {
                QPointer<TFrameInventoryLevelLocation> front =
                    AQuantity->LocationFrames().empty() ? nullptr
                                                        : AQuantity->LocationFrames().front();
                if (!front || front != block) {
                    block = front;
                    return false;
                }
                Pump(1000);
                return !AQuantity->LocationFrames().empty() &&
                       AQuantity->LocationFrames().front() == block;
            },
            20000);
        return block;
    }
    // Types ADelta into "Adjust by" of the block's pop-up and applies it; the "New" the pop-up
    // showed, with a screenshot of it under AScreenshot when one is named.
    int AdjustBy(TFrameInventoryLevelLocation *ABlock, int ADelta,
                 const QString &AScreenshot = QString())
    {
        // Stays 0 when the form that opens is not the inventory pop-up. The handler writes to this
        // local by reference, so it has to run during the click on the adjust button, before the
        // function returns.
        int shownNew = 0;
        SetModalHandler([&](QWidget *AForm) {
            auto *popup = qobject_cast<TFrameInventoryPopup *>(AForm);
            if (!popup)
                return int(mrCancel);
            // The cast is unchecked: the pop-up opened by a block's adjust button is taken to hold
            // the adjust-quantity content, so the helper fits no other button.
            auto *content = static_cast<TFrameInventoryAdjustQuantity *>(popup->Content());
            // The form is shown and events are pumped first, so that the number box can take the
            // focus and the typed keys.
            AForm->show();
            Pump(200);
            content->NumberBoxAdjQty()->setFocus();
            // Selecting the old content makes the typed delta replace it instead of being added to
            // its digits.
            content->NumberBoxAdjQty()->selectAll();
            QTest::keyClicks(content->NumberBoxAdjQty(), QString::number(ADelta));
            // Read before OK is clicked, while the pop-up is still open: this is the preview the
            // user sees, not the quantity the store later confirms.
            shownNew = content->NumberBoxNewQty()->IntValue();
            Pump(100);
            if (!AScreenshot.isEmpty()) {
                EXPECT_TRUE(SaveScreenshot(AScreenshot, AForm));
            }
            QTest::mouseClick(static_cast<QPushButton *>(content->BtnOk()), Qt::LeftButton);
            // Lets anything the OK click queued take effect before the form is hidden and its
            // result is read.
            QApplication::processEvents();
            AForm->hide();
            return AForm->property("ModalResult").toInt();
        });
        QTest::mouseClick(ABlock->AdjustButton(), Qt::LeftButton);
        return shownNew;
    }
    // The focused variant's inventory item and what the store holds of it at each location.
    struct TStock
    {
        // Empty while no variant with an inventory item is current; WaitForLevels treats that as
        // not ready yet.
        QString Item;
        QMap<QString, int> Available; // location ID -> available
        // The locations without their amounts, so two stocks compare equal here when they lie in
        // the same places, whatever the quantities: 3 and 8 pieces at one location give the same
        // set.
        QSet<QString> Locations() const { return {Available.keyBegin(), Available.keyEnd()}; }
    };
    TStock FocusedStock() const
    {
        TStock stock;
        // The item comes from the current record of the program's variants, but the levels are
        // asked of the emulator directly. The result can therefore serve as the reference for what
        // the program shows.
        stock.Item = Variants()
                         ->ViewModel()
                         ->ViewData()
                         ->FieldByName(QStringLiteral("inventory_item_id"))
                         ->AsString();
        const QJsonObject item = Node(stock.Item, QStringLiteral("InventoryItem"),
                                      QStringLiteral("inventoryLevels(first: 100) { edges { "
                                                     "node { available location { id } } } }"));
        // Qt's JSON classes give undefined or empty values for missing keys, so an unknown item
        // ends in an empty map and not in an error.
        for (const QJsonValue &edge :
             item[QStringLiteral("inventoryLevels")][QStringLiteral("edges")].toArray()) {
            const QJsonValue level = edge[QStringLiteral("node")];
            stock.Available.insert(
                level[QStringLiteral("location")][QStringLiteral("id")].toString(),
                level[QStringLiteral("available")].toInt());
        }
        return stock;
    }
    static QSet<QString> LevelLocations(TFrameInventoryQuantity *AQuantity)
    {
        QSet<QString> locations;
        TQelDataSet *levels = AQuantity->ViewModel()->ViewData();
        // The field's index is looked up once and the rows are then read by number, independent of
        // which level is current.
        const int field = levels->FieldByName(QStringLiteral("location_id"))->Index();
        for (int row = 0; row < levels->RecordCount(); ++row)
            locations << levels->RowValue(row, field).toString();
        return locations;
    }
    // The focused variant's stock once the levels view model holds the store's levels of it.
    TStock WaitForLevels(TFrameInventoryQuantity *AQuantity) const
    {
        TStock stock;
        // The stock is read anew at each poll because the current variant can still change while
        // the variants load; the one returned is the one that met the condition. Only the item and
        // its set of locations are matched, not the quantities. A timeout is recorded with EXPECT,
        // as ASSERT cannot be used in a function that returns a value, and the last stock read is
        // returned.
        EXPECT_TRUE(WaitFor(
            [&] {
                stock = FocusedStock();
                return !stock.Item.isEmpty() &&
                       AQuantity->ViewModel()->InventoryID() == stock.Item &&
                       LevelLocations(AQuantity) == stock.Locations();
            },
            20000))
            << "the levels of " << stock.Item.toStdString() << " were not shown";
        // Nothing more is on its way for it.
        Pump(300);
        return stock;
    }
    // The location blocks shown, by location.
    static std::map<QString, TFrameInventoryLevelLocation *>
    Blocks(TFrameInventoryQuantity *AQuantity)
    {
        std::map<QString, TFrameInventoryLevelLocation *> blocks;
        // Null entries are skipped. The key is the block's tag string, which ExpectBlocksShow
        // looks up by the store's location ID, so the two must be the same text.
        for (const auto &block : AQuantity->LocationFrames())
            if (block)
                blocks[FrameTagString(block)] = block;
        return blocks;
    }
    // Every location of AStock has a shown block with its quantity, and there are no others.
    static void ExpectBlocksShow(TFrameInventoryQuantity *AQuantity, const TStock &AStock)
    {
        const auto blocks = Blocks(AQuantity);
        // Equal sizes together with a found block for each location rule out a surplus block. For
        // example, two locations and three blocks fail here although both lookups succeed.
        EXPECT_EQ(blocks.size(), size_t(AStock.Available.size()));
        for (auto it = AStock.Available.cbegin(); it != AStock.Available.cend(); ++it) {
            const auto found = blocks.find(it.key());
            ASSERT_NE(found, blocks.end()) << "no block for " << it.key().toStdString();
            // A Qt widget is visible only if its parents are too, so this helper passes only while
            // the Quantity tab is in front.
            EXPECT_TRUE(found->second->isVisible());
            EXPECT_EQ(found->second->RowAvailable()->Value().toInt(), it.value());
        }
    }
    int InventoryCalls(const char *AOperation, const QString &AItem) const
    {
        // Counts requests whose query holds both the operation name and the item ID, so requests
        // for another product's item do not count. The two names passed in this way,
        // GetInventoryItem and GetInventoryLevels, do not contain one another, which keeps their
        // counts apart.
        int count = 0;
        for (const QJsonValue &request : StoreRequests()) {
            const QString query = QueryOf(request);
            count += query.contains(QLatin1String(AOperation)) && query.contains(AItem) ? 1 : 0;
        }
        return count;
    }
    // The cached rows of the inventory levels as "id=available" texts, sorted.
    QStringList CachedLevels() const
    {
        // Reads the program's own database, past the view models. With the fixed order, two
        // snapshots are equal only if no row came, went or changed its quantity in between.
        std::vector<QSqlRecord> rows;
        EXPECT_TRUE(Core()->DataConnection()->OpenRows(
            QStringLiteral("SELECT id, available FROM inventory_levels ORDER BY id"), rows));
        QStringList levels;
        for (const QSqlRecord &row : rows)
            levels << row.value(0).toString() + QLatin1Char('=') + row.value(1).toString();
        return levels;
    }
    void Tick(int ARow)
    {
        // The row must be in view: the rectangle of an index that does not exist is empty, and its
        // centre would hit no cell of that row.
        const QRect cell = Grid()->visualRect(Grid()->Model()->index(ARow, 0));
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }

    int Calls(const QString &AName) const
    {
        // The parenthesis after the name keeps longer names that merely begin with it out of the
        // count. A request counts once, however often its query contains the name.
        int count = 0;
        const QJsonArray requests = StoreRequests();
        for (const QJsonValue &request : requests)
            count += QueryOf(request).contains(AName + QLatin1Char('(')) ? 1 : 0;
        return count;
    }
    QJsonObject LastVariables(const QString &AName) const
    {
        const QJsonArray requests = StoreRequests();
        // Runs backwards so that the first match is the latest request. The index type is signed,
        // so an empty array starts at -1 and skips the loop, and the loop can end below 0.
        for (qsizetype i = requests.size() - 1; i >= 0; --i)
            if (QueryOf(requests.at(i)).contains(AName + QLatin1Char('('))) {
                // The emulator records the body as text, so it is parsed again to reach the
                // variables. If no request matches, the empty object returned below makes nested
                // lookups give 0 or an empty string.
                const QJsonObject body =
                    QJsonDocument::fromJson(
                        requests.at(i)[QStringLiteral("body")].toString().toUtf8())
                        .object();
                return body[QStringLiteral("variables")].toObject();
            }
        return {};
    }
    // The "input" objects of the staged bulk file: one per JSON line of the upload.
    QList<QJsonObject> StagedInputs() const
    {
        QList<QJsonObject> inputs;
        const QJsonArray uploads = Emulator().Requests(QStringLiteral("/__staged"));
        for (const QJsonValue &upload : uploads) {
            const QString body = upload[QStringLiteral("body")].toString();
            // Only lines that begin with the "input" key are taken, so whatever else the upload's
            // body contains is passed over. Trimming also removes the carriage return that a CRLF
            // line end leaves after the split.
            for (const QString &line : body.split(QLatin1Char('\n'))) {
                const QString trimmed = line.trimmed();
                if (!trimmed.startsWith(QLatin1String("{\"input\"")))
                    continue;
                inputs << QJsonDocument::fromJson(trimmed.toUtf8())
                              .object()[QStringLiteral("input")]
                              .toObject();
            }
        }
        return inputs;
    }
    QJsonObject Node(const QString &AID, const QString &AType, const QString &AFields) const
    {
        // With fields "price" and type "ProductVariant" the query reads { node(id: "...") { ... on
        // ProductVariant { price } } }. The three texts go into one arg() call, which does not
        // replace place markers inside the inserted texts. A missing node gives an empty object;
        // callers that read numbers pass -1 as default to tell that from a real 0.
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("{ node(id: \"%1\") { ... on %2 { %3 } } }").arg(AID, AType, AFields));
        return reply[QStringLiteral("data")][QStringLiteral("node")].toObject();
    }

    // Opens the mass changer of AButton over the ticked products and runs AInside in it.
    bool RunMassChanger(const QString &AButton,
                        const std::function<void(QWidget *, TViewMassChanger *)> &AInside)
    {
        // Becomes true only if the opened form contains a mass changer view. The handler uses this
        // local and AInside by reference, so both must outlive the click below, during which the
        // dialog is run.
        bool opened = false;
        SetModalHandler([&](QWidget *AForm) {
            auto *view = AForm->findChild<TViewMassChanger *>();
            opened = view != nullptr;
            if (view) {
                AForm->show();
                Pump(200);
                // An ASSERT inside this callback leaves only the callback or the helper it is in.
                // The form is still hidden and its result returned afterwards.
                AInside(AForm, view);
            }
            AForm->hide();
            return AForm->property("ModalResult").toInt();
        });
        auto *button = FindWidget<QAbstractButton>(AButton);
        // A missing or disabled button is reported as a failure to open. Tests tick their products
        // and pump events first, so that the button can take up the new selection.
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return opened;
    }
    static void SetRule(TItemRuleRow *ALine, const QString &AField, const QString &AAction,
                        const QString &AValue)
    {
        // The order is fixed: the action is looked up in its box after the field is chosen, and
        // the value editor is fetched after the action is chosen. A failed ASSERT returns from
        // this helper only, not from the test that called it.
        ASSERT_TRUE(ALine->SelectField(AField));
        const int action = ALine->ActionBox()->findText(AAction);
        ASSERT_GE(action, 0) << AAction.toStdString();
        ALine->SelectAction(action);
        ASSERT_NE(ALine->FieldAction(), nullptr);
        // value(0) gives null for an empty list, so an action without a value box fails the
        // assertion below instead of reading past the end.
        auto *edit = qobject_cast<QLineEdit *>(ALine->FieldAction()->ValueBoxList().value(0));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, AValue);
    }
    static void Click(QWidget *AForm, const char *AName)
    {
        // The button is found by its object name within the given form, so a button of the same
        // name elsewhere in the program is not hit.
        auto *button = AForm->findChild<QAbstractButton *>(QString::fromLatin1(AName));
        ASSERT_NE(button, nullptr) << AName;
        QTest::mouseClick(button, Qt::LeftButton);
        Pump(50);
    }
};

TEST_F(WinVariantsTest, APriceTypedIntoTheGridReachesTheStoreOnApply)
{
    ASSERT_TRUE(FocusProduct(0));
    TQelGrid *grid = Variants()->DataG();
    TQelDataSet *variants = Variants()->ViewModel()->ViewData();
    // Noted before the edit, so that the later queries ask for the same variant. It is the current
    // record's ID while the edit goes to grid row 0, so the test needs the first variant to be
    // current after the product is focused.
    const QString variantID = variants->FieldByName(QStringLiteral("id"))->AsString();
    ASSERT_FALSE(variantID.isEmpty());
    Pump(300);
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.VariantsFrame"), Variants()));

    QLineEdit *editor = OpenCellEditor(grid, grid->Model()->index(0, 2));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("12.34"));
    QTest::keyClick(editor, Qt::Key_Return);
    Pump(100);
    // Return only ends the cell's edit; the price goes to the store through Apply. The wait for a
    // visible, enabled button also shows that the program noticed the pending change.
    auto *apply = FindWidget<QAbstractButton>(QStringLiteral("btnApply"));
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(WaitFor([apply] { return apply->isVisible() && apply->isEnabled(); }));
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_TRUE(WaitFor(
        [&] {
            // The store gives the price as text, so the comparison is of strings and 12.340 would
            // not pass.
            return Node(variantID, QStringLiteral("ProductVariant"),
                        QStringLiteral("price"))[QStringLiteral("price")]
                       .toString() == QLatin1String("12.34");
        },
        20000));
}

TEST_F(WinVariantsTest, AnAdjustmentSendsItsDeltaOnce)
{
    ASSERT_TRUE(FocusProduct(1));
    TFrameInventoryQuantity *quantity = ShowQuantityTab();
    ASSERT_NE(quantity, nullptr);
    const QPointer<TFrameInventoryLevelLocation> block = SettledBlock(quantity);
    ASSERT_TRUE(block);
    // Taken before the adjustment as the base of the later checks. With 12 available and 5 typed,
    // the pop-up must show 17, the request must carry 5 and not 17, and the block must end at 17.
    const int available = block->RowAvailable()->Value().toInt();
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.Inventory"), Variants()));

    const int shownNew = AdjustBy(block, 5, QStringLiteral("WinVariantsTest.AdjustPopup"));
    EXPECT_EQ(shownNew, available + 5);
    ASSERT_TRUE(
        WaitFor([this] { return Calls(QStringLiteral("inventoryAdjustQuantity")) == 1; }, 20000));
    EXPECT_EQ(LastVariables(QStringLiteral("inventoryAdjustQuantity"))[QStringLiteral("input")]
                  .toObject()[QStringLiteral("availableDelta")]
                  .toInt(),
              5);
    // The front block is fetched again at each poll instead of using the one noted earlier,
    // because a new layout may replace it.
    ASSERT_TRUE(WaitFor(
        [quantity, available] {
            return !quantity->LocationFrames().empty() && quantity->LocationFrames().front() &&
                   quantity->LocationFrames().front()->RowAvailable()->Value().toInt() ==
                       available + 5;
        },
        20000));
    // The shown quantity is no pending change: the next page sends no second adjustment.
    List()->ProductsViewModel()->Save();
    // A second adjustment would go out asynchronously, so the count is read only after a second of
    // event handling; read at once, it would still be 1.
    Pump(1000);
    EXPECT_EQ(Calls(QStringLiteral("inventoryAdjustQuantity")), 1);
}

// The variants grid with the widest price a merchant can give, its column menu and the Edit
// locations pop-up, each read whole in its picture.
TEST_F(WinVariantsTest, TheWidestPriceAndThePopupsReadWhole)
{
    ASSERT_TRUE(FocusProduct(1));
    TQelGrid *grid = Variants()->DataG();
    // The column is found by its header text instead of a fixed number, ignoring case. -1 means no
    // such header and fails the assertion after the loop.
    int price = -1;
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        if (grid->model()
                ->headerData(column, Qt::Horizontal)
                .toString()
                .compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0)
            price = column;
    ASSERT_GE(price, 0);
    const QModelIndex cell = grid->model()->index(0, price);
    QLineEdit *editor = OpenCellEditor(grid, cell);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("99999.99"));
    QTest::keyClick(editor, Qt::Key_Return);
    Pump(300);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("99999.99"));
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.WidestPrice"), Variants()));

    QToolButton *menu = nullptr;
    // The header can hold several of these buttons; the visible one is used, since a click is
    // meant for what the user could reach.
    for (auto *button :
         grid->horizontalHeader()->findChildren<QToolButton *>(QStringLiteral("menu_btn")))
        if (button->isVisible())
            menu = button;
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton);
    auto *columns = grid->findChild<QWidget *>(QStringLiteral("ConfigColumns"));
    // The null check lets a missing menu end as a failed wait and not as a crash.
    ASSERT_TRUE(WaitFor([columns] { return columns && columns->isVisible(); }, 2000));
    Pump(100);
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.ColumnMenu"), columns));
    // Closed again so that it does not cover the frame in the next picture or take the clicks that
    // follow.
    columns->hide();

    TFrameInventoryQuantity *quantity = ShowQuantityTab();
    ASSERT_NE(quantity, nullptr);
    ASSERT_TRUE(SettledBlock(quantity));
    bool shown = false;
    SetModalHandler([&](QWidget *AForm) {
        // Comparing the form with the frame's own pop-up proves that the button opened this dialog
        // and not just any. It is answered with Cancel, as only its look is wanted.
        shown = AForm == quantity->EditLocationsPopup();
        AForm->show();
        Pump(200);
        EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.EditLocationsPopup"), AForm));
        AForm->hide();
        return int(mrCancel);
    });
    QTest::mouseClick(quantity->Button1(), Qt::LeftButton);
    EXPECT_TRUE(shown);
}

TEST_F(WinVariantsTest, AfterAnAdjustmentTheGridShowsTheQuantityTheStoreConfirmed)
{
    ASSERT_TRUE(FocusProduct(1));
    TQelDataSet *variants = Variants()->ViewModel()->ViewData();
    const QString variantID = variants->FieldByName(QStringLiteral("id"))->AsString();
    const int row = variants->CurrentRow();
    // Column 3 holds the variant's quantity. The index is kept and its data read again later, so
    // each read gives the model's present value for the row that was current here.
    const QModelIndex cell = Variants()->DataG()->Model()->index(row, 3);
    const int before = cell.data().toInt();
    TFrameInventoryQuantity *quantity = ShowQuantityTab();
    ASSERT_NE(quantity, nullptr);
    const QPointer<TFrameInventoryLevelLocation> block = SettledBlock(quantity);
    ASSERT_TRUE(block);

    AdjustBy(block, 5);
    ASSERT_TRUE(
        WaitFor([this] { return Calls(QStringLiteral("inventoryAdjustQuantity")) == 1; }, 20000));
    // Asks the store afresh at each call. The -1 for a missing value keeps a failed query from
    // passing as a quantity of 0.
    const auto storeQuantity = [&] {
        return Node(variantID, QStringLiteral("ProductVariant"),
                    QStringLiteral("inventoryQuantity"))[QStringLiteral("inventoryQuantity")]
            .toInt(-1);
    };
    // The store is awaited before the grid, so a failure below means the grid did not follow, not
    // that the adjustment was lost. From 20 before, both must reach 25.
    ASSERT_TRUE(WaitFor([&] { return storeQuantity() == before + 5; }, 20000));
    EXPECT_TRUE(WaitFor([&] { return cell.data().toInt() == before + 5; }, 20000))
        << "the grid still shows " << cell.data().toInt();
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.ConfirmedQuantity"), Variants()));
    std::vector<QSqlRecord> cached;
    ASSERT_TRUE(Core()->DataConnection()->OpenRows(
        QStringLiteral("SELECT inventoryQuantity FROM variants WHERE id = ?"), cached,
        {variantID}));
    // One row is asserted before front() is used, which would be undefined on an empty vector.
    ASSERT_EQ(cached.size(), 1U);
    EXPECT_EQ(cached.front().value(0).toInt(), before + 5);
    // Shown, not typed: nothing is pending and the focused variant stays.
    EXPECT_FALSE(Variants()->ViewModel()->IsModified());
    EXPECT_EQ(variants->FieldByName(QStringLiteral("id"))->AsString(), variantID);
}

// Moving through products keeps the block of every location that stays and gives it the new
// item's quantity; a location that goes loses its block and one that comes gets one.
TEST_F(WinVariantsTest, LocationBlocksStayWithTheirLocationsFromProductToProduct)
{
    TFrameInventoryQuantity *quantity = ShowQuantityTab();
    ASSERT_NE(quantity, nullptr);
    ASSERT_TRUE(FocusProduct(0));
    TStock before = WaitForLevels(quantity);
    auto blocks = Blocks(quantity);
    bool sameSet = false;
    bool otherSet = false;
    const int rows = Grid()->Model()->rowCount();
    // Goes on until one step between equal location sets and one between different sets have both
    // been seen. With products stocked in {A, B}, {A, B} and {A}, row 1 must keep both blocks, and
    // row 2 must keep A's and hide B's.
    for (int row = 1; row < rows && !(sameSet && otherSet); ++row) {
        ASSERT_TRUE(FocusProduct(row));
        const TStock now = WaitForLevels(quantity);
        ExpectBlocksShow(quantity, now);
        const auto nowBlocks = Blocks(quantity);
        // The pointers are compared, not the contents: the same address means that the widget was
        // kept and given new values instead of being rebuilt.
        for (const auto &[location, block] : blocks)
            if (now.Available.contains(location))
                EXPECT_EQ(nowBlocks.at(location), block)
                    << "row " << row << ": the block of " << location.toStdString()
                    << " was made anew";
            else
                EXPECT_FALSE(block->isVisible()) << location.toStdString();
        (now.Locations() == before.Locations() ? sameSet : otherSet) = true;
        // Each product is compared with the one before it, not with the first, so both the stock
        // and the blocks move along.
        before = now;
        blocks = nowBlocks;
    }
    // Without these two checks the test could pass on data in which one kind of step never occurs.
    EXPECT_TRUE(sameSet) << "no two products in a row are stocked in the same locations";
    EXPECT_TRUE(otherSet) << "every product is stocked in the same locations";
}

// While the Quantity tab is hidden the blocks stay as they were; showing it lays them out for
// the focused variant at once.
TEST_F(WinVariantsTest, AHiddenQuantityTabLaysOutItsBlocksWhenShown)
{
    TFrameInventoryQuantity *quantity = ShowQuantityTab();
    ASSERT_NE(quantity, nullptr);
    ASSERT_TRUE(FocusProduct(0));
    const TStock first = WaitForLevels(quantity);
    const auto blocks = Blocks(quantity);
    Variants()->TabControlDetail()->setCurrentIndex(0);
    ASSERT_FALSE(quantity->isVisible());

    // Starts equal to the first stock so that the loop runs at least once. It stops at the first
    // product stocked in other locations, because with equal sets an unwanted layout could not be
    // told from none.
    TStock other = first;
    const int rows = Grid()->Model()->rowCount();
    for (int row = 1; row < rows && other.Locations() == first.Locations(); ++row) {
        ASSERT_TRUE(FocusProduct(row));
        // This works with the tab hidden because it looks at the levels view model, which still
        // loads; only the layout of the blocks is put off.
        other = WaitForLevels(quantity);
    }
    ASSERT_NE(other.Locations(), first.Locations()) << "every product is stocked alike";
    EXPECT_TRUE(quantity->LocationsStale());
    // The maps compare locations and widget pointers, so equality means that the old widgets still
    // stand for the old locations.
    EXPECT_EQ(Blocks(quantity), blocks) << "the hidden blocks were laid out again";

    // Called for the switch of page alone. No events are pumped before the two checks that follow,
    // so the layout has to be complete when this returns.
    ShowQuantityTab();
    EXPECT_FALSE(quantity->LocationsStale());
    ExpectBlocksShow(quantity, other);
    Pump(300);
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.QuantityShownLate"), Variants()));
}

// Counts the changes of one dynamic property of a widget: each is a restyle of the widget.
class TPropertyChanges final : public QObject
{
public:
    // The counter sees the widget's events from here on, so it must be created after the starting
    // state is reached. Qt drops an event filter by itself when the filter object is destroyed, so
    // no removal is needed at the end of the test.
    TPropertyChanges(QWidget *AWidget, const char *AName) : FName(AName)
    {
        AWidget->installEventFilter(this);
    }
    int Count() const { return FCount; }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        // Qt sends this event when setProperty() changes a dynamic property; setting the value it
        // already has sends none. Only the named property is counted, as a widget can carry
        // others.
        if (AEvent->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent *>(AEvent)->propertyName() == FName)
            ++FCount;
        // Passes on the base class's answer, which does not stop the event, so the widget behaves
        // as if it were not watched.
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    QByteArray FName;
    int FCount = 0;
};

// Showing another product's cached variants, as taxable as the last ones, leaves the tax
// check box alone: the reload never shows it blank in between, which restyles it twice.
TEST_F(WinVariantsTest, ACheckBoxOfTheSameValueIsNotRestyledFromProductToProduct)
{
    // Once shown, both products' variants are in the cache.
    ASSERT_TRUE(FocusProduct(1));
    // The product of row 1 is noted while it is current. Focusing row 0 afterwards makes the box
    // show the other product, and the reload below then goes back to the noted one.
    const QString other = List()->ProductsViewModel()->CurrentID();
    ASSERT_TRUE(FocusProduct(0));
    auto *box = qobject_cast<TQelCheckBox *>(
        Variants()->VariantDetails()->GetRow(QStringLiteral("taxable"))->InlineEditor());
    ASSERT_NE(box, nullptr);
    TQelDataSet *data = Variants()->ViewModel()->ViewData();
    // Reads the current record at each call, so the same function gives the old product's value
    // before the refresh and the new one's after it.
    const auto taxable = [data] {
        return data->FieldByName(QStringLiteral("taxable"))->Value().toBool();
    };
    const bool before = taxable();
    ASSERT_EQ(box->IsChecked(), before);
    TPropertyChanges changes(box, "IsChecked");
    // Refreshes the view model directly, without a click or a wait. The assertion that it is no
    // longer working thus holds only if the rows came within this call.
    Variants()->ViewModel()->Refresh({{QStringLiteral("ProductID"), other}});
    ASSERT_FALSE(TModelStateHelper::IsWorking(Variants()->ViewModel()->State()))
        << "the variants were not taken from the cache";
    ASSERT_GT(data->RecordCount(), 0);
    EXPECT_EQ(box->IsChecked(), taxable());
    // A direct change from the old value to the new one counts at most once: checked to checked
    // gives 0, checked to unchecked gives 1.
    EXPECT_EQ(changes.Count(), before == taxable() ? 0 : 1);
}

// One change of the current product asks the store for its inventory item and its levels once
// each, so no reply finds its cache closed by the other.
TEST_F(WinVariantsTest, OneProductChangeAsksForItsInventoryOnce)
{
    ASSERT_TRUE(FocusProduct(0));
    TFrameInventoryQuantity *quantity = ShowQuantityTab();
    ASSERT_NE(quantity, nullptr);
    // Lets product 0's requests finish, so that none of them falls into the counts taken after the
    // record is cleared.
    WaitForLevels(quantity);
    Variants()->TabControlDetail()->setCurrentIndex(0);
    for (const int row : {1, 2}) {
        // Cleared in each round, so the counts belong to the change to this row alone.
        Emulator().ClearRequests();
        ASSERT_TRUE(FocusProduct(row));
        const TStock stock = WaitForLevels(quantity);
        // Gives a late duplicate request time to arrive before the counts are read.
        Pump(700);
        EXPECT_EQ(InventoryCalls("GetInventoryItem", stock.Item), 1) << "row " << row;
        EXPECT_EQ(InventoryCalls("GetInventoryLevels", stock.Item), 1) << "row " << row;
    }
    EXPECT_FALSE(qel::ProgramLogText(DataRoot()).contains(QLatin1String("is not Active")));
}

TEST_F(WinVariantsTest, VariantsBulkEditorRaisesPricesByATenthInOneBulkOperation)
{
    for (int row = 0; row < 3; ++row)
        Tick(row);
    Pump(200);
    // These results are gathered inside the dialog and judged after it closes, because an ASSERT
    // in the callback would leave it before OK is clicked.
    double firstOld = 0;
    double firstNew = 0;
    int previewRows = 0;
    bool raisedByATenth = true;
    ASSERT_TRUE(RunMassChanger(QStringLiteral("btnMassVariants"), [&](QWidget *AForm,
                                                                      TViewMassChanger *AView) {
        EXPECT_EQ(AForm->windowTitle(), QStringLiteral("Variants Bulk Editor"));
        EXPECT_TRUE(AView->InfoHintBottom()->isVisible());
        SetRule(AView->Lines().at(0), QStringLiteral("price"), QStringLiteral("Increase by %"),
                QStringLiteral("10"));
        Pump(100);
        EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.BulkEditorRules"), AForm));
        Click(AForm, "btnPreview");
        // The preview is built while events are handled; the switch to page 1 is the sign that its
        // table can be read.
        EXPECT_TRUE(WaitFor([AView] { return AView->TabControl()->currentIndex() == 1; }, 20000));
        TQelDataSet *table = AView->PreviewTable();
        previewRows = table->RecordCount();
        const int oldIndex = table->FieldByName(QStringLiteral("price_old"))->Index();
        const int newIndex = table->FieldByName(QStringLiteral("price"))->Index();
        for (int row = 0; row < previewRows; ++row) {
            const double before = table->RowValue(row, oldIndex).toDouble();
            const double after = table->RowValue(row, newIndex).toDouble();
            // Allows for prices rounded to cents: 19.99 raised by a tenth is 21.989, and the 21.99
            // shown differs by 0.001, under the limit of 0.005.
            raisedByATenth = raisedByATenth && std::abs(after - before * 1.1) < 0.005;
        }
        if (previewRows > 0) {
            firstOld = table->RowValue(0, oldIndex).toDouble();
            firstNew = table->RowValue(0, newIndex).toDouble();
        }
        Pump(300);
        EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.BulkEditorPreview"), AForm));
        Click(AForm, "btnOk");
    }));
    // Three ticked products with at least one variant each give three rows or more. This also
    // keeps the check on the raise from passing on an empty table.
    ASSERT_GE(previewRows, 3);
    EXPECT_TRUE(raisedByATenth);
    // A price of 0 would satisfy the ten per cent check unchanged, so a real rise is asked for as
    // well.
    EXPECT_GT(firstNew, firstOld);
    // The file is staged first, then the operation runs over it.
    ASSERT_TRUE(
        WaitFor([this] { return Calls(QStringLiteral("bulkOperationRunMutation")) > 0; }, 30000));
    // The wait ends at the first call seen; the extra half second would let a second one show up
    // before the exact count is checked.
    Pump(500);
    EXPECT_EQ(Calls(QStringLiteral("bulkOperationRunMutation")), 1);
    const QList<QJsonObject> inputs = StagedInputs();
    EXPECT_EQ(inputs.size(), previewRows);
    // A set drops repeated IDs, so its size equals the number of preview rows only if no variant
    // was sent twice.
    QSet<QString> ids;
    for (const QJsonObject &input : inputs)
        ids << input[QStringLiteral("id")].toString();
    EXPECT_EQ(ids.size(), previewRows);
}

TEST_F(WinVariantsTest, ProductMassChangerAppendsToThreeTitlesInOneBulkOperation)
{
    QStringList titles;
    for (int row = 0; row < 3; ++row) {
        Tick(row);
        // The title is read from the grid before the mass change, as the base of the expected new
        // one.
        titles << Grid()->Model()->index(row, 2).data().toString();
    }
    Pump(200);
    ASSERT_TRUE(RunMassChanger(
        QStringLiteral("btnMassChanger"), [&](QWidget *AForm, TViewMassChanger *AView) {
            EXPECT_EQ(AForm->windowTitle(), QStringLiteral("Mass product changer"));
            SetRule(AView->Lines().at(0), QStringLiteral("title"), QStringLiteral("Append"),
                    QStringLiteral(" Sale"));
            // Adds a second rule line and leaves it as it comes. The check for three inputs with
            // the appended titles then also covers a line that was not filled in.
            Click(AForm, "btnAddLine");
            Pump(100);
            EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsTest.MassChangerRules"), AForm));
            Click(AForm, "btnOk");
        }));
    // The file is staged first, then the operation runs over it.
    ASSERT_TRUE(
        WaitFor([this] { return Calls(QStringLiteral("bulkOperationRunMutation")) > 0; }, 30000));
    Pump(500);
    EXPECT_EQ(Calls(QStringLiteral("bulkOperationRunMutation")), 1);
    const QList<QJsonObject> inputs = StagedInputs();
    ASSERT_EQ(inputs.size(), 3);
    QStringList sent;
    for (const QJsonObject &input : inputs)
        sent << input[QStringLiteral("title")].toString();
    // Looks for each title anywhere in what was sent, so the order of the staged lines does not
    // matter. A product "Mug" must arrive as "Mug Sale", with the space coming from the typed
    // value.
    for (const QString &title : titles)
        EXPECT_TRUE(sent.contains(title + QStringLiteral(" Sale"))) << title.toStdString();
}
// How the variants frame comes to show no single inventory item.
struct TNoItemCase
{
    // Also becomes the test's name suffix and part of the screenshot's name. googletest accepts
    // only letters, digits and underscores here, and no name twice.
    const char *Name;
    bool MassEdit; // two ticked products, else a new product
};

const TNoItemCase cNoItemCases[] = {{"AfterAddProduct", false}, {"InMassEditMode", true}};

class WinVariantsNoItemTest : public WinVariantsTest,
                              public ::testing::WithParamInterface<TNoItemCase>
{
};

// The Quantity tab of another product's variant must not stay live: an adjustment there would
// change that product in the store.
TEST_P(WinVariantsNoItemTest, TheQuantityTabShowsNoLevelsAndOffersNoChange)
{
    ASSERT_TRUE(FocusProduct(1));
    TFrameInventoryQuantity *quantity = ShowQuantityTab();
    ASSERT_NE(quantity, nullptr);
    // The test begins with levels on show and the button enabled; otherwise the empty, disabled
    // state checked later could have been there all along.
    const QPointer<TFrameInventoryLevelLocation> shown = SettledBlock(quantity);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(quantity->Button1()->isEnabled());
    // The level is noted by its ID, because the data set is expected to be empty afterwards and
    // could no longer name it.
    const QString levelID =
        quantity->ViewModel()->ViewData()->FieldByName(QStringLiteral("id"))->AsString();
    const int storeAvailable = Node(levelID, QStringLiteral("InventoryLevel"),
                                    QStringLiteral("available"))[QStringLiteral("available")]
                                   .toInt(-1);
    const QStringList cached = CachedLevels();

    if (GetParam().MassEdit) {
        // The focused row 1 is left unticked, so the levels on show belong to neither of the two
        // ticked products.
        Tick(0);
        Tick(2);
    } else {
        auto *add = List()->findChild<QAbstractButton *>(QStringLiteral("btnAddProduct"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
    }
    // Selected again so that the checks and the picture concern the Quantity tab, whichever page
    // the change left in front.
    ShowQuantityTab();
    ASSERT_TRUE(WaitFor([quantity] { return quantity->LocationFrames().empty(); }))
        << "the other product's levels are still shown";
    Pump(300);
    EXPECT_FALSE(quantity->Button1()->isEnabled());
    // Both the rows and the item ID must be gone: a leftover of either would still tie the tab to
    // the earlier product.
    EXPECT_TRUE(quantity->ViewModel()->ViewData()->IsEmpty());
    EXPECT_TRUE(quantity->ViewModel()->InventoryID().isEmpty());
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsNoItemTest.") +
                                   QString::fromLatin1(GetParam().Name),
                               Variants()));
    // A click on the disabled button opens nothing.
    QTest::mouseClick(quantity->Button1(), Qt::LeftButton);
    Pump(300);
    // The pop-up may be null if it was never opened, which counts as not shown.
    EXPECT_TRUE(!quantity->EditLocationsPopup() || !quantity->EditLocationsPopup()->isVisible());

    // The last three checks cover separate ways to go wrong: a request sent, a level changed in
    // the store and a level changed only in the local cache.
    EXPECT_EQ(Calls(QStringLiteral("inventoryAdjustQuantity")), 0);
    EXPECT_EQ(Node(levelID, QStringLiteral("InventoryLevel"),
                   QStringLiteral("available"))[QStringLiteral("available")]
                  .toInt(-1),
              storeAvailable);
    EXPECT_EQ(CachedLevels(), cached);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinVariantsNoItemTest, ::testing::ValuesIn(cNoItemCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// ---- numbers typed under the user's locale (run under C and de_DE) ----

using qeltest::InLocale;

// One entry typed into a price: the text ("d" and "g" as in InLocale), whether Enter (else
// Tab) ends it, and the price the store then holds (none: the store keeps its own).
struct TEntryCase
{
    const char *Name;
    const char *Typed;
    bool Enter;
    bool Saved;
    // Used only when Saved is true. A refused entry is checked against the price read before
    // typing, so the 0 in such a case is never compared.
    double Stored;
};

class WinVariantsLocaleTest : public WinVariantsTest,
                              public ::testing::WithParamInterface<TEntryCase>
{
protected:
    void SetUp() override
    {
        // Comes before the program is started, so a run under the wrong locale is reported as that
        // and not as a wrong price later.
        qeltest::AssertLocaleInEffect();
        WinVariantsTest::SetUp();
    }

    QString VariantID() const
    {
        return Variants()->ViewModel()->ViewData()->FieldByName(QStringLiteral("id"))->AsString();
    }
    double StorePrice(const QString &AVariantID) const
    {
        return Node(AVariantID, QStringLiteral("ProductVariant"),
                    QStringLiteral("price"))[QStringLiteral("price")]
            .toString()
            .toDouble();
    }
    double CachedPrice(const QString &AVariantID) const
    {
        std::vector<QSqlRecord> rows;
        EXPECT_TRUE(Core()->DataConnection()->OpenRows(
            QStringLiteral("SELECT price FROM variants WHERE id = ?"), rows, {AVariantID}));
        // -1 stands for a variant without a cached row, a value that no price in these tests has.
        return rows.empty() ? -1 : rows.front().value(0).toDouble();
    }
    QAbstractButton *Apply() const
    {
        return FindWidget<QAbstractButton>(QStringLiteral("btnApply"));
    }
    // Applies, then checks what the store and the cache hold for the variant.
    void ExpectStored(const TEntryCase &ACase, const QString &AVariantID, double ABefore)
    {
        // An accepted entry must make Apply available and reach the store; the cache is compared
        // after that, without a further wait. The store's price is polled with a tiny tolerance
        // because it is converted from text.
        if (ACase.Saved) {
            QAbstractButton *apply = Apply();
            ASSERT_NE(apply, nullptr);
            ASSERT_TRUE(WaitFor([apply] { return apply->isVisible() && apply->isEnabled(); }));
            QTest::mouseClick(apply, Qt::LeftButton);
            ASSERT_TRUE(WaitFor(
                [&] { return std::abs(StorePrice(AVariantID) - ACase.Stored) < 1e-9; }, 20000))
                << "the store holds " << StorePrice(AVariantID);
            EXPECT_DOUBLE_EQ(CachedPrice(AVariantID), ACase.Stored);
            return;
        }
        // For a refused entry Apply need not be available, but if it is, it is clicked: a wrong
        // number still pending would then be sent and be caught below.
        if (QAbstractButton *apply = Apply(); apply && apply->isVisible() && apply->isEnabled())
            QTest::mouseClick(apply, Qt::LeftButton);
        // Nothing can be awaited when no request is expected, so time is given for one to appear
        // before the count is checked.
        Pump(1500);
        EXPECT_EQ(Calls(QStringLiteral("productVariantUpdate")), 0);
        EXPECT_DOUBLE_EQ(StorePrice(AVariantID), ABefore);
        EXPECT_DOUBLE_EQ(CachedPrice(AVariantID), ABefore);
    }
};

// "24d5" is typed as 24,5 under de_DE and as 24.5 under C, and both must store 24.5. "12*3" must
// be worked out to 36, while the unfinished "12*" must be refused. Both Enter and Tab occur as
// ways to end an entry.
const TEntryCase cDetailsCases[] = {
    {"ADecimalOfTheLocaleIsStoredAsShown", "24d5", false, true, 24.5},
    {"AWorkedOutSumIsStored", "12*3", true, true, 36},
    {"TextThatIsNoNumberIsMarkedAndNotSent", "12*", false, false, 0},
};

// An instantiation applies to all the parameterized tests of its fixture, so the price row and the
// price cell each have a fixture, and with it a case table of their own.
class WinVariantsLocaleDetailsTest : public WinVariantsLocaleTest
{
};

// The price row of "Variant Details": the store's price shows in the locale, and what is typed
// is stored as shown or, when it is no number, marked and kept from the store.
TEST_P(WinVariantsLocaleDetailsTest, ThePriceRowStoresTheNumberItShows)
{
    const TEntryCase &c = GetParam();
    ASSERT_TRUE(FocusProduct(0));
    const QString variantID = VariantID();
    const double before = StorePrice(variantID);
    TQelVerticalGridRow *row = Variants()->VariantDetails()->GetRow(QStringLiteral("price"));
    ASSERT_NE(row, nullptr);
    auto *edit = qobject_cast<QLineEdit *>(row->InlineEditor());
    ASSERT_NE(edit, nullptr);
    QVariant shown;
    // The shown text is converted back by the locale's rules and compared as a number, since the
    // same price reads differently under C and de_DE.
    ASSERT_TRUE(qel::ReadLocaleNumber(edit->text(), shown)) << edit->text().toStdString();
    EXPECT_DOUBLE_EQ(shown.toDouble(), before);
    // Qt's line edit does not signal Return while its validator refuses the text, so a filter that
    // rejects the row's own number would block an unchanged entry.
    EXPECT_TRUE(edit->hasAcceptableInput()) << "the row's filter refuses its own text";

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, InLocale(c.Typed));
    QTest::keyClick(edit, c.Enter ? Qt::Key_Return : Qt::Key_Tab);
    Pump(200);
    // There may be no mark object at all when nothing was refused, so null counts as unmarked. The
    // mark must be visible exactly in the cases that are not saved.
    QWidget *mark = Variants()->PriceValidator()->ControlEffect(edit);
    EXPECT_EQ(mark != nullptr && mark->isVisible(), !c.Saved);
    ASSERT_TRUE(SaveScreenshot(QStringLiteral("WinVariantsLocaleDetailsTest.%1.%2")
                                   .arg(QString::fromLatin1(c.Name), QLocale().name()),
                               Variants()));
    if (c.Saved) {
        QVariant typed;
        ASSERT_TRUE(qel::ReadLocaleNumber(edit->text(), typed)) << edit->text().toStdString();
        EXPECT_DOUBLE_EQ(typed.toDouble(), c.Stored);
        // The number is checked in the row's text and in the data set before Apply, so a later
        // failure can be placed between the data set and the store.
        EXPECT_DOUBLE_EQ(
            Variants()->ViewModel()->ViewData()->FieldByName(QStringLiteral("price"))->AsFloat(),
            c.Stored);
    }
    ExpectStored(c, variantID, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinVariantsLocaleDetailsTest, ::testing::ValuesIn(cDetailsCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// "19g99" is typed as 19.99 under de_DE and as 19,99 under C. Dropping the group separator would
// turn either into 1999, so the entry has to be refused.
const TEntryCase cCellCases[] = {
    {"ADecimalOfTheLocaleIsStored", "19d99", true, true, 19.99},
    {"AGroupSeparatorIsRefusedNotMultiplied", "19g99", true, false, 0},
};

class WinVariantsLocaleCellTest : public WinVariantsLocaleTest
{
};

// The price cell of the variants grid: the store's "19.99" typed under a locale that groups
// with "." must not become 1999.
TEST_P(WinVariantsLocaleCellTest, ThePriceCellStoresTheNumberTypedOrNothing)
{
    const TEntryCase &c = GetParam();
    ASSERT_TRUE(FocusProduct(0));
    const QString variantID = VariantID();
    const double before = StorePrice(variantID);
    TQelGrid *grid = Variants()->DataG();
    // The row follows the current record, whose ID was noted above, so the edited cell and the
    // checked variant are the same.
    const QModelIndex price =
        grid->Model()->index(Variants()->ViewModel()->ViewData()->CurrentRow(), 2);
    grid->setFocus();
    grid->setCurrentIndex(price);
    grid->edit(price);
    Pump(100);
    // Ending the edit can delete the editor. QPointer then becomes null, which the later checks
    // read as closed instead of touching a freed widget.
    QPointer<QLineEdit> editor;
    for (QLineEdit *edit : grid->viewport()->findChildren<QLineEdit *>())
        if (edit->isVisible())
            editor = edit;
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, InLocale(c.Typed));
    // The text must stand as typed, separator included. This shows that a refusal comes when
    // Return is pressed and not by dropping keys, which would turn the entry into another number.
    EXPECT_EQ(editor->text(), InLocale(c.Typed));
    QTest::keyClick(editor, Qt::Key_Return);
    Pump(200);
    // A refused number keeps its editor open; Escape leaves it without a change.
    EXPECT_EQ(editor && editor->isVisible(), !c.Saved);
    if (editor)
        QTest::keyClick(editor, Qt::Key_Escape);
    Pump(200);
    ExpectStored(c, variantID, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinVariantsLocaleCellTest, ::testing::ValuesIn(cCellCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });
} // namespace
