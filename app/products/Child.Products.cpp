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
#include <QSplitter>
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

const QString KDetails = QStringLiteral("TFrameProductDetails");
const QString KOptions = QStringLiteral("TFrameProductOptions");
const QString KCollections = QStringLiteral("TFrameProductCollections");
const QString KMedia = QStringLiteral("TFrameProductMedia");
const QString KMeta = QStringLiteral("TFrameProductMeta");
const QString KVariants = QStringLiteral("TFrameProductVariants");
const QString KProductID = QStringLiteral("ProductID");

// The detail tabs in their order, with the caption and image name of each frame: the tabs are
// there before their frames are made.
struct TDetailsTab
{
    const QString &Name;
    const char *Caption;
    const char *ImageName;
};
const TDetailsTab KDetailsTabs[] = {{KDetails, "Details", "details"},
                                    {KOptions, "Options", "options"},
                                    {KCollections, "Collections", "collactions"},
                                    {KMedia, "Media", "media"},
                                    {KMeta, "SEO && Tags", "seo"}};

// The marks of a detail frame, bits of its integer tag.
constexpr int CurrentMark = 1;
constexpr int ReloadMark = 2;
const char *const ProductsTagProperty = "Tag";
const char *const ProductsTagObjectProperty = "TagObject";

constexpr int DrawerWidth = 350;
constexpr int MaxDeleteCount = 10;

int FrameTag(const QObject *AFrame)
{
    return AFrame ? AFrame->property(ProductsTagProperty).toInt() : 0;
}

void SetFrameMark(QObject *AFrame, int AMark, bool AOn)
{
    if (!AFrame)
        return;
    const int tag = FrameTag(AFrame);
    AFrame->setProperty(ProductsTagProperty, AOn ? (tag | AMark) : (tag & ~AMark));
}

QIcon ToolIcon(const QString &AName)
{
    return QIcon(QPixmap::fromImage(qel::PathIconImage(AName, 16, QColor(0x4A, 0x5A, 0x66))));
}

// The validator a frame answers with: itself, or its validator component.
IValidator *FrameValidator(TFrameBase *AFrame)
{
    if (!AFrame)
        return nullptr;
    if (auto *validator = dynamic_cast<IValidator *>(static_cast<QObject *>(AFrame)))
        return validator;
    for (QObject *child : AFrame->findChildren<QObject *>())
        if (auto *validator = dynamic_cast<IValidator *>(child))
            return validator;
    return nullptr;
}

std::shared_ptr<IDataStyles> DataStyles()
{
    const std::shared_ptr<ICore> core = AppCore();
    return core ? core->DataStyles() : nullptr;
}

// The variants side and the details area start at the size the form gives them, whichever
// frames exist by then; the list takes the rest of the splitter.
constexpr int KVariantsSideWidth = 350;
constexpr int KDetailsHeight = 200;

// Holds a grid's header back while its columns are set up, from construction to the end of
// the scope.
class TColumnChangesHeld final
{
public:
    explicit TColumnChangesHeld(TQelGrid *AGrid) : FGrid(AGrid) { FGrid->BeginColumnChanges(); }
    ~TColumnChangesHeld() { FGrid->EndColumnChanges(); }
    Q_DISABLE_COPY_MOVE(TColumnChangesHeld)

private:
    TQelGrid *FGrid;
};

void StartSecondSideAt(QSplitter *ASplitter, int ASize)
{
    const QList<int> sizes = ASplitter->sizes();
    int total = 0;
    for (const int size : sizes)
        total += size;
    if (sizes.size() == 2 && total > ASize)
        ASplitter->setSizes({total - ASize, ASize});
}
} // namespace

// A splitter whose second side keeps its starting size through every layout until the
// merchant moves the handle or the side's frames are in, so that the list keeps its place while
// its first page loads.
class TStartingSplitter final : public QSplitter
{
public:
    TStartingSplitter(Qt::Orientation AOrientation, int ASecondSize, QWidget *AParent)
        : QSplitter(AOrientation, AParent), FSecondSize(ASecondSize)
    {
        connect(this, &QSplitter::splitterMoved, this, [this] { FStarting = false; });
    }

    // From now on the sides share a new length as a splitter does.
    void Settle()
    {
        if (FStarting)
            StartSecondSideAt(this, FSecondSize);
        FStarting = false;
    }

protected:
    void resizeEvent(QResizeEvent *AEvent) override
    {
        QSplitter::resizeEvent(AEvent);
        if (FStarting)
            StartSecondSideAt(this, FSecondSize);
    }

private:
    int FSecondSize = 0;
    bool FStarting = true;
};

TChildProducts::TChildProducts(QWidget *AOwner) : TChildView(AOwner)
{
    setObjectName(QStringLiteral("ChildProducts"));
    FBindSourceDB = new TQelDataSetModel(nullptr, this);
    FBindSourceDB->setObjectName(QStringLiteral("BindSourceDB"));
    FBindSourceDBDetails = new TQelDataSetModel(nullptr, this);
    FBindSourceDBDetails->setObjectName(QStringLiteral("BindSourceDBDetails"));
    FDetailsTabs = new TDictionaryFrames(this);
    CreateActions();
    CreateLayout();
    CreateDrawer();
}

TChildProducts::~TChildProducts()
{
    FSubscriptions.clear();
    // The models watch the view models' tables, which go before the children of the view.
    FBindSourceDB->SetDataSet(nullptr);
    FBindSourceDBDetails->SetDataSet(nullptr);
    TGridAutoWidth::Instance().Remove(FGrid);
    // The selection list goes with the grid: nobody may keep a pointer to it.
    if (FSelectColumn)
        FSelectColumn->SetOnEnd(nullptr);
    TViewModelProducts *list = ProductsViewModel();
    if (list)
        list->SetSelectedIDs(nullptr);
    TViewModelChanges *variants = VariantsViewModel();
    TViewModelChanges *collections = CollectionsViewModel();
    if (FMassViewModel) {
        if (TFrameBase *frame = Frame(KCollections))
            frame->SetParentViewModel(nullptr);
        FMassViewModel->SetSelectedIDs(nullptr);
        FMassViewModel->UnSubscribe(
            TQelMessageListenerEvent(this, &TChildProducts::MassViewModelMessaging));
        FMassViewModel->RemoveChildViewModel(variants);
        FMassViewModel->RemoveChildViewModel(collections);
        FMassViewModel.reset();
    }
    if (list) {
        list->RemoveChildViewModel(variants);
        list->RemoveChildViewModel(collections);
    }
    delete FLinkGridToDataSource;
    FLinkGridToDataSource = nullptr;
    FDetailsTabs->ClearAndFree();
    delete FVariantsFrame.data();
}

// --- layout -----------------------------------------------------------------------------------

void TChildProducts::CreateActions()
{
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
    FButtonMoreActions->hide();
    FPagination = new QWidget(footer);
    FPagination->setObjectName(QStringLiteral("lPagination"));
    auto *place = new QVBoxLayout(FPagination);
    place->setContentsMargins(0, 0, 0, 0);
    row->addWidget(FCheckBoxSel);
    row->addWidget(FLbFooter);
    row->addWidget(FButtonMoreActions);
    row->addStretch(1);
    row->addWidget(FPagination);

    FPopupMenuProducts = new QMenu(this);
    FPopupMenuProducts->setObjectName(QStringLiteral("PopupMenuProducts"));
    QAction *deleteItem =
        FPopupMenuProducts->addAction(Action(QStringLiteral("aDeleteProducts"))->text());
    deleteItem->setObjectName(QStringLiteral("miDeleteProducts"));
    connect(deleteItem, &QAction::triggered, Action(QStringLiteral("aDeleteProducts")),
            &QAction::trigger);
    QAction *massItem =
        FPopupMenuProducts->addAction(Action(QStringLiteral("aMassChanger"))->text());
    massItem->setObjectName(QStringLiteral("miMassChanger"));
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
    if (auto *header = qobject_cast<QHBoxLayout *>(LayoutHeader()->layout())) {
        FToolBar = CreateToolBar(LayoutHeader());
        header->addWidget(FToolBar);
    }
    auto *client = qobject_cast<QVBoxLayout *>(LayoutClient()->layout());
    // The base keeps a stretch under the header: the body takes its place.
    for (int i = 0; client && i < client->count(); ++i)
        if (QSpacerItem *spacer = client->itemAt(i)->spacerItem();
            spacer && spacer->expandingDirections() & Qt::Vertical) {
            delete client->takeAt(i);
            break;
        }

    // Each splitter's sides come in while they are empty: a splitter measures every side
    // whenever one is added.
    FSplVariants = new TStartingSplitter(Qt::Horizontal, KVariantsSideWidth, LayoutClient());
    FSplVariants->setObjectName(QStringLiteral("splVariants"));
    FSplVariants->setChildrenCollapsible(false);
    FLeftSide = new QWidget(FSplVariants);
    FLeftSide->setObjectName(QStringLiteral("lLeftSide"));
    FRightSide = new QWidget(FSplVariants);
    FRightSide->setObjectName(QStringLiteral("lRightSide"));
    auto *right = new QVBoxLayout(FRightSide);
    right->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout(FLeftSide);
    left->setContentsMargins(0, 0, 0, 0);
    FSplProdDetails = new TStartingSplitter(Qt::Vertical, KDetailsHeight, FLeftSide);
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
    FGrid->setObjectName(TProductGridThumbs::KGridName);
    panelLayout->addWidget(FGrid, 1);
    panelLayout->addWidget(CreateFooter(panel));

    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 8, 0, 0);
    FTcDetails = new QTabWidget(details);
    FTcDetails->setObjectName(QStringLiteral("tcDetails"));
    detailsLayout->addWidget(FTcDetails);
    FSplProdDetails->setStretchFactor(0, 3);
    FSplProdDetails->setStretchFactor(1, 2);

    FSplVariants->setStretchFactor(0, 3);
    FSplVariants->setStretchFactor(1, 2);
    if (client)
        client->addWidget(FSplVariants, 1);

    // The changes bar sits under the lists; the grid's keys and row moves go through the view.
    FGrid->SetOnKeyDown([this](TQelGrid *, QKeyEvent *AEvent, bool &AHandled) {
        switch (AEvent->key()) {
        case Qt::Key_Delete:
            AHandled = true;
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
    FGrid->viewport()->installEventFilter(this);
    connect(FTcDetails, &QTabWidget::currentChanged, this, [this] { RefreshActiveTab(); });
}

void TChildProducts::CreateDrawer()
{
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
    master->installEventFilter(this);
    FMultiView->hide();
}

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

void TChildProducts::PlaceDrawer()
{
    FMultiView->setGeometry(width() - DrawerWidth, 0, DrawerWidth, height());
}

void TChildProducts::ToggleFilter()
{
    if (FMultiView->IsShowed()) {
        FMultiView->HideMaster();
        return;
    }
    Filter();
    PlaceDrawer();
    FMultiView->show();
    FMultiView->raise();
    FMultiView->ShowMaster();
}

bool TChildProducts::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FGrid->viewport() && AEvent->type() == QEvent::Paint) {
        // The frames beside the grid are made once its first page is on the screen.
        if (FFramesDeferred)
            QTimer::singleShot(0, this, [this] { MakeDeferredFrames(); });
    }
    if (AWatched == FMultiView->MasterPanel() && AEvent->type() == QEvent::Hide &&
        !FMultiView->IsShowed())
        FMultiView->hide();
    if (AWatched == FGrid->viewport() && AEvent->type() == QEvent::MouseButtonPress) {
        // Pending edits of the row left behind are saved before the grid moves on.
        const QModelIndex target =
            FGrid->indexAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint());
        if (target.isValid() && target.row() != FGrid->currentIndex().row())
            if (TViewModelProducts *model = ProductsViewModel())
                model->AutoProcessChanges();
    }
    return TChildView::eventFilter(AWatched, AEvent);
}

void TChildProducts::keyPressEvent(QKeyEvent *AEvent)
{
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
    auto model = std::make_unique<TViewModelProducts>();
    // Counting a large catalogue takes longer than its first page: the page comes first.
    model->SetCountLater(true);
    return model;
}

QString TChildProducts::GetViewTitle()
{
    return TrChildProducts("Products");
}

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
    if (ViewModel())
        frame->SetViewModel(ViewModel()->Pagination());
    frame->AfterConstruction();
    return frame;
}

TFrameBase *TChildProducts::CreateApplyChangesView()
{
    auto *frame = new TFrameApplyChanges(LayoutChanges());
    auto *place =
        LayoutChanges()->layout() ? LayoutChanges()->layout() : new QVBoxLayout(LayoutChanges());
    place->setContentsMargins(0, 0, 0, 0);
    place->addWidget(frame);
    frame->SetViewModel(ProductsViewModel());
    frame->SetScope(this);
    frame->AfterConstruction();
    FApplyBar = frame;
    return frame;
}

void TChildProducts::CreateVariantsFrame()
{
    FVariantsFrame = GetFrameViewClass(KVariants).Create(nullptr, HandViewModel());
    if (!FVariantsFrame) {
        // Nothing to show until the variants frame is registered.
        FRightSide->hide();
        return;
    }
    FVariantsFrame->setParent(FRightSide);
    FRightSide->layout()->addWidget(FVariantsFrame);
    FVariantsFrame->SetParentViewModel(ProductsViewModel());
    SetFrameMark(FVariantsFrame, ReloadMark, FReloadMarked);
    if (FUpdateDepth > 0)
        FVariantsFrame->ViewBeginUpdate();
    FVariantsFrame->Show();
    if (!FActiveViewID.isEmpty())
        UpdateVariantsFrame();
}

TFrameClass::TSetUp TChildProducts::HandViewModel()
{
    return [this](TFrameBase *AFrame) {
        if (auto *variants = qobject_cast<TFrameProductVariants *>(AFrame))
            variants->SetViewModel(FVariantsViewModel.get());
        else if (auto *collections = qobject_cast<TFrameProductCollections *>(AFrame))
            collections->SetViewModel(FCollectionsViewModel.get());
    };
}

void TChildProducts::UpdateVariantsFrame()
{
    if (FVariantsFrame)
        FVariantsFrame->UpdateView(
            {{KProductID, FActiveViewID},
             TModelParamsHelper::ReloadData((FrameTag(FVariantsFrame) & ReloadMark) != 0)});
}

void TChildProducts::MakeDeferredFrames()
{
    if (!FFramesDeferred)
        return;
    FFramesDeferred = false;
    CountProducts();
    CreateVariantsFrame();
    // Filled as a change of the focused product fills them: once there is one.
    if (const QString shown = FrameTagString(FTcDetails->currentWidget()); !shown.isEmpty())
        DetailsFrame(shown);
    // A product added before the frames existed left no shown ID behind (the insert clears
    // it), yet the new frames must know it: its validation spares the fields it starts without.
    if (SelectedOrCurrentID() != FActiveViewID)
        DetailsDataChange();
    else if (!FActiveViewID.isEmpty())
        RefreshActiveTab();
    FSplVariants->Settle();
    FSplProdDetails->Settle();
    SettleLayouts();
}

void TChildProducts::SettleLayouts()
{
    // The new frames' layouts are done before the window's next paint, which then shows them
    // in their places at once, not in a paint for each layout pass that moves them. A pass can
    // ask for another, which waits for the next pass; the frames' nesting needs a few.
    constexpr int Passes = 4;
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
    FActiveViewID.clear();
    TChildView::AfterCreateView();
    TViewModelProducts *list = ProductsViewModel();
    for (const TDetailsTab &tab : KDetailsTabs)
        AddDetailsTab(tab.Name);
    // The frames come after the first page is painted; their view models are saved with the
    // list from the start.
    FVariantsViewModel = std::make_unique<TViewModelVariants>();
    FCollectionsViewModel = std::make_unique<TViewModelProductCollections>();
    if (list) {
        list->AddChildViewModel(FVariantsViewModel.get());
        list->AddChildViewModel(FCollectionsViewModel.get());
    }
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

TFrameBase *TChildProducts::Frame(const QString &AClassName) const
{
    return FDetailsTabs->Value(AClassName);
}

TFrameBase *TChildProducts::DetailsFrame(const QString &AClassName)
{
    MakeDeferredFrames();
    if (TFrameBase *frame = Frame(AClassName))
        return frame;
    return CreateDetailsFrame(AClassName);
}

TFrameBase *TChildProducts::VariantsFrame()
{
    MakeDeferredFrames();
    return FVariantsFrame;
}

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

TViewModelProducts *TChildProducts::DetailsViewModel() const
{
    if (FMassViewModel && FBindSourceDBDetails->DataSet() == FMassViewModel->ViewData())
        return FMassViewModel.get();
    return ProductsViewModel();
}

void TChildProducts::AddDetailsTab(const QString &AViewName)
{
    const auto tab = std::find_if(std::begin(KDetailsTabs), std::end(KDetailsTabs),
                                  [&](const TDetailsTab &ATab) { return ATab.Name == AViewName; });
    if (tab == std::end(KDetailsTabs) || !GetFrameViewClass(AViewName))
        return;
    // The frame's own translations name its caption.
    const QString caption = QCoreApplication::translate(qPrintable(AViewName), tab->Caption);
    FTcDetails->addTab(NewFramePage(AViewName), FrameIcon(QString::fromLatin1(tab->ImageName)),
                       caption);
}

QWidget *TChildProducts::DetailsPage(const QString &AClassName) const
{
    for (int i = 0; i < FTcDetails->count(); ++i)
        if (FrameTagString(FTcDetails->widget(i)) == AClassName)
            return FTcDetails->widget(i);
    return nullptr;
}

TFrameBase *TChildProducts::CreateDetailsFrame(const QString &AClassName)
{
    QWidget *page = DetailsPage(AClassName);
    TFrameBase *frame =
        page ? CreateFrameOnPage(page, FBindSourceDBDetails, HandViewModel()) : nullptr;
    if (!frame)
        return nullptr;
    frame->setProperty(ProductsTagObjectProperty, QVariant::fromValue<QObject *>(page));
    SetFrameMark(frame, ReloadMark, FReloadMarked);
    // What the mode gave the frames made before it.
    if (AClassName == KCollections)
        frame->SetParentViewModel(DetailsViewModel());
    if (TViewModelChanges *media = AsViewModelChanges(frame);
        AClassName == KMedia && media && FSelectColumn && SelectedCount() >= 2)
        media->SetSelectedIDs(&FSelectColumn->Selected());
    if (FUpdateDepth > 0)
        frame->ViewBeginUpdate();
    frame->Show();
    FDetailsTabs->Add(AClassName, frame);
    EnableDetailsFrames();
    return frame;
}

void TChildProducts::EnableDetailsFrames()
{
    const QString id = SelectedOrCurrentID();
    const bool stored = !id.startsWith(qel::NewIDPrefix);
    for (const QString &tab : {KCollections, KMedia})
        if (TFrameBase *other = Frame(tab))
            other->setEnabled(stored);
    if (TFrameBase *meta = Frame(KMeta))
        meta->setEnabled(SelectedCount() < 2);
}

void TChildProducts::ResetDetailsTabs()
{
    for (const QString &name : FDetailsTabs->Keys())
        SetFrameMark(FDetailsTabs->Value(name), CurrentMark, false);
}

int TChildProducts::SelectedCount() const
{
    return FSelectColumn ? int(FSelectColumn->Selected().size()) : 0;
}

QString TChildProducts::SelectedOrCurrentID() const
{
    if (SelectedCount() >= 2)
        return qel::MassEditorID;
    TViewModelProducts *list = ProductsViewModel();
    return list ? list->CurrentID() : QString();
}

void TChildProducts::RefreshActiveTab()
{
    const QString id = SelectedOrCurrentID();
    const QString name = FrameTagString(FTcDetails->currentWidget()).trimmed();
    // The shown tab's frame is made here once the first page is painted.
    TFrameBase *frame = name.isEmpty() || FFramesDeferred ? nullptr : DetailsFrame(name);
    if (!frame)
        return;
    if (!(FrameTag(frame) & CurrentMark)) {
        frame->UpdateView({{KProductID, id},
                           TModelParamsHelper::ReloadData((FrameTag(frame) & ReloadMark) != 0)});
        SetFrameMark(frame, CurrentMark, true);
    }
    EnableDetailsFrames();
}

void TChildProducts::DetailsDataChange()
{
    const QString id = SelectedOrCurrentID();
    if (id == FActiveViewID)
        return;
    FActiveViewID = id;
    ResetDetailsTabs();
    RefreshActiveTab();
    UpdateVariantsFrame();
}

std::vector<TFrameBase *> TChildProducts::CheckedFrames() const
{
    // A frame not made yet holds no edit.
    std::vector<TFrameBase *> frames;
    for (const TDetailsTab &tab : KDetailsTabs)
        if (TFrameBase *frame = Frame(tab.Name))
            frames.push_back(frame);
    if (FVariantsFrame)
        frames.push_back(FVariantsFrame);
    return frames;
}

bool TChildProducts::ValidateFrames(bool ASwitchTab, bool AStopAtFirst)
{
    bool result = true;
    for (TFrameBase *frame : CheckedFrames()) {
        IValidator *validator = FrameValidator(frame);
        if (!validator || validator->Validate())
            continue;
        if (ASwitchTab)
            if (auto *page = qobject_cast<QWidget *>(
                    frame->property(ProductsTagObjectProperty).value<QObject *>()))
                FTcDetails->setCurrentWidget(page);
        result = false;
        if (AStopAtFirst)
            break;
    }
    return result;
}

std::vector<TViewModelChanges *> TChildProducts::PendingViewModels()
{
    std::vector<TViewModelChanges *> models = TChildView::PendingViewModels();
    if (FMassViewModel)
        models.push_back(FMassViewModel.get());
    return models;
}

QString TChildProducts::SaveRefusal()
{
    for (TFrameBase *frame : CheckedFrames()) {
        IValidator *validator = FrameValidator(frame);
        if (!validator || validator->IsValid())
            continue;
        // A frame that answers for its validator keeps the message in that component.
        auto *checks = dynamic_cast<TQelValidator *>(validator);
        if (!checks)
            checks = frame->findChild<TQelValidator *>();
        return checks ? checks->ValidationMessage() : QString();
    }
    return QString();
}

// --- showing and updating ---------------------------------------------------------------------

void TChildProducts::DoShow()
{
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
    delete FLinkGridToDataSource;
    FLinkGridToDataSource = new TLinkGridToDataSource(FGrid, list->ViewData());
    FLinkGridToDataSource->setParent(this);
    FLinkGridToDataSource->setObjectName(QStringLiteral("LinkGridToDataSource"));
    const auto caption = [](const char *AText) {
        return QLocale().toUpper(TrChildProducts(AText));
    };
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
        AddLinkGridColumn(FLinkGridToDataSource, params);
    FBindSourceDB->SetDataSet(list->ViewData());
    FBindSourceDBDetails->SetDataSet(list->ViewData());
    const TColumnChangesHeld held(FGrid);
    try {
        FLinkGridToDataSource->SetActive(true);
        for (TQelGridColumn *column : FGrid->Model()->Columns()) {
            QMarginsF margins = column->CellMargins();
            margins.setLeft(8);
            margins.setRight(8);
            column->SetCellMargins(margins);
        }
    } catch (...) {
        BindSelectColumn();
        throw;
    }
    BindSelectColumn();
    ApplyGridStyle();
    TGridAutoWidth::Instance().Remove(FGrid);
    TGridAutoWidth::Instance().Add(FGrid, FLinkGridToDataSource);
    TGridAutoWidth::Instance().Apply(FGrid);
}

void TChildProducts::ApplyGridStyle()
{
    // A resized header item resizes its link column within that column's limits.
    QPointer<TLinkGridToDataSource> link = FLinkGridToDataSource;
    const TColumnResizeEvent onResize = [link](TQelGridColumn *AColumn, float ANewWidth) {
        if (!link || !AColumn)
            return;
        const int index = AColumn->Index();
        if (index < 0 || index >= int(link->Columns().size()))
            return;
        TLinkGridToDataSourceColumn *column = link->Columns()[size_t(index)].get();
        const float width = ClampColumnWidth(column, ANewWidth);
        if (int(width) != AColumn->Width())
            AColumn->SetWidth(int(width));
    };
    FGrid->Model()->SetModelData(QStringLiteral("on_column_resize"), QVariant::fromValue(onResize));
}

void TChildProducts::BindSelectColumn()
{
    FSelectColumn = nullptr;
    TViewModelProducts *list = ProductsViewModel();
    for (TQelGridColumn *column : FGrid->Model()->Columns()) {
        auto *select = qobject_cast<TSelectColumn *>(column);
        if (!select)
            continue;
        FSelectColumn = select;
        if (list)
            list->SetSelectedIDs(&select->Selected());
        if (FMassViewModel)
            FMassViewModel->SetSelectedIDs(&select->Selected());
        select->SetOnChange([this](TSelectColumn *AColumn) { SelectionChanged(AColumn); });
        select->SetOnEnd([this](TSelectColumn *) { SelectColumnEnded(); });
        SelectionChanged(select);
        break;
    }
}

void TChildProducts::SelectColumnEnded()
{
    // The list goes with the column: the view models keep a raw pointer to it.
    FSelectColumn = nullptr;
    if (TViewModelProducts *list = ProductsViewModel())
        list->SetSelectedIDs(nullptr);
    if (FMassViewModel)
        FMassViewModel->SetSelectedIDs(nullptr);
    if (TViewModelChanges *media = AsViewModelChanges(Frame(KMedia)))
        media->SetSelectedIDs(nullptr);
}

void TChildProducts::DoBeginUpdate()
{
    ++FUpdateDepth;
    FGrid->HoldPaints(true);
    for (const QString &name : FDetailsTabs->Keys())
        FDetailsTabs->Value(name)->ViewBeginUpdate();
    if (FVariantsFrame)
        FVariantsFrame->ViewBeginUpdate();
    TChildView::DoBeginUpdate();
}

void TChildProducts::DoEndUpdate()
{
    TChildView::DoEndUpdate();
    if (FVariantsFrame)
        FVariantsFrame->ViewEndUpdate();
    for (const QString &name : FDetailsTabs->Keys())
        FDetailsTabs->Value(name)->ViewEndUpdate();
    FGrid->HoldPaints(false);
    FUpdateDepth = std::max(0, FUpdateDepth - 1);
}

void TChildProducts::DoUpdateView(const TModelArgs &Args)
{
    bool reload = false;
    if (TModelParamsHelper::ParseArgsReloadData(Args, reload) && reload) {
        FReloadMarked = true;
        FActiveViewID.clear();
        for (const QString &name : FDetailsTabs->Keys())
            SetFrameMark(FDetailsTabs->Value(name), ReloadMark, true);
        SetFrameMark(FVariantsFrame, ReloadMark, true);
    }
    TChildView::DoUpdateView(Args);
    if (FDetailsHooked)
        return;
    FDetailsHooked = true;
    connect(FBindSourceDBDetails, &TQelDataSetModel::currentRowChanged, this,
            [this] { DetailsDataChange(); });
    connect(FBindSourceDBDetails, &QAbstractItemModel::modelReset, this,
            [this] { DetailsDataChange(); });
    DetailsDataChange();
}

// --- selection --------------------------------------------------------------------------------

void TChildProducts::SelectionChanged(TSelectColumn *AColumn)
{
    const int count = AColumn ? int(AColumn->Selected().size()) : 0;
    FLbFooter->setText(
        TrChildProducts("%d selected").replace(QStringLiteral("%d"), QString::number(count)));
    FButtonMoreActions->setVisible(count > 0);
    Action(QStringLiteral("aMassChanger"))->setEnabled(count > 0);
    Action(QStringLiteral("aMassChangerVariants"))->setEnabled(count > 0);
    FSkipCheckBoxSel = true;
    const int rows = FGrid->Model()->rowCount();
    if (count < 1) {
        FCheckBoxSel->SetIsEmpty(false);
        FCheckBoxSel->SetIsChecked(false);
    } else if (count == rows) {
        FCheckBoxSel->SetIsEmpty(false);
        FCheckBoxSel->SetIsChecked(true);
    } else
        FCheckBoxSel->SetIsEmpty(true);
    FSkipCheckBoxSel = false;
    if (count < 2)
        SingleMode();
    else
        MassMode();
}

void TChildProducts::SingleMode()
{
    TViewModelProducts *list = ProductsViewModel();
    if (!list)
        return;
    if (FBindSourceDBDetails->DataSet() != list->ViewData()) {
        FBindSourceDBDetails->SetDataSet(list->ViewData());
        if (FApplyBar)
            FApplyBar->SetViewModel(list);
        DetailsDataChange();
        if (TFrameBase *collections = Frame(KCollections))
            collections->SetParentViewModel(list);
    }
    EnableDetailsFrames();
}

void TChildProducts::MassMode()
{
    if (!FMassViewModel) {
        FMassViewModel = std::make_unique<TViewModelProducts>();
        FMassViewModel->Create();
        // Its table holds the one mass record: the list's refresh broadcasts must not reload it.
        FMassViewModel->Detach();
        FMassViewModel->Subscribe(
            TQelMessageListenerEvent(this, &TChildProducts::MassViewModelMessaging));
        FMassViewModel->AddChildViewModel(CollectionsViewModel());
        // The mass record stands for rows that have their values: it is blank, never required.
        TQelDataSet *blank = FMassViewModel->ViewData();
        for (int i = 0; i < blank->FieldCount(); ++i)
            blank->Field(i)->SetRequired(false);
    }
    // One blank record that starts unmodified.
    TQelDataSet *data = FMassViewModel->ViewData();
    data->Close();
    data->Open();
    data->Append();
    data->Post();
    FMassViewModel->Cancel();
    if (FSelectColumn)
        FMassViewModel->SetSelectedIDs(&FSelectColumn->Selected());
    FBindSourceDBDetails->SetDataSet(data);
    if (FApplyBar)
        FApplyBar->SetViewModel(FMassViewModel.get());
    if (TFrameBase *collections = Frame(KCollections))
        collections->SetParentViewModel(FMassViewModel.get());
    if (TViewModelChanges *media = AsViewModelChanges(Frame(KMedia)); media && FSelectColumn)
        media->SetSelectedIDs(&FSelectColumn->Selected());
    EnableDetailsFrames();
    DetailsDataChange();
}

void TChildProducts::CheckBoxSelChange()
{
    if (FSkipCheckBoxSel || !FSelectColumn)
        return;
    if (FCheckBoxSel->IsEmpty() || FCheckBoxSel->IsChecked())
        FSelectColumn->SelectAll();
    else
        FSelectColumn->UnSelectAll();
}

// --- listener codes ---------------------------------------------------------------------------

void TChildProducts::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData)
{
    TChildView::OnViewModelMessaging(Sender, AMsgID, AData);
    if (AMsgID == qel::vmEditing || AMsgID == qel::vmEditEnded)
        if (FApplyBar)
            FApplyBar->UpdateActions();
    if (AMsgID == qel::vmBeforeSave && !ValidateFrames(true, true))
        if (auto *save = dynamic_cast<TMessabeBeforeSave *>(AData))
            save->Abort();
}

void TChildProducts::MassViewModelMessaging(void *, TQelMessageID AMsgID, TMessageBase *AData)
{
    switch (AMsgID) {
    case qel::vmEntityApplied:
        if (TViewModelProducts *list = ProductsViewModel())
            list->Refresh();
        break;
    case qel::vmEditing:
    case qel::vmEditEnded:
        ValidateFrames(false, false);
        if (FApplyBar) {
            if (FMassViewModel && FMassViewModel->IsModified())
                FApplyBar->Show();
            else
                FApplyBar->Hide();
            FApplyBar->UpdateActions();
        }
        break;
    case qel::vmBeforeSave:
        if (!ValidateFrames(true, true))
            if (auto *save = dynamic_cast<TMessabeBeforeSave *>(AData))
                save->Abort();
        break;
    default:
        break;
    }
}

void TChildProducts::MassChangerRefresh(const TMessageBase &AMessage)
{
    if (dynamic_cast<const TMessageMassChangerProductsRefresh *>(&AMessage)) {
        if (TViewModelProducts *list = ProductsViewModel())
            list->Refresh();
        return;
    }
    if (auto *variants = dynamic_cast<const TMessageMassChangerVariantsRefresh *>(&AMessage))
        if (TViewModelChanges *model = VariantsViewModel())
            model->Refresh({TModelParamsHelper::ReloadData(variants->Value()),
                            {QStringLiteral("OnlyRefresh"), variants->Value()}});
}

// --- actions ----------------------------------------------------------------------------------

void TChildProducts::AddProductExecute()
{
    if (FSelectColumn)
        FSelectColumn->UnSelectAll();
    if (QWidget *page = DetailsPage(KDetails))
        FTcDetails->setCurrentWidget(page);
    if (TViewModelProducts *list = ProductsViewModel())
        list->Insert();
    FActiveViewID.clear();
}

void TChildProducts::RefreshExecute()
{
    if (FSelectColumn)
        FSelectColumn->UnSelectAll();
    if (TViewModelProducts *list = ProductsViewModel())
        list->Refresh({TModelParamsHelper::ReloadData(true)});
}

void TChildProducts::DeleteProductsExecute()
{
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
    if (TViewModelProducts *list = ProductsViewModel())
        list->Delete();
}

void TChildProducts::ShowToolModal(TFrameBase *ATool, const QIcon &AIcon, const QString &ACaption)
{
    if (!ATool)
        return;
    TFormModal form(window());
    form.setMinimumSize(590, 235);
    if (!AIcon.isNull())
        form.setWindowIcon(AIcon);
    if (QWidget *header = ATool->findChild<QWidget *>(QStringLiteral("lHeader")))
        header->hide();
    QString caption = ACaption;
    if (auto *title = ATool->findChild<QLabel *>(QStringLiteral("LabelTitle"));
        caption.isEmpty() && title)
        caption = title->text();
    form.setWindowTitle(caption);
    form.SetContent(ATool, QSizeF(ATool->size()));
    ShowFormModal(&form);
    delete ATool;
}

void TChildProducts::ExportExecute()
{
    TFrameBase *tool = GetFrameViewClass(QStringLiteral("TViewExport")).Create(nullptr);
    if (!tool)
        return;
    if (auto *wizard = qobject_cast<TViewExport *>(tool)) {
        wizard->AddModel(ProductsViewModel());
        wizard->Init();
    }
    QIcon icon;
    if (const std::shared_ptr<IDataStyles> styles = DataStyles())
        if (qel::TImageList *images = styles->ImageList())
            icon = images->Icon(18);
    ShowToolModal(tool, icon, QString());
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
    if (const std::shared_ptr<IDataStyles> styles = DataStyles())
        if (qel::TImageList *images = styles->ImageList())
            icon = images->Icon(styles->ImageIndex(QStringLiteral("mass_changer")));
    ShowToolModal(tool, icon, QString());
}

void TChildProducts::MassChangerVariantsExecute()
{
    TFrameBase *tool = GetFrameViewClass(QStringLiteral("TViewMassChanger")).Create(nullptr);
    if (!tool)
        return;
    if (auto *mass = qobject_cast<TViewMassChanger *>(tool)) {
        // The variants of the ticked products: the list's selection.
        TViewModelProducts *list = ProductsViewModel();
        mass->AddModel(std::make_unique<TViewModelVariants>(),
                       list && list->SelectedIDs() ? *list->SelectedIDs() : QVariantList());
        AddVariantMassFields(*mass);
        mass->Init();
        mass->SetBottomHint(TrChildProducts(
            "Important limitation: you can update variants of up to 250 products at a time."));
    }
    ShowToolModal(tool, QIcon(), TrChildProducts("Variants Bulk Editor"));
}
