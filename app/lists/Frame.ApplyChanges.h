#pragma once

#include <memory>

#include <QPointer>

#include "Frame.Base.h"

class IViewModelChanges;
class QAction;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QShortcut;
class QToolButton;

// The bar "Discard or Apply changes?" of a list view: Apply saves, Discard cancels the pending
// changes of its view model; it folds to a narrow strip at the right.
class TFrameApplyChanges : public TFrameBase
{
    Q_OBJECT
public:
    explicit TFrameApplyChanges(QWidget *AOwner = nullptr);
    ~TFrameApplyChanges() override;

    // The bar never keeps the view model alive: one that is gone reads as none.
    IViewModelChanges *ViewModel() const;
    void SetViewModel(IViewModelChanges *AValue);

    // Apply and Discard are enabled while the view model has pending changes.
    void UpdateActions();
    // The view the bar applies for: Ctrl+S works anywhere in it, and Apply first commits its
    // open cell editors (a typed cell may hold the only change). Without one, the bar itself.
    void SetScope(QWidget *AScope);
    bool Collapsed() const { return FCollapsed; }
    void Collapse();
    void Expand();

    QAction *ActionApply() const { return FApply; }
    QAction *ActionCancel() const { return FCancel; }
    QWidget *PanelBack() const { return FPanelBack; }
    QLabel *InfoText() const { return FTxtInfo; }
    QToolButton *ShowHideButton() const { return FBtnShowHide; }

protected:
    void DoShow() override;

private:
    void ApplyExecute();
    void CancelExecute();

    IViewModelChanges *FViewModel = nullptr;
    std::weak_ptr<void> FViewModelAlive;
    bool FTracksLifetime = false; // false: a view model that tells no lifetime, kept as it is
    QAction *FApply = nullptr;
    QAction *FCancel = nullptr;
    QAction *FCollapse = nullptr;
    QAction *FExpand = nullptr;
    QHBoxLayout *FLayout = nullptr;
    QWidget *FPanelBack = nullptr;
    QPushButton *FBtnApply = nullptr;
    QPushButton *FBtnCancel = nullptr;
    QToolButton *FBtnShowHide = nullptr;
    QLabel *FTxtInfo = nullptr;
    QPointer<QWidget> FScope;
    QPointer<QShortcut> FShortcut;
    bool FCollapsed = false;
};
