#include "Shopify.Startup.h"

#include <cstdio>
#include <cstdlib>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "Qel.CheckNewVersion.h"
#include "Qel.Environment.h"
#include "Qel.FMX.Analytics.Google.h"
#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.FormBorders.Win.h"
#include "Qel.FMX.Graphics.h"
#include "Qel.FMX.Objects.h"
#include "Qel.FMX.Platform.h"
#include "Qel.FMX.Registration.h"
#include "Qel.Logs.h"
#include "Qel.Platform.Posix.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Redirector.h"
#include "Qel.Services.h"
#include "Shopify.AppClasses.h"
#include "Shopify.Classes.h"
#include "Shopify.Core.h"
#include "Shopify.Data.App.h"
#include "Shopify.Data.Styles.h"
#include "Shopify.Environment.h"
#include "Shopify.GoogleAnalytics.h"
#include "Shopify.Mutations.h"
#include "Shopify.Settings.h"
#include "View.Main.h"

namespace {
// The local database of the active store connection; its start-up steps go to the splash.
std::shared_ptr<IDataConnection> CreateDataApp()
{
    auto dataApp = std::make_shared<TDataApp>([](const QString &AText) {
        if (const std::shared_ptr<ICore> core = AppCore())
            core->SplashMessage(AText);
    });
    dataApp->SetFileSource([] {
        return TDataApp::DatabaseFileName(TShopifyPath::GetDataDir(false),
                                          AppSettings()->StoreName());
    });
    return dataApp;
}

// On X11 the owner of a clipboard or selection serves its text: the application object's
// teardown hands it to the clipboard manager, so that what the merchant copied outlives the
// program. A sanitizer build keeps the teardown always and does not ask.
[[maybe_unused]] bool OwnsClipboard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard->ownsClipboard() || clipboard->ownsSelection();
}
} // namespace

void InitializeApp()
{
    qel::InstallFontService();
    qel::InstallWindowBorderService();
    qel::RegisterLibraryClasses();
    RegisterShopifyEnvironment();
    // The data root follows the environment (the portable "AppData" folder or the user's).
    qel::ProgramSettings::SetFileName(qel::AppDataRoot() + QStringLiteral("Tillora.ini"));
    // The maker's addresses carry the product code and web site of the environment.
    qel::SetURLProductSource([] {
        const TAppEnvironment &env = AppEnvironment();
        return qel::TURLProduct{env.ProductCode(), env.ProductUrl()};
    });
    RegisterShopifyGoogleAnalytics();
    qel::RegisterMutationPayloads();
    InitializeStyleDefaults();
    TCore::RegisterStyleModule([] { return std::make_shared<TdmStyles>(); });
    TCore::RegisterDataApp(CreateDataApp);
    RegisterAppClasses();
    qel::InstallDesktopShellOpen();
    // A termination signal has nobody to answer a question: pending edits are saved (a refused
    // one is logged and recorded), the window closes without asking, and the shut-down gives
    // the queue its time.
    qel::QuitOnTerminationSignals([] {
        if (auto *core = dynamic_cast<TCore *>(AppCore().get()))
            if (auto *mainView = qobject_cast<TMainView *>(core->MainView()))
                mainView->EndUnattended();
        QCoreApplication::quit();
    });
}

void FinalizeApp()
{
    // The core (and its mutex) goes with the ICore reference; the file logger with the
    // reference that Log kept.
    TCheckNewVersion::Instance().StopTask();
    ReleaseAppCore();
    qel::FreeAnalyticsTracker();
    TCore::RegisterDataApp(nullptr);
    TCore::RegisterMainView(nullptr);
    TCore::RegisterStyleModule(nullptr);
    qel::SetURLProductSource(nullptr);
    FinalizeStyleDefaults();
    qel::UnregisterEditStyleClasses();
    qel::UninstallWindowBorderService();
    qel::UninstallFontService();
    Log::Finalize();
    TQelServices::Finalize();
    qel::FinalizeEnvironment();
    qel::ProgramSettings::SetFileName(QString());
}

int EndProcess(int AExitCode)
{
#ifndef QEL_SANITIZED
    // The log, the store databases, the settings and the single-instance lock are closed. What
    // the teardown has left (freeing every object, unloading plugins, closing the display
    // connection) changes nothing a later start reads, and takes longer than the rest of the
    // exit. A sanitizer build keeps it for its leak report at exit.
    if (!OwnsClipboard()) {
        std::fflush(nullptr);
        std::_Exit(AExitCode);
    }
#endif
    return AExitCode;
}
