/*
 * Loads the manual collection model from a canned reply and checks its sorted titles and its
 * title-to-ID lookup. LoadManual registers the fake connection as the platform service, starts a
 * refresh and waits until the model reports Done; only then may a test read the model. The
 * registration is global, so TearDown removes it after each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Qel.FMX.Platform.h"
#include "Qel.MainThread.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Model.Collection.Manual.h"
#include "TestTexts.h"

namespace {

// A store connection that answers every loading request with one canned node.
class TCannedConnection final : public TShopifyConnection
{
public:
    using TShopifyConnection::GraphQL;
    // Overriding one GraphQL overload would hide the others of the base; the using line above
    // keeps them visible.
    explicit TCannedConnection(qel::TJson ANode) : FNode(std::move(ANode)) {}
    bool GraphQL(const QString &, const QString &, TApiObject *AResponseObj,
                 std::optional<qel::TJson>, QString *) override
    {
        // The query and its variables are ignored, so a request for a further page would get the
        // same node again.
        AResponseObj->LoadFromJson(FNode);
        return true;
    }

private:
    qel::TJson FNode;
};

// Builds one page of a GraphQL connection, with each ID doubling as its cursor. Both page flags
// are false, which marks this page as the whole result.
qel::TJson CollectionEdges(std::initializer_list<std::pair<const char *, const char *>> AItems)
{
    qel::TJson edges = qel::TJson::array();
    for (const auto &[id, title] : AItems)
        edges.push_back({{"cursor", id}, {"node", {{"id", id}, {"title", title}}}});
    return {{"pageInfo", {{"hasNextPage", false}, {"hasPreviousPage", false}}}, {"edges", edges}};
}

class LookupModels : public ::testing::Test
{
protected:
    void TearDown() override { PlatformServiceRemove(IShopifyConnection::IID()); }

    void LoadManual(TModelCollectionManual &AModel, const qel::TJson &AReply)
    {
        PlatformServiceAdd<IShopifyConnection>(std::make_shared<TCannedConnection>(AReply));
        // The service must be registered before this call. Refresh may return before the data is
        // in, hence the wait; a model that never reaches Done fails at the time limit.
        AModel.Refresh();
        ASSERT_TRUE(
            TMainThread::WaitFor([&] { return AModel.State() == TModelState::Done; }, 20000));
    }
};

TEST_F(LookupModels, CustomCollectionTitlesSortInOrdinalOrder)
{
    TModelCollectionManual model;
    LoadManual(model, CollectionEdges({{"gid://shopify/Collection/1", "b"},
                                       {"gid://shopify/Collection/2", "A"},
                                       {"gid://shopify/Collection/3", "a"}}));
    // Ordinal order compares character codes: "A" is 65, "a" is 97 and "b" is 98.
    EXPECT_EQ(model.ManualColectionsArray(), qel::Texts({"A", "a", "b"}));
}

TEST_F(LookupModels, ATitleTwoCollectionsShareGivesOneOfTheirIDs)
{
    TModelCollectionManual model;
    LoadManual(model, CollectionEdges({{"gid://shopify/Collection/7", "Shared"},
                                       {"gid://shopify/Collection/8", "Other"},
                                       {"gid://shopify/Collection/9", "Shared"}}));
    // Which of the two IDs comes back is left open; callers can't rely on the first or the last.
    EXPECT_TRUE(qel::Texts({"gid://shopify/Collection/7", "gid://shopify/Collection/9"})
                    .contains(model.GetManualColectionID(QStringLiteral("Shared"))));
    EXPECT_EQ(model.GetManualColectionID(QStringLiteral("shared")), QString());
    EXPECT_EQ(model.GetManualColectionID(QString()), QString());
    // The shared title is listed once per collection, not merged.
    EXPECT_EQ(model.ManualColectionsArray(), qel::Texts({"Other", "Shared", "Shared"}));
}

} // namespace
