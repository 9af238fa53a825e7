/*
 * Sends the documents and variables built by the filter criteria to the store emulator, and checks
 * that they are accepted and select a plausible number of rows. Each case brings a factory, so the
 * criteria object is created and configured inside the running test. The rows are then read from a
 * named connection or from the plain node list, and compared with the case's minimum.
 */
#include <functional>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "Shopify.ViewModel.FilterCriteria.h"
#include "StoreEmulator.h"

namespace {

struct TStoreCase
{
    const char *Name;
    // A factory and not a finished object: GoogleTest copies parameter values, and a unique_ptr
    // cannot be copied.
    std::function<std::unique_ptr<TShopifyFilterCriteria>()> Make;
    const char *Connection; // empty: the node list
    int MinRows;            // -1: exactly none
};

class EmuFilterCriteria : public qel::StoreEmulatorTest,
                          public ::testing::WithParamInterface<TStoreCase>
{
};

// Every document the criteria build is one the store accepts, and the filters filter.
TEST_P(EmuFilterCriteria, TheStoreAcceptsTheDocument)
{
    auto criteria = GetParam().Make();
    // The variables come as JSON text. An empty text means that the query takes none, and an empty
    // object is sent in its place.
    const QString variables = criteria->BuildQueryVariables();
    const QJsonObject reply = Emulator().GraphQL(
        criteria->BuildQuery(),
        variables.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(variables.toUtf8()).object());
    // GraphQL reports a rejected document under "errors" in the reply, so that key must be absent.
    // On failure the whole reply is printed.
    ASSERT_TRUE(reply.value(QStringLiteral("errors")).isUndefined())
        << QJsonDocument(reply).toJson().toStdString();
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    const QString connection = QString::fromLatin1(GetParam().Connection);
    // The node list is a plain array under "nodes", whereas a connection wraps its rows in
    // "edges".
    const QJsonArray rows =
        connection.isEmpty()
            ? data.value(QStringLiteral("nodes")).toArray()
            : data.value(connection).toObject().value(QStringLiteral("edges")).toArray();
    // A negative minimum needs its own branch, because a size is never below it and EXPECT_GE
    // could not fail.
    if (GetParam().MinRows < 0)
        EXPECT_TRUE(rows.isEmpty());
    else
        EXPECT_GE(rows.size(), GetParam().MinRows);
}

INSTANTIATE_TEST_SUITE_P(
    Emu, EmuFilterCriteria,
    ::testing::Values(
        TStoreCase{"ProductsPage", [] { return std::make_unique<TFilterCriteriaProduct>(); },
                   "products", 50},
        TStoreCase{"ProductsStatus",
                   [] {
                       auto c = std::make_unique<TFilterCriteriaProduct>();
                       c->SetStatus(QStringLiteral("ACTIVE"));
                       return c;
                   },
                   "products", 1},
        // A quote in the value stays inside the value: it matches no vendor instead of ending
        // the quoted part and turning the rest into search terms of its own.
        TStoreCase{"ProductsQuotedVendorMatchesNothing",
                   [] {
                       auto c = std::make_unique<TFilterCriteriaProduct>();
                       // The ProductsStatus case shows that the store has active products, so a
                       // status:active that escaped from the value would bring rows and fail this
                       // case.
                       c->SetVendor(QStringLiteral("x\" OR status:active \\"));
                       return c;
                   },
                   "products", -1},
        TStoreCase{"ProductNodes",
                   [] {
                       auto c = std::make_unique<TFilterCriteriaProduct>();
                       // The second ID lacks the store's gid form; the document holding it must
                       // still be accepted.
                       c->NodeIDs() = {QStringLiteral("gid://shopify/Product/60000000001"),
                                       QStringLiteral("newid_5")};
                       return c;
                   },
                   "", 1},
        TStoreCase{"CollectionsSmart",
                   [] {
                       auto c = std::make_unique<TFilterCriteriaCollections>();
                       c->SetType(QStringLiteral("Automated"));
                       return c;
                   },
                   "collections", 1},
        TStoreCase{"LocationsWithFlags",
                   [] {
                       auto c = std::make_unique<TFilterCriteriaLocations>();
                       c->SetIncludeLegacy(true);
                       return c;
                   },
                   "locations", 1}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
