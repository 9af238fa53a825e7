/*
 * Shows the media of a product as a list with previews and lets the user add, delete, download and
 * open them. DoUpdateView refreshes the view model, whose vmDataShown message makes RebuildList
 * create the items anew. Files and URLs to add are only handed to the view model; no item is put
 * in the list for them at that point. Previews and downloads run in background tasks, which queue
 * their results back to the main thread. The actions depend on the selection, so UpdateActions
 * must also run by hand where the list's signals are blocked.
 */
#include "Frame.Product.Media.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Qel.FMX.DialogService.h"
#include "Qel.FMX.Dialogs.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Platform.h"
#include "Qel.HttpClient.h"
#include "Qel.Logs.h"
#include "Qel.MainThread.h"
#include "Qel.Notification.h"
#include "Qel.PathIcons.h"
#include "Qel.Shell.h"
#include "Qel.Task.h"
#include "Shopify.API.Types.h"
#include "Shopify.Cache.Image.h"
#include "Shopify.Classes.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.Dialogs.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.ListBoxItem.Image.h"
#include "Shopify.ViewModel.ProductMedia.h"

namespace {
QString TrFrameProductMedia(const char *AText)
{
    return QCoreApplication::translate("TFrameProductMedia", AText);
}

// Being a function, it translates the text at each call; a constant would be set at program start,
// before a translator can be installed.
const QString RemoveConfirmation()
{
    return TrFrameProductMedia("Are you sure you want to remove product media(s) completely?");
}

// The style module's image of that index as a button icon; nothing without the module.
QIcon ListImage(int AIndex)
{
    if (TdmStyles *styles = TdmStyles::Instance())
        return styles->ImageList()->Icon(AIndex);
    return QIcon();
}

QIcon PathIcon(const QString &AName, const QColor &AColor)
{
    const QImage image = qel::PathIconImage(AName, 16, AColor);
    // Without an image the icon is empty and the button shows its text alone.
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QToolButton *NewToolButton(QWidget *AParent, const QString &AName, QAction *AAction,
                           const QString &AStyle = QStringLiteral("toolbutton"))
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    // Text, icon, click and enabled state all come from the action, so UpdateActions need only
    // switch the actions.
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    qel::SetStyleLookup(button, AStyle);
    return button;
}

// The comparison is exact, with upper case letters. Any other type leaves the Download action off,
// though its URL can still be opened.
bool IsDownloadable(const QString &AMediaContentType)
{
    return AMediaContentType == QLatin1String("IMAGE") ||
           AMediaContentType == QLatin1String("MODEL_3D") ||
           AMediaContentType == QLatin1String("VIDEO");
}

// Links dragged from a web page are URLs too, but not local files, so they are left out. An empty
// result means there is nothing to add.
QStringList LocalFiles(const QMimeData *AData)
{
    QStringList files;
    if (!AData || !AData->hasUrls())
        return files;
    for (const QUrl &url : AData->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

// Without platform services or a notification center the text is not shown. A failed download has
// been written to the log by then.
void ShowErrorToast(const QString &AText)
{
    std::shared_ptr<IQelNotificationCenter> center;
    if (TPlatformServices::Current() && PlatformServiceSupports<IQelNotificationCenter>(center))
        center->ShowError(AText);
}
} // namespace

TFrameProductMedia::TFrameProductMedia(QWidget *AOwner)
    : TFrameBase(AOwner), FViewModel(std::make_unique<TViewModelProductMedia>())
{
    // Comes first, because RebuildList and UpdateActions use the list and the actions without
    // testing them for null.
    CreateControls();
    FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                   &TFrameBase::OnViewModelMessaging));
    const QPointer<TFrameProductMedia> self(this);
    FProductDataRefresh = qel::TMessageSubscription::Make<TMessageProductDataRefresh>(
        [self](const void *, const TMessageBase &) {
            // The refresh is queued to the main thread. The frame can be gone before it runs, so
            // the guard is tested inside the queued call.
            TMainThread::Queue([self] {
                if (self)
                    self->ProductDataRefresh();
            });
        });
    // Nothing is selected yet, so this turns off Delete, Download and Open URL.
    UpdateActions();
}

// The broadcast and the listener are cut off before the view model is freed, so neither can reach
// a frame that is half destroyed.
TFrameProductMedia::~TFrameProductMedia()
{
    FProductDataRefresh.Reset();
    FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                     &TFrameBase::OnViewModelMessaging));
    FViewModel.reset();
}

void TFrameProductMedia::CreateControls()
{
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    FActionAdd = new QAction(ListImage(16), TrFrameProductMedia("Add"), this);
    FActionAddFromURL = new QAction(ListImage(16), TrFrameProductMedia("Add from URL"), this);
    FActionDelete = new QAction(PathIcon(QStringLiteral("PATH_DELETE"), QColor(0xc0, 0x39, 0x2b)),
                                TrFrameProductMedia("Delete selected"), this);
    FActionDownload =
        new QAction(PathIcon(QStringLiteral("PATH_DOWNLOAD"), QColor(0x1f, 0x29, 0x33)),
                    TrFrameProductMedia("Download"), this);
    FActionOpenURL =
        new QAction(PathIcon(QStringLiteral("PATH_OPEN_LINK"), QColor(0x1f, 0x29, 0x33)),
                    TrFrameProductMedia("Open URL"), this);
    connect(FActionAdd, &QAction::triggered, this, [this] { ActionAddExecute(); });
    connect(FActionAddFromURL, &QAction::triggered, this, [this] { ActionAddFromURLExecute(); });
    connect(FActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    connect(FActionDownload, &QAction::triggered, this, [this] { ActionDownloadExecute(); });
    connect(FActionOpenURL, &QAction::triggered, this, [this] { ActionOpenURLExecute(); });

    auto *toolBar = new QWidget(LayoutClient());
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    auto *tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(8);
    tools->addWidget(NewToolButton(toolBar, QStringLiteral("btnAdd"), FActionAdd));
    tools->addWidget(NewToolButton(toolBar, QStringLiteral("btnAddURL"), FActionAddFromURL));
    tools->addWidget(NewToolButton(toolBar, QStringLiteral("btnDelete"), FActionDelete,
                                   QStringLiteral("toolbutton.red")));
    tools->addWidget(NewToolButton(toolBar, QStringLiteral("btnDownload"), FActionDownload));
    tools->addWidget(NewToolButton(toolBar, QStringLiteral("btnOpenURL"), FActionOpenURL));
    tools->addStretch(1);

    lbData = new QListWidget(LayoutClient());
    lbData->setObjectName(QStringLiteral("lbData"));
    qel::SetStyleLookup(lbData, QStringLiteral("list.box.data"));
    // Several items can be selected for Delete; Download and Open URL work on the one that
    // SelectedItem picks.
    lbData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbData->setDragEnabled(true);
    lbData->setAcceptDrops(true);
    lbData->viewport()->setAcceptDrops(true);
    lbData->setDragDropMode(QAbstractItemView::DragDrop);
    // The drag events of an item view arrive at its viewport, so a filter on the list itself would
    // not see them.
    lbData->viewport()->installEventFilter(this);
    connect(lbData, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

    layout->addWidget(toolBar);
    layout->addWidget(lbData, 1);
}

QString TFrameProductMedia::GetViewTitle()
{
    return TrFrameProductMedia("Media");
}

IInterface *TFrameProductMedia::GetViewModelObject()
{
    return FViewModel.get();
}

// The view model gets the product and the reload flag alone, whatever else the caller sends.
void TFrameProductMedia::DoUpdateView(const TModelArgs &Args)
{
    TModelArgs args;
    for (const auto &arg : Args)
        if (arg.first == QLatin1String("ProductID") || arg.first == QLatin1String("ReloadData"))
            args.push_back(arg);
    FViewModel->Refresh(args);
}

void TFrameProductMedia::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID,
                                              TMessageBase *AData)
{
    if (AMsgID == qel::vmDataShown)
        RebuildList();
    else
        TFrameBase::OnViewModelMessaging(Sender, AMsgID, AData);
}

// Rows whose widget is of another class are skipped, so an index in the result need not be a row
// number.
QList<TShopifyImageListBoxItem *> TFrameProductMedia::Items() const
{
    QList<TShopifyImageListBoxItem *> items;
    for (int i = 0; i < lbData->count(); ++i)
        if (auto *item =
                qobject_cast<TShopifyImageListBoxItem *>(lbData->itemWidget(lbData->item(i))))
            items << item;
    return items;
}

QList<TShopifyImageListBoxItem *> TFrameProductMedia::SelectedItems() const
{
    QList<TShopifyImageListBoxItem *> items;
    for (TShopifyImageListBoxItem *item : Items())
        if (item->ListItem() && item->ListItem()->isSelected())
            items << item;
    return items;
}

// The current item wins if it is selected, else the first selected one from the top. With rows 1
// and 3 selected and row 3 current, the result is row 3; if row 2 is current but not selected, it
// is row 1. Null means that nothing is selected.
TShopifyImageListBoxItem *TFrameProductMedia::SelectedItem() const
{
    QListWidgetItem *current = lbData->currentItem();
    if (current && current->isSelected())
        if (auto *item = qobject_cast<TShopifyImageListBoxItem *>(lbData->itemWidget(current)))
            return item;
    const QList<TShopifyImageListBoxItem *> selected = SelectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// Delete needs any selected item and acts on all of them. Download looks at the type of the single
// item from SelectedItem, even when more are selected.
void TFrameProductMedia::UpdateActions()
{
    TShopifyImageListBoxItem *item = SelectedItem();
    FActionDelete->setEnabled(item != nullptr);
    FActionDownload->setEnabled(item && IsDownloadable(item->MediaContentType()));
    FActionOpenURL->setEnabled(item != nullptr);
}

void TFrameProductMedia::RebuildList()
{
    // Clearing and refilling can move the focus, so it is given back at the end, unless the widget
    // was freed with the old items.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    lbData->setUpdatesEnabled(false);
    // Stops itemSelectionChanged from running UpdateActions on a list half built. The call at the
    // end of the method makes up for it.
    const QSignalBlocker blocker(lbData);
    try {
        lbData->clear();
        TQelDataSet *data = FViewModel->ViewData();
        if (data->Active())
            for (data->First(); !data->Eof(); data->Next()) {
                auto field = [data](const char *AName) {
                    return data->FieldByName(QString::fromLatin1(AName))->AsString();
                };
                TShopifyImageListBoxItem *item = TShopifyImageListBoxItem::Add(lbData);
                item->SetID(field("id"));
                item->SetAltText(field("alt"));
                item->SetMediaContentType(field("mediaContentType"));
                item->SetURL(field("url"));
                item->SetFileName(field("filename"));
                item->SetStatus(field("status"));
                item->SetPreviewURL(field("preview_url"));
                // The name of the cached preview is derived from its URL, so the URL must be set
                // before this line.
                item->SetPreviewFileName(TUtils::Url2FileName(item->PreviewURL()));
                item->SetOnDelete([this](QObject *ASender) { DeleteItem(ASender); });
                // Comes after the preview's URL and file name are set, because FetchPreview reads
                // both from the item.
                FetchPreview(item);
            }
        // The first item becomes current, so that the actions have a target right after loading.
        if (lbData->count() > 0)
            lbData->setCurrentRow(0);
    } catch (const std::exception &E) {
        // A failure part way is logged, and the items added so far stay in the list.
        TUtils::ExceptionLog(this, E, QStringLiteral("RebuildList"));
    }
    lbData->setUpdatesEnabled(true);
    if (focused)
        focused->setFocus();
    UpdateActions();
}

// Loads the preview into the image cache in the background. An item without a preview name, or
// with a file already cached, needs no download.
void TFrameProductMedia::FetchPreview(TShopifyImageListBoxItem *AItem)
{
    const QString fileName = AItem->PreviewFileName();
    if (fileName.isEmpty() || ImageCache().GetExists(fileName))
        return;
    // The folder of the store shown now: a store switch meanwhile writes nothing into the new
    // store's folder, and an item freed meanwhile is left alone.
    const QString folder = ImageCache().CacheDir();
    const QString url = AItem->PreviewURL();
    const QPointer<TShopifyImageListBoxItem> item(AItem);
    // The task works on copies of the strings, because the item is a widget and may be touched
    // only on the main thread.
    TTask::Run([folder, url, fileName, item] {
        if (!ImageCache().Download(folder, fileName, url))
            return;
        // The same name is set once more now that its file is in the cache. It is compared first,
        // as the item may have been given another preview in the meantime.
        TMainThread::Queue([item, fileName] {
            if (item && item->PreviewFileName() == fileName)
                item->SetPreviewFileName(fileName);
        });
    });
}

// Runs for the delete button of a single item, whether or not that item is selected. An item
// without an id is left as it is, and so is one whose removal the user does not confirm.
void TFrameProductMedia::DeleteItem(QObject *ASender)
{
    auto *item = qobject_cast<TShopifyImageListBoxItem *>(ASender);
    if (!item || item->ID().isEmpty())
        return;
    if (!TDialogServiceHelper::ShowConfirm(RemoveConfirmation()))
        return;
    lbData->setUpdatesEnabled(false);
    FViewModel->ProductMediaDelete({item->ID()});
    lbData->setUpdatesEnabled(true);
    // The item's own click is still running: it goes afterwards.
    const QPointer<TShopifyImageListBoxItem> guard(item);
    // The guard covers an item already freed when the timer fires, for example by RebuildList. As
    // the frame is the timer's context, the call is dropped if the frame goes first.
    QTimer::singleShot(0, this, [this, guard] {
        if (guard)
            delete guard->ListItem();
        UpdateActions();
    });
}

void TFrameProductMedia::ActionAddExecute()
{
    qel::TFileDialogRequest request;
    request.Filters = OpenDialogFilters();
    // The index counts from 1, so the number of filters picks the last one, "All files".
    request.FilterIndex = int(request.Filters.size());
    request.MultiSelect = true;
    const QStringList files = qel::ShowFileDialog(request);
    // An empty list means the dialog was cancelled.
    if (!files.isEmpty())
        FViewModel->ProductImageAdd(files);
}

void TFrameProductMedia::ActionAddFromURLExecute()
{
    const QPointer<TFrameProductMedia> self(this);
    // The prompt's line break puts its label above the edit.
    TAppDialogs::InputDialog(
        this, TrFrameProductMedia("Add file from URL"),
        [](TAppDialogs *ADialog, bool &ACanClose, QString &AMessage) {
            // Text of spaces alone counts as blank too: the dialog then stays open and shows the
            // message.
            if (ADialog->GetValue(0).trimmed().isEmpty()) {
                ACanClose = false;
                AMessage = TrFrameProductMedia("URL can't be blank");
            }
        },
        [self](TModalResult AModalResult, const QStringList &AValues) {
            // The answer may come after the frame is gone, hence the guard. The text is trimmed
            // again here, because the check above did not change it.
            if (self && AModalResult == mrOk)
                self->FViewModel->ProductMediaAddURL({AValues.value(0).trimmed()});
        },
        {QString()},
        {TrFrameProductMedia("Image, YouTube, or Vimeo URL") + QStringLiteral("\r\n")});
}

// Removes all selected items after a single confirmation.
void TFrameProductMedia::ActionDeleteExecute()
{
    const QList<TShopifyImageListBoxItem *> selected = SelectedItems();
    if (selected.isEmpty() || !TDialogServiceHelper::ShowConfirm(RemoveConfirmation()))
        return;
    lbData->setUpdatesEnabled(false);
    QList<TShopifyID> ids;
    // Items without an id are not sent to the view model, but their rows are removed below like
    // the others.
    for (TShopifyImageListBoxItem *item : selected)
        if (!item->ID().isEmpty())
            ids << item->ID();
    FViewModel->ProductMediaDelete(ids);
    // Works on the pointers gathered before, so it does not matter that the row numbers shift with
    // each delete. Deleting the list item takes its row out of the list.
    for (qsizetype i = selected.size() - 1; i >= 0; --i)
        delete selected.at(i)->ListItem();
    lbData->setUpdatesEnabled(true);
    UpdateActions();
}

void TFrameProductMedia::ActionDownloadExecute()
{
    TShopifyImageListBoxItem *item = SelectedItem();
    if (!item || !IsDownloadable(item->MediaContentType()))
        return;
    // The dialog offers the item's own file name, or one made from the URL when it has none.
    const QString name =
        item->FileName().isEmpty() ? TUtils::Url2FileName(item->URL()) : item->FileName();
    qel::TFileDialogRequest request;
    request.Save = true;
    request.Title = TrFrameProductMedia("Download");
    request.FileName = name;
    // For "photo.png" this is "png"; a name without a dot gives an empty extension.
    request.DefaultExt = QFileInfo(name).suffix();
    const QStringList files = qel::ShowFileDialog(request);
    if (files.isEmpty())
        return;
    const QString url = item->URL();
    const QString target = files.first();
    // The task holds only the two strings and no pointer to the frame, so a download goes on even
    // if the frame is closed.
    TTask::Run([url, target] {
        QString error;
        if (DownloadMedia(url, target, error))
            return;
        // Widgets must not be touched from the task, so the message is queued to the main thread.
        // Success is not reported.
        TMainThread::Queue([error] {
            ShowErrorToast(TrFrameProductMedia("Unable to download the file: %1").arg(error));
        });
    });
}

// Runs in the background task and so uses no widgets. The response is written straight to
// AFileName. On failure AError holds the text for the user: a status raised as an exception, such
// as 404, becomes "404 Not Found", and other exceptions give their own message.
bool TFrameProductMedia::DownloadMedia(const QString &AURL, const QString &AFileName,
                                       QString &AError)
{
    try {
        qel::HttpRequest request;
        request.Url = AURL;
        request.OutputFile = AFileName;
        const qel::HttpResponse response = qel::HttpClient::Execute(request);
        if (response.IsSuccess())
            return true;
        AError = QStringLiteral("%1 %2").arg(response.StatusCode).arg(response.StatusText);
    } catch (const qel::EHttpStatusError &E) {
        AError =
            QStringLiteral("%1 %2").arg(E.StatusCode()).arg(qel::HttpReasonPhrase(E.StatusCode()));
    } catch (const std::exception &E) {
        AError = QString::fromUtf8(E.what());
    }
    Log::e(QStringLiteral("Media download of %1 failed: %2").arg(qel::HttpSafeUrl(AURL), AError));
    return false;
}

void TFrameProductMedia::ActionOpenURLExecute()
{
    if (TShopifyImageListBoxItem *item = SelectedItem())
        OpenURL(item->URL());
}

void TFrameProductMedia::ProductDataRefresh()
{
    // The product stays the same, so the reload flag is what asks for its media to be read again.
    FViewModel->Refresh({{QStringLiteral("ProductID"), QString(FViewModel->ProductID())},
                         TModelParamsHelper::ReloadData(true)});
}

// Takes the drag events of the viewport away from the list, since DragOver and DragDrop return
// true in every case. All other events, DragLeave among them, go on as usual.
bool TFrameProductMedia::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == lbData->viewport())
        switch (AEvent->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return DragOver(AEvent);
        case QEvent::Drop:
            return DragDrop(AEvent);
        default:
            break;
        }
    return TFrameBase::eventFilter(AWatched, AEvent);
}

bool TFrameProductMedia::DragOver(QEvent *AEvent)
{
    // Serves DragEnter as well: QDragEnterEvent derives from QDragMoveEvent, so the cast holds for
    // both.
    auto *event = static_cast<QDragMoveEvent *>(AEvent);
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        // Without a product there is nothing to add the files to, so the drag is refused before
        // the drop.
        if (FViewModel->ProductID().isEmpty()) {
            event->ignore();
            return true;
        }
        // Copy is set whatever the source proposes, because after a move the source may remove its
        // files.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }
    // The list's own items may be dragged over it, but dropping them is refused in DragDrop.
    if (event->source() == lbData) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return true;
    }
    event->ignore();
    return true;
}

bool TFrameProductMedia::DragDrop(QEvent *AEvent)
{
    auto *event = static_cast<QDropEvent *>(AEvent);
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty() || FViewModel->ProductID().isEmpty()) {
        // Reordering is not offered: a dropped item changes nothing.
        event->ignore();
        // True although the event is ignored: with false the list would go on to handle the drop
        // itself and could move the item.
        return true;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    FViewModel->ProductImageAdd(files);
    return true;
}

QStringList TFrameProductMedia::OpenDialogFilters()
{
    // "Png (*.png)|*.png|...|All files|*.*": description and pattern by turns.
    const QStringList parts = TShopifyMedia::SupportedFormatFilter().split(QLatin1Char('|'));
    QStringList filters;
    // Steps through the parts in pairs; a last part without a partner is left out.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts.at(i);
        QString pattern = parts.at(i + 1);
        // In a Qt filter "*.*" matches only names with a dot, while "*" matches every file.
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        // "Png (*.png)" already has its pattern and stays as it is, while "All files" with the
        // pattern "*" becomes "All files (*)".
        filters << (description.contains(QLatin1Char('('))
                        ? description
                        : description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return filters;
}
