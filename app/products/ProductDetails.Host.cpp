/*
 * Keeps the detail tabs of a products list, a separate variants frame and the apply bar on the
 * same record. Tab pages come first; a frame is made when its tab is shown or it is asked for,
 * then kept by class name. Row changes, model resets and tab changes lead to RefreshActiveTab,
 * which updates just the shown frame, so the others catch up when opened. MassMode binds the
 * details to a second view model with one blank record, and SingleMode binds them back to the
 * list. A failed frame validation aborts a save.
 */
#include "ProductDetails.Host.h"

#include <algorithm>

#include <QCoreApplication>
#include <QTabWidget>

#include "Frame.ApplyChanges.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Validator.h"
#include "Qel.Validator.h"
#include "Shopify.Types.h"
#include "Shopify.ViewModel.Products.h"
#include "View.Child.h"

namespace qel {
namespace {
const QString KDetails = QStringLiteral("TFrameProductDetails");
const QString KOptions = QStringLiteral("TFrameProductOptions");
const QString KCollections = QStringLiteral("TFrameProductCollections");
const QString KMedia = QStringLiteral("TFrameProductMedia");
const QString KMeta = QStringLiteral("TFrameProductMeta");
const QString KProductID = QStringLiteral("ProductID");

// The detail tabs in their order, with the caption and image name of each frame: the tabs are
// there before their frames are made.
struct TDetailsTab
{
    // A reference to one of the name constants above, so the table and the lookups by name share
    // one string.
    const QString &Name;
    const char *Caption;
    const char *ImageName;
};
// Qt takes a single & in a tab caption as a shortcut mark, so the doubled one shows as "SEO &
// Tags".
const TDetailsTab KDetailsTabs[] = {{KDetails, "Details", "details"},
                                    {KOptions, "Options", "options"},
                                    {KCollections, "Collections", "collactions"},
                                    {KMedia, "Media", "media"},
                                    {KMeta, "SEO && Tags", "seo"}};

// The marks of a frame, bits of its integer tag.
constexpr int KCurrentMark = 1;
// A bit of its own, so both marks can be set apart: tag 2 is a frame to reload that is not
// current, tag 3 one that carries both marks.
constexpr int KReloadMark = 2;
const char *const KTagProperty = "Tag";
const char *const KTagObjectProperty = "TagObject";

int FrameTag(const QObject *AFrame)
{
    return AFrame ? AFrame->property(KTagProperty).toInt() : 0;
}

// Changes one bit and leaves the other as it was: clearing KCurrentMark in tag 3 gives 3 & ~1 = 2,
// so the reload mark survives. A null frame is ignored, which lets callers pass a variants frame
// that was never set.
void SetFrameMark(QObject *AFrame, int AMark, bool AOn)
{
    if (!AFrame)
        return;
    const int tag = FrameTag(AFrame);
    AFrame->setProperty(KTagProperty, AOn ? (tag | AMark) : (tag & ~AMark));
}

bool ReloadMarked(const QObject *AFrame)
{
    return (FrameTag(AFrame) & KReloadMark) != 0;
}

// The validator a frame answers with: itself, or its validator component.
IValidator *FrameValidator(TFrameBase *AFrame)
{
    if (!AFrame)
        return nullptr;
    // The dynamic cast goes by the run-time type, so it finds the interface although TFrameBase
    // does not declare it. The frame itself wins over its children.
    if (auto *validator = dynamic_cast<IValidator *>(static_cast<QObject *>(AFrame)))
        return validator;
    // findChildren also descends into nested children, so a validator at any depth can answer; the
    // first one found is used.
    for (QObject *child : AFrame->findChildren<QObject *>())
        if (auto *validator = dynamic_cast<IValidator *>(child))
            return validator;
    return nullptr;
}

TViewModelChanges *AsViewModelChanges(TFrameBase *AFrame)
{
    return AFrame ? AFrame->CastViewModelAs<TViewModelChanges>() : nullptr;
}
} // namespace

// Gives the model a pointer to the column's own set of IDs, not a copy made here. Passing a null
// column takes the selection away again, as SelectionEnded does.
void ShareSelection(TViewModelChanges *AModel, TSelectColumn *AColumn)
{
    if (!AModel)
        return;
    AModel->SetSelectedIDs(AColumn ? &AColumn->Selected() : nullptr);
    // The QPointer turns null when the column is destroyed, so a callback that comes later does
    // nothing.
    if (AColumn)
        AModel->SetOnSelectionEmptied([column = QPointer<TSelectColumn>(AColumn)] {
            if (column)
                column->SelectedChanged();
        });
}

TProductDetailsHost::TProductDetailsHost(QWidget *ATabsParent, TQelDataSetModel *ABindSource,
                                         TList AList, QObject *AParent)
    : QObject(AParent), FList(std::move(AList)), FBindSource(ABindSource)
{
    FFrames = new TDictionaryFrames(this);
    FTabs = new QTabWidget(ATabsParent);
    FTabs->setObjectName(QStringLiteral("tcDetails"));
    // Adding the first page also changes the current tab, so RefreshActiveTab can run before any
    // frame exists and has to cope with that.
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { RefreshActiveTab(); });
}

TProductDetailsHost::~TProductDetailsHost() = default;

// --- tabs and their frames --------------------------------------------------------------------

void TProductDetailsHost::AddDetailsTabs()
{
    for (const TDetailsTab &tab : KDetailsTabs)
        AddDetailsTab(tab.Name);
}

void TProductDetailsHost::AddDetailsTab(const QString &AViewName)
{
    const auto tab = std::find_if(std::begin(KDetailsTabs), std::end(KDetailsTabs),
                                  [&](const TDetailsTab &ATab) { return ATab.Name == AViewName; });
    // A name outside the table, or one with no known frame class, adds no tab; DetailsPage then
    // finds no page for it and DetailsFrame returns null.
    if (tab == std::end(KDetailsTabs) || !TFrameBase::GetFrameViewClass(AViewName))
        return;
    // The frame's own translations name its caption.
    const QString caption = QCoreApplication::translate(qPrintable(AViewName), tab->Caption);
    FTabs->addTab(TChildView::NewFramePage(AViewName),
                  TChildView::FrameIcon(QString::fromLatin1(tab->ImageName)), caption);
}

void TProductDetailsHost::ShowDetailsTab()
{
    if (QWidget *page = DetailsPage(KDetails))
        FTabs->setCurrentWidget(page);
}

TFrameBase *TProductDetailsHost::Frame(const QString &AClassName) const
{
    return FFrames->Value(AClassName);
}

// Returns the frame, making it if needed. The deferred step runs first because it may create this
// very frame, so the lookup has to come after it or a second one would be made.
TFrameBase *TProductDetailsHost::DetailsFrame(const QString &AClassName)
{
    MakeDeferredFrames();
    if (TFrameBase *frame = Frame(AClassName))
        return frame;
    return CreateDetailsFrame(AClassName);
}

QWidget *TProductDetailsHost::DetailsPage(const QString &AClassName) const
{
    for (int i = 0; i < FTabs->count(); ++i)
        if (FrameTagString(FTabs->widget(i)) == AClassName)
            return FTabs->widget(i);
    return nullptr;
}

// Returns null when the tab was not added or the frame could not be made. Otherwise the frame is
// brought up to the host's present state before it joins FFrames, since mode changes, reload marks
// and update blocks reached only the frames that existed then.
TFrameBase *TProductDetailsHost::CreateDetailsFrame(const QString &AClassName)
{
    QWidget *page = DetailsPage(AClassName);
    TFrameBase *frame =
        page ? TChildView::CreateFrameOnPage(page, FBindSource, FList.HandViewModel) : nullptr;
    if (!frame)
        return nullptr;
    // Ties the frame to its page, so ValidateFrames can bring up the tab of a frame that fails.
    frame->setProperty(KTagObjectProperty, QVariant::fromValue<QObject *>(page));
    // What the mode gave the frames made before it.
    if (AClassName == KCollections)
        frame->SetParentViewModel(DetailsViewModel());
    TSelectColumn *select = FList.SelectColumn();
    // One selected product is still single mode, so the media frame gets the selection only from
    // two on.
    if (TViewModelChanges *media = AsViewModelChanges(frame);
        AClassName == KMedia && media && select && SelectedCount() >= 2)
        ShareSelection(media, select);
    PrepareFrame(frame);
    frame->Show();
    // Has to come before EnableDetailsFrames, which goes through FFrames and would otherwise miss
    // the new frame.
    FFrames->Add(AClassName, frame);
    EnableDetailsFrames();
    return frame;
}

void TProductDetailsHost::MakeDeferredFrames()
{
    if (!FFramesDeferred)
        return;
    // Cleared before anything else: DetailsFrame below calls this method again, and
    // RefreshActiveTab makes no frame while the flag is set.
    FFramesDeferred = false;
    FList.MakeSides();
    // Filled as a change of the focused product fills them: once there is one.
    if (const QString shown = FrameTagString(FTabs->currentWidget()); !shown.isEmpty())
        DetailsFrame(shown);
    // A product added before the frames existed left no shown ID behind (the insert clears
    // it), yet the new frames must know it: its validation spares the fields it starts without.
    // An empty list refreshes them too: with no product they are disabled and check nothing.
    if (SelectedOrCurrentID() != FActiveViewID)
        DetailsDataChange();
    else
        RefreshActiveTab();
    FList.SettleSides();
}

void TProductDetailsHost::EnableDetailsFrames()
{
    const QString id = SelectedOrCurrentID();
    // No current row (an empty store, filter or failed load): no tab has a product to edit.
    const bool shown = !id.isEmpty();
    // A product whose ID starts with NewIDPrefix is not stored yet. Its Collections and Media tabs
    // stay disabled while Details, Options and Meta can be edited.
    const bool stored = shown && !id.startsWith(NewIDPrefix);
    for (const QString &name : FFrames->Keys()) {
        bool enabled = shown;
        if (name == KCollections || name == KMedia)
            enabled = stored;
        else if (name == KMeta)
            enabled = shown && SelectedCount() < 2;
        FFrames->Value(name)->setEnabled(enabled);
    }
}

// --- refreshing -------------------------------------------------------------------------------

void TProductDetailsHost::ResetDetailsTabs()
{
    // Clears the marks without updating anything; each frame is refreshed when its tab is next
    // shown.
    for (const QString &name : FFrames->Keys())
        SetFrameMark(FFrames->Value(name), KCurrentMark, false);
}

// Brings the shown tab up to date with the focused product. Going from product A to B on Details
// updates that frame alone; Options follows when it is opened, and going back to Details then
// costs no update, as its current mark is still set.
void TProductDetailsHost::RefreshActiveTab()
{
    const QString id = SelectedOrCurrentID();
    const QString name = FrameTagString(FTabs->currentWidget()).trimmed();
    // The shown tab's frame is made here once the first page is painted.
    TFrameBase *frame = name.isEmpty() || FFramesDeferred ? nullptr : DetailsFrame(name);
    if (!frame)
        return;
    if (!(FrameTag(frame) & KCurrentMark)) {
        frame->UpdateView({{KProductID, id}, TModelParamsHelper::ReloadData(ReloadMarked(frame))});
        SetFrameMark(frame, KCurrentMark, true);
    }
    EnableDetailsFrames();
}

void TProductDetailsHost::DetailsDataChange()
{
    const QString id = SelectedOrCurrentID();
    // Several signals can report the same change, and this lets only the first one through. Moving
    // from two to three selected products passes no further either, as both give MassEditorID.
    if (id == FActiveViewID)
        return;
    // Must be set before UpdateVariantsFrame, which sends this ID and not a fresh one.
    FActiveViewID = id;
    ResetDetailsTabs();
    RefreshActiveTab();
    UpdateVariantsFrame();
}

void TProductDetailsHost::HookDataChange()
{
    if (FDataChangeHooked)
        return;
    FDataChangeHooked = true;
    connect(FBindSource, &TQelDataSetModel::currentRowChanged, this,
            [this] { DetailsDataChange(); });
    connect(FBindSource, &QAbstractItemModel::modelReset, this, [this] { DetailsDataChange(); });
    // Picks up the row that is already current, for which no signal will come.
    DetailsDataChange();
}

void TProductDetailsHost::SetVariantsFrame(TFrameBase *AFrame)
{
    FVariantsFrame = AFrame;
    // With no active product there is nothing to show yet; the next DetailsDataChange updates the
    // frame.
    if (!FActiveViewID.isEmpty())
        UpdateVariantsFrame();
}

// The variants frame belongs to no tab, so it is updated at once on each product change and needs
// no current mark.
void TProductDetailsHost::UpdateVariantsFrame()
{
    if (FVariantsFrame)
        FVariantsFrame->UpdateView({{KProductID, FActiveViewID},
                                    TModelParamsHelper::ReloadData(ReloadMarked(FVariantsFrame))});
}

void TProductDetailsHost::MarkReload()
{
    FReloadMarked = true;
    // Lets the same product through the check in DetailsDataChange: with "A" still focused, "A"
    // now differs from the empty ID, and the frames are updated with their reload mark set.
    FActiveViewID.clear();
    for (const QString &name : FFrames->Keys())
        SetFrameMark(FFrames->Value(name), KReloadMark, true);
    SetFrameMark(FVariantsFrame, KReloadMark, true);
}

void TProductDetailsHost::PrepareFrame(TFrameBase *AFrame) const
{
    SetFrameMark(AFrame, KReloadMark, FReloadMarked);
    // A frame made during an update missed BeginUpdate. Without this call EndUpdate would end an
    // update that the frame never began.
    if (FUpdateDepth > 0)
        AFrame->ViewBeginUpdate();
}

void TProductDetailsHost::BeginUpdate()
{
    ++FUpdateDepth;
    for (const QString &name : FFrames->Keys())
        FFrames->Value(name)->ViewBeginUpdate();
    if (FVariantsFrame)
        FVariantsFrame->ViewBeginUpdate();
}

void TProductDetailsHost::EndUpdate()
{
    if (FVariantsFrame)
        FVariantsFrame->ViewEndUpdate();
    for (const QString &name : FFrames->Keys())
        FFrames->Value(name)->ViewEndUpdate();
    // An unmatched call leaves the depth at 0, so it cannot go negative and make a later
    // BeginUpdate look like no update at all.
    FUpdateDepth = std::max(0, FUpdateDepth - 1);
}

// --- single and mass-edit mode ----------------------------------------------------------------

int TProductDetailsHost::SelectedCount() const
{
    TSelectColumn *select = FList.SelectColumn();
    return select ? int(select->Selected().size()) : 0;
}

// Two or more selected products count as one pseudo product, MassEditorID. With one selected or
// none it is the list's current row, and without a list view model it is empty.
QString TProductDetailsHost::SelectedOrCurrentID() const
{
    if (SelectedCount() >= 2)
        return MassEditorID;
    TViewModelProducts *list = FList.ViewModel();
    return list ? list->CurrentID() : QString();
}

// Goes by the data the details are bound to, not by the number of selected products, so the answer
// matches what the frames show even while the mode is changing.
TViewModelProducts *TProductDetailsHost::DetailsViewModel() const
{
    if (FMassViewModel && FBindSource->DataSet() == FMassViewModel->ViewData())
        return FMassViewModel.get();
    return FList.ViewModel();
}

void TProductDetailsHost::SingleMode()
{
    TViewModelProducts *list = FList.ViewModel();
    if (!list)
        return;
    // The bar may still act on the mass record though the details show the list again: the
    // list's showing binds the details back on its own.
    PointApplyBarAt(list);
    if (FBindSource->DataSet() != list->ViewData()) {
        FBindSource->SetDataSet(list->ViewData());
        // If the hooked signals have already handled the new data, the unchanged ID makes this
        // call return at once.
        DetailsDataChange();
        if (TFrameBase *collections = Frame(KCollections))
            collections->SetParentViewModel(list);
    }
    EnableDetailsFrames();
}

void TProductDetailsHost::CreateMassViewModel()
{
    FMassViewModel = std::make_unique<TViewModelProducts>();
    FMassViewModel->Create();
    // Its table holds the one mass record: the list's refresh broadcasts must not reload it.
    FMassViewModel->Detach();
    FMassViewModel->Subscribe(
        TQelMessageListenerEvent(this, &TProductDetailsHost::MassViewModelMessaging));
    FMassViewModel->AddChildViewModel(FList.CollectionsViewModel());
    // The mass record stands for rows that have their values: it is blank, never required.
    TQelDataSet *blank = FMassViewModel->ViewData();
    for (int i = 0; i < blank->FieldCount(); ++i)
        blank->Field(i)->SetRequired(false);
}

// Enters mass edit, or starts it afresh when called again: the record is rebuilt, so edits not
// applied before are dropped. The view model itself is made once and kept.
void TProductDetailsHost::MassMode()
{
    if (!FMassViewModel)
        CreateMassViewModel();
    // One blank record that starts unmodified.
    TQelDataSet *data = FMassViewModel->ViewData();
    data->Close();
    data->Open();
    data->Append();
    data->Post();
    // Append and Post count as a change of the record, and the cancel takes that back.
    FMassViewModel->Cancel();
    TSelectColumn *select = FList.SelectColumn();
    // The model has the selected IDs before the bind source shows its data, so frames that react
    // to the switch find them in place.
    if (select)
        ShareSelection(FMassViewModel.get(), select);
    FBindSource->SetDataSet(data);
    PointApplyBarAt(FMassViewModel.get());
    if (TFrameBase *collections = Frame(KCollections))
        collections->SetParentViewModel(FMassViewModel.get());
    if (TViewModelChanges *media = AsViewModelChanges(Frame(KMedia)); media && select)
        ShareSelection(media, select);
    EnableDetailsFrames();
    DetailsDataChange();
}

// Takes the selection from both models that MassMode gave it to. It does not bind the details
// back; that is left to SingleMode.
void TProductDetailsHost::SelectionEnded()
{
    if (FMassViewModel)
        ShareSelection(FMassViewModel.get(), nullptr);
    if (TViewModelChanges *media = AsViewModelChanges(Frame(KMedia)))
        ShareSelection(media, nullptr);
}

void TProductDetailsHost::SetApplyBar(TFrameApplyChanges *ABar)
{
    FApplyBar = ABar;
}

void TProductDetailsHost::PointApplyBarAt(TViewModelChanges *AModel)
{
    if (FApplyBar)
        FApplyBar->SetViewModel(AModel);
}

// --- the check before a save ------------------------------------------------------------------

std::vector<TFrameBase *> TProductDetailsHost::CheckedFrames() const
{
    // A frame not made yet holds no edit.
    std::vector<TFrameBase *> frames;
    // Tab order with the variants last, so the first frame to fail is the leftmost one.
    for (const TDetailsTab &tab : KDetailsTabs)
        if (TFrameBase *frame = Frame(tab.Name))
            frames.push_back(frame);
    if (FVariantsFrame)
        frames.push_back(FVariantsFrame);
    return frames;
}

bool TProductDetailsHost::ValidateFrames(bool ASwitchTab, bool AStopAtFirst)
{
    bool result = true;
    // Goes through a list taken beforehand: switching the tab below can create a frame, which
    // would change FFrames during the loop.
    for (TFrameBase *frame : CheckedFrames()) {
        IValidator *validator = FrameValidator(frame);
        if (!validator || validator->Validate())
            continue;
        // The variants frame gets no page from this class, so its failure need not change the tab.
        if (ASwitchTab)
            if (auto *page =
                    qobject_cast<QWidget *>(frame->property(KTagObjectProperty).value<QObject *>()))
                FTabs->setCurrentWidget(page);
        result = false;
        if (AStopAtFirst)
            break;
    }
    return result;
}

// The message of the first frame that is not valid, without switching tabs. An empty text comes
// back when all are valid, but also when the failing frame has no TQelValidator to ask, so it
// alone does not prove that a save will pass.
QString TProductDetailsHost::SaveRefusal() const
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

void TProductDetailsHost::ListViewModelMessaging(TQelMessageID AMsgID, TMessageBase *AData)
{
    if (AMsgID == vmEditing || AMsgID == vmEditEnded)
        if (FApplyBar)
            FApplyBar->UpdateActions();
    // Stops at the first failing frame and shows its tab, so the user lands on the field to
    // correct.
    if (AMsgID == vmBeforeSave && !ValidateFrames(true, true))
        if (auto *save = dynamic_cast<TMessabeBeforeSave *>(AData))
            save->Abort();
}

void TProductDetailsHost::MassViewModelMessaging(void *, TQelMessageID AMsgID, TMessageBase *AData)
{
    switch (AMsgID) {
    case vmEntityApplied:
        // The mass model is detached and changes many products at once, so the list has to load
        // their new values itself.
        if (TViewModelProducts *list = FList.ViewModel())
            list->Refresh();
        break;
    case vmEditing:
    case vmEditEnded:
        // Checks every frame and leaves the tab alone: the user is still typing, and a jump to
        // another tab would interrupt that.
        ValidateFrames(false, false);
        if (FApplyBar) {
            // The bar follows the blank record, which starts unmodified, so it appears with the
            // first edit and goes away once no change is left.
            if (FMassViewModel && FMassViewModel->IsModified())
                FApplyBar->Show();
            else
                FApplyBar->Hide();
            FApplyBar->UpdateActions();
        }
        break;
    case vmBeforeSave:
        if (!ValidateFrames(true, true))
            if (auto *save = dynamic_cast<TMessabeBeforeSave *>(AData))
                save->Abort();
        break;
    default:
        break;
    }
}

} // namespace qel
