/*
 * Builds a list screen around one data set: a grid on top, detail tabs below and a filter drawer
 * at the right. The constructor makes the widgets and connects the signals, AfterCreateView
 * attaches the view model's data and adds the drawer and the tabs, and SetupView links the grid's
 * columns. From then on FBindSourceDB drives the tabs: a change of row or data clears the frames'
 * loaded flags and queues UpdateActiveTab, which hands the model's current ID to the visible
 * frame. The loaded flags and FTabUpdatePending are the state that keeps a burst of signals from
 * loading a frame repeatedly.
 */
#include "Child.DetailsList.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Frame.Bind.h"
#include "Frame.Pagination.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Objects.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.Services.h"
#include "Shopify.ViewModel.h"

namespace {
// Dynamic property that holds a detail frame's tag bits. A frame without it reads as 0, so it
// counts as not loaded.
const char *const DetailsTagProperty = "Tag";
constexpr int SplitterMinimum = 200;
constexpr int TabHeight = 33;
constexpr int ColumnPadding = 8;

// The context is given by hand because this is a free function, with no tr() of the class to
// supply it.
QString TrChildDetailsList(const char *AText)
{
    return QCoreApplication::translate("TChildDetailsList", AText);
}
} // namespace

TChildDetailsList::TChildDetailsList(QWidget *AOwner, const QString &AGridName) : TChildView(AOwner)
{
    FBtnFilter = AddHeaderButton(QStringLiteral("btnFilter"), TrChildDetailsList("Filter"),
                                 QStringLiteral("toolbutton"), QStringLiteral("path_filter"));
    FBtnRefresh =
        AddHeaderButton(QStringLiteral("btnRefresh"), TrChildDetailsList("Refresh"),
                        QStringLiteral("toolbutton.notext"), QStringLiteral("path_refresh"));

    FActionRefresh = new QAction(TrChildDetailsList("Refresh"), this);
    FActionRefresh->setObjectName(QStringLiteral("ActionRefresh"));
    FActionRefresh->setToolTip(TrChildDetailsList("Refresh"));
    // The short-cut works through addAction below: with this context it fires while the focus is
    // in this screen or one of its children.
    FActionRefresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    FActionRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(FActionRefresh);
    connect(FActionRefresh, &QAction::triggered, this, [this] {
        if (IViewModelChild *model = ViewModel())
            model->Refresh({TModelParamsHelper::ReloadData(true)});
    });
    // The button goes through the action, so a click and Ctrl+R run the same code.
    connect(FBtnRefresh, &QPushButton::clicked, FActionRefresh, &QAction::trigger);

    FActionFilter = new QAction(TrChildDetailsList("Filter"), this);
    FActionFilter->setObjectName(QStringLiteral("aFilter"));
    FActionFilter->setToolTip(TrChildDetailsList("Filter"));
    FActionFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    FActionFilter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(FActionFilter);
    connect(FActionFilter, &QAction::triggered, this, &TChildDetailsList::ToggleFilter);
    connect(FBtnFilter, &QPushButton::clicked, FActionFilter, &QAction::trigger);

    FContent = new QWidget(LayoutClient());
    FContent->setObjectName(QStringLiteral("lContent"));
    auto *content = new QVBoxLayout(FContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    FSplitter = new QSplitter(Qt::Vertical, FContent);
    FSplitter->setObjectName(QStringLiteral("Splitter"));
    // Together with the minimum heights of the two panes, this keeps the user from dragging either
    // of them out of sight.
    FSplitter->setChildrenCollapsible(false);
    content->addWidget(FSplitter);

    FPanelGrid = new QWidget(FSplitter);
    FPanelGrid->setObjectName(QStringLiteral("pnlGrid"));
    FPanelGrid->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(FPanelGrid, QStringLiteral("container.with.border"));
    FPanelGrid->setMinimumHeight(SplitterMinimum);
    auto *panel = new QVBoxLayout(FPanelGrid);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(0);
    FGrid = new TQelGrid(FPanelGrid);
    FGrid->setObjectName(AGridName);
    qel::SetStyleLookup(FGrid, QStringLiteral("grid_noborder_style"));
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setShowGrid(true);
    panel->addWidget(FGrid, 1);
    FLayoutPagination = new QWidget(FPanelGrid);
    FLayoutPagination->setObjectName(QStringLiteral("lPagination"));
    FLayoutPagination->setFixedHeight(48);
    auto *pagination = new QVBoxLayout(FLayoutPagination);
    pagination->setContentsMargins(0, 0, 0, 0);
    FLayoutPagination->hide();
    panel->addWidget(FLayoutPagination);

    FTabs = new QTabWidget(FSplitter);
    FTabs->setObjectName(QStringLiteral("tcDetails"));
    FTabs->setMinimumHeight(SplitterMinimum);
    FTabs->tabBar()->setFixedHeight(TabHeight);
    FTabs->tabBar()->setExpanding(false);
    FTabs->setDocumentMode(true);
    // Both widgets already have the splitter as parent; adding them again fixes their order, which
    // the stretch factors rely on: index 0 is the grid, index 1 the tabs.
    FSplitter->addWidget(FPanelGrid);
    FSplitter->addWidget(FTabs);
    FSplitter->setStretchFactor(0, 3);
    FSplitter->setStretchFactor(1, 2);
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { UpdateActiveTab(); });

    // The stretch of 1 gives the content the height that the layout's unstretched items leave
    // over.
    if (auto *client = qobject_cast<QVBoxLayout *>(LayoutClient()->layout()))
        client->insertWidget(2, FContent, 1);

    FBindings = new TBindingsList(this);
    FBindSourceDB = new TQelDataSetModel(nullptr, this);
    FBindSourceDB->setObjectName(QStringLiteral("BindSourceDB"));
    // One handler serves all the model's signals, since a moved row, a reset and an edited cell
    // can each make the shown details stale.
    const auto changed = [this] { BindSourceDataChanged(); };
    connect(FBindSourceDB, &TQelDataSetModel::currentRowChanged, this, changed);
    connect(FBindSourceDB, &QAbstractItemModel::modelReset, this, changed);
    connect(FBindSourceDB, &QAbstractItemModel::dataChanged, this, changed);
    connect(FBindSourceDB, &QAbstractItemModel::rowsInserted, this, changed);
    connect(FBindSourceDB, &QAbstractItemModel::rowsRemoved, this, changed);

    FDetailsTabs = new TDictionaryFrames(this);

    // A resized column keeps its new width in its link column.
    FGrid->Model()->SetModelData(
        QStringLiteral("on_column_resize"),
        QVariant::fromValue(TColumnResizeEvent([this](TQelGridColumn *AColumn, float AWidth) {
            // There is no link until SetupView has run, so earlier width changes are dropped.
            if (!FGridLink)
                return;
            for (const auto &link : FGridLink->Columns())
                if (link->GridColumn() == AColumn)
                    SetClampedColumnWidth(link.get(), AWidth);
        })));
}

// The order matters. The drawer's panel is a child and is still alive here, so its event filter is
// removed first. The grid leaves the shared auto-width registry before it is destroyed. The frames
// are freed before the data set is detached, so a reset signalled by the detaching finds no frame
// left to mark.
TChildDetailsList::~TChildDetailsList()
{
    if (FMultiView)
        FMultiView->MasterPanel()->removeEventFilter(this);
    TGridAutoWidth::Instance().Remove(FGrid);
    FDetailsTabs->ClearAndFree();
    FBindSourceDB->SetDataSet(nullptr);
}

// A style name ending in ".notext" makes a 32 by 32 button without a caption; the text then shows
// just as the tool tip.
QPushButton *TChildDetailsList::AddHeaderButton(const QString &AName, const QString &AText,
                                                const QString &AStyle, const QString &AIcon)
{
    const bool noText = AStyle.endsWith(QLatin1String(".notext"));
    auto *button = new QPushButton(noText ? QString() : AText, LayoutHeader());
    button->setObjectName(AName);
    button->setToolTip(AText);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedHeight(32);
    if (noText)
        button->setFixedWidth(32);
    auto *icon = new qel::TPath(button, QStringLiteral("ImgPath"));
    // Without this the icon would take the mouse presses that land on it, and the button would
    // miss them.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A square button centres the icon: (32 - 20) / 2 = 6 at the left and at the top. With a
    // caption the icon starts at 8.
    icon->setGeometry(noText ? 6 : 8, 6, 20, 20);
    qel::SetStyleLookup(button, AStyle);
    SetButtonPathIcon(button, AIcon);
    if (auto *header = qobject_cast<QHBoxLayout *>(LayoutHeader()->layout()))
        header->addWidget(button);
    return button;
}

void TChildDetailsList::InsertAboveGrid(QWidget *AWidget)
{
    if (auto *content = qobject_cast<QVBoxLayout *>(FContent->layout()))
        content->insertWidget(0, AWidget);
}

bool TChildDetailsList::IsFrameLoaded(const QObject *AFrame)
{
    return AFrame && (AFrame->property(DetailsTagProperty).toInt() & LoadedFlag) != 0;
}

// Changes just the LoadedFlag bit and keeps the rest of the tag. With a tag of 6, setting the flag
// gives 7 and clearing it gives 6 again.
void TChildDetailsList::SetFrameLoaded(QObject *AFrame, bool AValue)
{
    if (!AFrame)
        return;
    const int tag = AFrame->property(DetailsTagProperty).toInt();
    AFrame->setProperty(DetailsTagProperty, AValue ? tag | LoadedFlag : tag & ~LoadedFlag);
}

TFrameBase *TChildDetailsList::CreatePaginationView()
{
    auto *frame = new TFramePagination(nullptr);
    frame->setParent(FLayoutPagination);
    FLayoutPagination->layout()->addWidget(frame);
    // The frame gets the pagination model before AfterConstruction runs; without a view model it
    // is still created, with none set.
    if (ViewModel())
        frame->SetViewModel(ViewModel()->Pagination());
    frame->AfterConstruction();
    return frame;
}

// The drawer and the tabs are made here rather than in the constructor because they need
// CreateFilterFrame and DetailsTabClasses, pure virtuals that a base constructor can't dispatch to
// the derived screen.
void TChildDetailsList::AfterCreateView()
{
    TChildView::AfterCreateView();
    if (IViewModelChild *model = ViewModel())
        FBindSourceDB->SetDataSet(model->ViewData());
    CreateDrawer();
    for (const QString &name : DetailsTabClasses())
        AddDetailsTab(name);
}

void TChildDetailsList::CreateDrawer()
{
    FMultiView = new TQelMultiView(this);
    FMultiView->setObjectName(QStringLiteral("MultiView"));
    FMultiView->SetMode(TQelMultiView::TDrawerMode::Overlap);
    FMultiView->SetMasterWidth(DrawerWidth);
    qel::SetStyleLookup(FMultiView->MasterPanel(), QStringLiteral("multi.view.filter"));
    // The drawer covers only its own strip at the right, and only while it is open, so it
    // never takes the clicks meant for the list.
    FMultiView->DetailPanel()->hide();
    FMultiView->MasterPanel()->installEventFilter(this);
    FMultiView->hide();
    FFilter = CreateFilterFrame(FMultiView);
}

// Does nothing before CreateDrawer has run. To open, the drawer is placed, shown and raised above
// its siblings before its panel is asked to come in. To close, just the panel is hidden here;
// eventFilter hides the rest once that has happened.
void TChildDetailsList::ToggleFilter()
{
    if (!FMultiView)
        return;
    if (FMultiView->IsShowed()) {
        FMultiView->HideMaster();
        return;
    }
    PlaceDrawer();
    FMultiView->show();
    FMultiView->raise();
    FMultiView->CallMasterButtonClick();
}

// Keeps the drawer at the right edge over the full height: in a screen 1200 wide it starts at 1200
// - 350 = 850. Resize events can come before the drawer exists, hence the check.
void TChildDetailsList::PlaceDrawer()
{
    if (FMultiView)
        FMultiView->setGeometry(width() - DrawerWidth, 0, DrawerWidth, height());
}

void TChildDetailsList::resizeEvent(QResizeEvent *AEvent)
{
    TChildView::resizeEvent(AEvent);
    PlaceDrawer();
}

// Hides the whole drawer after its panel has gone, so that the empty strip stops covering the
// list. The panel also gets a Hide event when the entire screen is hidden; IsShowed() is then
// still true and the drawer stays open for the next show.
bool TChildDetailsList::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (FMultiView && AWatched == FMultiView->MasterPanel() && AEvent->type() == QEvent::Hide &&
        !FMultiView->IsShowed())
        FMultiView->hide();
    return TChildView::eventFilter(AWatched, AEvent);
}

void TChildDetailsList::AddDetailsTab(const QString &AClassName)
{
    TFrameBase *frame = AddFrameTab(FTabs, AClassName, FBindSourceDB);
    if (!frame)
        return;
    // The new tab is taken to be the last: with three tabs its index is 2.
    const int tab = FTabs->count() - 1;
    FTabs->widget(tab)->setObjectName(QStringLiteral("ti") + AClassName);
    // The class name is the key that UpdateActiveTab reads back to find the frame, so it must
    // equal the one given to FDetailsTabs below. Looking up by name rather than by index keeps the
    // two independent of tab order.
    FTabs->tabBar()->setTabData(tab, AClassName);
    frame->SetParentViewModel(dynamic_cast<TViewModel *>(ViewModel()));
    frame->Show();
    FDetailsTabs->Add(AClassName, frame);
}

// Marks all the frames stale at once but loads later. If a refresh emits 50 changes, the flags are
// cleared 50 times, while the first change queues the single load and the others return early.
void TChildDetailsList::BindSourceDataChanged()
{
    for (const QString &key : FDetailsTabs->Keys())
        SetFrameLoaded(FDetailsTabs->Value(key), false);
    // A refresh rewrites many rows at once: the active tab loads once, after them.
    if (FTabUpdatePending)
        return;
    FTabUpdatePending = true;
    // A zero timer runs when control is back in the event loop. With this screen as its context,
    // it is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Must be cleared before the call, as UpdateActiveTab returns while an update is pending.
        FTabUpdatePending = false;
        UpdateActiveTab();
    });
}

// Called by the timer and by a switch of tabs. A switch during a pending update does nothing,
// because the timer will load whichever tab is current by then. With no current ID the frame stays
// unmarked, so it loads once a row appears.
void TChildDetailsList::UpdateActiveTab()
{
    IViewModelChild *model = ViewModel();
    if (!model || FTabUpdatePending)
        return;
    const QString id = model->CurrentID();
    if (id.isEmpty())
        return;
    const int tab = FTabs->currentIndex();
    if (tab < 0)
        return;
    TFrameBase *frame = FDetailsTabs->Value(FTabs->tabBar()->tabData(tab).toString());
    if (!frame || IsFrameLoaded(frame))
        return;
    // Marked before the load, so that a nested call made during UpdateView stops at the check
    // above.
    SetFrameLoaded(frame, true);
    frame->UpdateView({{DetailsIDArgName(), id}});
}

void TChildDetailsList::DoShow()
{
    TChildView::DoShow();
    // Unlike the refresh button, showing the screen doesn't pass the ReloadData argument.
    if (IViewModelChild *model = ViewModel())
        model->Refresh();
}

// May run more than once: the data set is attached again if the model has a different one, while
// the grid link and its columns are made a single time.
void TChildDetailsList::SetupView()
{
    TChildView::SetupView();
    IViewModelChild *model = ViewModel();
    if (!model)
        return;
    if (FBindSourceDB->DataSet() != model->ViewData())
        FBindSourceDB->SetDataSet(model->ViewData());
    if (FGridLink)
        return;
    FGridLink = CreateLinkGridToDataSource(FBindings, FGrid, model->ViewData());
    // The columns are described before the link is activated; the margins are set after it, on the
    // columns the grid then has.
    AddGridColumns(FGridLink);
    FGridLink->SetActive(true);
    for (TQelGridColumn *column : FGrid->Model()->Columns())
        column->SetCellMargins(QMarginsF(ColumnPadding, 0, ColumnPadding, 0));
    // The columns share the grid's width in proportion to their declared widths.
    TGridAutoWidth::Instance().Add(FGrid, FGridLink);
    TGridAutoWidth::Instance().Apply(FGrid);
}

// Painting is held inside the base class's update and released before it ends, so the two calls
// nest. A begin without its end would leave the grid's painting on hold.
void TChildDetailsList::DoBeginUpdate()
{
    TChildView::DoBeginUpdate();
    FGrid->HoldPaints(true);
}

void TChildDetailsList::DoEndUpdate()
{
    FGrid->HoldPaints(false);
    TChildView::DoEndUpdate();
}
