#pragma once

#include "Frame.Base.Settings.h"
#include "Qel.SysUtils.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Store connection" page: the store name (with the admin domain after it) and the Admin
// API access token of the active connection, a connection test, and in first run "Connect &&
// Apply" and "Exit".
class TFrameAuth : public TFrameBaseSettings
{
    Q_OBJECT
public:
    explicit TFrameAuth(QWidget *AOwner = nullptr, TViewModelSettings *AViewModel = nullptr);

    QLineEdit *StoreEdit() const { return edtStore; }
    QLineEdit *ApiKeyEdit() const { return edtApiKey; }
    QLineEdit *PasswordEdit() const { return edtPassword; }
    QAction *TestAction() const { return aTestConect; }
    QAction *ConnectAndApplyAction() const { return aConnectAndApply; }

protected:
    QString GetViewTitle() override;
    void DoSettingsToControls(TConfigItem *AItem) override;
    void DoControlsToSettings(TConfigItem *AItem) override;

private:
    void OnEditChangeTracking();
    void OnEditorsUpdate();
    void aTestConectExecute();

    TSkipChange FChangeSettings;
    QWidget *pnlClient = nullptr;
    QLabel *lblHeaderTitle = nullptr;
    QLabel *lblHeaderDescr = nullptr;
    QLabel *lblStoreName = nullptr;
    QLineEdit *edtStore = nullptr;
    QWidget *lApiKey = nullptr;
    QLineEdit *edtApiKey = nullptr;
    QLabel *lblPassword = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnTestConnect = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnExit = nullptr;
    QAction *aTestConect = nullptr;
    QAction *aConnectAndApply = nullptr;
};
