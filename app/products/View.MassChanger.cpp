/*
 * Lets the merchant put together rules, each a field with an action, preview the old and new
 * values side by side and save them for the selected records. The set-up order is AddModel,
 * AddField for each field, then Init. BuildPreview drives the work: CheckLines gathers the rules
 * into FResults, LoadSelection refreshes the records, BuildPreviewTable copies them into
 * FMemTableOLD, ComputeNewValues runs the actions, and BuildGridColumns shows the table in two
 * grids. ApplyActions repeats all of this and hands the table to the view model. FBusy and
 * FSyncing stop these steps from re-entering themselves.
 */
#include "View.MassChanger.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "Form.Modal.h"
#include "Frame.Progress.h"
#include "Qel.Data.Bind.h"
#include "Qel.DataSet.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Dialogs.h"
#include "Qel.FMX.Grid.h" // before the bind links, which need the grid classes whole
#include "Qel.FMX.ListBox.h"
#include "Qel.Logs.h"
#include "Qel.PathIcons.h"
#include "Qel.SysUtils.h"
#include "Shopify.Edit.Rows.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.ViewModel.h"

namespace {
QString TrViewMassChanger(const char *AText)
{
    return QCoreApplication::translate("TViewMassChanger", AText);
}

// A changed field has two columns in the preview table: for "vendor", "vendor_old" holds the value
// read and "vendor" the computed one.
const QString KOldSuffix = QStringLiteral("_old");
const QString KTitle = QStringLiteral("title");
// The preview table's own name for the title shown beside the old values; BuildPreviewTable maps
// it back to KTitle when it copies rows.
const QString KTitleColumn = QStringLiteral("Title");
constexpr int KColumnWidth = 100;
constexpr int KColumnMinWidth = 60;
constexpr int KFieldBoxMinWidth = 170;
// A rough width per caption character: 30 characters ask for 210 pixels, while 24 ask for 168 and
// get the minimum of 170.
constexpr int KCaptionCharWidth = 7;
constexpr int KActionBoxWidth = 160;
constexpr int KLinePadding = 4;

// "Set to" and "Replace" write a value the merchant typed; the others compute theirs from
// each record's old value.
bool IsComputedAction(const TQelMassChangerFieldAction *AAction)
{
    // Compares the exact class, so a class derived from one of these two counts as computed.
    const QMetaObject *meta = AAction->metaObject();
    return meta != &TFieldActionSetTo::staticMetaObject &&
           meta != &TFieldActionReplace::staticMetaObject;
}

// Any type not listed, whole numbers included, gets the string column.
QString ColumnStyleOf(TFieldType AType)
{
    switch (AType) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
        return QStringLiteral("FloatColumn");
    default:
        return QStringLiteral("StringColumn");
    }
}

// Keeps a resized header's column within its link column's limits.
void HookColumnResize(TQelGrid *AGrid, TLinkGridToDataSource *const *ALink)
{
    // The handler keeps the address of the view's link member, not the link itself, because
    // BuildGridColumns deletes the link and stores a new one there.
    AGrid->Model()->SetModelData(
        QStringLiteral("on_column_resize"),
        QVariant::fromValue<TColumnResizeEvent>([ALink](TQelGridColumn *AColumn, float AWidth) {
            if (!*ALink || !AColumn)
                return;
            // The grid column's index is used directly in the link's list, so both must hold the
            // same columns in the same order.
            const int index = AColumn->Index();
            if (index < 0 || index >= int((*ALink)->Columns().size()))
                return;
            SetClampedColumnWidth((*ALink)->Columns()[size_t(index)].get(), AWidth);
        }));
}

TQelGrid *NewPreviewGrid(const QString &AName, QWidget *AParent)
{
    auto *grid = new TQelGrid(AParent);
    grid->setObjectName(AName);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QWidget *NewGridLayout(const QString &AName, const QString &ALabelName, const QString &ACaption,
                       TQelGrid *AGrid, QWidget *AParent)
{
    auto *box = new QWidget(AParent);
    box->setObjectName(AName);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *label = new QLabel(ACaption, box);
    label->setObjectName(ALabelName);
    qel::SetStyleLookup(label, QStringLiteral("label.descr"));
    layout->addWidget(label);
    // The grids are created with the splitter as parent. Moving each into its box takes it out of
    // the splitter, which then holds the two labelled boxes.
    AGrid->setParent(box);
    layout->addWidget(AGrid, 1);
    return box;
}
} // namespace

// --- TViewMassChanger ---------------------------------------------------------------------------

TViewMassChanger::TViewMassChanger(QWidget *AOwner) : TViewContent(AOwner)
{
    setObjectName(QStringLiteral("ViewMassChanger"));
    resize(860, 520);
    auto *client = new QVBoxLayout(LayoutClient());
    client->setContentsMargins(12, 8, 12, 12);
    client->setSpacing(8);
    CreateActions();
    CreateHeader();
    FTabControl1 = new QTabWidget(LayoutClient());
    FTabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The merchant changes pages through the Preview and Back actions, so that a preview is shown
    // only after it was built.
    FTabControl1->tabBar()->hide();
    FTabControl1->setDocumentMode(true);
    client->addWidget(FTabControl1, 1);
    CreateMainTab();
    CreatePreviewTab();
    CreateFooter();
    FTabControl1->setCurrentIndex(0);
    FMemTableOLD = std::make_unique<TQelDataSet>();
    FBindingsOLD = new TBindingsList(this);
    FBindingsNEW = new TBindingsList(this);
    // Both links read the same table; the grids differ only in the columns that BuildGridColumns
    // gives them.
    FLinkOLD = CreateLinkGridToDataSource(FBindingsOLD, FGridOLD, FMemTableOLD.get());
    FLinkNEW = CreateLinkGridToDataSource(FBindingsNEW, FGridNEW, FMemTableOLD.get());
    HookColumnResize(FGridOLD, &FLinkOLD);
    HookColumnResize(FGridNEW, &FLinkNEW);
    TGridAutoWidth::Instance().Add(FGridOLD, FLinkOLD);
    TGridAutoWidth::Instance().Add(FGridNEW, FLinkNEW);
    LinkGridsTogether();
    FProgress = new TFrameProgress(this);
    // With no field added yet this turns Add line and Preview off, since 0 lines is not fewer than
    // 0 fields and no line has a field.
    UpdateLines();
}

TViewMassChanger::~TViewMassChanger()
{
    // The auto-width object is shared and is not owned by this view, so the grids are taken out
    // before they are destroyed.
    TGridAutoWidth::Instance().Remove(FGridOLD);
    TGridAutoWidth::Instance().Remove(FGridNEW);
    SetBindingsActive(FBindingsOLD, false);
    SetBindingsActive(FBindingsNEW, false);
    // The lines' actions go before the configs they were made from.
    FListBox1->clear();
    if (FViewModel) {
        // The listener must be built from the same object cast and method as in AddModel, so that
        // it matches the one subscribed there.
        FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                         &TFrameBase::OnViewModelMessaging));
        // The view model was given the address of FSelectedIDs, a member about to be destroyed, so
        // that pointer is taken back first.
        FViewModel->SetSelectedIDs(nullptr);
    }
}

QString TViewMassChanger::GetViewTitle()
{
    return FLabelTitle->text();
}

IInterface *TViewMassChanger::GetViewModelObject()
{
    return FViewModel.get();
}

void TViewMassChanger::CreateActions()
{
    const auto make = [this](const char *AName, const char *AText, auto AExecute) {
        auto *action = new QAction(TrViewMassChanger(AText), this);
        action->setObjectName(QString::fromLatin1(AName));
        connect(action, &QAction::triggered, this, AExecute);
        addAction(action);
        return action;
    };
    // The page changes only when the preview was built; a failed check leaves the merchant on the
    // rules.
    FActionPreview = make("aPreview", "Preview", [this] {
        if (BuildPreview())
            FTabControl1->setCurrentIndex(1);
    });
    FActionAddLine = make("aAddLine", "Add line", [this] { AddLine(); });
    FActionClearAll = make("aClearAll", "Clear all", [this] { ClearAll(); });
    // Closes with mrOk only after the save was handed over. If the view was destroyed while the
    // records loaded, ApplyActions returns false and no member is touched here.
    FActionApply = make("aApply", "Apply", [this] {
        if (ApplyActions())
            CloseWith(mrOk);
    });
    FActionCancel = make("aCancel", "Cancel", [this] { CloseWith(mrCancel); });
    FActionPreviewBack = make("aPreviewBack", "Back", [this] { FTabControl1->setCurrentIndex(0); });
}

void TViewMassChanger::CreateHeader()
{
    FHeader = new QWidget(LayoutClient());
    FHeader->setObjectName(QStringLiteral("lHeader"));
    auto *layout = new QHBoxLayout(FHeader);
    layout->setContentsMargins(0, 0, 0, 0);
    FLabelTitle = new QLabel(TrViewMassChanger("Mass product changer"), FHeader);
    FLabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    qel::SetStyleLookup(FLabelTitle, QStringLiteral("label.header"));
    layout->addWidget(FLabelTitle);
    layout->addStretch();
    auto *close = new QPushButton(QStringLiteral("X"), FHeader);
    close->setObjectName(QStringLiteral("btnClose"));
    // The header button reports mrClose while Cancel reports mrCancel, so the caller can tell them
    // apart.
    connect(close, &QPushButton::clicked, this, [this] { CloseWith(mrClose); });
    layout->addWidget(close);
    LayoutClient()->layout()->addWidget(FHeader);
}

void TViewMassChanger::CreateMainTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabItemMain"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *toolBar = new QWidget(tab);
    toolBar->setObjectName(QStringLiteral("ToolBarMain"));
    auto *bar = new QHBoxLayout(toolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(6);
    const auto button = [toolBar, bar](const char *AName, QAction *AAction) {
        auto *result = new QToolButton(toolBar);
        result->setObjectName(QString::fromLatin1(AName));
        result->setDefaultAction(AAction);
        result->setToolButtonStyle(Qt::ToolButtonTextOnly);
        qel::SetStyleLookup(result, QStringLiteral("button.toolbar"));
        result->setMinimumHeight(28);
        bar->addWidget(result);
    };
    button("btnPreview", FActionPreview);
    button("btnAddLine", FActionAddLine);
    button("btnClearAll", FActionClearAll);
    bar->addStretch();
    layout->addWidget(toolBar);

    FListBox1 = new QListWidget(tab);
    FListBox1->setObjectName(QStringLiteral("ListBox1"));
    FListBox1->setSelectionMode(QAbstractItemView::NoSelection);
    FListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FListBox1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FListBox1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Resizes arrive at the viewport, not at the list itself; eventFilter reacts to them by
    // measuring the lines again.
    FListBox1->viewport()->installEventFilter(this);
    layout->addWidget(FListBox1, 1);
    FTabControl1->addTab(tab, TrViewMassChanger("Rules"));
}

void TViewMassChanger::CreatePreviewTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabItemPreview"));
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *toolBar = new QWidget(tab);
    toolBar->setObjectName(QStringLiteral("ToolBarPreview"));
    auto *bar = new QHBoxLayout(toolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    auto *back = new QToolButton(toolBar);
    back->setObjectName(QStringLiteral("btnPreviewBack"));
    back->setDefaultAction(FActionPreviewBack);
    back->setToolButtonStyle(Qt::ToolButtonTextOnly);
    qel::SetStyleLookup(back, QStringLiteral("button.toolbar"));
    back->setMinimumHeight(28);
    bar->addWidget(back);
    bar->addStretch();
    layout->addWidget(toolBar);

    FSplitter1 = new QSplitter(Qt::Horizontal, tab);
    FSplitter1->setObjectName(QStringLiteral("Splitter1"));
    FSplitter1->setChildrenCollapsible(false);
    FGridOLD = NewPreviewGrid(QStringLiteral("GridOLD"), FSplitter1);
    FGridNEW = NewPreviewGrid(QStringLiteral("GridNEW"), FSplitter1);
    FLayoutGridOLD = NewGridLayout(QStringLiteral("LayoutGridOLD"), QStringLiteral("Label1"),
                                   TrViewMassChanger("OLD VALUES"), FGridOLD, FSplitter1);
    QWidget *layoutNew = NewGridLayout(QStringLiteral("LayoutGridNEW"), QStringLiteral("Label2"),
                                       TrViewMassChanger("NEW VALUES"), FGridNEW, FSplitter1);
    // Leaves room for two columns at their narrowest, 2 * 60 = 120 pixels on each side.
    FLayoutGridOLD->setMinimumWidth(KColumnMinWidth * 2);
    layoutNew->setMinimumWidth(KColumnMinWidth * 2);
    FSplitter1->addWidget(FLayoutGridOLD);
    FSplitter1->addWidget(layoutNew);
    FSplitter1->setStretchFactor(0, 1);
    FSplitter1->setStretchFactor(1, 1);
    layout->addWidget(FSplitter1, 1);
    FTabControl1->addTab(tab, TrViewMassChanger("Preview"));
}

void TViewMassChanger::CreateFooter()
{
    auto *footer = new QWidget(LayoutClient());
    footer->setObjectName(QStringLiteral("lFooter"));
    footer->setFixedHeight(32);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    FInfoHintBottom = new QLabel(footer);
    FInfoHintBottom->setObjectName(QStringLiteral("InfoHintBottom"));
    qel::SetStyleLookup(FInfoHintBottom, QStringLiteral("label.descr"));
    FInfoHintBottom->setWordWrap(true);
    FInfoHintBottom->hide();
    layout->addWidget(FInfoHintBottom, 1);
    layout->addStretch();
    auto *cancel = new QPushButton(FActionCancel->text(), footer);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    qel::SetStyleLookup(cancel, QStringLiteral("button.cancel"));
    // The buttons trigger the actions instead of holding handlers, so a disabled action also stops
    // its button's click.
    connect(cancel, &QPushButton::clicked, FActionCancel, &QAction::trigger);
    layout->addWidget(cancel);
    auto *ok = new QPushButton(FActionApply->text(), footer);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setMinimumWidth(100);
    qel::SetStyleLookup(ok, QStringLiteral("button.green"));
    connect(ok, &QPushButton::clicked, FActionApply, &QAction::trigger);
    layout->addWidget(ok);
    LayoutClient()->layout()->addWidget(footer);
}

void TViewMassChanger::SetBottomHint(const QString &AText)
{
    // An empty text hides the label again, so it takes no room in the footer.
    FInfoHintBottom->setText(AText);
    FInfoHintBottom->setVisible(!AText.isEmpty());
}

// Connects both directions, so moving in either grid moves the other. FSyncing breaks the circle:
// without it, setting the cell or scroll position of one grid would signal back to the first.
void TViewMassChanger::LinkGridsTogether()
{
    // Each grid shows the other's cell and scroll position.
    const auto follow = [this](TQelGrid *AFrom, TQelGrid *ATo) {
        connect(AFrom->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, ATo](const QModelIndex &ACurrent) {
                    if (FSyncing || !ACurrent.isValid())
                        return;
                    FSyncing = true;
                    // The old side can have more columns because of the ID and title. With column
                    // 3 current and two columns opposite, min(3, 1) selects column 1; a grid
                    // without columns gives -1 and is left alone.
                    const int column = std::min(ACurrent.column(), ATo->Model()->columnCount() - 1);
                    if (column >= 0 && ACurrent.row() < ATo->Model()->rowCount())
                        ATo->setCurrentIndex(ATo->Model()->index(ACurrent.row(), column));
                    FSyncing = false;
                });
        connect(AFrom->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, ATo](int AValue) {
                    if (FSyncing)
                        return;
                    FSyncing = true;
                    ATo->verticalScrollBar()->setValue(AValue);
                    FSyncing = false;
                });
    };
    follow(FGridOLD, FGridNEW);
    follow(FGridNEW, FGridOLD);
}

// Takes ownership of the view model and replaces any earlier one, which is unsubscribed before it
// is destroyed. With a null model the view stays without one, and BuildPreview then returns false.
void TViewMassChanger::AddModel(std::unique_ptr<TViewModelChanges> AViewModel,
                                const QVariantList &ASelectedIDs)
{
    if (FViewModel)
        FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                         &TFrameBase::OnViewModelMessaging));
    FViewModel = std::move(AViewModel);
    if (!FViewModel)
        return;
    // The IDs are copied into a member first because the view model is given a pointer to the
    // list, and the caller's list may be gone by then.
    FSelectedIDs = ASelectedIDs;
    FViewModel->SetSelectedIDs(&FSelectedIDs);
    FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                   &TFrameBase::OnViewModelMessaging));
}

void TViewMassChanger::AddField(const QString &AField, const TVerticalGridRowParams &AProp,
                                const QList<TQelMassChangerFieldActionClass> &AActions)
{
    // Lines and combo items keep bare pointers to a config. Allocating each one on its own keeps
    // those addresses valid while FFields grows.
    auto config = std::make_unique<TMassLineConfig>();
    config->FieldName = AField;
    config->Param = AProp;
    // "Set to" and "Replace" come first for each field and the caller's actions follow, so a newly
    // chosen field starts with "Set to".
    config->Actions = {TQelMassChangerFieldActionClass::Of<TFieldActionSetTo>(),
                       TQelMassChangerFieldActionClass::Of<TFieldActionReplace>()};
    config->Actions += AActions;
    FFields.push_back(std::move(config));
}

void TViewMassChanger::Init()
{
    // Needs at least one field: AddLine returns at once while FFields is empty.
    AddLine();
}

// --- rule lines ---------------------------------------------------------------------------------

QList<TItemRuleRow *> TViewMassChanger::Lines() const
{
    QList<TItemRuleRow *> result;
    for (int i = 0; i < FListBox1->count(); ++i)
        if (auto *line = qobject_cast<TItemRuleRow *>(FListBox1->itemWidget(FListBox1->item(i))))
            result << line;
    return result;
}

// AExcept is left out so that a row filling its own field box still finds the field it has already
// chosen.
QList<const TMassLineConfig *> TViewMassChanger::ChosenConfigs(const TItemRuleRow *AExcept) const
{
    QList<const TMassLineConfig *> result;
    for (const TItemRuleRow *line : Lines())
        if (line != AExcept && line->Config())
            result << line->Config();
    return result;
}

void TViewMassChanger::AddLine()
{
    // A field can be used by one line only, so three fields allow at most three lines.
    if (FListBox1->count() >= int(FFields.size()))
        return;
    auto *item = new QListWidgetItem(FListBox1);
    auto *line = new TItemRuleRow(this);
    item->setSizeHint(QSize(0, TItemRuleRow::MinHeight));
    FListBox1->setItemWidget(item, line);
    // A newly chosen action can make a row taller or wider, which changes the item sizes for the
    // whole list.
    connect(line, &TItemRuleRow::HeightChanged, this, [this] { UpdateLines(); });
    UpdateLines();
}

void TViewMassChanger::ClearAll()
{
    if (!ConfirmYesNo(TrViewMassChanger("Do you want to clear all lines?"),
                      TrViewMassChanger("Confirmation")))
        return;
    FListBox1->clear();
    // Leaves one empty line to start from, as after Init.
    AddLine();
}

void TViewMassChanger::RemoveLine(TItemRuleRow *ALine)
{
    // The call runs later from the event loop, when the row may already be gone, for instance
    // after Clear all; the guarded pointer is then null.
    const QPointer<TItemRuleRow> line = ALine;
    // The line's own button is still inside its click.
    QMetaObject::invokeMethod(
        this,
        [this, line] {
            if (!line)
                return;
            // The item is searched by its widget, since its position can have changed between the
            // click and this call.
            for (int i = 0; i < FListBox1->count(); ++i)
                if (FListBox1->itemWidget(FListBox1->item(i)) == line) {
                    delete FListBox1->takeItem(i);
                    break;
                }
            // The removed line's field becomes available to the others, and the last remaining
            // line loses its remove button.
            UpdateLines();
        },
        Qt::QueuedConnection);
}

// Brings every line up to date after any change: which fields each may offer, whether it can be
// removed, and its size. Filling the field boxes does not lead back here, because FillFields
// raises FFilling while it changes the box.
void TViewMassChanger::UpdateLines()
{
    const QList<TItemRuleRow *> lines = Lines();
    int width = 0;
    bool anyField = false;
    for (TItemRuleRow *line : lines) {
        line->Restyle(lines.size() > 1);
        line->FillFields();
        width = std::max(width, line->minimumSizeHint().width());
        anyField = anyField || line->Config();
    }
    // Lines wider than the list scroll sideways.
    const int viewport = FListBox1->viewport()->width();
    // All items share the widest row's width plus 30 pixels. A row of 900 in a viewport of 800
    // gives 930 and a scroll bar, while a row of 600 gives 800.
    const int itemWidth = width + 30 > viewport ? width + 30 : viewport;
    for (int i = 0; i < FListBox1->count(); ++i) {
        QListWidgetItem *item = FListBox1->item(i);
        QWidget *line = FListBox1->itemWidget(item);
        const int height = line ? std::max(TItemRuleRow::MinHeight, line->sizeHint().height())
                                : TItemRuleRow::MinHeight;
        item->setSizeHint(QSize(itemWidth, height));
    }
    // Add line goes off once there are as many lines as fields; Preview needs at least one line
    // with a chosen field.
    FActionAddLine->setEnabled(lines.size() < int(FFields.size()));
    FActionPreview->setEnabled(anyField);
}

// --- check, preview, apply ----------------------------------------------------------------------

bool TViewMassChanger::IsEmptyValue(const QVariant &AValue)
{
    if (IsValueAbsent(AValue))
        return true;
    // The type is tested first because values such as lists also convert to an empty string
    // without being empty text.
    return AValue.metaType().id() == QMetaType::QString && AValue.toString().isEmpty();
}

void TViewMassChanger::WarnEmpty(const TMassLineConfig &AConfig)
{
    ShowMessageDialog(
        Format(TrViewMassChanger("The \"%s\" field can't be empty."), {AConfig.Param.FCaption}),
        TMessageDialogParams::Create(TMsgDlgType::mtWarning)
            .Buttons(TMsgDlgButtons{TMsgDlgBtn::mbOK})
            .DefaultButton(TMsgDlgBtn::mbOK));
}

// Collects the rules and refuses an empty typed value for a required field. Computed actions pass
// here, because their results are unknown until the records are loaded; CheckComputedValues tests
// those.
bool TViewMassChanger::CheckLines()
{
    const QList<TItemRuleRow *> lines = Lines();
    // Posts the editors first, so that the values read below include what was just entered.
    for (TItemRuleRow *line : lines)
        if (line->FieldAction())
            line->FieldAction()->PostEditValues();
    // The results follow the order of FFields, not of the lines: lines for vendor and then title
    // give title and then vendor if the fields were added that way. Lines without a field add
    // nothing. The action pointers belong to the rows and are deleted when a row changes its
    // action, so the list is built again for each preview.
    FResults.clear();
    for (const auto &config : FFields)
        for (TItemRuleRow *line : lines)
            if (line->Config() == config.get()) {
                FResults.push_back({config.get(), line->FieldAction()});
                break;
            }
    for (const TMassLineResult &result : FResults) {
        if (!result.Config->Param.FRequired || !result.Action || IsComputedAction(result.Action))
            continue;
        QVariant value;
        if (auto *replace = qobject_cast<TFieldActionReplace *>(result.Action))
            value = replace->ValueTo();
        else if (auto *setTo = qobject_cast<TFieldActionSetTo *>(result.Action))
            value = setTo->Value();
        if (IsEmptyValue(value)) {
            WarnEmpty(*result.Config);
            return false;
        }
    }
    return true;
}

// Runs after ComputeNewValues and reads the new column of every row. One empty result in a
// required field is enough to refuse the preview.
bool TViewMassChanger::CheckComputedValues()
{
    for (const TMassLineResult &result : FResults) {
        if (!result.Config->Param.FRequired || !result.Action || !IsComputedAction(result.Action))
            continue;
        const TQelField *field = FMemTableOLD->FindField(result.Config->FieldName);
        if (!field)
            continue;
        for (int row = 0; row < FMemTableOLD->RowCount(); ++row)
            if (IsEmptyValue(FMemTableOLD->RowValue(row, field->Index()))) {
                WarnEmpty(*result.Config);
                return false;
            }
    }
    return true;
}

// Refreshes the view model for the selected IDs and waits here until it is done, so that
// BuildPreview can go on in a straight line.
bool TViewMassChanger::LoadSelection()
{
    if (!FViewModel)
        return false;
    // Cleared before the refresh starts, because OnViewModelMessaging may set it at any point from
    // then on.
    FRefreshFailed = false;
    // Processing events can close and destroy this view, so the pointer is tested before any
    // member is read again.
    const QPointer<TViewMassChanger> self = this;
    FViewModel->Refresh({{QStringLiteral("FilterSelectedIDs"), true}});
    // The store answers on a pool thread and hands the reply to the main thread.
    while (self && TModelStateHelper::IsWorking(FViewModel->State())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    // Leaving the working state does not mean success; the flag set by the error message tells the
    // two apart.
    return self && !FRefreshFailed;
}

QStringList TViewMassChanger::ChangedFields() const
{
    QStringList result;
    for (const TMassLineResult &item : FResults)
        result << item.Config->FieldName;
    return result;
}

void TViewMassChanger::BuildGridColumns(bool AShowTitle)
{
    // The bindings and the link are taken by reference, so the members point at the new objects,
    // where the resize handlers also find them.
    const auto rebuild = [](TBindingsList *&ABindings, TLinkGridToDataSource *&ALink,
                            TQelGrid *AGrid, TQelDataSet *AData, QObject *AOwner) {
        // The grid leaves the auto-width object before its link is deleted; BuildPreview adds it
        // again with the new link.
        TGridAutoWidth::Instance().Remove(AGrid);
        SetBindingsActive(ABindings, false);
        // The link has no removal of its own: a fresh link replaces it.
        delete ABindings;
        ABindings = new TBindingsList(AOwner);
        ALink = CreateLinkGridToDataSource(ABindings, AGrid, AData);
    };
    rebuild(FBindingsOLD, FLinkOLD, FGridOLD, FMemTableOLD.get(), this);
    rebuild(FBindingsNEW, FLinkNEW, FGridNEW, FMemTableOLD.get(), this);
    const auto column = [](const QString &AName, const QString &ACaption) {
        return TColumnParams::Create(AName)
            .SetCaption(ACaption)
            .SetWidth(KColumnWidth)
            .SetMinWidth(KColumnMinWidth)
            .SetReadOnly(true);
    };
    // The ID and the title go to the old side only, since the two grids scroll together and show
    // the same rows.
    if (ShowIDs())
        AddLinkGridColumn(FLinkOLD, column(FViewModel->IdFieldName(), TrViewMassChanger("ID")));
    if (AShowTitle)
        AddLinkGridColumn(FLinkOLD, column(KTitleColumn, TrViewMassChanger("Title")));
    TQelDataSet *view = FViewModel->ViewData();
    for (const TMassLineResult &result : FResults) {
        const TMassLineConfig &config = *result.Config;
        const TQelField *source = view->FindField(config.FieldName);
        // The style follows the type in the source data; a field not found there is shown as a
        // string.
        const QString style = ColumnStyleOf(source ? source->DataType() : TFieldType::ftString);
        AddLinkGridColumn(
            FLinkOLD,
            column(config.FieldName + KOldSuffix, config.Param.FCaption).SetColumnStyle(style));
        AddLinkGridColumn(FLinkNEW,
                          column(config.FieldName, config.Param.FCaption).SetColumnStyle(style));
    }
}

// Builds the table afresh from the view model's records. With an ID field "id", a shown title and
// one changed field "vendor", the columns are id, Title, vendor_old and vendor.
void TViewMassChanger::BuildPreviewTable(bool AShowTitle)
{
    TQelDataSet *view = FViewModel->ViewData();
    TQelDataSet *table = FMemTableOLD.get();
    // The table is closed before its fields are dropped, and the read-only mark left by the
    // previous preview is lifted so that rows can be added.
    table->Close();
    table->ClearFields();
    table->SetReadOnly(false);
    const auto copy = [table, view](const QString &ASource, const QString &AName) {
        if (const TQelField *field = view->FindField(ASource))
            table->AddField(AName, field->DataType(), field->Size());
        else
            table->AddField(AName, TFieldType::ftVariant);
    };
    const QString id = FViewModel->IdFieldName();
    copy(id, id);
    if (AShowTitle)
        copy(KTitle, KTitleColumn);
    for (const TMassLineResult &result : FResults) {
        copy(result.Config->FieldName, result.Config->FieldName + KOldSuffix);
        copy(result.Config->FieldName, result.Config->FieldName);
    }
    table->Open();
    // Without an active source the table stays open with its columns and no rows.
    if (!view->Active())
        return;
    // The loop below moves the source's current record, so its controls are held off meanwhile and
    // the position is put back afterwards.
    view->DisableControls();
    const int saveRecNo = view->RecNo();
    view->First();
    while (!view->Eof()) {
        table->Append();
        for (int i = 0; i < table->FieldCount(); ++i) {
            TQelField *target = table->Field(i);
            // Works out the source field from the column name: "Title" reads "title", and
            // "vendor_old" loses four characters and reads "vendor". Both columns of a changed
            // field therefore start with the same value.
            QString source = target->FieldName();
            if (source == KTitleColumn && AShowTitle)
                source = KTitle;
            else if (source.endsWith(KOldSuffix))
                source.chop(KOldSuffix.size());
            if (const TQelField *field = view->FindField(source))
                target->SetValue(field->Value());
        }
        table->Post();
        view->Next();
    }
    // Restores the position only if there was a current record before the loop.
    if (saveRecNo > 0)
        view->SetRecNo(saveRecNo);
    view->EnableControls();
}

// Fills the new column of each rule from its old column. An action sees only its own field's old
// value, so the order of the rules does not affect the results.
void TViewMassChanger::ComputeNewValues()
{
    TQelDataSet *table = FMemTableOLD.get();
    table->DisableControls();
    table->First();
    while (!table->Eof()) {
        table->Edit();
        for (const TMassLineResult &result : FResults) {
            TQelField *oldField = table->FindField(result.Config->FieldName + KOldSuffix);
            TQelField *newField = table->FindField(result.Config->FieldName);
            if (!oldField || !newField)
                continue;
            const QVariant old = oldField->Value();
            // Starting from the old value means that a rule without an action leaves the field
            // unchanged.
            QVariant value = old;
            if (result.Action)
                try {
                    value = result.Action->CalculateNewValue(old);
                } catch (const std::exception &E) {
                    // The record keeps its value; the others still change.
                    Log::w(QStringLiteral("TViewMassChanger: %s"), {QString::fromUtf8(E.what())});
                    value = old;
                }
            newField->SetValue(value);
        }
        table->Post();
        table->Next();
    }
    // Goes back to the first row, since the loop leaves the table at its end.
    table->First();
    table->EnableControls();
}

bool TViewMassChanger::BuildPreview()
{
    // LoadSelection processes events while it waits, so Preview or Apply can be clicked again
    // meanwhile; that second call ends here.
    if (FBusy || !FViewModel)
        return false;
    FBusy = true;
    const QPointer<TViewMassChanger> self = this;
    FProgress->ShowSplash();
    // A failed line check skips the refresh, so no request is made for rules that cannot be
    // applied.
    bool result = CheckLines() && LoadSelection();
    // The view was destroyed during the wait; returning at once avoids touching the progress frame
    // and the other members.
    if (!self)
        return false;
    if (result) {
        // The title is shown to identify the records, unless it is itself being changed and so
        // already has its own columns.
        const bool showTitle = !ChangedFields().contains(KTitle);
        // The grids are detached while the table's fields and rows are replaced, and attached
        // again once the new columns are in place.
        SetBindingsActive(FBindingsOLD, false);
        SetBindingsActive(FBindingsNEW, false);
        if (!FResults.empty()) {
            BuildPreviewTable(showTitle);
            ComputeNewValues();
            FMemTableOLD->SetReadOnly(true);
        }
        BuildGridColumns(showTitle);
        SetBindingsActive(FBindingsOLD, true);
        SetBindingsActive(FBindingsNEW, true);
        TGridAutoWidth::Instance().Add(FGridOLD, FLinkOLD);
        TGridAutoWidth::Instance().Add(FGridNEW, FLinkNEW);
        // Comes last because it reads the computed column. When it fails, the grids are already
        // filled but the caller stays on the page it was on.
        result = CheckComputedValues();
    }
    FProgress->HideSplash();
    FBusy = false;
    return result;
}

// Builds the preview again even if one is on screen, so the save uses the present rules and
// freshly loaded records. True means that the save was handed to the view model; its outcome is
// not awaited here.
bool TViewMassChanger::ApplyActions()
{
    if (!BuildPreview())
        return false;
    FViewModel->SaveMass(FMemTableOLD.get(), ChangedFields());
    return true;
}

bool TViewMassChanger::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == FListBox1->viewport() && AEvent->type() == QEvent::Resize)
        QMetaObject::invokeMethod(
            this, [this] { UpdateLines(); }, Qt::QueuedConnection);
    return TViewContent::eventFilter(AWatched, AEvent);
}

// Inside a modal form the result ends that form; placed anywhere else, the view just hides itself.
void TViewMassChanger::CloseWith(int AModalResult)
{
    if (auto *form = qobject_cast<TFormModal *>(window()))
        form->SetModalResult(AModalResult);
    else
        Hide();
}

// --- messages -----------------------------------------------------------------------------------

bool TViewMassChanger::RewriteInputSizeError(QString &AMessage)
{
    // The whole text must match, apart from case; any other message is left as it came.
    if (AMessage.compare(QLatin1String("Input size greater than 250."), Qt::CaseInsensitive) != 0)
        return false;
    AMessage = TrViewMassChanger("You can update variants of up to 250 products at a time.");
    return true;
}

void TViewMassChanger::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData)
{
    TViewContent::OnViewModelMessaging(Sender, AMsgID, AData);
    if (AMsgID != qel::vmRefreshError)
        return;
    // LoadSelection reads this after its wait and then reports failure.
    FRefreshFailed = true;
    if (auto *error = dynamic_cast<TMessageViewModelError *>(AData)) {
        QString text = error->Message();
        if (RewriteInputSizeError(text))
            error->SetMessage(text);
    }
}

// --- TItemRuleRow -------------------------------------------------------------------------------

TItemRuleRow::TItemRuleRow(TViewMassChanger *AMass, QWidget *AParent)
    : QWidget(AParent), FMass(AMass)
{
    setObjectName(QStringLiteral("ItemRuleRow"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(KLinePadding, KLinePadding, KLinePadding, KLinePadding);
    layout->setSpacing(0);
    FSelectField = new TQelComboBox(this);
    FSelectField->setObjectName(QStringLiteral("SelectField"));
    FSelectField->setPlaceholderText(TrViewMassChanger("Select field"));
    FSelectField->setEditable(false);
    FSelectField->setMinimumWidth(KFieldBoxMinWidth);
    FSelectField->setContentsMargins(2, 0, 0, 2);
    layout->addWidget(FSelectField, 0, Qt::AlignVCenter);
    layout->addSpacing(2);
    FSelectAction = new TQelComboBox(this);
    FSelectAction->setObjectName(QStringLiteral("SelectAction"));
    FSelectAction->setPlaceholderText(TrViewMassChanger("Select action"));
    FSelectAction->setEditable(false);
    FSelectAction->setFixedWidth(KActionBoxWidth);
    // Stays hidden until a field is chosen, since the actions on offer depend on the field.
    FSelectAction->hide();
    layout->addWidget(FSelectAction, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    FButtonClear = new QPushButton(this);
    FButtonClear->setObjectName(QStringLiteral("ButtonClear"));
    qel::SetStyleLookup(FButtonClear, QStringLiteral("button.close"));
    FButtonClear->setFixedSize(16, 16);
    FButtonClear->setIconSize(QSize(10, 10));
    FButtonClear->setIcon(QIcon(QPixmap::fromImage(
        qel::PathIconImage(QStringLiteral("PATH_CLOSE"), 10, QColor(0x65, 0x76, 0x7C)))));
    FButtonClear->setToolTip(TrViewMassChanger("Remove line"));
    layout->addSpacing(2);
    layout->addWidget(FButtonClear, 0, Qt::AlignVCenter);
    // FFilling marks changes made by the code, so that only the merchant's choice, or
    // SelectField's, runs the handler.
    connect(FSelectField, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            FieldChosen();
    });
    connect(FSelectAction, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            ActionChosen();
    });
    connect(FButtonClear, &QPushButton::clicked, this, [this] { FMass->RemoveLine(this); });
}

TItemRuleRow::~TItemRuleRow()
{
    // Deletes the action explicitly rather than leaving it to the later clean-up of child widgets;
    // a null pointer is harmless here.
    delete FFieldAction.data();
}

TMassLineConfig *TItemRuleRow::Config() const
{
    return FConfig;
}

// Refills the box with the fields no other line has taken and selects this row's own again.
// FConfig does not change, so the chosen action and its entered values stay.
void TItemRuleRow::FillFields()
{
    const QList<const TMassLineConfig *> taken = FMass->ChosenConfigs(this);
    FFilling = true;
    FSelectField->clear();
    int longest = 0;
    for (const auto &config : FMass->Fields()) {
        if (taken.contains(config.get()))
            continue;
        // The item data is a bare pointer to the config owned by FFields, which FieldChosen and
        // SelectField cast back.
        FSelectField->addItem(config->Param.FCaption,
                              QVariant::fromValue(static_cast<void *>(config.get())));
        longest = std::max(longest, int(config->Param.FCaption.size()));
        if (config.get() == FConfig)
            FSelectField->setCurrentIndex(FSelectField->count() - 1);
    }
    // An index of -1 shows the placeholder text while no field is chosen.
    if (!FConfig)
        FSelectField->setCurrentIndex(-1);
    FFilling = false;
    FSelectField->setFixedWidth(std::max(KFieldBoxMinWidth, longest * KCaptionCharWidth));
}

// Selecting the item raises the index signal and so runs FieldChosen as a click would. A field
// that another line has taken is not in the box, and the result is false.
bool TItemRuleRow::SelectField(const QString &AFieldName)
{
    for (int i = 0; i < FSelectField->count(); ++i) {
        const auto *config =
            static_cast<TMassLineConfig *>(FSelectField->itemData(i).value<void *>());
        if (config && config->FieldName == AFieldName) {
            FSelectField->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void TItemRuleRow::SelectAction(int AIndex)
{
    // An index past the end picks the last action: with two actions, 5 becomes 1. An empty box
    // gives -1, meaning no selection.
    FSelectAction->setCurrentIndex(std::min(AIndex, FSelectAction->count() - 1));
}

void TItemRuleRow::FieldChosen()
{
    const int index = FSelectField->currentIndex();
    FConfig = index < 0
                  ? nullptr
                  : static_cast<TMassLineConfig *>(FSelectField->itemData(index).value<void *>());
    FFieldName = FConfig ? FConfig->FieldName : QString();
    // Refilling the box would signal several index changes; they are held back and ActionChosen is
    // called once below.
    FFilling = true;
    FSelectAction->clear();
    if (FConfig)
        for (const TQelMassChangerFieldActionClass &action : FConfig->Actions)
            FSelectAction->addItem(action.GetTitle());
    if (FSelectAction->count() > 0)
        FSelectAction->setCurrentIndex(0);
    FFilling = false;
    FSelectAction->setVisible(FConfig != nullptr);
    ActionChosen();
    // The other lines no longer offer this field.
    FMass->UpdateLines();
}

// Replaces the row's editor by the one for the chosen action, or just removes it when no field or
// action is chosen. Values entered in the previous editor are lost.
void TItemRuleRow::ActionChosen()
{
    int index = FSelectAction->currentIndex();
    if (FConfig && index >= FConfig->Actions.size())
        index = int(FConfig->Actions.size()) - 1;
    // The old editor goes first, so that the row never holds two; the guarded pointer becomes null
    // by itself.
    delete FFieldAction.data();
    if (FConfig && index >= 0) {
        TQelMassChangerFieldAction *action = FConfig->Actions.at(index).Create(this);
        action->setObjectName(QStringLiteral("FieldAction"));
        action->Init(FConfig->Param.FPropertiesClass);
        const int width = int(action->CalcWidth());
        // The row's layout adds KLinePadding above and below, so the editor's least height is
        // MinHeight less 8.
        const int height =
            std::max(TItemRuleRow::MinHeight - 2 * KLinePadding, int(action->BestHeight()));
        action->setFixedSize(width, height);
        // Right after the action box.
        auto *box = static_cast<QHBoxLayout *>(layout());
        box->insertWidget(box->indexOf(FSelectAction) + 1, action, 0, Qt::AlignVCenter);
        action->show();
        FFieldAction = action;
    }
    // Adds the same 8 pixels back: an editor asking for 60 makes the row at least 68 high. Without
    // an editor the row returns to MinHeight.
    const int best = FFieldAction ? int(FFieldAction->BestHeight()) + 2 * KLinePadding : 0;
    setMinimumHeight(std::max(MinHeight, best));
    // AddLine connected this to UpdateLines, which gives the list item the row's new size.
    emit HeightChanged(this);
}

void TItemRuleRow::Restyle(bool AMoreThanOne)
{
    // The last line cannot be removed, so the list keeps a place to choose a field.
    FButtonClear->setEnabled(AMoreThanOne);
}
