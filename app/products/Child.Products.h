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
class TProductDetailsHost;
class TStartingSplitter;
} // namespace qel

// The products list: one page of the store's products in the grid "ProductG", the detail tabs
// of the focused product (the details host), the variants frame at the right, the filter
// drawer, the pagination and the apply bar. Two or more ticked rows switch the detail frames to
// one blank record of a second products view model, whose changes are written to every ticked
// product. The variants frame and the shown tab's frame are made once the grid's first page is
// painted, the other tabs' frames when they are first shown or asked for; the view models of
// the variants and the collections are the list's children from the start.
class TChildProducts : public TChildView
{
    Q_OBJECT
public:
    explicit TChildProducts(QWidget *AOwner = nullptr);
    ~TChildProducts() override;

    TViewModelProducts *ProductsViewModel() const;
    // The frame's view model when it is one with pending changes; else nullptr.
    static TViewModelChanges *AsViewModelChanges(TFrameBase *AFrame);

    void SelectionChanged(TSelectColumn *AColumn);
    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

    TQelGrid *Grid() const { return FGrid; }
    QLabel *FooterLabel() const { return FLbFooter; }
    TQelCheckBox *CheckBoxSel() const { return FCheckBoxSel; }
    QToolButton *ButtonMoreActions() const { return FButtonMoreActions; }
    qel::TProductDetailsHost *DetailsHost() const { return FDetailsHost.get(); }
    QTabWidget *TabDetails() const;
    TQelMultiView *MultiView() const { return FMultiView; }
    // The products filter in the drawer, made when it is not there yet.
    TFrameFilterProducts *Filter();
    // The details frames made so far, by class name.
    const TDictionaryFrames *DetailsFrames() const;
    // The frames, made when they are not there yet.
    TFrameBase *VariantsFrame();
    TFrameBase *DetailsFrame(const QString &AClassName);
    TSelectColumn *SelectColumn() const;
    TViewModelProducts *MassViewModel() const;
    const QString &ActiveViewID() const;
    QAction *Action(const QString &AName) const;
    TQelDataSetModel *BindSourceDBDetails() const { return FBindSourceDBDetails.get(); }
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
    void CreateActions();
    void CreateDrawer();
    void CreateDetailsHost(QWidget *ATabsParent);
    void CreateVariantsFrame();
    // Gives the variants and the collections frame the view model the list saves for them.
    TFrameClass::TSetUp HandViewModel();
    // The count and the variants frame, made with the shown tab's frame.
    void MakeSides();
    void SettleSides();
    void CountProducts();
    void BindSelectColumn();
    void SelectColumnEnded();
    void ApplyGridStyle();
    void CheckBoxSelChange();
    void MassChangerRefresh(const TMessageBase &AMessage);
    void PlaceDrawer();

    void AddProductExecute();
    void DeleteProductsExecute();
    void RefreshExecute();
    // The launchers: each creates its tool by name and hosts it in a modal window.
    void ExportExecute();
    void MassChangerExecute();
    void MassChangerVariantsExecute();

    TViewModelChanges *VariantsViewModel() const;
    TViewModelChanges *CollectionsViewModel() const;
    int SelectedCount() const;

    TQelMultiView *FMultiView = nullptr;
    TFrameFilterProducts *FFilter = nullptr;
    QPointer<TFrameBase> FVariantsFrame;
    QPointer<TSelectColumn> FSelectColumn;
    // Freed in the reverse of the order below: the subscriptions, the grid's link, the body
    // with its frames, the details' binding, the host with the mass view model, the grid's
    // binding, and the view models last, the variants' before the collections'.
    std::unique_ptr<TViewModelProductCollections> FCollectionsViewModel;
    std::unique_ptr<TViewModelVariants> FVariantsViewModel;
    std::unique_ptr<TQelDataSetModel> FBindSourceDB;
    std::unique_ptr<qel::TProductDetailsHost> FDetailsHost; // holds the mass view model
    std::unique_ptr<TQelDataSetModel> FBindSourceDBDetails;

    TQelGrid *FGrid = nullptr;
    bool FSkipCheckBoxSel = false;
    QWidget *FToolBar = nullptr;
    qel::TStartingSplitter *FSplProdDetails = nullptr;
    QWidget *FLeftSide = nullptr;
    QWidget *FRightSide = nullptr;
    QWidget *FPagination = nullptr;
    QLabel *FLbFooter = nullptr;
    TQelCheckBox *FCheckBoxSel = nullptr;
    QToolButton *FButtonMoreActions = nullptr;
    QMenu *FPopupMenuProducts = nullptr;
    // The grid, the tabs and the variants side: their frames watch the bindings and the view
    // models above, and the grid's selection ends through the host.
    std::unique_ptr<qel::TStartingSplitter> FSplVariants;
    std::unique_ptr<TLinkGridToDataSource> FLinkGridToDataSource; // before its grid
    std::vector<qel::TMessageSubscription> FSubscriptions;
};
