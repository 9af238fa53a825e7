#pragma once

#include <functional>
#include <memory>

#include "Frame.Base.h"

class QAbstractButton;
class QAction;

class IQelNotificationCenter;
class TConfigItem;
class TViewModelSettings;

// Base of the settings screen's pages: a page shows one connection of the screen's working
// copy and writes its controls back into it.
class TFrameBaseSettings : public TFrameBase
{
    Q_OBJECT
public:
    using TChangeEvent = std::function<void()>;

    explicit TFrameBaseSettings(QWidget *AOwner = nullptr,
                                TViewModelSettings *AViewModel = nullptr);

    // Pages made by class name get their view model before AfterConstruction.
    void SetViewModel(TViewModelSettings *AValue) { FViewModel = AValue; }
    TViewModelSettings *ViewModel() const { return FViewModel; }
    // Nothing for a null item.
    void SettingsToControls(TConfigItem *AItem);
    void ControlsToSettings(TConfigItem *AItem);

    // Called after the merchant changed a value, so the screen can re-check its actions.
    void SetOnSettingsChange(TChangeEvent AValue) { FOnSettingsChange = std::move(AValue); }
    // Where the page's refusals go; without one, the platform's toast centre.
    void SetNotificationCenter(std::shared_ptr<IQelNotificationCenter> AValue)
    {
        FNotificationCenter = std::move(AValue);
    }
    std::shared_ptr<IQelNotificationCenter> NotificationCenter() const;

    // The checks before a connection test: every page's controls go into the active
    // connection, whose store name must be one host label; before a save, no change may still
    // be on its way to the store, and the edits left pending are saved and sent first. A
    // refusal is a warning toast and false.
    static bool CanConnect(TViewModelSettings &AViewModel, bool AWillSave,
                           const std::shared_ptr<IQelNotificationCenter> &ACenter);

protected:
    virtual void DoSettingsToControls(TConfigItem *AItem) { Q_UNUSED(AItem) }
    virtual void DoControlsToSettings(TConfigItem *AItem) { Q_UNUSED(AItem) }
    // Marks the working copy changed (a change by the merchant).
    void SettingsChanged();
    bool IsFirstRun() const;
    // Test, save and activate; then the screen that holds the page hides.
    void ConnectAndApply();
    // The page's first-run buttons: both show in first run only, and AExit ends the program.
    void SetFirstRunButtons(QAbstractButton *AApply, QAbstractButton *AExit);
    void DoUpdateView(const TModelArgs &Args) override;

    TViewModelSettings *FViewModel = nullptr; // the screen's, not owned

private:
    TChangeEvent FOnSettingsChange;
    QAbstractButton *FFirstRunApply = nullptr;
    QAbstractButton *FFirstRunExit = nullptr;
    std::shared_ptr<IQelNotificationCenter> FNotificationCenter;
};

namespace qel {
// Tests the working copy's active connection with the silent-on-success mode, saves and
// activates it; a failed save shows its reason as an error toast. True when saved.
bool TestAndSaveSettings(TViewModelSettings &AViewModel,
                         const std::shared_ptr<IQelNotificationCenter> &ACenter);
// The button shows the action's text and state and runs it when clicked.
void LinkButtonToAction(QAbstractButton *AButton, QAction *AAction);
} // namespace qel
