#pragma once

#include <memory>

#include <QPointer>

#include "Qel.Messaging.h"
#include "View.Child.h"

class QAction;
class QLabel;
class QMenu;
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
class TViewModelProductCollections;
class TViewModelProducts;
class TViewModelVariants;
namespace qel {
class TStartingSplitter;
}

// The products list: one page of the store's products in the grid "ProductG", the detail tabs
// of the focused product, the variants frame at the right, the filter drawer, the pagination
// and the apply bar. Two or more ticked rows switch the detail frames to one blank record of a
// second products view model, whose changes are written to every ticked product. The variants
// frame and the shown tab's frame are made once the grid's first page is painted, the other
// tabs' frames when they are first shown or asked for; the view models of the variants and the
// collections are the list's children from the start.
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
    // The products filter in the drawer, made when it is not there yet.
    TFrameFilterProducts *Filter();
    // The details frames made so far, by class name.
    const TDictionaryFrames *DetailsFrames() const { return FDetailsTabs; }
    // The frames, made when they are not there yet.
    TFrameBase *VariantsFrame();
    TFrameBase *DetailsFrame(const QString &AClassName);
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
    // Gives the variants and the collections frame the view model the list saves for them.
    TFrameClass::TSetUp HandViewModel();
    void UpdateVariantsFrame();
    // Counts the products and makes the variants frame and the shown tab's frame, once.
    void MakeDeferredFrames();
    void SettleLayouts();
    void CountProducts();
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

    // The details frame when it is made; else nullptr.
    TFrameBase *Frame(const QString &AClassName) const;
    QWidget *DetailsPage(const QString &AClassName) const;
    // Makes the frame on its tab's page, set for the present mode; nullptr without that tab.
    TFrameBase *CreateDetailsFrame(const QString &AClassName);
    // Collections and Media only for a stored product, SEO only outside mass-edit mode.
    void EnableDetailsFrames();
    // The view model the detail frames edit: the mass record's in mass-edit mode.
    TViewModelProducts *DetailsViewModel() const;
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
    std::unique_ptr<TViewModelVariants> FVariantsViewModel;
    std::unique_ptr<TViewModelProductCollections> FCollectionsViewModel;
    bool FFramesDeferred = true; // until the grid's first paint
    bool FReloadMarked = false;  // a reloading refresh marked every frame, later ones included
    int FUpdateDepth = 0;        // refreshes between DoBeginUpdate and DoEndUpdate

    TQelGrid *FGrid = nullptr;
    TLinkGridToDataSource *FLinkGridToDataSource = nullptr;
    TQelDataSetModel *FBindSourceDB = nullptr;
    TQelDataSetModel *FBindSourceDBDetails = nullptr;
    bool FDetailsHooked = false;
    bool FSkipCheckBoxSel = false;
    QWidget *FToolBar = nullptr;
    qel::TStartingSplitter *FSplVariants = nullptr;
    qel::TStartingSplitter *FSplProdDetails = nullptr;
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
