/*
 * Builds and runs the products page: a toolbar, a grid with tickable rows and a footer, a details
 * area under the grid, a variants side and a filter drawer. AfterCreateView makes the variants and
 * collections view models and joins them to the list's model, SetupView binds the grid to the
 * list's data, and DoShow asks for that data. The frames beside the grid wait for its first paint;
 * the details host makes them and is given MakeSides and SettleSides to call. The ticked IDs live
 * in the grid's select column, and the view models share them by raw pointer. Each change of the
 * ticks passes through SelectionChanged, which sets the footer, the actions and the details host's
 * single or mass mode.
 */
#include "Child.Products.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Form.Modal.h"
#include "Frame.ApplyChanges.h"
#include "Frame.Bind.h"
#include "Frame.Filter.Products.h"
#include "Frame.Pagination.h"
#include "Frame.Product.Collections.h"
#include "Frame.Product.Variants.h"
#include "MassChanger.Fields.h"
#include "ProductDetails.Host.h"
#include "Products.ColumnChanges.h"
#include "Products.Splitter.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Dialogs.h"
#include "Qel.FMX.Grid.h" // before the bind links, which need the grid classes whole
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.Validator.h"
#include "Qel.PathIcons.h"
#include "Qel.Validator.h"
#include "Shopify.Classes.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.Grid.Thumbs.Product.h"
#include "Shopify.Services.h"
#include "Shopify.Types.h"
#include "Shopify.ViewModel.ProductCollections.h"
#include "Shopify.ViewModel.Products.h"
#include "Shopify.ViewModel.Variants.h"
#include "View.Export.h"
#include "View.MassChanger.h"

namespace {
QString TrChildProducts(const char *AText)
{
    return QCoreApplication::translate("TChildProducts", AText);
}

// The name under which the variants frame's class is looked up; when the lookup yields no frame,
// CreateVariantsFrame hides the whole right side.
const QString KVariants = QStringLiteral("TFrameProductVariants");

// Used both as the master panel's width and in PlaceDrawer's geometry, so that the panel fills the
// drawer exactly.
constexpr int DrawerWidth = 350;
// The first count that is refused, as DeleteProductsExecute compares with >=: 9 ticked products
// pass, 10 do not. The warning text there names the same number.
constexpr int MaxDeleteCount = 10;

QIcon ToolIcon(const QString &AName)
{
    return QIcon(QPixmap::fromImage(qel::PathIconImage(AName, 16, QColor(0x4A, 0x5A, 0x66))));
}

// Null when there is no core or the core has no styles; the tools then open with an empty icon.
std::shared_ptr<IDataStyles> DataStyles()
{
    const std::shared_ptr<ICore> core = AppCore();
    return core ? core->DataStyles() : nullptr;
}

// The variants side and the details area start at the size the form gives them, whichever
// frames exist by then; the list takes the rest of the splitter.
constexpr int KVariantsSideWidth = 350;
constexpr int KDetailsHeight = 200;

} // namespace

// The order matters: the toolbar and the footer menu look up actions by name, so CreateActions
// runs before CreateLayout, and CreateLayout hands FBindSourceDBDetails to the details host, so
// the bind sources come before both.
TChildProducts::TChildProducts(QWidget *AOwner) : TChildView(AOwner)
{
    setObjectName(QStringLiteral("ChildProducts"));
    // The model has two owners, the unique_ptr and this view as QObject parent. That works because
    // members are destroyed before the QObject base deletes its children, and a deleted child
    // takes itself off its parent's list.
    FBindSourceDB = std::make_unique<TQelDataSetModel>(nullptr, this);
    FBindSourceDB->setObjectName(QStringLiteral("BindSourceDB"));
    FBindSourceDBDetails = std::make_unique<TQelDataSetModel>(nullptr, this);
    FBindSourceDBDetails->setObjectName(QStringLiteral("BindSourceDBDetails"));
    CreateActions();
    CreateLayout();
    CreateDrawer();
}

TChildProducts::~TChildProducts() = default;

// --- layout -----------------------------------------------------------------------------------

void TChildProducts::CreateActions()
{
    // One row of the action table. Name becomes the object name that Action() searches for, Text
    // and Hint are translated when the action is made, and Execute is the method its trigger runs.
    struct TActionDef
    {
        const char *Name;
        const char *Text;
        const char *Hint;
        const char *Icon;
        void (TChildProducts::*Execute)();
    };
    const TActionDef defs[] = {
        {"ActionRefresh", "Refresh", "Refresh", "PATH_REFRESH", &TChildProducts::RefreshExecute},
        {"aMassChangerVariants", "Variants Bulk Editor", "", "",
         &TChildProducts::MassChangerVariantsExecute},
        {"aMassChanger", "Mass Changer", "", "", &TChildProducts::MassChangerExecute},
        {"aExport", "Export", "", "PATH_EXPORT", &TChildProducts::ExportExecute},
        {"aAddProduct", "Add product", "Add new product", "PATH_ADD",
         &TChildProducts::AddProductExecute},
        {"aDeleteProducts", "Delete product", "Delete product", "PATH_DELETE",
         &TChildProducts::DeleteProductsExecute},
        {"aFilter", "Filter", "Filter", "PATH_FILTER", &TChildProducts::ToggleFilter},
    };
    for (const TActionDef &def : defs) {
        auto *action = new QAction(TrChildProducts(def.Text), this);
        action->setObjectName(QString::fromLatin1(def.Name));
        // An empty hint sets nothing, and QAction then offers its own text as the tooltip.
        if (*def.Hint)
            action->setToolTip(TrChildProducts(def.Hint));
        if (*def.Icon)
            action->setIcon(ToolIcon(QString::fromLatin1(def.Icon)));
        connect(action, &QAction::triggered, this, def.Execute);
    }
    // The two tools need a selection.
    Action(QStringLiteral("aMassChangerVariants"))->setEnabled(false);
    Action(QStringLiteral("aMassChanger"))->setEnabled(false);
}

// Searches the view's direct children, which is why CreateActions gives each action this view as
// parent. An unknown name gives null, and the callers use the result unchecked, so renaming an
// action means changing the table, the toolbar pairs and each lookup together.
QAction *TChildProducts::Action(const QString &AName) const
{
    return findChild<QAction *>(AName, Qt::FindDirectChildrenOnly);
}

QWidget *TChildProducts::CreateToolBar(QWidget *AParent)
{
    auto *bar = new QWidget(AParent);
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Button name and action name, in the order the buttons stand on the bar.
    const std::pair<const char *, const char *> buttons[] = {
        {"btnFilter", "aFilter"},
        {"btnMassVariants", "aMassChangerVariants"},
        {"btnMassChanger", "aMassChanger"},
        {"btnExport", "aExport"},
        {"btnRefresh", "ActionRefresh"},
        {"btnAddProduct", "aAddProduct"},
        {"btnDeleteProduct", "aDeleteProducts"}};
    for (const auto &[name, action] : buttons) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        QAction *tool = Action(QString::fromLatin1(action));
        // The default action gives the button its text, icon, tooltip and enabled state, so
        // SelectionChanged needs to switch just the action and the button follows.
        button->setDefaultAction(tool);
        // A button without an icon keeps no room for one, so its caption fits.
        button->setToolButtonStyle(tool->icon().isNull() ? Qt::ToolButtonTextOnly
                                                         : Qt::ToolButtonTextBesideIcon);
        button->setFixedHeight(32);
        qel::SetStyleLookup(button, QStringLiteral("button.toolbar"));
        row->addWidget(button);
    }
    return bar;
}

QWidget *TChildProducts::CreateFooter(QWidget *AParent)
{
    auto *footer = new QWidget(AParent);
    footer->setObjectName(QStringLiteral("lFooter"));
    footer->setFixedHeight(44);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(8);
    FCheckBoxSel = new TQelCheckBox(footer);
    FCheckBoxSel->setObjectName(QStringLiteral("CheckBoxSel"));
    // The third state stands for a partial selection; SelectionChanged sets it when some but not
    // all rows are ticked.
    FCheckBoxSel->SetAllowGrayed(true);
    FCheckBoxSel->SetOnChange([this](QObject *) { CheckBoxSelChange(); });
    FLbFooter = new QLabel(footer);
    FLbFooter->setObjectName(QStringLiteral("lbFooter"));
    FButtonMoreActions = new QToolButton(footer);
    FButtonMoreActions->setObjectName(QStringLiteral("ButtonMoreActions"));
    FButtonMoreActions->setToolTip(TrChildProducts("More actions"));
    FButtonMoreActions->setIcon(ToolIcon(QStringLiteral("PATH_ELLIPSED")));
    FButtonMoreActions->setText(QString());
    FButtonMoreActions->setAutoRaise(true);
    // Stays hidden until SelectionChanged counts at least one ticked row.
    FButtonMoreActions->hide();
    FPagination = new QWidget(footer);
    FPagination->setObjectName(QStringLiteral("lPagination"));
    // CreatePaginationView later adds its frame to this layout, so the place must have one from
    // the start.
    auto *place = new QVBoxLayout(FPagination);
    place->setContentsMargins(0, 0, 0, 0);
    row->addWidget(FCheckBoxSel);
    row->addWidget(FLbFooter);
    row->addWidget(FButtonMoreActions);
    row->addStretch(1);
    row->addWidget(FPagination);

    FPopupMenuProducts = new QMenu(this);
    FPopupMenuProducts->setObjectName(QStringLiteral("PopupMenuProducts"));
    // The menu has items of its own that copy the caption once and pass their click on to the
    // toolbar's action. A later change of that action's text does not reach the menu.
    QAction *deleteItem =
        FPopupMenuProducts->addAction(Action(QStringLiteral("aDeleteProducts"))->text());
    deleteItem->setObjectName(QStringLiteral("miDeleteProducts"));
    connect(deleteItem, &QAction::triggered, Action(QStringLiteral("aDeleteProducts")),
            &QAction::trigger);
    QAction *massItem =
        FPopupMenuProducts->addAction(Action(QStringLiteral("aMassChanger"))->text());
    massItem->setObjectName(QStringLiteral("miMassChanger"));
    // QAction ignores a trigger while it is explicitly disabled, so this item does nothing when
    // SelectionChanged has switched the mass changer off, even though the item itself looks
    // enabled.
    connect(massItem, &QAction::triggered, Action(QStringLiteral("aMassChanger")),
            &QAction::trigger);
    connect(FButtonMoreActions, &QToolButton::clicked, this, [this] {
        FPopupMenuProducts->popup(
            FButtonMoreActions->mapToGlobal(FButtonMoreActions->rect().bottomRight()));
    });
    return footer;
}

void TChildProducts::CreateLayout()
{
    // Without a horizontal layout in the header no toolbar is made, and the actions are then
    // reached through the menu and the keys alone.
    if (auto *header = qobject_cast<QHBoxLayout *>(LayoutHeader()->layout())) {
        FToolBar = CreateToolBar(LayoutHeader());
        header->addWidget(FToolBar);
    }
    auto *client = qobject_cast<QVBoxLayout *>(LayoutClient()->layout());
    // The base keeps a stretch under the header: the body takes its place.
    for (int i = 0; client && i < client->count(); ++i)
        if (QSpacerItem *spacer = client->itemAt(i)->spacerItem();
            spacer && spacer->expandingDirections() & Qt::Vertical) {
            // takeAt passes the item's ownership to the caller, hence the delete. The loop ends
            // here because the removal shifts the indexes of the items after it.
            delete client->takeAt(i);
            break;
        }

    // Each splitter's sides come in while they are empty: a splitter measures every side
    // whenever one is added.
    FSplVariants = std::make_unique<qel::TStartingSplitter>(Qt::Horizontal, KVariantsSideWidth,
                                                            LayoutClient());
    FSplVariants->setObjectName(QStringLiteral("splVariants"));
    FSplVariants->setChildrenCollapsible(false);
    FLeftSide = new QWidget(FSplVariants.get());
    FLeftSide->setObjectName(QStringLiteral("lLeftSide"));
    FRightSide = new QWidget(FSplVariants.get());
    FRightSide->setObjectName(QStringLiteral("lRightSide"));
    auto *right = new QVBoxLayout(FRightSide);
    right->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout(FLeftSide);
    left->setContentsMargins(0, 0, 0, 0);
    // The second splitter sits inside the left side of the first, so the variants side runs the
    // full height while the details area takes room from the grid alone.
    FSplProdDetails = new qel::TStartingSplitter(Qt::Vertical, KDetailsHeight, FLeftSide);
    FSplProdDetails->setObjectName(QStringLiteral("splProdDetails"));
    FSplProdDetails->setChildrenCollapsible(false);
    left->addWidget(FSplProdDetails);

    auto *panel = new QWidget(FSplProdDetails);
    panel->setObjectName(QStringLiteral("pnlProdG"));
    auto *details = new QWidget(FSplProdDetails);
    details->setObjectName(QStringLiteral("lDetails"));
    panel->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(panel, QStringLiteral("container.with.border"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    FGrid = new TQelGrid(panel);
    FGrid->setObjectName(TProductGridThumbs::CGridName);
    // The widths' register keeps no grid that is gone.
    connect(FGrid, &QObject::destroyed, &TGridAutoWidth::Instance(),
            [grid = FGrid] { TGridAutoWidth::Instance().Remove(grid); });
    panelLayout->addWidget(FGrid, 1);
    panelLayout->addWidget(CreateFooter(panel));

    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 8, 0, 0);
    // Makes FDetailsHost, whose tabs the next line places; later code uses the host without a null
    // check, so it must exist before the constructor ends.
    CreateDetailsHost(details);
    detailsLayout->addWidget(FDetailsHost->Tabs());
    FSplProdDetails->setStretchFactor(0, 3);
    FSplProdDetails->setStretchFactor(1, 2);

    FSplVariants->setStretchFactor(0, 3);
    FSplVariants->setStretchFactor(1, 2);
    if (client)
        client->addWidget(FSplVariants.get(), 1);

    // The changes bar sits under the lists; the grid's keys and row moves go through the view.
    FGrid->SetOnKeyDown([this](TQelGrid *, QKeyEvent *AEvent, bool &AHandled) {
        // AHandled is set for Delete alone. For the movement keys it is left as it came, since the
        // save is an extra step before the grid's own move and not a replacement for it.
        switch (AEvent->key()) {
        case Qt::Key_Delete:
            AHandled = true;
            // Goes through the action, so the key meets the same count limit and confirmation as
            // the toolbar button.
            Action(QStringLiteral("aDeleteProducts"))->trigger();
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Pending edits of the row left behind are saved before the grid moves on.
            if (TViewModelProducts *model = ProductsViewModel())
                model->AutoProcessChanges();
            break;
        default:
            break;
        }
    });
    // In a scroll area paint and mouse events arrive at the viewport, so a filter on the grid
    // itself would miss them.
    FGrid->viewport()->installEventFilter(this);
}

void TChildProducts::CreateDrawer()
{
    // The drawer is a child of the view and in no layout, because it lies over the page's right
    // edge. PlaceDrawer therefore has to set its geometry by hand.
    FMultiView = new TQelMultiView(this);
    FMultiView->setObjectName(QStringLiteral("MultiViewFilter"));
    FMultiView->SetMode(TQelMultiView::TDrawerMode::Push);
    FMultiView->SetMasterWidth(DrawerWidth);
    QWidget *master = FMultiView->MasterPanel();
    qel::SetStyleLookup(master, QStringLiteral("multi.view.filter"));
    auto *shadow = new QGraphicsDropShadowEffect(master);
    QColor color(0x23, 0x38, 0x4A);
    color.setAlphaF(0.24);
    shadow->setColor(color);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 0);
    shadow->setEnabled(false);
    master->setGraphicsEffect(shadow);
    // eventFilter waits for this panel's Hide event to take the whole multi view off the page.
    master->installEventFilter(this);
    FMultiView->hide();
}

// Gives the host functions instead of pointers: it is built during the layout, when the child view
// models and the select column do not exist yet. Each call looks up the current object, which can
// be null and, for the select column, can change when SetupView runs again.
void TChildProducts::CreateDetailsHost(QWidget *ATabsParent)
{
    qel::TProductDetailsHost::TList list;
    list.ViewModel = [this] { return ProductsViewModel(); };
    list.SelectColumn = [this] { return SelectColumn(); };
    list.CollectionsViewModel = [this] { return CollectionsViewModel(); };
    list.MakeSides = [this] { MakeSides(); };
    list.SettleSides = [this] { SettleSides(); };
    list.HandViewModel = HandViewModel();
    FDetailsHost = std::make_unique<qel::TProductDetailsHost>(
        ATabsParent, FBindSourceDBDetails.get(), std::move(list), this);
}

// The filter criteria are handed over once, at creation, so the list's view model should exist
// before the first call.
TFrameFilterProducts *TChildProducts::Filter()
{
    // Made when the drawer first opens: the first page does not wait for it.
    if (!FFilter) {
        FFilter = new TFrameFilterProducts(FMultiView);
        if (TViewModelProducts *list = ProductsViewModel())
            FFilter->SetFilterCriteria(list->FilterCriteria());
    }
    return FFilter;
}

// Sets the drawer against the right edge at full height: in a view 1200 wide it starts at 850 and
// takes the last 350.
void TChildProducts::PlaceDrawer()
{
    FMultiView->setGeometry(width() - DrawerWidth, 0, DrawerWidth, height());
}

void TChildProducts::ToggleFilter()
{
    // Closing hides just the master panel here; the multi view around it goes in eventFilter, once
    // the panel reports that it is hidden.
    if (FMultiView->IsShowed()) {
        FMultiView->HideMaster();
        return;
    }
    // The frame and the position come before the drawer is shown, so it opens filled and in its
    // place. The raise puts it above its sibling widgets, which would otherwise be able to cover
    // it.
    Filter();
    PlaceDrawer();
    FMultiView->show();
    FMultiView->raise();
    FMultiView->ShowMaster();
}

// Runs before the watched widget gets the event. At a paint the grid has therefore not drawn yet,
// and the zero timer puts the making of the frames off until control is back in the event loop. No
// branch returns early, so each event still goes on to the base.
bool TChildProducts::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The type comes first: the grid is not asked while it is being destroyed and its
    // viewport still reports.
    if (AEvent->type() == QEvent::Paint && AWatched == FGrid->viewport()) {
        // The frames beside the grid are made once its first page is on the screen.
        if (FDetailsHost->FramesDeferred())
            QTimer::singleShot(0, this, [this] { FDetailsHost->MakeDeferredFrames(); });
    }
    // A Hide event also reaches the panel when the page itself is hidden with the drawer open.
    // IsShowed keeps the multi view in place then, so that the drawer comes back with the page.
    if (AWatched == FMultiView->MasterPanel() && AEvent->type() == QEvent::Hide &&
        !FMultiView->IsShowed())
        FMultiView->hide();
    if (AEvent->type() == QEvent::MouseButtonPress && AWatched == FGrid->viewport()) {
        // Pending edits of the row left behind are saved before the grid moves on.
        const QModelIndex target =
            FGrid->indexAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint());
        // The grid has not handled the press yet, so its current index is still the row being
        // left. With row 3 current, a press on row 5 saves; a press on row 3 again or below the
        // last row does not.
        if (target.isValid() && target.row() != FGrid->currentIndex().row())
            if (TViewModelProducts *model = ProductsViewModel())
                model->AutoProcessChanges();
    }
    return TChildView::eventFilter(AWatched, AEvent);
}

void TChildProducts::keyPressEvent(QKeyEvent *AEvent)
{
    // Escape is taken just while the drawer is open and no modifier is held; otherwise it keeps
    // whatever meaning the base gives it.
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier &&
        FMultiView->IsShowed()) {
        FMultiView->HideMaster();
        return;
    }
    TChildView::keyPressEvent(AEvent);
}

void TChildProducts::resizeEvent(QResizeEvent *AEvent)
{
    TChildView::resizeEvent(AEvent);
    if (FMultiView->isVisible())
        PlaceDrawer();
    // The widest the variants side may be while the left side keeps its minimum. With a view of
    // 900, a handle of 4 and a left minimum of 600 the limit is 296; sizes of 546 and 350 then
    // become 600 and 296, with the same sum. A limit of zero or less is passed over, as no split
    // could satisfy it.
    const int limit = width() - FSplVariants->handleWidth() - FLeftSide->minimumSizeHint().width();
    if (FRightSide->width() > limit && limit > 0) {
        QList<int> sizes = FSplVariants->sizes();
        if (sizes.size() == 2)
            FSplVariants->setSizes({sizes[0] + sizes[1] - limit, limit});
    }
}

// --- construction with the view model ---------------------------------------------------------

std::unique_ptr<TViewModelChild> TChildProducts::ViewModelClass()
{
    // The count put off here is made up for by CountProducts, which runs from MakeSides.
    auto model = std::make_unique<TViewModelProducts>();
    // Counting a large catalogue takes longer than its first page: the page comes first.
    model->SetCountLater(true);
    return model;
}

QString TChildProducts::GetViewTitle()
{
    return TrChildProducts("Products");
}

// Null when the view has no view model or one of another class, so callers check the result before
// use.
TViewModelProducts *TChildProducts::ProductsViewModel() const
{
    return dynamic_cast<TViewModelProducts *>(ViewModel());
}

TViewModelChanges *TChildProducts::AsViewModelChanges(TFrameBase *AFrame)
{
    return AFrame ? AFrame->CastViewModelAs<TViewModelChanges>() : nullptr;
}

TFrameBase *TChildProducts::CreatePaginationView()
{
    // Made in its place: a frame moved into the styled window is styled a second time.
    auto *frame = new TFramePagination(FPagination);
    FPagination->layout()->addWidget(frame);
    // The view model is set before AfterConstruction, the same order as in CreateApplyChangesView.
    if (ViewModel())
        frame->SetViewModel(ViewModel()->Pagination());
    frame->AfterConstruction();
    return frame;
}

TFrameBase *TChildProducts::CreateApplyChangesView()
{
    auto *frame = new TFrameApplyChanges(LayoutChanges());
    // Reuses the layout of the changes area if it has one, since a widget can hold just one; a
    // QVBoxLayout built with the widget as parent installs itself.
    auto *place =
        LayoutChanges()->layout() ? LayoutChanges()->layout() : new QVBoxLayout(LayoutChanges());
    place->setContentsMargins(0, 0, 0, 0);
    place->addWidget(frame);
    frame->SetViewModel(ProductsViewModel());
    frame->SetScope(this);
    frame->AfterConstruction();
    // The host needs to know the bar, so FDetailsHost must exist before this view is created; the
    // constructor sees to that.
    FDetailsHost->SetApplyBar(frame);
    return frame;
}

void TChildProducts::CreateVariantsFrame()
{
    // The set-up function is passed into Create, so the frame gets its view model through
    // HandViewModel and not from a separate call here.
    FVariantsFrame = GetFrameViewClass(KVariants).Create(nullptr, HandViewModel());
    if (!FVariantsFrame) {
        // Nothing to show until the variants frame is registered.
        FRightSide->hide();
        return;
    }
    FVariantsFrame->setParent(FRightSide);
    FRightSide->layout()->addWidget(FVariantsFrame);
    // The list's model is the parent of the variants' one; the frame gets it before it is prepared
    // and shown.
    FVariantsFrame->SetParentViewModel(ProductsViewModel());
    FDetailsHost->PrepareFrame(FVariantsFrame);
    FVariantsFrame->Show();
    FDetailsHost->SetVariantsFrame(FVariantsFrame);
}

// Returns a function that gives a new frame the view model belonging to its class and leaves other
// frames alone. The models are read when it is called, so CreateDetailsHost can fetch it before
// AfterCreateView has made them. It captures this view and must not outlive it.
TFrameClass::TSetUp TChildProducts::HandViewModel()
{
    return [this](TFrameBase *AFrame) {
        if (auto *variants = qobject_cast<TFrameProductVariants *>(AFrame))
            variants->SetViewModel(FVariantsViewModel.get());
        else if (auto *collections = qobject_cast<TFrameProductCollections *>(AFrame))
            collections->SetViewModel(FCollectionsViewModel.get());
    };
}

// The second stage of opening the page, handed to the details host as a callback: first the count
// that ViewModelClass put off, then the variants frame.
void TChildProducts::MakeSides()
{
    CountProducts();
    CreateVariantsFrame();
}

void TChildProducts::SettleSides()
{
    FSplVariants->Settle();
    FSplProdDetails->Settle();
    // The new frames' layouts are done before the window's next paint, which then shows them
    // in their places at once, not in a paint for each layout pass that moves them. A pass can
    // ask for another, which waits for the next pass; the frames' nesting needs a few.
    constexpr int Passes = 4;
    // A null receiver covers the widgets of the whole application, while the event type limits the
    // call to layout requests: paints, timers and input stay in the queue.
    for (int pass = 0; pass < Passes; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void TChildProducts::CountProducts()
{
    TViewModelProducts *list = ProductsViewModel();
    if (!list)
        return;
    list->CountItems();
    // The pages of the count, also when the first page came before it.
    if (TFrameBase *pagination = PaginationView())
        pagination->UpdateView();
}

void TChildProducts::AfterCreateView()
{
    TChildView::AfterCreateView();
    TViewModelProducts *list = ProductsViewModel();
    FDetailsHost->AddDetailsTabs();
    // The frames come after the first page is painted; their view models are saved with the
    // list from the start.
    FVariantsViewModel = std::make_unique<TViewModelVariants>();
    FCollectionsViewModel = std::make_unique<TViewModelProductCollections>();
    if (list) {
        // The list receives plain pointers; ownership stays with this view's unique_ptrs.
        list->AddChildViewModel(FVariantsViewModel.get());
        list->AddChildViewModel(FCollectionsViewModel.get());
    }
    // Both mass changer messages end in MassChangerRefresh, which tells them apart by type. The
    // handlers capture this view, so the subscriptions are kept as its members and must not
    // outlast it.
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageMassChangerProductsRefresh>(
        [this](const void *, const TMessageMassChangerProductsRefresh &AMessage) {
            MassChangerRefresh(AMessage);
        }));
    FSubscriptions.push_back(qel::TMessageSubscription::Make<TMessageMassChangerVariantsRefresh>(
        [this](const void *, const TMessageMassChangerVariantsRefresh &AMessage) {
            MassChangerRefresh(AMessage);
        }));
}

// --- detail tabs ------------------------------------------------------------------------------

TFrameBase *TChildProducts::DetailsFrame(const QString &AClassName)
{
    return FDetailsHost->DetailsFrame(AClassName);
}

QTabWidget *TChildProducts::TabDetails() const
{
    return FDetailsHost->Tabs();
}

const TDictionaryFrames *TChildProducts::DetailsFrames() const
{
    return FDetailsHost->Frames();
}

TViewModelProducts *TChildProducts::MassViewModel() const
{
    return FDetailsHost->MassViewModel();
}

const QString &TChildProducts::ActiveViewID() const
{
    return FDetailsHost->ActiveViewID();
}

// Makes the deferred frames at once if they are still waiting, so a caller need not wait for the
// first paint. The result can still be null when the lookup of the variants frame yields nothing.
TFrameBase *TChildProducts::VariantsFrame()
{
    FDetailsHost->MakeDeferredFrames();
    return FVariantsFrame;
}

// Null before SetupView has bound the columns, when no column of that type is found, and after the
// column has ended.
TSelectColumn *TChildProducts::SelectColumn() const
{
    return FSelectColumn;
}

TViewModelChanges *TChildProducts::VariantsViewModel() const
{
    return FVariantsViewModel.get();
}

TViewModelChanges *TChildProducts::CollectionsViewModel() const
{
    return FCollectionsViewModel.get();
}

int TChildProducts::SelectedCount() const
{
    return FDetailsHost->SelectedCount();
}

// Adds the model of the mass edit, when there is one, to the base's list, so that its changes
// count as pending too.
std::vector<TViewModelChanges *> TChildProducts::PendingViewModels()
{
    std::vector<TViewModelChanges *> models = TChildView::PendingViewModels();
    if (TViewModelProducts *mass = FDetailsHost->MassViewModel())
        models.push_back(mass);
    return models;
}

QString TChildProducts::SaveRefusal()
{
    return FDetailsHost->SaveRefusal();
}

// --- showing and updating ---------------------------------------------------------------------

void TChildProducts::DoShow()
{
    // The list is refreshed on each run of DoShow, after the base has done its part.
    TChildView::DoShow();
    if (TViewModelProducts *list = ProductsViewModel())
        list->Refresh();
}

void TChildProducts::SetupView()
{
    TChildView::SetupView();
    TViewModelProducts *list = ProductsViewModel();
    if (!list)
        return;
    // Resets first because make_unique builds the new link before the assignment drops the old
    // one, and two links would then be attached to the same grid for a moment.
    FLinkGridToDataSource.reset();
    FLinkGridToDataSource = std::make_unique<TLinkGridToDataSource>(FGrid, list->ViewData());
    FLinkGridToDataSource->setParent(this);
    FLinkGridToDataSource->setObjectName(QStringLiteral("LinkGridToDataSource"));
    const auto caption = [](const char *AText) {
        return QLocale().toUpper(TrChildProducts(AText));
    };
    // The order here is the order in the grid. A column with a fixed width has no limits of its
    // own, while the others start at a width and may move within their limits: the vendor column
    // starts at 120, not under 90 and not over 300.
    const TColumnParams columns[] = {
        TColumnParams::Create(QStringLiteral("id"))
            .SetCaption(QString())
            .SetColumnStyle(QStringLiteral("SelectColumn"))
            .SetFixedWidth(32),
        TColumnParams::Create(QStringLiteral("image"))
            .SetCaption(QString())
            .SetColumnStyle(QStringLiteral("ColumnThumb"))
            .SetFixedWidth(50)
            .SetReadOnly(true),
        TColumnParams::Create(QStringLiteral("title"))
            .SetCaption(caption("Product title"))
            .SetWidth(230)
            .SetMinWidth(100)
            .SetReadOnly(true),
        TColumnParams::Create(QStringLiteral("status"))
            .SetCaption(caption("Status"))
            .SetColumnStyle(QStringLiteral("ColumnStatus"))
            .SetFixedWidth(68)
            .SetReadOnly(true),
        TColumnParams::Create(QStringLiteral("productType"))
            .SetCaption(caption("Product type"))
            .SetWidth(120)
            .SetMinWidth(90)
            .SetMaxWidth(300)
            .SetReadOnly(true),
        TColumnParams::Create(QStringLiteral("vendor"))
            .SetCaption(caption("Vendor"))
            .SetWidth(120)
            .SetMinWidth(90)
            .SetMaxWidth(300)
            .SetReadOnly(true),
    };
    for (const TColumnParams &params : columns)
        AddLinkGridColumn(FLinkGridToDataSource.get(), params);
    // Both bind sources follow the same data, so the details tabs show the record the grid stands
    // on.
    FBindSourceDB->SetDataSet(list->ViewData());
    FBindSourceDBDetails->SetDataSet(list->ViewData());
    // Lives to the end of the method, so it also covers the binding of the select column, the
    // style and the automatic widths, and is released on an exception as well.
    const qel::TColumnChangesHeld held(FGrid);
    try {
        FLinkGridToDataSource->SetActive(true);
        for (TQelGridColumn *column : FGrid->Model()->Columns()) {
            // Changes just the left and right margins; top and bottom keep the column's own
            // values.
            QMarginsF margins = column->CellMargins();
            margins.setLeft(8);
            margins.setRight(8);
            column->SetCellMargins(margins);
        }
    } catch (...) {
        // The activation may have failed after replacing some columns. Binding again drops the
        // former column pointer and takes the select column that is there now, before the error
        // goes on to the caller.
        BindSelectColumn();
        throw;
    }
    BindSelectColumn();
    ApplyGridStyle();
    // SetupView can run again with a new link, so the grid's former entry goes before the new one
    // is added.
    TGridAutoWidth::Instance().Remove(FGrid);
    TGridAutoWidth::Instance().Add(FGrid, FLinkGridToDataSource.get());
    TGridAutoWidth::Instance().Apply(FGrid);
}

void TChildProducts::ApplyGridStyle()
{
    // A resized header item resizes its link column within that column's limits.
    QPointer<TLinkGridToDataSource> link = FLinkGridToDataSource.get();
    // The handler is stored in the grid's model and can outlive the link, which SetupView
    // replaces. The QPointer turns null when the link is deleted, and the handler then does
    // nothing.
    const TColumnResizeEvent onResize = [link](TQelGridColumn *AColumn, float ANewWidth) {
        if (!link || !AColumn)
            return;
        const int index = AColumn->Index();
        // The grid's columns and the link's are matched by position; an index outside the link's
        // list has no limits to apply.
        if (index < 0 || index >= int(link->Columns().size()))
            return;
        TLinkGridToDataSourceColumn *column = link->Columns()[size_t(index)].get();
        const float width = ClampColumnWidth(column, ANewWidth);
        // Widths are compared as whole pixels: a result of 120.6 counts as 120, so a column
        // already at 120 is not set again.
        if (int(width) != AColumn->Width())
            AColumn->SetWidth(int(width));
    };
    FGrid->Model()->SetModelData(QStringLiteral("on_column_resize"), QVariant::fromValue(onResize));
}

void TChildProducts::BindSelectColumn()
{
    // Cleared first, so that a grid without a select column leaves null here and not a pointer to
    // a former column.
    FSelectColumn = nullptr;
    TViewModelProducts *list = ProductsViewModel();
    for (TQelGridColumn *column : FGrid->Model()->Columns()) {
        auto *select = qobject_cast<TSelectColumn *>(column);
        if (!select)
            continue;
        FSelectColumn = select;
        // The model gets the address of the column's own list and sees later ticks without a copy.
        // SelectColumnEnded must take the address back before the list goes.
        if (list)
            list->SetSelectedIDs(&select->Selected());
        if (TViewModelProducts *mass = FDetailsHost->MassViewModel())
            mass->SetSelectedIDs(&select->Selected());
        select->SetOnChange([this](TSelectColumn *AColumn) { SelectionChanged(AColumn); });
        select->SetOnEnd([this](TSelectColumn *) { SelectColumnEnded(); });
        // Run once by hand to bring the footer, the actions and the details mode in line with what
        // the new column has ticked.
        SelectionChanged(select);
        // The first select column is the one used; any further one would be left unbound.
        break;
    }
}

void TChildProducts::SelectColumnEnded()
{
    // The list goes with the column: the view models keep a raw pointer to it.
    FSelectColumn = nullptr;
    if (TViewModelProducts *list = ProductsViewModel())
        list->SetSelectedIDs(nullptr);
    // The host has its own mass view model, which BindSelectColumn gave the same pointer, so it
    // has to hear of the end too.
    FDetailsHost->SelectionEnded();
}

void TChildProducts::DoBeginUpdate()
{
    // Paints are held first here and released last in DoEndUpdate, so the grid does not draw the
    // states in between. The two methods mirror each other and must stay paired.
    FGrid->HoldPaints(true);
    FDetailsHost->BeginUpdate();
    TChildView::DoBeginUpdate();
}

void TChildProducts::DoEndUpdate()
{
    TChildView::DoEndUpdate();
    FDetailsHost->EndUpdate();
    FGrid->HoldPaints(false);
}

void TChildProducts::DoUpdateView(const TModelArgs &Args)
{
    bool reload = false;
    // The host is told of a reload before the base updates the view, while its data hook is set up
    // afterwards. Arguments without a reload flag, or with it set to false, mark nothing.
    if (TModelParamsHelper::ParseArgsReloadData(Args, reload) && reload)
        FDetailsHost->MarkReload();
    TChildView::DoUpdateView(Args);
    FDetailsHost->HookDataChange();
}

// --- selection --------------------------------------------------------------------------------

void TChildProducts::SelectionChanged(TSelectColumn *AColumn)
{
    // A null column counts as nothing ticked.
    const int count = AColumn ? int(AColumn->Selected().size()) : 0;
    FLbFooter->setText(
        TrChildProducts("%d selected").replace(QStringLiteral("%d"), QString::number(count)));
    FButtonMoreActions->setVisible(count > 0);
    Action(QStringLiteral("aMassChanger"))->setEnabled(count > 0);
    Action(QStringLiteral("aMassChangerVariants"))->setEnabled(count > 0);
    // The box is set below to show the selection, not to change it. Without this flag a change
    // reported by the box would run CheckBoxSelChange, which would tick or untick all rows.
    FSkipCheckBoxSel = true;
    const int rows = FGrid->Model()->rowCount();
    // Tested before the comparison with the row count, so an empty grid, where both are 0, shows a
    // cleared box. With 20 rows, 20 ticked gives a checked box and 7 a grayed one.
    if (count < 1) {
        FCheckBoxSel->SetIsEmpty(false);
        FCheckBoxSel->SetIsChecked(false);
    } else if (count == rows) {
        FCheckBoxSel->SetIsEmpty(false);
        FCheckBoxSel->SetIsChecked(true);
    } else
        FCheckBoxSel->SetIsEmpty(true);
    FSkipCheckBoxSel = false;
    // One ticked row is still single editing; mass mode starts at two. The mass changer actions
    // above are enabled from one.
    if (count < 2)
        FDetailsHost->SingleMode();
    else
        FDetailsHost->MassMode();
}

void TChildProducts::CheckBoxSelChange()
{
    // Leaves at once when SelectionChanged is setting the box, or when no select column is bound.
    if (FSkipCheckBoxSel || !FSelectColumn)
        return;
    // A grayed box counts as a wish for all rows, so a partial selection grows to the full one;
    // just a cleared box unticks.
    if (FCheckBoxSel->IsEmpty() || FCheckBoxSel->IsChecked())
        FSelectColumn->SelectAll();
    else
        FSelectColumn->UnSelectAll();
}

// --- listener codes ---------------------------------------------------------------------------

void TChildProducts::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData)
{
    TChildView::OnViewModelMessaging(Sender, AMsgID, AData);
    // The host hears each message after the base has handled it.
    FDetailsHost->ListViewModelMessaging(AMsgID, AData);
}

void TChildProducts::MassChangerRefresh(const TMessageBase &AMessage)
{
    if (dynamic_cast<const TMessageMassChangerProductsRefresh *>(&AMessage)) {
        if (TViewModelProducts *list = ProductsViewModel())
            list->Refresh();
        return;
    }
    // The message's value is passed twice, as the reload flag and as OnlyRefresh, so the sender
    // decides how far the variants are loaded anew. A product message has already returned above
    // and refreshes the whole list instead.
    if (auto *variants = dynamic_cast<const TMessageMassChangerVariantsRefresh *>(&AMessage))
        if (TViewModelChanges *model = VariantsViewModel())
            model->Refresh({TModelParamsHelper::ReloadData(variants->Value()),
                            {QStringLiteral("OnlyRefresh"), variants->Value()}});
}

// --- actions ----------------------------------------------------------------------------------

void TChildProducts::AddProductExecute()
{
    // The ticks go first, because two or more of them keep the details area in mass mode, while a
    // new product is edited alone.
    if (FSelectColumn)
        FSelectColumn->UnSelectAll();
    FDetailsHost->ShowDetailsTab();
    if (TViewModelProducts *list = ProductsViewModel())
        list->Insert();
    FDetailsHost->ForgetActiveViewID();
}

void TChildProducts::RefreshExecute()
{
    // The ticks are dropped before the records they refer to are loaded anew. Unlike the refresh
    // in DoShow, this one asks for a reload explicitly.
    if (FSelectColumn)
        FSelectColumn->UnSelectAll();
    if (TViewModelProducts *list = ProductsViewModel())
        list->Refresh({TModelParamsHelper::ReloadData(true)});
}

void TChildProducts::DeleteProductsExecute()
{
    // The limit is checked before the question, so nobody confirms a deletion that is then
    // refused.
    if (SelectedCount() >= MaxDeleteCount) {
        ShowMessageDialog(TrChildProducts("You need to select fewer than 10 products for deletion"),
                          TMessageDialogParams::Create(TMsgDlgType::mtWarning)
                              .Buttons(TMsgDlgButtons{TMsgDlgBtn::mbOK})
                              .DefaultButton(TMsgDlgBtn::mbOK));
        return;
    }
    if (!ConfirmYesNo(TrChildProducts("Are you sure you want to remove product(s) completely?\r\n"
                                      "This can\u2019t be undone."),
                      TrChildProducts("Confirmation")))
        return;
    // No IDs are passed: the list's model already holds the pointer to the ticked ones from
    // BindSelectColumn.
    if (TViewModelProducts *list = ProductsViewModel())
        list->Delete();
}

void TChildProducts::ExportExecute()
{
    // The tool is looked up by class name; without a frame from the lookup the action ends
    // quietly.
    TFrameBase *tool = GetFrameViewClass(QStringLiteral("TViewExport")).Create(nullptr);
    if (!tool)
        return;
    // A frame of another class under this name is still shown, but without a model or Init.
    if (auto *wizard = qobject_cast<TViewExport *>(tool)) {
        wizard->AddModel(ProductsViewModel());
        wizard->Init();
    }
    QIcon icon;
    // Without styles or an image list the icon stays empty and the tool opens all the same.
    if (const std::shared_ptr<IDataStyles> styles = DataStyles())
        if (qel::TImageList *images = styles->ImageList())
            icon = images->Icon(18);
    TFormModal::ShowTool(this, tool, icon, QString());
}

void TChildProducts::MassChangerExecute()
{
    TFrameBase *tool = GetFrameViewClass(QStringLiteral("TViewMassChanger")).Create(nullptr);
    if (!tool)
        return;
    if (auto *mass = qobject_cast<TViewMassChanger *>(tool)) {
        mass->AddModel(ProductsViewModel());
        AddProductMassFields(*mass);
        mass->Init();
    }
    QIcon icon;
    // The image is found by name here, while the export tool takes its image by a fixed index.
    if (const std::shared_ptr<IDataStyles> styles = DataStyles())
        if (qel::TImageList *images = styles->ImageList())
            icon = images->Icon(styles->ImageIndex(QStringLiteral("mass_changer")));
    TFormModal::ShowTool(this, tool, icon, QString());
}

void TChildProducts::MassChangerVariantsExecute()
{
    TFrameBase *tool = GetFrameViewClass(QStringLiteral("TViewMassChanger")).Create(nullptr);
    if (!tool)
        return;
    if (auto *mass = qobject_cast<TViewMassChanger *>(tool)) {
        // The variants of the ticked products: the list's selection.
        TViewModelProducts *list = ProductsViewModel();
        // The tool owns this new variants model, separate from the one beside the grid, so its
        // work does not disturb that one. AddModel copies the IDs, so ticks changed later do not
        // reach the tool. Without a list or a selection it gets an empty list.
        mass->AddModel(std::make_unique<TViewModelVariants>(),
                       list && list->SelectedIDs() ? *list->SelectedIDs() : QVariantList());
        AddVariantMassFields(*mass);
        // Init comes after the model and the fields, so both are in place when it runs.
        mass->Init();
        // The figure must agree with the one in TViewMassChanger::RewriteInputSizeError, which
        // words the error for going over it.
        mass->SetBottomHint(TrChildProducts(
            "Important limitation: you can update variants of up to 250 products at a time."));
    }
    TFormModal::ShowTool(this, tool, QIcon(), TrChildProducts("Variants Bulk Editor"));
}
