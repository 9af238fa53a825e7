#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QSize>

#include "Form.Base.h"
#include "Frame.Base.h"
#include "Qel.FMX.Platform.Win.h"
#include "Qel.Messaging.h"

class QBoxLayout;
class QLabel;
class QLocalServer;
class QPushButton;
class TFrameNavMenu;
class TQelAction;
class TViewContent;

// The one main window: the navigation menu on the left, list views opened by class name and
// kept once made, full-area views (settings, release notes) above them, the status bar with
// the point budget and the bulk queue, and a close that asks while changes are being sent.
class TMainView;

// The main window's message hook: the session-end query answers with the close query, and
// message 1221 (the updater's request) closes the window through the normal close path.
class TMainFormWndProc final : public TQelWndProc
{
public:
    static constexpr quint32 WM_QUERYENDSESSION = 0x0011;
    static constexpr quint32 WM_CLOSE_REQUEST = 1221;

    explicit TMainFormWndProc(TMainView *AForm);
    void WndProc(TWndMessage &AMessage) override;

private:
    TMainView *FForm;
};

class TMainView : public TFormBase
{
    Q_OBJECT
public:
    // Asked before closing: how many changes still wait to be sent.
    using TPendingCheck = std::function<int()>;

    explicit TMainView(QWidget *AOwner = nullptr);
    ~TMainView() override;

    void ShowChildView(const QString &AViewName);
    TFrameBase *FindOrCreateChildView(const QString &AViewName);
    void ActivateView(TFrameBase *AView, bool AShowMainMenu);
    void ShowSettings(bool AFirstRun);
    void ShowReleaseNotes();

    TFrameBase *ActiveView() const { return FActiveView; }
    TDictionaryFrames *ChildViews() const { return FChildViews; }
    TFrameNavMenu *NavMenu() const { return FFrameNavMenu; }
    QWidget *MenuLayout() const { return FMenuLayout; }
    QWidget *ContentLayout() const { return FContent; }
    QWidget *ClientLayout() const { return FClient; }
    // The help pop-up (Help, FAQ, About); nullptr until first opened.
    QWidget *HelpPopup() const { return FHelpPopup; }
    TQelAction *Action(const QString &AName) const;
    // The name of the local server the close request reaches (empty when it did not start).
    QString CloseRequestServer() const;

    void SetPendingCheck(TPendingCheck AValue) { FPendingCheck = std::move(AValue); }
    // Saves the edits left pending in every list view (TChildView::SavePendingChanges); false
    // when one was refused, which stops what was about to leave the store.
    bool SavePendingChanges();
    // The close query: pending edits are saved first (a refused save keeps the window), then
    // a short wait for the queue, and the question while changes are still being sent. True
    // when the window may close.
    bool CanClose();
    // The end no one is asked about (a termination signal): pending edits are saved, one the
    // checks refuse is logged, recorded as not saved and dropped, and the window closes without
    // a question; the shut-down then gives the queue its time.
    void EndUnattended();
    bool EndingUnattended() const { return FUnattendedEnd; }

    // Minimum size: 1300 x 720 on a primary display wider than 1300, else 1024 x 720, never
    // above the work area.
    static QSize MinimumSizeFor(int APrimaryWidth, const QSize &AWorkArea);

protected:
    virtual void CreateMenuItems();
    void closeEvent(QCloseEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    static constexpr int HelpItemHeight = 50;
    // How long a close lets the queue send what was just saved before it asks.
    static constexpr int KCloseWaitMs = 2000;
    static constexpr int TitleHeaderHeight = 30;

    void CreateActions();
    void CreateLogo(QWidget *AParent, QBoxLayout *ALayout);
    QWidget *CreateTitleHeader();
    // Hands the drawn title area, the system buttons and the size grip to the system-controls
    // service, once.
    void ApplyStyleParts();
    void ToggleHelpMenu();
    void CreateLayout();
    void StartCloseRequestServer();
    void HideOthers(QWidget *ALayout, TFrameBase *AExcept);
    void OnViewHide(QObject *ASender);
    TFrameBase *CreateContentView(const QString &AClassName);
    void ConfigActivated(const QString &AConfigName);
    void SetConfigName(const QString &AName);
    void SetThrottle(int AValue);
    void SetBulk(int AValue);
    void SaveOrDropPendingChanges();
    int PendingChanges();
    // Runs the window's events, input aside, until the queue is empty or AMs passed, with the
    // front list view's progress shown; returns how many changes are still on their way.
    int WaitForQueue(int AMs);

    bool FIsApplyStyleLookup = false;
    QWidget *FContent = nullptr;
    QWidget *FClient = nullptr;
    QWidget *FMenuLayout = nullptr;
    TFrameNavMenu *FFrameNavMenu = nullptr;
    QPointer<TFrameBase> FActiveView;
    TDictionaryFrames *FChildViews = nullptr;
    QPointer<TFrameBase> FFrameSettings;
    QPointer<TFrameBase> FViewReleaseNotes;
    QPushButton *FMenuMaster = nullptr;
    QLabel *FLabelThrottle = nullptr;
    QLabel *FLabelThrottleCounter = nullptr;
    QLabel *FLabelConfig = nullptr;
    QLabel *FLabelNoConnection = nullptr;
    QLabel *FLabelBulk = nullptr;
    QLabel *FLabelBulkT = nullptr;
    QLabel *FVersion = nullptr;
    QLabel *FLogoText = nullptr;
    QPointer<QWidget> FHelpPopup;
    QLocalServer *FCloseServer = nullptr;
    std::unique_ptr<TMainFormWndProc> FWndProc;
    TPendingCheck FPendingCheck;
    bool FShown = false;
    bool FUnattendedEnd = false;
    std::vector<qel::TMessageSubscription> FSubscriptions;
};

// TMainView::SavePendingChanges of the program's main window; true when there is none.
bool SaveMainViewPendingChanges();
