#pragma once

#include "View.Content.h"

class QPushButton;
class QTextBrowser;
class QTimer;

// The new version's release note, with "Download now", which hands the update over to the
// setup program: a per-user copy of the updater is started with the download address, the
// version and this process's id, and later asks the program to close. Without an updater the
// address opens in the browser.
class TViewReleaseNotes : public TViewContent
{
    Q_OBJECT
public:
    explicit TViewReleaseNotes(QWidget *AOwner = nullptr);

    // False when the updater is missing or could not be copied or started.
    bool DownloadNewVersion(const QString &AURL);
    void ShowReleaseNote();

    // The version part of the updater's command line: "unknown" for an empty version.
    static QString NewVersionText();
    // The folder that holds the updater; the program's own unless a test sets another (empty
    // restores it).
    static void SetUpdaterDir(const QString &AFolder);
    static QString UpdaterDir();
    // The user's own folder for the updater's copy: the runtime folder, else a folder in the
    // temporary folder named with the user id, made for and owned by the user only. Empty when
    // neither can be had.
    static QString UpdaterCopyDir();
    // The copy's full path, named after the running program with "_updater".
    static QString UpdaterCopyPath();

    QTextBrowser *Browser() const { return WebBrowser; }
    QPushButton *DownloadButton() const { return btnDownload; }
    QPushButton *CancelButton() const { return btnCancel; }
    QPushButton *CloseButton() const { return btnClose; }
    QTimer *AfterShowTimer() const { return TimerAfterShow; }

protected:
    void DoShow() override;

private:
    void btnDownloadClick();

    QWidget *pnlClient = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnDownload = nullptr;
    QPushButton *btnCancel = nullptr;
    QTextBrowser *WebBrowser = nullptr;
    QTimer *TimerAfterShow = nullptr;
};
