#include <QJsonArray>

#include "Frame.NavMenu.h"
#include "Qel.FMX.ActnList.h"
#include "Qel.FMX.Menus.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Core.h"
#include "View.Child.h"
#include "View.Main.h"
#include "WinHarness.h"

namespace
{
class WinMainTest : public qel::WinHarnessTest
{
protected:
    bool ProductsSelected() const
    {
        TMainView *main = MainView();
        TNavMenuItem *item = main->NavMenu()->ItemOf(main->Action(QStringLiteral("aProducts")));
        return item && item->IsSelected() && main->ActiveView() &&
               FrameTagString(main->ActiveView()) == QStringLiteral("TChildProducts");
    }
};

TEST_F(WinMainTest, DemoSettingsTestTheStoreThenShowProducts)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitFor([this] { return ProductsSelected(); }));

    const QJsonArray requests = StoreRequests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(QueryOf(requests.first()), TShopifyConnection::TestConnectionQuery());
    EXPECT_TRUE(MainView()->MenuLayout()->isVisible());
    EXPECT_TRUE(Dialogs().isEmpty());
    EXPECT_TRUE(SaveScreenshot(QStringLiteral("WinMainTest.DemoSettings")));
}
} // namespace
