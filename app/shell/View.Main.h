#pragma once

#include <functional>

#include <QPointer>
#include <QSize>

#include "Form.Base.h"
#include "Frame.Base.h"
#include "Qel.Messaging.h"

class QLabel;
class QLocalServer;
class QPushButton;
class TFrameNavMenu;
class TQelAction;
class TViewContent;

// The one main window: the navigation menu on the left, list views opened by class name and
// kept once made, full-area views (settings, release notes) above them, the status bar with
// the point budget and the bulk queue, and a close that asks while changes are being sent.
class TMainView : public TFormBase
{
    Q_OBJECT
public:
    // Asked before closing: true while changes still wait to be sent.
    using TPendingCheck = std::function<bool()>;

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
    TQelAction *Action(const QString &AName) const;
    // The name of the local server the close request reaches (empty when it did not start).
    QString CloseRequestServer() const;

    void SetPendingCheck(TPendingCheck AValue) { FPendingCheck = std::move(AValue); }
    // The close path without the question (the session ends: SIGTERM, SIGINT).
    void CloseUnasked();

    // Minimum size: 1300 x 720 on a primary display wider than 1300, else 1024 x 720, never
    // above the work area.
    static QSize MinimumSizeFor(int APrimaryWidth, const QSize &AWorkArea);

protected:
    virtual void CreateMenuItems();
    void closeEvent(QCloseEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateActions();
    void CreateLayout();
    void StartCloseRequestServer();
    void HideOthers(QWidget *ALayout, TFrameBase *AExcept);
    void OnViewHide(QObject *ASender);
    TFrameBase *CreateContentView(const QString &AClassName);
    void ConfigActivated(const QString &AConfigName);
    void SetConfigName(const QString &AName);
    void SetThrottle(int AValue);
    void SetBulk(int AValue);
    bool CanClose();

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
    QLocalServer *FCloseServer = nullptr;
    TPendingCheck FPendingCheck;
    bool FCloseUnasked = false;
    bool FShown = false;
    std::vector<qel::TMessageSubscription> FSubscriptions;
};

// Makes TMainView the window the core shows at start-up.
void RegisterMainViewClass();
