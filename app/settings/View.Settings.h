#pragma once

#include <memory>
#include <vector>

#include "Qel.SysUtils.h"
#include "Shopify.Classes.h"
#include "View.Content.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class IQelNotificationCenter;
class TAppDialogs;
class TFrameBaseSettings;
class TQelComboBox;
class TViewModelSettings;

// The store connections on screen: pick, add, rename and delete connections, fill in the store
// name and the access token, test and save. Everything works on the view model's working copy;
// only a successful test followed by a save reaches "settings.dat". Two layouts: the first-run
// card and the normal screen with header, page menu, selector and footer.
class TViewSettings : public TViewContent
{
    Q_OBJECT
public:
    explicit TViewSettings(QWidget *AOwner = nullptr);
    ~TViewSettings() override;

    TAppSettingsMode SettingsMode() const;
    void SetSettingsMode(TAppSettingsMode AValue);

    // A page list entry and its tab; with a page class, a page of that class on the tab.
    void AddPage(const QString &ATitle, const QString &AImagePathName, const QString &APageClass);
    void AddConnection(const QString &AConfigName);

    // Where the screen's and the test's toasts go; without one, the platform's toast centre.
    void SetNotificationCenter(std::shared_ptr<IQelNotificationCenter> AValue);

    TViewModelSettings *ViewModel() const { return FViewModel.get(); }
    const std::vector<TFrameBaseSettings *> &Pages() const { return FPages; }
    TQelComboBox *ConfigNameBox() const { return cbConfigName; }
    QListWidget *MenuList() const { return lbMenu; }
    QTabWidget *PageTabs() const { return tcPages; }
    QWidget *ViewData() const { return lViewData; }
    QAction *Action(const QString &AName) const;
    // The action behind the popup's items ("aRename", "aDelete") and the footer's buttons.
    QMenu *ActionsMenu() const { return pmActions; }

protected:
    void DoShow() override;
    void DoUpdateView(const TModelArgs &Args) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void CreateLayout();
    void CreateActions();
    void OnViewModelMessage(int AMessageID);
    void ApplyLayout();
    void PlaceViewData();
    void RefillConfigNames();
    void PagesToControls();
    void ControlsToPages();
    void UpdateActions();
    std::shared_ptr<IQelNotificationCenter> NotificationCenter() const;
    void ValidateName(TAppDialogs *ADialog, bool &ACanClose, QString &AMessage);

    void lbMenuChange();
    void cbConfigNameChange();
    void aAddNewExecute();
    void aRenameExecute();
    void aDeleteExecute();
    void aApplyExecute();
    void btnMoreClick();

    std::unique_ptr<TViewModelSettings> FViewModel;
    std::vector<TFrameBaseSettings *> FPages; // owned, freed before the view model
    TSkipChange FConfigNameChange;
    std::shared_ptr<IQelNotificationCenter> FNotificationCenter;

    QWidget *pnlClient = nullptr;
    QWidget *lViewData = nullptr;
    QWidget *lHeader = nullptr;
    QPushButton *btnBack = nullptr;
    QWidget *lMenu = nullptr;
    QLabel *lblMenu = nullptr;
    QListWidget *lbMenu = nullptr;
    QWidget *lContent = nullptr;
    QWidget *lConfigList = nullptr;
    QLabel *lblConfigName = nullptr;
    TQelComboBox *cbConfigName = nullptr;
    QPushButton *btnNewConnection = nullptr;
    QPushButton *btnMore = nullptr;
    QWidget *lLogo = nullptr;
    QTabWidget *tcPages = nullptr;
    QWidget *lFooter = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnApply = nullptr;
    QMenu *pmActions = nullptr;
    QAction *aCancel = nullptr;
    QAction *aApply = nullptr;
    QAction *aAddNew = nullptr;
    QAction *aRename = nullptr;
    QAction *aDelete = nullptr;
};
