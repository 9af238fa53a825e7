#pragma once

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "Frame.Base.h"
#include "Qel.Messaging.h"

class QAction;
class QListWidget;
class QToolButton;
class TShopifyImageListBoxItem;
class TViewModelProductMedia;

// The media of the focused product: preview list, adding from files (dialog or drop) and by
// address, removal, download of a medium's file and opening its address.
class TFrameProductMedia : public TFrameBase
{
    Q_OBJECT

public:
    explicit TFrameProductMedia(QWidget *AOwner = nullptr);
    ~TFrameProductMedia() override;

    TViewModelProductMedia *ViewModel() const { return FViewModel.get(); }
    QListWidget *ListData() const { return lbData; }
    QAction *ActionAdd() const { return FActionAdd; }
    QAction *ActionAddFromURL() const { return FActionAddFromURL; }
    QAction *ActionDelete() const { return FActionDelete; }
    QAction *ActionDownload() const { return FActionDownload; }
    QAction *ActionOpenURL() const { return FActionOpenURL; }
    // The media items in list order.
    QList<TShopifyImageListBoxItem *> Items() const;

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

    // The open dialog's filters made from the store's supported-format filter.
    static QStringList OpenDialogFilters();
    // Downloads AURL into AFileName through a temporary file beside it; false with the reason
    // when the transfer failed or the reply was not 2xx (the target is then left as it was).
    static bool DownloadMedia(const QString &AURL, const QString &AFileName, QString &AError);

protected:
    void DoUpdateView(const TModelArgs &Args) override;
    IInterface *GetViewModelObject() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("media"); }
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateControls();
    void RebuildList();
    void FetchPreview(TShopifyImageListBoxItem *AItem);
    void UpdateActions();
    TShopifyImageListBoxItem *SelectedItem() const;
    QList<TShopifyImageListBoxItem *> SelectedItems() const;
    void DeleteItem(QObject *ASender);
    void ProductDataRefresh();

    void ActionAddExecute();
    void ActionAddFromURLExecute();
    void ActionDeleteExecute();
    void ActionDownloadExecute();
    void ActionOpenURLExecute();
    bool DragOver(QEvent *AEvent);
    bool DragDrop(QEvent *AEvent);

    std::unique_ptr<TViewModelProductMedia> FViewModel;
    qel::TMessageSubscription FProductDataRefresh;
    QListWidget *lbData = nullptr;
    QAction *FActionAdd = nullptr;
    QAction *FActionAddFromURL = nullptr;
    QAction *FActionDelete = nullptr;
    QAction *FActionDownload = nullptr;
    QAction *FActionOpenURL = nullptr;
};
