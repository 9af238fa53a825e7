/*
 * Drives the products list of a running program through its real widgets, and reads back what the
 * grid, the emulated store and the cache hold. OpenProducts resets the store, starts the program
 * and hands over to ShowProductsList; helpers that reach into the list follow List() without a
 * null check, so the list has to be open first. A product ID is turned into a grid row by RowIDs
 * at the moment of use, so no row number is kept between steps. Mark notes the length of the
 * store's request log and Calls reads on from there, so the mark belongs before the action under
 * test.
 */
#include "WinProductsList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "Child.Products.h"
#include "Frame.Inventory.Main.h"
#include "Frame.Inventory.Quantity.h"
#include "Frame.Product.Details.h"
#include "Frame.Product.Variants.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Platform.h"
#include "Qel.FMX.VerticalGrid.h"
#include "Qel.Notification.h"
#include "Shopify.CacheManager.h"
#include "Shopify.Core.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "View.Main.h"

namespace qel {
void WinProductsListTest::OpenProducts(int AProducts, const std::function<void()> &ABeforeStart)
{
    ASSERT_TRUE(Emulator().Reset(1, AProducts));
    if (ABeforeStart) {
        // An ASSERT inside the callback only leaves the callback; this wrapper stops here as well,
        // so the program is not started on a half-prepared store.
        ASSERT_NO_FATAL_FAILURE(ABeforeStart());
    }
    ASSERT_TRUE(StartProgram());
    // A page holds at most 50 rows: 120 products wait for 50 rows, 7 products for 7.
    ASSERT_NO_FATAL_FAILURE(ShowProductsList(std::min(AProducts, 50)));
    // The background fill of the products cache has written its page: it writes nothing over
    // the edits of a test from then on.
    std::shared_ptr<ICacheManager> cache;
    ASSERT_TRUE(PlatformServiceSupports<ICacheManager>(cache));
    ASSERT_TRUE(WaitFor(
        [this, cache] {
            // Both halves of the wait are needed. A missing task counts as finished, so before the
            // fill has begun that half alone would pass; the answered request for a page of 100
            // shows that the fill has been to the store.
            bool answered = false;
            for (const QJsonValue &request : StoreRequests())
                answered =
                    answered || (request.toObject().contains(QStringLiteral("status")) &&
                                 QueryOf(request).contains(QLatin1String("products(first: 100")));
            TCacheTask *task = cache->FindTask(QStringLiteral("product_cache_task"));
            return answered && (!task || !task->IsRunning());
        },
        20000));
}

void WinProductsListTest::ShowProductsList(int ARows)
{
    // Recording begins before the list opens, so toasts raised by the opening itself are caught.
    RecordToasts();
    ASSERT_TRUE(TriggerMenuItem(QStringLiteral("aProducts")));
    // The next wait dereferences List(), so the view has to exist first.
    ASSERT_TRUE(WaitFor([this] { return List() != nullptr; }));
    ASSERT_TRUE(WaitFor(
        [this, ARows] {
            TViewModelProducts *model = List()->ProductsViewModel();
            return model && !model->RefreshTask() && Grid()->Model()->rowCount() == ARows;
        },
        20000));
}

QString WinProductsListTest::CellText(const QString &AID, int AColumn) const
{
    const int row = int(RowIDs().indexOf(AID));
    return row < 0 ? QString()
                   : Grid()->Model()->index(row, AColumn).data(Qt::DisplayRole).toString();
}

// visualRect is in viewport coordinates, so the click goes to the viewport and not to the grid.
// Nothing is scrolled here, unlike in FocusProduct: the row has to be in view already.
void WinProductsListTest::Tick(int ARow)
{
    const QModelIndex cell = Grid()->Model()->index(ARow, 0);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(cell).center());
}

QStringList WinProductsListTest::TabTexts() const
{
    QStringList texts;
    for (int i = 0; i < List()->TabDetails()->count(); ++i)
        texts << List()->TabDetails()->tabText(i);
    return texts;
}

TChildProducts *WinProductsListTest::List() const
{
    // Not the active view: a full-area view (settings, release notes) may lie above the list.
    return qobject_cast<TChildProducts *>(
        MainView()->ChildViews()->Value(QStringLiteral("TChildProducts")));
}

TQelGrid *WinProductsListTest::Grid() const
{
    return List()->Grid();
}

TViewModelProducts *WinProductsListTest::Products() const
{
    return List()->ProductsViewModel();
}

QWidget *WinProductsListTest::DetailsFrame(const QString &AName) const
{
    return List()->DetailsFrame(AName);
}

TFrameProductVariants *WinProductsListTest::Variants() const
{
    return qobject_cast<TFrameProductVariants *>(List()->VariantsFrame());
}

// Makes the page current directly, without a click, and returns null when the inventory frame is
// of another type.
TFrameInventoryQuantity *WinProductsListTest::ShowQuantityTab() const
{
    Variants()->TabControlDetail()->setCurrentWidget(Variants()->FrameInventory());
    auto *inventory = qobject_cast<TFrameInventoryMain *>(Variants()->FrameInventory());
    return inventory ? inventory->FrameQuantity() : nullptr;
}

QStringList WinProductsListTest::RowIDs() const
{
    TQelDataSet *data = Products()->ViewData();
    const int recNo = data->RecNo();
    QStringList ids;
    // The walk moves the data set's own cursor, though the method is const. The controls are
    // switched off meanwhile, and the record number is put back before they are switched on again,
    // so they find the record they left.
    data->DisableControls();
    for (data->First(); !data->Eof(); data->Next())
        ids << data->FieldByName(QStringLiteral("id"))->AsString();
    data->SetRecNo(recNo);
    data->EnableControls();
    return ids;
}

bool WinProductsListTest::FocusProduct(const QString &AID)
{
    const int row = int(RowIDs().indexOf(AID));
    if (row < 0)
        return false;
    const QModelIndex cell = Grid()->Model()->index(row, 2);
    Grid()->scrollTo(cell);
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(cell).center());
    // Both have to name the product, so the caller does not go on while one of them still stands
    // on the previous one.
    return WaitFor([&] { return Products()->CurrentID() == AID && List()->ActiveViewID() == AID; });
}

// Finds the page by its frame's tag and not by its caption. The last check tells whether the click
// really changed the page.
bool WinProductsListTest::ShowTab(const QString &AName)
{
    QTabWidget *tabs = List()->TabDetails();
    for (int i = 0; i < tabs->count(); ++i)
        if (FrameTagString(tabs->widget(i)) == AName) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                              tabs->tabBar()->tabRect(i).center());
            Pump(100);
            return tabs->currentIndex() == i;
        }
    return false;
}

QWidget *WinProductsListTest::RowEditor(TQelKeyVerticalGrid *AGrid, const char *AKey)
{
    TQelVerticalGridRow *row = AGrid->GetRow(QString::fromLatin1(AKey));
    return row ? row->InlineEditor() : nullptr;
}

QWidget *WinProductsListTest::TitleEditor()
{
    // The tab comes first: TypeInto sets the focus, which an editor on a hidden page cannot take.
    if (!ShowTab(QStringLiteral("TFrameProductDetails")))
        return nullptr;
    auto *details = Tab<TFrameProductDetails>(QStringLiteral("TFrameProductDetails"));
    return details ? RowEditor(details->Grid(), "title") : nullptr;
}

// Needs at least one variant row, so an empty grid runs into the time limit and gives false. It
// does not look at whose variants they are: focus the product first.
bool WinProductsListTest::VariantsShown() const
{
    return WaitFor(
        [this] {
            return !TModelStateHelper::IsWorking(Variants()->ViewModel()->State()) &&
                   Variants()->DataG()->Model()->rowCount() > 0;
        },
        20000);
}

void WinProductsListTest::TypeInto(QWidget *AEditor, const QString &AText)
{
    QWidget *target = AEditor;
    // An editable combo box takes its typing in an inner line edit, so that becomes the target.
    if (auto *combo = qobject_cast<QComboBox *>(AEditor); combo && combo->lineEdit())
        target = combo->lineEdit();
    target->setFocus();
    // The selection makes the typed text replace the old one; other editors get Ctrl+A to the same
    // end. With an empty AText no key is sent, and the old text stays.
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        edit->selectAll();
    else
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(target, AText);
}

void WinProductsListTest::ClickAddProduct()
{
    auto *add = List()->findChild<QAbstractButton *>(QStringLiteral("btnAddProduct"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(
        WaitFor([this] { return Products()->CurrentID().startsWith(QLatin1String("newid_")); }));
    Pump(200);
}

QPushButton *WinProductsListTest::ApplyButton() const
{
    QWidget *bar = List()->ApplyChangesView();
    return bar ? bar->findChild<QPushButton *>(QStringLiteral("btnApply")) : nullptr;
}

bool WinProductsListTest::ApplyBarShown() const
{
    QWidget *bar = List()->ApplyChangesView();
    // A visible bar is not enough: a click on a disabled button would do nothing.
    return bar && bar->isVisible() && ApplyButton() && ApplyButton()->isEnabled();
}

void WinProductsListTest::ClickApply()
{
    ASSERT_NE(ApplyButton(), nullptr);
    QTest::mouseClick(ApplyButton(), Qt::LeftButton);
}

bool WinProductsListTest::WaitSaved() const
{
    return WaitFor([this] { return !Products()->IsModified() && !Products()->RefreshTask(); },
                   20000);
}

void WinProductsListTest::Mark()
{
    // With 12 requests logged the mark is 12, and Calls starts at index 12, the first one logged
    // later.
    FMark = StoreRequests().size();
}

QList<TStoreCall> WinProductsListTest::Calls(const QString &AName) const
{
    QList<TStoreCall> calls;
    const QJsonArray requests = StoreRequests();
    for (qsizetype i = FMark; i < requests.size(); ++i) {
        const QJsonValue body = requests.at(i).toObject().value(QStringLiteral("body"));
        // The body may be an object or JSON text. Text that does not parse gives an empty object,
        // whose empty query is skipped below.
        const QJsonObject object = body.isObject()
                                       ? body.toObject()
                                       : QJsonDocument::fromJson(body.toString().toUtf8()).object();
        const QString query = object.value(QStringLiteral("query")).toString();
        // The parenthesis ends the name: productDelete does not match "productDeleteMedia(".
        if (!query.contains(AName + QLatin1Char('(')))
            continue;
        if (AName != QLatin1String("bulkOperationRunMutation") &&
            query.contains(QLatin1String("bulkOperationRunMutation(")))
            continue;
        calls.push_back({query, object.value(QStringLiteral("variables")).toObject()});
    }
    return calls;
}

QJsonObject WinProductsListTest::Input(const TStoreCall &ACall)
{
    return ACall.Variables.value(QStringLiteral("input")).toObject();
}

QString WinProductsListTest::StoreTitle(const QString &AID, const QJsonObject &AStore) const
{
    const QString query = QStringLiteral("query($id: ID!) { product(id: $id) { title } }");
    const QJsonObject variables{{QStringLiteral("id"), AID}};
    const QJsonObject reply = AStore.isEmpty() ? Emulator().GraphQL(query, variables)
                                               : Emulator().StoreGraphQL(AStore, query, variables);
    // Indexing a missing key gives an undefined value and no error, so a reply without the product
    // yields an empty title.
    return reply[QStringLiteral("data")][QStringLiteral("product")][QStringLiteral("title")]
        .toString();
}

QString WinProductsListTest::CachedTitle(const QString &AID, const QString &AStoreName) const
{
    return CacheValue(AStoreName.isEmpty() ? Emulator().StoreName() : AStoreName,
                      QStringLiteral("SELECT title FROM products WHERE id = ?"), {AID})
        .toString();
}

void WinProductsListTest::RecordToasts()
{
    auto *center = dynamic_cast<TQelNotificationCenterBase *>(Core()->NotificationCenter().get());
    ASSERT_NE(center, nullptr);
    // The hook already in place is kept and called after the text is recorded, so it still has its
    // say about AAllow. A second call of this method would chain the recorder to itself and list
    // each toast twice.
    const TNotificationBeforeShowProc before = center->OnBeforeShowProc();
    center->SetOnBeforeShowProc([this, before](TQelNotification &ANote, bool &AAllow) {
        FToasts << ANote.Text();
        if (before)
            before(ANote, AAllow);
    });
}
} // namespace qel
