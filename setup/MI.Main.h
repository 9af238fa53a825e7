#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "MI.Promo.h"

class QLabel;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QFrame;
class TDownloader;
class TFrameAgreements;
class TFormatLabel;

// The setup wizard window: a top stack (logo, promotion, update pages) over a bottom stack
// (install, progress and update pages). Install mode downloads and runs the product installer;
// update mode, started by a running Tillora, closes it first.
class TfmBaseMainForm : public QWidget
{
    Q_OBJECT

public:
    // AArguments: the command line without the program's own name.
    explicit TfmBaseMainForm(const QStringList &AArguments, QWidget *AParent = nullptr);
    ~TfmBaseMainForm() override;

    // Ends the program with an exit code; replaced by tests.
    using TExitHook = std::function<void(int AExitCode)>;
    static void SetExitHook(TExitHook AHook);

    static bool IsUpdateCommandLine(const QStringList &AArguments);

    virtual int GetTopPageHeight(QWidget *APage) const;
    virtual int GetBottomPageHeight(QWidget *APage) const;
    virtual void AddPromotions(TPromoInfo &APromotions) const;
    virtual QString GetInstallerName() const;
    virtual QString GetFullNameWithVersion() const;
    virtual QString GetCompanyName() const;
    virtual QString GetDisplayName() const = 0;
    virtual QString GetProgramExeName() const = 0;
    virtual QString GetProductSite() const = 0;

    void ShowTopPage(QWidget *APage);
    void ShowBottomPage(QWidget *APage);
    void UpdateFormHeight();
    void HideAllPages();
    void SetProgressText(const QString &AText);
    void ShowBalloonHint(QWidget *AControl, const QString &AText);
    void HideBalloonHint();
    bool ConfirmCancel();
    void ReturnToForm(const QString &AMessage);
    void DownloadAndInstall(const QString &AUrl, bool AWireCancelButtons);
    // A termination signal ends setup as a confirmed cancel does: a running download stops,
    // the temporary folder goes, the window closes without asking.
    void EndOnTerminationSignals();
    void EndBySignal();
    void StartPromoRotation();
    void StopPromoRotation();
    void ShowNextPromo();
    bool UpdateMode() const { return FUpdateMode; }

    // The parts, by the names the window's layout gives them.
    QStackedWidget *pcTop = nullptr;
    QWidget *tsMain = nullptr;
    QWidget *tsPromo = nullptr;
    QWidget *tsUpdate = nullptr;
    QWidget *tsOnlineAdds = nullptr;
    QLabel *iMainLogo = nullptr;
    QLabel *lbHeader = nullptr;
    QLabel *PromoImage = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *lUpdateMainLabel = nullptr;
    TFormatLabel *llOpenReleaseNotes = nullptr;
    QProgressBar *prMain = nullptr;
    QProgressBar *prMainMarquee = nullptr;
    QWidget *pnlBottom = nullptr;
    QFrame *ShapeLine = nullptr;
    QStackedWidget *pcBottom = nullptr;
    QWidget *tsInput = nullptr;
    QWidget *tsProgress = nullptr;
    QWidget *tsUpdateBottom = nullptr;
    QWidget *tsProgressMarq = nullptr;
    TFrameAgreements *FrameAgreements = nullptr;
    QPushButton *btDownload = nullptr;
    QLabel *lbProgress = nullptr;
    QPushButton *FCancelButton = nullptr;
    QPushButton *btUpdateUpdateBottom = nullptr;
    QPushButton *btCancelUpdateBottom = nullptr;
    QLabel *lbProgressMarguee = nullptr;
    QPushButton *FCancelMargButton = nullptr;
    QLabel *FBalloonHint = nullptr;

protected:
    // The second step of construction: the window's texts and first pages, which need the
    // virtual operations of the final class.
    void FormCreate();
    void closeEvent(QCloseEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;

private:
    void BuildLayout();
    QWidget *AddTopPage(const QString &AName);
    QWidget *AddBottomPage(const QString &AName);
    void DownloadClick();
    void UpdateClick();
    void CancelClick();
    void CancelMargueeClick();
    void DownloadProgress(qint64 ATotalSize, qint64 AReaded, bool ARetryTick);
    void ExitProgram(int AExitCode);
    // The end of an installation whose program could not be started.
    void InstalledButNotStarted(const QString &AReason);
    QString Argument(int AIndex) const;

    QStringList FArguments;
    bool FCancelPressed = false;
    bool FUpdateMode = false;
    bool FNeedExitConfirmation = true;
    QPointer<TDownloader> FDownloader;
    QTimer timerPromo;
    QTimer timerHideHint;
    QPropertyAnimation *FloatAnimation1 = nullptr;
};

class TfmMain final : public TfmBaseMainForm
{
    Q_OBJECT

public:
    explicit TfmMain(const QStringList &AArguments, QWidget *AParent = nullptr);

    void AddPromotions(TPromoInfo &APromotions) const override;
    QString GetDisplayName() const override { return QStringLiteral("Vantrel for Shopify"); }
    QString GetProgramExeName() const override { return QStringLiteral("Tillora.exe"); }
    QString GetProductSite() const override;
};

// The program's start-up and run, shared by main() and the window tests: registers the
// environment, tracker and logging service, reads the settings and shows the window.
void InitializeSetupProgram();
void FinalizeSetupProgram();
int RunSetupProgram(const QStringList &AArguments);
// A stable identifier of this machine for the analytics.
QString MachineClientID();
