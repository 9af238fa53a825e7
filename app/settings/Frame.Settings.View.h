/*
 * Declares a settings page that holds a single option and plugs into TFrameBaseSettings by
 * overriding its title, load and store hooks.
 */
#pragma once

#include "Frame.Base.Settings.h"
#include "Qel.SysUtils.h"

class QAction;
class QPushButton;
class TQelCheckBox;

// The "View settings" page: whether the grids show the records' IDs for this connection.
class TFrameSettingView : public TFrameBaseSettings
{
    Q_OBJECT
public:
    explicit TFrameSettingView(QWidget *AOwner = nullptr, TViewModelSettings *AViewModel = nullptr);

    TQelCheckBox *ShowIDsCheckBox() const { return CheckBoxShowIDs; }

protected:
    QString GetViewTitle() override;
    void DoSettingsToControls(TConfigItem *AItem) override;
    void DoControlsToSettings(TConfigItem *AItem) override;

private:
    void CheckBoxShowIDsChange();

    // Closed while DoSettingsToControls fills the box; CheckBoxShowIDsChange asks it before
    // reporting a change.
    TSkipChange FChangeSettings;
    QWidget *pnlClient = nullptr;
    TQelCheckBox *CheckBoxShowIDs = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnExit = nullptr;
    // Owned by the page; btnOk mirrors its text and state and triggers it.
    QAction *aConnectAndApply = nullptr;
};
