/*
 * Builds a content view with a title, a progress splash and, where they are provided, a pagination
 * view and an apply bar, and ties them to a view model. The constructor makes the fixed parts;
 * AfterCreateView then creates the model, runs the inherited step and adds the optional parts.
 * Messages from the model update the bar and the pagination, and a watcher keeps the bar's place
 * in step with the bar and the client area. Pending edits are saved in one of two ways: one
 * reports a failure to the user, the other logs it and drops the edit. Helpers at the end put
 * frames on tab pages.
 */
#include "View.Child.h"

#include <functional>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Frame.Bind.h"
#include "Frame.Progress.h"
#include "Qel.DataSet.Model.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Objects.h"
#include "Qel.Logs.h"
#include "Qel.Notification.h"
#include "Shopify.Classes.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Services.h"
#include "Shopify.ViewModel.Child.h"

namespace {
// Runs AOnChange whenever the client is resized or the bar is shown or hidden (also while its
// place is still hidden). A watcher of its own: the views' own event filters are not ready
// for events that come while they are being made.
class TChangesPlaceWatcher final : public QObject
{
public:
    TChangesPlaceWatcher(QObject *AParent, std::function<void()> AOnChange)
        : QObject(AParent), FOnChange(std::move(AOnChange))
    {
    }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        const QEvent::Type type = AEvent->type();
        if (type == QEvent::Resize || type == QEvent::ShowToParent || type == QEvent::HideToParent)
            FOnChange();
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    std::function<void()> FOnChange;
};
} // namespace

TChildView::TChildView(QWidget *AOwner) : TViewContent(AOwner)
{
    resize(456, 404);
    if (QLayout *layout = this->layout())
        layout->setContentsMargins(16, 16, 16, 1);
    auto *client = new QVBoxLayout(LayoutClient());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    FHeader = new QWidget(LayoutClient());
    FHeader->setObjectName(QStringLiteral("lHeader"));
    FHeader->setFixedHeight(32);
    auto *header = new QHBoxLayout(FHeader);
    header->setContentsMargins(0, 0, 0, 0);
    FLabelTitle = new QLabel(QStringLiteral("Child Title"), FHeader);
    FLabelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont font = FLabelTitle->font();
    font.setPixelSize(22);
    FLabelTitle->setFont(font);
    FLabelTitle->setWordWrap(false);
    header->addWidget(FLabelTitle);
    header->addStretch();
    client->addWidget(FHeader);
    client->addSpacing(16);
    client->addStretch();
    // The apply bar's place lies over the bottom of the content, not under it: it takes room
    // (and clicks) only while the bar is shown.
    FChanges = new QWidget(LayoutClient());
    FChanges->setObjectName(QStringLiteral("lChanges"));
    FChanges->setFixedHeight(ChangesHeight);
    FChanges->hide();
    FChangesWatcher = new TChangesPlaceWatcher(this, [this] { FollowApplyBar(); });
    // Installed once FChanges exists, because FollowApplyBar uses it at the first resize.
    LayoutClient()->installEventFilter(FChangesWatcher);
    FProgress = new TFrameProgress(this);
}

TChildView::~TChildView()
{
    // Nothing to follow while the bar and the client go.
    delete FChangesWatcher;
    delete FApplyChangesView.data();
    delete FPaginationView.data();
    // The listener is built from the same object and method as in CreateViewModel, the cast
    // included, so that it matches the subscription. It goes before the model is released, so no
    // message reaches a view that is being destroyed.
    if (FViewModel)
        FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                         &TFrameBase::OnViewModelMessaging));
    FViewModel.reset();
}

TFrameClass TChildView::GetChildViewClass(const QString &AViewName)
{
    TFrameClass found = GetFrameViewClass(AViewName);
    // A registered class that is not a child view is treated as not found, and the caller gets an
    // empty class.
    return found.InheritsFrom(staticMetaObject) ? found : TFrameClass();
}

IViewModelChild *TChildView::ViewModel() const
{
    return FViewModel.get();
}

ISplash *TChildView::Progress() const
{
    return FProgress;
}

void TChildView::CreateViewModel()
{
    FViewModel = ViewModelClass();
    if (FViewModel)
        FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                       &TFrameBase::OnViewModelMessaging));
    // An empty title leaves the label's present text alone; the label is hidden when that text is
    // empty too.
    const QString title = GetViewTitle();
    if (!title.isEmpty())
        FLabelTitle->setText(title);
    FLabelTitle->setVisible(!FLabelTitle->text().isEmpty());
}

void TChildView::AfterCreateView()
{
    // The model comes before the inherited step, so that GetViewModelObject can already return it
    // there.
    CreateViewModel();
    TViewContent::AfterCreateView();
    FPaginationView = CreatePaginationView();
    FApplyChangesView = CreateApplyChangesView();
    if (FApplyChangesView) {
        FApplyChangesView->installEventFilter(FChangesWatcher);
        // The filter reports later changes, so the bar's first state is taken over by hand.
        FollowApplyBar();
    }
}

void TChildView::FollowApplyBar()
{
    // isHidden() reads the bar's own flag. isVisible() would also be false while the place around
    // the bar is hidden, and the place would then stay hidden for good. With a client 400 high and
    // a ChangesHeight of 50, the place starts at 350.
    FChanges->setVisible(FApplyChangesView && !FApplyChangesView->isHidden());
    const QRect client = LayoutClient()->rect();
    FChanges->setGeometry(0, client.height() - ChangesHeight, client.width(), ChangesHeight);
    FChanges->raise();
}

void TChildView::DoShow()
{
    TViewContent::DoShow();
    if (FViewModel)
        FViewModel->ActivateView();
}

void TChildView::DoUpdateView(const TModelArgs &Args)
{
    TViewContent::DoUpdateView(Args);
    if (FPaginationView)
        FPaginationView->UpdateView();
}

void TChildView::DoBeginUpdate()
{
    // The splash encloses the inherited update: shown before it begins here, hidden after it ends
    // in DoEndUpdate.
    FProgress->ShowSplash();
    TViewContent::DoBeginUpdate();
}

void TChildView::DoEndUpdate()
{
    TViewContent::DoEndUpdate();
    FProgress->HideSplash();
}

IInterface *TChildView::GetViewModelObject()
{
    return FViewModel.get();
}

void TChildView::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData)
{
    TViewContent::OnViewModelMessaging(Sender, AMsgID, AData);
    if (AMsgID == qel::vmEditing || AMsgID == qel::vmEditEnded)
        UpdateApplyBar();
    else if (AMsgID == qel::vmPagesChanged && FPaginationView)
        FPaginationView->UpdateView();
}

bool TChildView::SavePendingChanges()
{
    // A value still being typed has to reach the model first, or it would be missing from the
    // save.
    CommitOpenEditors(this);
    bool saved = true;
    for (TViewModelChanges *model : PendingViewModels()) {
        try {
            // The call stands on the left of && on purpose: the other way round, one failed model
            // would keep the later ones from being saved. An exception counts as a failure and the
            // loop goes on.
            saved = model->SavePendingChanges() && saved;
        } catch (const std::exception &E) {
            TUtils::ExceptionLog(E, QStringLiteral("SavePendingChanges"), ClassName());
            saved = false;
        }
    }
    UpdateApplyBar();
    if (saved)
        return true;
    const QString reason = SaveRefusal();
    const QString text =
        reason.isEmpty()
            ? QCoreApplication::translate("TChildView", "Your changes were not saved.")
            : QCoreApplication::translate("TChildView", "Your changes were not saved: %1")
                  .arg(reason);
    // Without a notification center no warning appears, but the caller still gets false.
    if (const std::shared_ptr<IQelNotificationCenter> center = GetNotificationCenter())
        center->ShowWarning(text);
    return false;
}

void TChildView::SaveOrDropPendingChanges()
{
    CommitOpenEditors(this);
    for (TViewModelChanges *model : PendingViewModels()) {
        try {
            if (model->SavePendingChanges())
                continue;
            // Taken before Cancel, while the edit to be named in the log and marked is still
            // there.
            const TViewModelChanges::TPendingEdit edit = model->PendingEdit();
            const QString reason = SaveRefusal();
            // The three texts go into one arg() call, which fills the places together. In chained
            // calls a caption containing "%2" would itself be filled in.
            Log::w(QStringLiteral("Not saved at the end of the program: %1: %2%3")
                       .arg(edit.Caption, edit.Fields.join(QStringLiteral(", ")),
                            reason.isEmpty() ? QString()
                                             : QStringLiteral(" (") + reason + QLatin1Char(')')));
            // Recorded as a change lost with the program: the next start reads the row again.
            if (!model->RecordTable().isEmpty() && !TShopifyIDHelper::IsEmpty(edit.ID) &&
                !TShopifyIDHelper::IsMassEditor(edit.ID))
                qel::TChangeRecord::Mark(model->RecordTable(), edit.ID);
            model->Cancel();
        } catch (const std::exception &E) {
            // The try block is inside the loop, so one model's exception does not keep the others
            // from being handled.
            TUtils::ExceptionLog(E, QStringLiteral("SaveOrDropPendingChanges"), ClassName());
        }
    }
    UpdateApplyBar();
}

std::vector<TViewModelChanges *> TChildView::PendingViewModels()
{
    // Without a model the list is empty, and SavePendingChanges then reports success because
    // nothing is pending.
    if (!FViewModel)
        return {};
    return {FViewModel.get()};
}

void TChildView::UpdateApplyBar()
{
    if (!FApplyChangesView || !FViewModel)
        return;
    // Showing or hiding the bar is noticed by the watcher, which has FollowApplyBar do the same to
    // the place around it.
    if (FViewModel->IsModified())
        FApplyChangesView->Show();
    else
        FApplyChangesView->Hide();
}

TFrameBase *TChildView::AddFrameTab(QTabWidget *ATabs, const QString &AClassName,
                                    TQelDataSetModel *ASource)
{
    QWidget *page = NewFramePage(AClassName);
    TFrameBase *frame = CreateFrameOnPage(page, ASource);
    if (!frame) {
        // The page has no parent until addTab takes it over, so it must be deleted here when no
        // frame could be made.
        delete page;
        return nullptr;
    }
    ATabs->addTab(page, FrameIcon(frame->ImageName()), frame->DisplayName());
    return frame;
}

QWidget *TChildView::NewFramePage(const QString &AClassName)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 0);
    // The class name is kept on the page, so the frame itself can be created later;
    // CreateFrameOnPage reads the name back from there. Until the page gets a parent, it belongs
    // to the caller.
    SetFrameTagString(page, AClassName);
    return page;
}

TFrameBase *TChildView::CreateFrameOnPage(QWidget *APage, TQelDataSetModel *ASource,
                                          const TFrameClass::TSetUp &ASetUp)
{
    TFrameBase *frame = GetFrameViewClass(FrameTagString(APage)).Create(APage, ASetUp);
    if (!frame)
        return nullptr;
    if (auto *bound = qobject_cast<TFrameBind *>(frame))
        bound->SetBindSourceDB(ASource);
    // The page needs a layout by now, as pages from NewFramePage have.
    APage->layout()->addWidget(frame);
    return frame;
}

QIcon TChildView::FrameIcon(const QString &AImageName)
{
    // A missing core, styles object or image list, or a negative index, ends in an empty icon, so
    // the tab shows its text alone.
    const std::shared_ptr<ICore> core = AppCore();
    if (const auto styles = core ? core->DataStyles() : nullptr)
        if (qel::TImageList *images = styles->ImageList())
            if (const int index = styles->ImageIndex(AImageName); index >= 0)
                return images->Icon(index);
    return QIcon();
}
