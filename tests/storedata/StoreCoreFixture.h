#pragma once

#include <memory>

#include <QTemporaryDir>

#include "Qel.FMX.Platform.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Data.App.h"
#include "Shopify.Services.h"
#include "StoreEmulator.h"

namespace qel::test {

// An application core for store-layer tests: each service is whatever the test put there.
class TTestCore final : public ICore
{
public:
    std::shared_ptr<IShopifyConnection> ApiConnection() override { return FApiConnection; }
    std::shared_ptr<IDataConnection> DataConnection() override { return FDataConnection; }
    std::shared_ptr<IQelNotificationCenter> NotificationCenter() override
    {
        return FNotificationCenter;
    }
    std::shared_ptr<ITaskManager> TaskManager() override { return FTaskManager; }
    std::shared_ptr<IGridThumbsManager> GridThumbsManager() override { return FGridThumbsManager; }
    std::shared_ptr<IDataStyles> DataStyles() override { return FDataStyles; }
    std::shared_ptr<IMutationController> MutationController() override
    {
        return FMutationController;
    }
    void SplashMessage(const QString &) override {}

    std::shared_ptr<IShopifyConnection> FApiConnection;
    std::shared_ptr<IDataConnection> FDataConnection;
    std::shared_ptr<IQelNotificationCenter> FNotificationCenter;
    std::shared_ptr<ITaskManager> FTaskManager;
    std::shared_ptr<IGridThumbsManager> FGridThumbsManager;
    std::shared_ptr<IDataStyles> FDataStyles;
    std::shared_ptr<IMutationController> FMutationController;
};

// The emulator with the store layer around it: a connection to the demo store and a store
// database in a temporary data folder, both registered as platform services, and a test core
// handing them out. Tests add the services they need to Core() (and to the platform registry
// when the code under test looks them up there); TearDown takes the two away again.
class EmuStoreCoreTest : public StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        StoreEmulatorTest::SetUp();
        UseProgramSettings();
        ASSERT_TRUE(FDataDir.isValid());
        FConnection = std::make_shared<TShopifyConnection>();
        FConnection->SetCredentials(TShopifyCredentials::Create(
            Emulator().StoreName(), QStringLiteral("api-key"), Emulator().Token()));
        FDataApp = std::make_shared<TDataApp>();
        FDataApp->SetFileSource(
            [this] { return TDataApp::DatabaseFileName(FDataDir.path(), Emulator().StoreName()); });
        FDataApp->Reconnect();
        FCore = std::make_shared<TTestCore>();
        FCore->FApiConnection = FConnection;
        FCore->FDataConnection = FDataApp;
        PlatformServiceAdd<IShopifyConnection>(FConnection);
        PlatformServiceAdd<IDataConnection>(FDataApp);
        SetAppCore(FCore);
    }
    void TearDown() override
    {
        ReleaseAppCore();
        PlatformServiceRemove(IShopifyConnection::IID());
        PlatformServiceRemove(IDataConnection::IID());
        FCore.reset();
        FDataApp.reset();
        FConnection.reset();
        StoreEmulatorTest::TearDown();
    }

    TTestCore &Core() { return *FCore; }
    TDataApp &Data() { return *FDataApp; }
    TShopifyConnection &Connection() { return *FConnection; }

    QTemporaryDir FDataDir;
    std::shared_ptr<TShopifyConnection> FConnection;
    std::shared_ptr<TDataApp> FDataApp;
    std::shared_ptr<TTestCore> FCore;
};

} // namespace qel::test
