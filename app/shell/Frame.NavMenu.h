#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Qel.FMX.Menus.h"
#include "Qel.Messaging.h"

class QAbstractButton;
class QAction;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;

// A button of the navigation menu (and of the main window's help pop-up): the menu item with
// a selected state that the style shows.
class TNavMenuItem final : public TQelMenuItem
{
    Q_OBJECT
    Q_PROPERTY(bool IsSelected READ IsSelected WRITE SetIsSelected)
public:
    explicit TNavMenuItem(QAction *AAction, QWidget *AParent = nullptr);

    bool IsSelected() const { return FIsSelected; }
    void SetIsSelected(bool AValue);
    bool IsSkipFocus() const;
    // The menu bar places items at their hinted height: the fixed height the menu gives.
    QSize sizeHint() const override;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    bool FIsSelected = false;
};

// The side menu of the main window: one item per action, the selection showing the screen in
// front, a collapsed (icons only) state, and a notice panel announcing a newer version.
class TFrameNavMenu final : public QWidget
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    static constexpr int ItemHeight = 52;
    static constexpr int ExpandedWidth = 260;
    static constexpr int CollapsedWidth = 84;

    explicit TFrameNavMenu(QWidget *AOwner = nullptr);
    ~TFrameNavMenu() override;

    TNavMenuItem *AddItem(QAction *AAction, bool ASkipFocus = false);
    TNavMenuItem *AddFooterItem(QAction *AAction, bool ASkipFocus = false);
    // Runs the action as a click would and selects its item afterwards (also when it raised).
    void ExecuteItem(QAction *AAction);
    void ToggleExpander();

    bool IsExpanded() const { return FIsExpanded; }
    QAbstractButton *MasterButton() const { return FMasterButton; }
    void SetMasterButton(QAbstractButton *AControl);
    const TNotifyEvent &OnDownloadClick() const { return FOnDownloadClick; }
    void SetOnDownloadClick(TNotifyEvent AValue) { FOnDownloadClick = std::move(AValue); }
    const std::vector<TNavMenuItem *> &Buttons() const { return FButtons; }
    TNavMenuItem *ItemOf(const QAction *AAction) const;

    // The parts (tests and the main window).
    QWidget *PanelButtons() const { return FPanelButtons; }
    QWidget *TabDownload() const { return FTabDownload; }
    QWidget *LayoutTabDots() const { return FTabDots; }
    QPushButton *ButtonDownload() const { return FButtonDownload; }
    QPushButton *ButtonCloseNewVersion() const { return FButtonCloseNewVersion; }
    QLabel *LabelNewVersion() const { return FLabelNewVersion; }
    TQelMenuBar *MenuBar() const { return FMenuBar; }
    TQelMenuBar *Footer() const { return FFooter; }
    QTimer *SlideTimer() const { return FSlideTimer; }

    // Shows the new-version block (the handler of the new-version message).
    void ShowNewVersion(const QString &AVersion);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TNavMenuItem *CreateItem(QAction *AAction, bool ASkipFocus, TQelMenuBar *ABar);
    void RunItem(QAction *AAction, bool ASelectAfter);
    void SelectItem(TNavMenuItem *AItem);
    QString ItemStyle(bool ASelected) const;
    void UpdateMasterGlyphs();
    void UpdateNoticePanel();
    void UpdateFooterHeight();
    void SetActiveTab(int AIndex);
    void CloseNewVersionBlock();

    bool FIsExpanded = true;
    QPointer<QAbstractButton> FMasterButton;
    QMetaObject::Connection FMasterClick;
    std::vector<TNavMenuItem *> FButtons; // children of the menu bars, freed with the frame
    TNotifyEvent FOnDownloadClick;
    QWidget *FPanelButtons = nullptr;
    QStackedWidget *FTabs = nullptr;
    QWidget *FTabDownload = nullptr;
    QWidget *FTabDots = nullptr;
    QLabel *FLabelNewVersion = nullptr;
    QPushButton *FButtonCloseNewVersion = nullptr;
    QPushButton *FButtonDownload = nullptr;
    QPushButton *FButtonDownloadTab = nullptr;
    QScrollArea *FScrollBoxMenu = nullptr;
    TQelMenuBar *FMenuBar = nullptr;
    TQelMenuBar *FFooter = nullptr;
    QTimer *FSlideTimer = nullptr;
    bool FDownloadTabShown = false;
    qel::TMessageSubscription FNewVersionSubscription;
};
