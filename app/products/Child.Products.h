#pragma once

#include <memory>

#include <QPointer>

#include "Qel.Messaging.h"
#include "View.Child.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolButton;
class TFrameApplyChanges;
class TFrameFilterProducts;
class TLinkGridToDataSource;
class TQelCheckBox;
class TQelDataSetModel;
class TQelGrid;
class TQelMultiView;
class TSelectColumn;
class TViewModelChanges;
class TViewModelProducts;

// The products list: one page of the store's products in the grid "ProductG", the detail tabs
// of the focused product, the variants frame at the right, the filter drawer, the pagination
// and the apply bar. Two or more ticked rows switch the detail frames to one blank record of a
// second products view model, whose changes are written to every ticked product.
class TChildProducts : public TChildView
{
    Q_OBJECT
public:
    explicit TChildProducts(QWidget *AOwner = nullptr);
    ~TChildProducts() override;

    TViewModelProducts *ProductsViewModel() const;
    // The frame's view model when it is one with pending changes; else nullptr.
    static TViewModelChanges *AsViewModelChanges(TFrameBase *AFrame);

    void AddDetailsTab(const QString &AViewName);
    void ResetDetailsTabs();
    void RefreshActiveTab();
    void DetailsDataChange();
    void SelectionChanged(TSelectColumn *AColumn);
    // Asks the details frames, then the variants frame; false when one is invalid.
    bool ValidateFrames(bool ASwitchTab, bool AStopAtFirst);
    void MassViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData);
    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

    TQelGrid *Grid() const { return FGrid; }
    QLabel *FooterLabel() const { return FLbFooter; }
    TQelCheckBox *CheckBoxSel() const { return FCheckBoxSel; }
    QToolButton *ButtonMoreActions() const { return FButtonMoreActions; }
    QTabWidget *TabDetails() const { return FTcDetails; }
    TQelMultiView *MultiView() const { return FMultiView; }
    TFrameFilterProducts *Filter() const { return FFilter; }
    TFrameBase *VariantsFrame() const { return FVariantsFrame; }
    TFrameBase *DetailsFrame(const QString &AClassName) const;
    TSelectColumn *SelectColumn() const;
    TViewModelProducts *MassViewModel() const { return FMassViewModel.get(); }
    const QString &ActiveViewID() const { return FActiveViewID; }
    QAction *Action(const QString &AName) const;
    TQelDataSetModel *BindSourceDBDetails() const { return FBindSourceDBDetails; }
    // Opens or closes the filter drawer.
    void ToggleFilter();

protected:
    void AfterCreateView() override;
    void DoShow() override;
    void SetupView() override;
    void DoBeginUpdate() override;
    void DoEndUpdate() override;
    void DoUpdateView(const TModelArgs &Args) override;
    TFrameBase *CreatePaginationView() override;
    TFrameBase *CreateApplyChangesView() override;
    std::unique_ptr<TViewModelChild> ViewModelClass() override;
    QString GetViewTitle() override;
    // The list's view model and, in mass-edit mode, the mass record's.
    std::vector<TViewModelChanges *> PendingViewModels() override;
    // The message of the first detail frame that is not valid.
    QString SaveRefusal() override;
    void resizeEvent(QResizeEvent *AEvent) override;
    // Escape closes the filter drawer.
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateLayout();
    QWidget *CreateToolBar(QWidget *AParent);
    QWidget *CreateFooter(QWidget *AParent);
    void CreateActions();
    void CreateDrawer();
    void CreateVariantsFrame();
    void BindSelectColumn();
    void SelectColumnEnded();
    void ApplyGridStyle();
    void CheckBoxSelChange();
    void SingleMode();
    void MassMode();
    void MassChangerRefresh(const TMessageBase &AMessage);
    void PlaceDrawer();

    void AddProductExecute();
    void DeleteProductsExecute();
    void RefreshExecute();
    // The launchers: each creates its tool by name and hosts it in a modal window.
    void ExportExecute();
    void MassChangerExecute();
    void MassChangerVariantsExecute();
    // Shows the tool in a modal window with that icon and caption (the tool's title when it
    // has one), then frees it.
    void ShowToolModal(TFrameBase *ATool, const QIcon &AIcon, const QString &ACaption);

    TFrameBase *Frame(const QString &AClassName) const;
    // The frames checked before a save: the detail tabs, then the variants frame.
    std::vector<TFrameBase *> CheckedFrames() const;
    TViewModelChanges *VariantsViewModel() const;
    TViewModelChanges *CollectionsViewModel() const;
    QString SelectedOrCurrentID() const;
    int SelectedCount() const;

    QString FActiveViewID;
    TQelMultiView *FMultiView = nullptr;
    TFrameFilterProducts *FFilter = nullptr;
    QPointer<TFrameBase> FVariantsFrame;
    TDictionaryFrames *FDetailsTabs = nullptr;
    QPointer<TSelectColumn> FSelectColumn;
    std::unique_ptr<TViewModelProducts> FMassViewModel;

    TQelGrid *FGrid = nullptr;
    TLinkGridToDataSource *FLinkGridToDataSource = nullptr;
    TQelDataSetModel *FBindSourceDB = nullptr;
    TQelDataSetModel *FBindSourceDBDetails = nullptr;
    bool FDetailsHooked = false;
    bool FSkipCheckBoxSel = false;
    QWidget *FToolBar = nullptr;
    QSplitter *FSplVariants = nullptr;
    QSplitter *FSplProdDetails = nullptr;
    QWidget *FLeftSide = nullptr;
    QWidget *FRightSide = nullptr;
    QWidget *FPagination = nullptr;
    QLabel *FLbFooter = nullptr;
    TQelCheckBox *FCheckBoxSel = nullptr;
    QToolButton *FButtonMoreActions = nullptr;
    QTabWidget *FTcDetails = nullptr;
    QMenu *FPopupMenuProducts = nullptr;
    QPointer<TFrameApplyChanges> FApplyBar;
    std::vector<qel::TMessageSubscription> FSubscriptions;
};
