#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Frame.Base.h"
#include "Qel.Messaging.h"

class QTabWidget;
class TFrameApplyChanges;
class TQelDataSetModel;
class TSelectColumn;
class TViewModelChanges;
class TViewModelProducts;

namespace qel {

// Hands AColumn's ticks to AModel, which tells the column when it empties them itself (a
// delete), so that the column and its holders show what is ticked; a null AColumn takes them
// back.
void ShareSelection(TViewModelChanges *AModel, TSelectColumn *AColumn);

// The detail tabs of the products list: the tab control, the frames made on its pages when
// first shown or asked for, the mass-edit record that the frames edit while two or more rows
// are ticked, the check of the frames before a save, and which view model the apply bar acts
// on. The frames are fed through the details bind source: the list's current row in single
// mode, the one blank record of the mass view model in mass-edit mode.
class TProductDetailsHost final : public QObject
{
    Q_OBJECT
public:
    // What the host asks of the list it sits in.
    struct TList
    {
        std::function<TViewModelProducts *()> ViewModel;
        std::function<TSelectColumn *()> SelectColumn;
        // The Collections frame's view model, a child of the mass view model too.
        std::function<TViewModelChanges *()> CollectionsViewModel;
        // Makes what the frames wait for beside them (the count, the variants frame), once.
        std::function<void()> MakeSides;
        // Lets the list's layout settle once the deferred frames are in.
        std::function<void()> SettleSides;
        // Gives the frames that need one the view model the list saves for them.
        TFrameClass::TSetUp HandViewModel;
    };

    // The tab control goes on ATabsParent, which owns it and its frames; the frames are bound
    // to ABindSource, which the list owns (they find the list through its parent).
    TProductDetailsHost(QWidget *ATabsParent, TQelDataSetModel *ABindSource, TList AList,
                        QObject *AParent);
    ~TProductDetailsHost() override;

    QTabWidget *Tabs() const { return FTabs; }
    TQelDataSetModel *BindSource() const { return FBindSource; }
    const TDictionaryFrames *Frames() const { return FFrames; }
    TViewModelProducts *MassViewModel() const { return FMassViewModel.get(); }
    // The product the frames were last refreshed for; "mass_editor" in mass-edit mode.
    const QString &ActiveViewID() const { return FActiveViewID; }
    // The next refresh refills the frames, whichever product it shows.
    void ForgetActiveViewID() { FActiveViewID.clear(); }
    // The bar the host points at the view model whose changes it shows.
    void SetApplyBar(TFrameApplyChanges *ABar);
    // The variants frame beside the tabs: refreshed with them, at once when they show a
    // product, and checked after them.
    void SetVariantsFrame(TFrameBase *AFrame);

    // The five tabs, each a page that its frame comes on later.
    void AddDetailsTabs();
    void AddDetailsTab(const QString &AViewName);
    void ResetDetailsTabs();
    void RefreshActiveTab();
    // Reacts to a change of the focused record of the bind source, once hooked.
    void DetailsDataChange();
    void HookDataChange();
    void ShowDetailsTab();
    // The frames, made when they are not there yet.
    TFrameBase *DetailsFrame(const QString &AClassName);
    // The details frame when it is made; else nullptr.
    TFrameBase *Frame(const QString &AClassName) const;
    // Counts the products and makes the variants frame and the shown tab's frame, once.
    void MakeDeferredFrames();
    bool FramesDeferred() const { return FFramesDeferred; }
    // Every tab only for a current row; Collections and Media only for a stored product, SEO
    // only outside mass-edit mode.
    void EnableDetailsFrames();

    // A reloading refresh: every frame, later ones included, asks the store from now on.
    void MarkReload();
    // Sets a frame made now as the frames made before it: its reload mark, its update.
    void PrepareFrame(TFrameBase *AFrame) const;
    void BeginUpdate();
    void EndUpdate();

    // Zero or one ticked row: the frames and the apply bar act on the list.
    void SingleMode();
    // Two or more: on one blank record whose changes go to every ticked row.
    void MassMode();
    // The selection list went with its column.
    void SelectionEnded();
    QString SelectedOrCurrentID() const;
    int SelectedCount() const;

    // The frames checked before a save: the detail tabs, then the variants frame.
    std::vector<TFrameBase *> CheckedFrames() const;
    // Asks the checked frames; false when one is invalid.
    bool ValidateFrames(bool ASwitchTab, bool AStopAtFirst);
    // The message of the first checked frame that is not valid.
    QString SaveRefusal() const;
    // What the list's own view model tells that concerns the frames and the bar.
    void ListViewModelMessaging(TQelMessageID AMsgID, TMessageBase *AData);
    void MassViewModelMessaging(void *Sender, TQelMessageID AMsgID, TMessageBase *AData);

private:
    QWidget *DetailsPage(const QString &AClassName) const;
    // Makes the frame on its tab's page, set for the present mode; nullptr without that tab.
    TFrameBase *CreateDetailsFrame(const QString &AClassName);
    // The view model the detail frames edit: the mass record's in mass-edit mode.
    TViewModelProducts *DetailsViewModel() const;
    void UpdateVariantsFrame();
    void CreateMassViewModel();
    void PointApplyBarAt(TViewModelChanges *AModel);

    TList FList;
    QString FActiveViewID;
    QTabWidget *FTabs = nullptr;
    TDictionaryFrames *FFrames = nullptr;
    QPointer<TFrameBase> FVariantsFrame;
    QPointer<TFrameApplyChanges> FApplyBar;
    std::unique_ptr<TViewModelProducts> FMassViewModel;
    TQelDataSetModel *FBindSource = nullptr;
    bool FDataChangeHooked = false;
    bool FFramesDeferred = true; // until the grid's first paint
    bool FReloadMarked = false;  // a reloading refresh marked every frame, later ones included
    int FUpdateDepth = 0;        // refreshes between BeginUpdate and EndUpdate
};

} // namespace qel
