/*
 * Shows the collections of a product as a list under a search edit and passes joins and leaves on
 * to the view model. Data comes in through DoUpdateView, which refreshes the view model; its
 * vmDataShown message then makes RebuildList fill the list anew. Changes by the user go the other
 * way: a chosen suggestion or a delete button changes the list at once and tells the view model.
 * The suggestions come from the manual collections model, read when the view is created and again
 * at each broadcast.
 */
#include "Frame.Product.Collections.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.MainThread.h"
#include "Qel.PathIcons.h"
#include "Shopify.Classes.h"
#include "Shopify.ListBoxItem.Image.h"
#include "Shopify.Model.Collection.Manual.h"
#include "Shopify.ViewModel.ProductCollections.h"

namespace {
// The context is spelled out because a free function has no tr() of the frame; translations are
// looked up under this name.
QString TrFrameProductCollections(const char *AText)
{
    return QCoreApplication::translate("TFrameProductCollections", AText);
}

// The look of one collection of the list: its title and a delete button.
QWidget *NewCollectionItem(const QString &ATitle)
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(content, QStringLiteral("list.item.data"));
    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(12, 0, 4, 0);
    auto *text = new QLabel(ATitle, content);
    text->setObjectName(QStringLiteral("text"));
    // A title is shown just as it is: with automatic detection, one that holds HTML would be drawn
    // as rich text.
    text->setTextFormat(Qt::PlainText);
    auto *remove = new QToolButton(content);
    // AddItem finds the button by this name to connect its click, so the two must change together.
    remove->setObjectName(QStringLiteral("button_delete"));
    remove->setIcon(QIcon(QPixmap::fromImage(
        qel::PathIconImage(QStringLiteral("PATH_CLOSE"), 16, QColor(0x5b, 0x6b, 0x79)))));
    remove->setToolTip(TrFrameProductCollections("Remove"));
    // A click on the button leaves the keyboard focus where it was, for example in the search
    // edit.
    remove->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(text, 1);
    layout->addWidget(remove);
    return content;
}
} // namespace

TFrameProductCollections::TFrameProductCollections(QWidget *AOwner) : TFrameBase(AOwner)
{
    auto *layout = new QVBoxLayout(LayoutClient());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    edtSearchCollection = new QLineEdit(LayoutClient());
    edtSearchCollection->setObjectName(QStringLiteral("edtSearchCollection"));
    edtSearchCollection->setPlaceholderText(TrFrameProductCollections("Search for collections"));
    // The choice of a suggestion reaches the frame through the presentation, not through a signal
    // of the edit. With a presentation of another class no choice is handled.
    if (auto *presentation = qobject_cast<TStyledAutocompleteEdit *>(
            qel::SetEditPresentation(edtSearchCollection, qel::AutocompleteEditStyleName())))
        presentation->SetModelData(
            QStringLiteral("on_select_item"),
            QVariant::fromValue(qel::TNotifyEvent([this](QObject *) { SelectSuggestion(); })));
    pnlClient = new QWidget(LayoutClient());
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlClient->setAttribute(Qt::WA_StyledBackground);
    qel::SetStyleLookup(pnlClient, QStringLiteral("container.style"));
    auto *client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(1, 1, 1, 1);
    lbData = new QListWidget(pnlClient);
    lbData->setObjectName(QStringLiteral("lbData"));
    qel::SetStyleLookup(lbData, QStringLiteral("list.box.data"));
    client->addWidget(lbData);
    layout->addWidget(edtSearchCollection);
    layout->addWidget(pnlClient, 1);

    const QPointer<TFrameProductCollections> self(this);
    FManualRefresh = qel::TMessageSubscription::Make<TMessageCollectionsManualRefresh>(
        [self](const void *, const TMessageBase &) {
            // The queued call runs later on the main thread, when the frame may be gone, so the
            // guard is tested inside it.
            TMainThread::Queue([self] {
                if (self)
                    self->CollectionsManualRefresh();
            });
        });
}

// Both subscriptions end before anything is freed. A view model handed in lives on after the
// frame, so a listener left on it would be called for a frame that no longer exists.
TFrameProductCollections::~TFrameProductCollections()
{
    FManualRefresh.Reset();
    if (FViewModel)
        FViewModel->UnSubscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                         &TFrameBase::OnViewModelMessaging));
    // Comes last because FViewModel points to this same object when the frame made its own.
    FOwnViewModel.reset();
}

void TFrameProductCollections::AfterCreateView()
{
    TFrameBase::AfterCreateView();
    // Without a view model handed in, the frame makes and owns one. FViewModel is set in both
    // cases, so the other methods need not know which it is.
    if (!FViewModel) {
        FOwnViewModel = std::make_unique<TViewModelProductCollections>();
        FViewModel = FOwnViewModel.get();
    }
    FViewModel->Subscribe(TQelMessageListenerEvent(static_cast<TFrameBase *>(this),
                                                   &TFrameBase::OnViewModelMessaging));
    // A frame made after the shop's collections came misses their broadcast.
    CollectionsManualRefresh();
}

QString TFrameProductCollections::GetViewTitle()
{
    return TrFrameProductCollections("Collections");
}

IInterface *TFrameProductCollections::GetViewModelObject()
{
    return FViewModel;
}

// Only the product and the reload flag go on to the view model, in the order they came; every
// other argument is dropped.
void TFrameProductCollections::DoUpdateView(const TModelArgs &Args)
{
    TModelArgs args;
    for (const auto &arg : Args)
        if (arg.first == QLatin1String("ProductID") || arg.first == QLatin1String("ReloadData"))
            args.push_back(arg);
    FViewModel->Refresh(args);
}

// vmDataShown ends here and does not reach the base class. Every other message goes to the base
// class first, and the two editing messages then go on to the parent view model, if there is one.
void TFrameProductCollections::OnViewModelMessaging(void *Sender, TQelMessageID AMsgID,
                                                    TMessageBase *AData)
{
    if (AMsgID == qel::vmDataShown) {
        RebuildList();
        return;
    }
    TFrameBase::OnViewModelMessaging(Sender, AMsgID, AData);
    // The list view's apply bar follows its own view model: joins and leaves must reach it.
    if ((AMsgID == qel::vmEditing || AMsgID == qel::vmEditEnded) && ParentViewModel())
        ParentViewModel()->SendMessage(Sender, AMsgID, AData, false);
}

// An inactive data set leaves the list empty. A std::exception is logged and goes no further, so
// the lines after the block still turn the updates on again.
void TFrameProductCollections::RebuildList()
{
    // Clearing the list can move the focus, so it is given back at the end. The guarded pointer
    // turns null if the focused widget was freed with the old items.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    lbData->setUpdatesEnabled(false);
    try {
        lbData->clear();
        TQelDataSet *data = FViewModel->ViewData();
        if (data->Active())
            for (data->First(); !data->Eof(); data->Next())
                AddItem(data->FieldByName(QStringLiteral("id"))->AsString(),
                        data->FieldByName(QStringLiteral("title"))->AsString());
    } catch (const std::exception &E) {
        TUtils::ExceptionLog(this, E, QStringLiteral("RebuildList"));
    }
    lbData->setUpdatesEnabled(true);
    if (focused)
        focused->setFocus();
}

QListWidgetItem *TFrameProductCollections::AddItem(const QString &AID, const QString &ATitle)
{
    // The title shows on the item's own look, not painted beneath it.
    QListWidgetItem *item = AddListBoxItem(lbData, QString(), QString(), AID);
    item->setData(Qt::ToolTipRole, ATitle);
    // An item widget does not set the height of its row, so it is given here. The width of 0 keeps
    // a long title from widening the list's contents.
    item->setSizeHint(QSize(0, 36));
    QWidget *content = NewCollectionItem(ATitle);
    auto *remove = content->findChild<QToolButton *>(QStringLiteral("button_delete"));
    // The button is captured and not the list item, because RemoveItem finds the item by going up
    // from the button.
    connect(remove, &QToolButton::clicked, this, [this, remove] { RemoveItem(remove); });
    lbData->setItemWidget(item, content);
    return item;
}

// Asks the button and then each parent in turn for its list item, and stops at the first one
// found. With none, nothing is removed.
void TFrameProductCollections::RemoveItem(QWidget *AButton)
{
    QListWidgetItem *item = nullptr;
    for (QWidget *parent = AButton; parent && !item; parent = parent->parentWidget())
        item = qel::ListItemOf(parent);
    if (!item)
        return;
    // The id is read while the item still exists. Deleting a QListWidgetItem afterwards also takes
    // it out of its list.
    FViewModel->RemoveCollection(item->data(qel::ItemTagRole).toString());
    delete item;
}

// Fills the suggestions once the model has finished loading. Before that the edit keeps what it
// has, and the next broadcast tries again.
void TFrameProductCollections::CollectionsManualRefresh()
{
    auto *model = ModelFactory().ModelOf<TModelCollectionManual>(false);
    auto *presentation = TStyledAutocompleteEdit::Of(edtSearchCollection);
    if (model && presentation && model->State() == TModelState::Done)
        presentation->SetModelData(QStringLiteral("lookup_list"), model->ManualColectionsArray());
}

// Looks up the id of the title in the edit and joins that collection. Blank text or a title
// without an id adds nothing, but the edit is cleared in every case.
void TFrameProductCollections::SelectSuggestion()
{
    // Blocked until the method ends, so that the clear() below is not taken for typing by
    // listeners of the edit.
    const QSignalBlocker blocker(edtSearchCollection);
    const QString text = edtSearchCollection->text();
    if (!text.trimmed().isEmpty()) {
        TShopifyID id;
        if (auto *model = ModelFactory().ModelOf<TModelCollectionManual>(false))
            id = model->GetManualColectionID(text);
        if (!id.isEmpty()) {
            AddItem(id, text);
            FViewModel->AddCollection(id);
        }
    }
    edtSearchCollection->clear();
}
