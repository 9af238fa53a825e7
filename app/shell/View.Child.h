#pragma once

#include <memory>
#include <vector>

#include "Qel.UITypes.h"
#include "Shopify.ViewModel.Child.h"
#include "View.Content.h"

class QIcon;
class QLabel;
class QTabWidget;
class TFrameProgress;
class TQelDataSetModel;

// Base of the list views: owns its view model, a progress overlay, a pagination frame and an
// apply bar, and follows the view model's codes.
class TChildView : public TViewContent
{
    Q_OBJECT
public:
    explicit TChildView(QWidget *AOwner = nullptr);
    ~TChildView() override;

    // GetFrameViewClass restricted to list views.
    static TFrameClass GetChildViewClass(const QString &AViewName);

    TFrameBase *PaginationView() const { return FPaginationView; }
    TFrameBase *ApplyChangesView() const { return FApplyChangesView; }
    IViewModelChild *ViewModel() const;
    ISplash *Progress() const;
    QLabel *LabelTitle() const { return FLabelTitle; }
    QWidget *LayoutHeader() const { return FHeader; }
    QWidget *LayoutChanges() const { return FChanges; }

    void OnViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData) override;

    // Saves every edit left pending in this view before the program leaves its store (closing,
    // a store switch, the update): open grid editors are committed, then each of its view
    // models saves, a new row included. False when a save was vetoed or refused: the edit and
    // the apply bar stay, and a warning toast says why.
    bool SavePendingChanges();
    // The same at an end no one is asked about (a termination signal): an edit whose save is
    // vetoed or refused does not hold the end. It is logged with its row and fields, recorded
    // as not saved for the next start, and dropped.
    void SaveOrDropPendingChanges();

    // Adds a details tab to ATabs: the frame of class AClassName on a page of its own, bound
    // to ASource when it is a bound frame, with its title and its image list icon. Null when
    // the class is unknown or makes no frame.
    static TFrameBase *AddFrameTab(QTabWidget *ATabs, const QString &AClassName,
                                   TQelDataSetModel *ASource);
    // The parts of AddFrameTab for a tab whose frame comes later: an empty page for the frame
    // class AClassName (its TagString), and the frame made on it, bound to ASource when it is
    // a bound frame; ASetUp sees the frame before its AfterConstruction. Null when the page's
    // class is unknown or makes no frame.
    static QWidget *NewFramePage(const QString &AClassName);
    static TFrameBase *CreateFrameOnPage(QWidget *APage, TQelDataSetModel *ASource,
                                         const TFrameClass::TSetUp &ASetUp = {});
    // The style module's icon of the image name; null when there is none.
    static QIcon FrameIcon(const QString &AImageName);

protected:
    // The view models SavePendingChanges saves: the list's own.
    virtual std::vector<TViewModelChanges *> PendingViewModels();
    // Why the last save was vetoed, for the toast; empty when the view cannot tell.
    virtual QString SaveRefusal() { return QString(); }

    // Kinds that need the view model or the sub-frames at construction override these; the
    // view model is made in AfterCreateView's phase since the slot cannot run in the constructor.
    virtual TFrameBase *CreatePaginationView() { return nullptr; }
    virtual TFrameBase *CreateApplyChangesView() { return nullptr; }
    virtual std::unique_ptr<TViewModelChild> ViewModelClass() { return nullptr; }

    void AfterCreateView() override;
    void DoShow() override;
    void DoUpdateView(const TModelArgs &Args) override;
    void DoBeginUpdate() override;
    void DoEndUpdate() override;
    IInterface *GetViewModelObject() override;

private:
    static constexpr int ChangesHeight = 48;

    void CreateViewModel();
    void UpdateApplyBar();
    // lChanges is shown exactly while the apply bar is, anchored to the bottom of the client.
    void FollowApplyBar();

    QPointer<TFrameBase> FPaginationView;
    QPointer<TFrameBase> FApplyChangesView;
    TFrameProgress *FProgress = nullptr;
    std::unique_ptr<TViewModelChild> FViewModel;
    QLabel *FLabelTitle = nullptr;
    QWidget *FHeader = nullptr;
    QWidget *FChanges = nullptr;
    QObject *FChangesWatcher = nullptr;
};
