#pragma once

#include <memory>

#include <QString>

#include "Frame.Base.h"
#include "Qel.Messaging.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class TViewModelProductCollections;

// The custom collections the focused product belongs to: joining one by typing its title with
// suggestions, leaving one with its delete button. The changes wait for the apply bar.
class TFrameProductCollections : public TFrameBase
{
    Q_OBJECT

public:
    explicit TFrameProductCollections(QWidget *AOwner = nullptr);
    ~TFrameProductCollections() override;

    TViewModelProductCollections *GetViewModel() const { return FViewModel; }
    // The frame works on AViewModel, which the caller keeps, instead of a view model of its
    // own; only before AfterConstruction.
    void SetViewModel(TViewModelProductCollections *AViewModel) { FViewModel = AViewModel; }
    QLineEdit *SearchEdit() const { return edtSearchCollection; }
    QListWidget *ListData() const { return lbData; }

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

protected:
    void AfterCreateView() override;
    void DoUpdateView(const TModelArgs &Args) override;
    IInterface *GetViewModelObject() override;
    QString GetViewTitle() override;
    QString GetImageName() override { return QStringLiteral("collactions"); }

private:
    void RebuildList();
    QListWidgetItem *AddItem(const QString &AID, const QString &ATitle);
    void RemoveItem(QWidget *AButton);
    void CollectionsManualRefresh();
    void SelectSuggestion();

    std::unique_ptr<TViewModelProductCollections> FOwnViewModel; // when none was handed in
    TViewModelProductCollections *FViewModel = nullptr;
    qel::TMessageSubscription FManualRefresh;
    QLineEdit *edtSearchCollection = nullptr;
    QWidget *pnlClient = nullptr;
    QListWidget *lbData = nullptr;
};
