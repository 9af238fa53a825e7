#pragma once

// Window tests: Tillora itself, started through the program's own start-up (InitializeApp,
// TCore::Start) against the store emulator, on a real display.
//
//   class WinListsTest : public qel::WinHarnessTest {};
//   TEST_F(WinListsTest, CollectionsOpen)
//   {
//       ASSERT_TRUE(StartProgram());              // demo settings; UseNoSettings()/UseSettings()
//       ASSERT_TRUE(TriggerMenuItem("aCollections"));
//       ASSERT_TRUE(WaitFor([this] { return FindWidget<TChildView>("TChildCollections"); }));
//       SaveScreenshot("WinListsTest.CollectionsOpen");   // build/screenshots/<Name>.png
//   }
//
// Add the suite with qel_window_test(WinListsTest WinListsTest.cpp) in tests/window/CMakeLists.txt
// and run it with: scripts/on-display ctest -R WinListsTest --output-on-failure. CTest runs each
// test in its own process; the program is shut down at the end of each test (or by ShutDown).
// Message boxes are answered from QueueAnswer (else with the default button) and recorded in
// Dialogs(); modal forms go to the handler of SetModalHandler (default: cancelled).

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include "ChildProcess.h"
#include "Qel.FMX.DialogService.h"
#include "Qel.UITypes.h"
#include "StoreEmulator.h"

class QLineEdit;
class TMainView;
class TCore;
class TViewReleaseNotes;

namespace qel {
// The widths of a grid's shown columns together.
inline int ShownColumnsWidth(const QTableView *AGrid)
{
    int width = 0;
    for (int i = 0; i < AGrid->horizontalHeader()->count(); ++i)
        if (!AGrid->isColumnHidden(i))
            width += AGrid->columnWidth(i);
    return width;
}

// What the program started on ADataRoot wrote to its log files so far.
QString ProgramLogText(const QString &ADataRoot);

// The ways the program is asked to end.
enum class TEndBy
{
    WindowClose,  // the close button of the main window's title area
    CloseRequest, // the setup program's and the updater's request (message 1221)
    Sigterm       // the session ends
};

class WinHarnessTest : public StoreEmulatorTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Before StartProgram: what the portable data root holds. The default is the emulator's
    // demo settings ("settings.dat" with its store, "Tillora.ini" with its addresses).
    void UseNoSettings();                             // the ini only: no store connection
    void UseSettings(const QByteArray &ASettingsDat); // the ini and this "settings.dat"
    // The demo connection with other ready values (e.g. "token" for a revoked token).
    void OverrideDemoValue(const QString &AKey, const QJsonValue &AValue);
    // One more connection before the demo's (the demo's stays first and active), with other
    // ready values (e.g. "storeName").
    void AddConnection(const QString &AConfigName, const QJsonObject &AOverrides = {});
    // The data root ("AppData" of the test, trailing separator) and the demo's ini there.
    QString DataRoot() const;

    // Runs the test ATestName (usually a DISABLED_ one) of this executable in a process of its
    // own, on this test's emulator and data root, and returns when that process ended.
    test::TChildResult RunTestInChild(const QString &ATestName, int ATimeoutMs) const;
    // Names the data root a child test process uses (set by RunTestInChild).
    static constexpr const char *DataRootEnvironment = "QEL_WIN_DATA_ROOT";
    // Writes the settings chosen above into another data root (a copy of the program's own).
    bool WriteSettingsTo(const QString &ADataRoot);
    // The folder of the single-instance lock of the program started here.
    QString LockDir() const;
    // The built program AProgram as the merchant starts it: a copy in AFolder, beside that
    // folder's portable "AppData" (which holds its settings), with ARuntimeDir as its runtime
    // folder (where its single-instance lock lives). False with a test failure.
    bool StartProgramCopy(QProcess &AProcess, const QString &AProgram, const QString &AFolder,
                          const QString &ARuntimeDir);

    // Initialises the program's units, starts the core and pumps events until the main window
    // is shown and the start-up is over (the splash gone). False with a test failure otherwise.
    bool StartProgram(int ATimeoutMs = 20000);
    // Finalises the core and the units, as the end of the program does; safe to call twice.
    void ShutDown();
    bool IsRunning() const { return FRunning; }

    TMainView *MainView() const;
    TCore *Core() const;

    // Pumps events until APredicate holds; false when ATimeoutMs passed first.
    static bool WaitFor(const std::function<bool()> &APredicate, int ATimeoutMs = 10000);
    // Pumps events for AMs.
    static void Pump(int AMs);
    // AMs stretched as the waits above are: a store delay that must outlast a wait.
    static int Stretched(int AMs);
    // A widget by objectName among the main window's descendants, then every top-level window.
    template <class T = QWidget> T *FindWidget(const QString &AName) const
    {
        return qobject_cast<T *>(FindWidgetNamed(AName));
    }
    // Clicks the navigation menu's item of the main window's action AName (triggers the action
    // when no item shows it). False when the action does not exist.
    bool TriggerMenuItem(const QString &AName);
    // Asks the running program to end that way (what follows runs as events are processed).
    void AskToEnd(TEndBy ABy);

    // Before StartProgram: the update server offers AVersion with the release note ANote, and
    // the program's new-version check asks at once.
    bool AnnounceNewVersion(const QString &AVersion, const QString &ANote);
    // Clicks the navigation menu's "Download now" once the new version's notice shows: the
    // release notes view once its page is shown; nullptr when the notice or the page never came.
    TViewReleaseNotes *ClickDownloadNow();
    // A recorder takes the updater's place: started, it writes its arguments and its data root
    // ("ROOT=..."), one a line, to UpdaterCalls() and updates nothing.
    bool StandInForUpdater();
    QString UpdaterCalls() const;

    // Admin API requests the emulator received since the start (oldest first); each object
    // carries "method", "path", "headers", "body" and "status".
    QJsonArray StoreRequests() const;
    // The GraphQL document of a recorded request ("query" of its JSON body).
    static QString QueryOf(const QJsonValue &ARequest);
    // The first column of the first row ASql gives in the cache database of store AStoreName
    // (read-only, beside the running program); invalid when there is no such row or file.
    QVariant CacheValue(const QString &AStoreName, const QString &ASql,
                        const QVariantList &ABind = {}) const;

    // Opens the in-place editor of the grid's cell AIndex (made current, the grid focused) and
    // returns its line edit; nullptr when none opened.
    static QLineEdit *OpenCellEditor(QTableView *AGrid, const QModelIndex &AIndex);

    // Answers for the next message boxes, in order.
    void QueueAnswer(TModalResult AResult) { FAnswers.push_back(AResult); }
    // From now on each message box is shown on screen as the program shows it, saved as
    // build/screenshots/<AName>.png (the second one <AName>.2, ...) with the checks of
    // SaveScreenshot, and then answered by a click on the button of its answer.
    void ShowDialogsOnScreen(const QString &AName)
    {
        FDialogPicture = AName;
        FDialogPictures = 0;
    }
    const QStringList &Dialogs() const { return FDialogs; }
    using TModalHandler = std::function<int(QWidget *AForm)>;
    void SetModalHandler(TModalHandler AHandler) { FModalHandler = std::move(AHandler); }

    // Saves build/screenshots/<AName>.png of the main window (or of AWidget); false on failure.
    // Every fault of what the picture shows (qel::test::LayoutFaults) fails the test.
    bool SaveScreenshot(const QString &AName, QWidget *AWidget = nullptr) const;

private:
    QWidget *FindWidgetNamed(const QString &AName) const;
    TModalResult PresentOnScreen(const TDialogRequest &ARequest, TModalResult AAnswer);
    bool RunDemoSettings(const QJsonObject &AReady, const QString &AConfigName,
                         const QString &ADataRoot);
    static void RegisterStandInViews();

    std::unique_ptr<QTemporaryDir> FRoot;
    QString FDataRoot; // with its trailing separator
    bool FNoSettings = false;
    bool FCustomSettings = false;
    QByteArray FCustom;
    QJsonObject FDemoOverrides;
    std::vector<std::pair<QString, QJsonObject>> FExtraConnections;
    bool FRunning = false;
    bool FStarted = false;
    std::deque<TModalResult> FAnswers;
    QStringList FDialogs;
    QString FDialogPicture;
    int FDialogPictures = 0;
    TModalHandler FModalHandler;
    TDialogFunction FPreviousDialog;
};
} // namespace qel
