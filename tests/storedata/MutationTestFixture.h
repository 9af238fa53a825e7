/*
 * Gives tests a store core with a running mutation controller, and turns the emulator's request
 * log into records that can be compared by name. SetUp builds the controller and hands it to the
 * core; a test then queues work, calls WaitIdle and reads Errors or the call helpers. Those
 * helpers build on one another: Calls parses the whole log anew on each use, and the others filter
 * or reduce its result. StoreProducts and NodeField query the emulator directly, so they read the
 * store's state without the controller.
 */
#pragma once

#include <mutex>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include "Qel.MainThread.h"
#include "Shopify.MutationController.h"
#include "Shopify.Mutations.h"
#include "StoreCoreFixture.h"

namespace qel::test {

// One recorded request to the emulator: a GraphQL call by its top-level field, anything else
// as "METHOD /path".
struct TRecordedCall
{
    QString Name;
    // Query and Variables stay empty for calls outside /admin/, while Body keeps the raw text of
    // both kinds.
    QString Query;
    QJsonObject Variables;
    QString Body;
    int Status = 0;
};

// The store layer with a running mutation controller whose error event is recorded.
class EmuMutationTest : public EmuStoreCoreTest
{
protected:
    void SetUp() override
    {
        EmuStoreCoreTest::SetUp();
        qel::RegisterMutationPayloads();
        FController = std::make_shared<TMutationController>();
        // The callback appends under the lock that Errors() takes, so a test may read the list
        // while the controller is still reporting.
        FController->SetOnError([this](TShopifyMutation *, const QString &AMessage) {
            std::lock_guard lock(FErrorLock);
            FErrors << AMessage;
        });
        Core().FMutationController = FController;
    }
    void TearDown() override
    {
        // The core and the fixture each hold a reference. Both are dropped before the base tears
        // down, so neither keeps the controller alive past its store.
        Core().FMutationController.reset();
        FController.reset();
        EmuStoreCoreTest::TearDown();
    }

    // Runs the main thread's hand-overs until the queue is empty.
    bool WaitIdle(int ATimeoutMs = 30000)
    {
        // Idle says nothing about success, so a test that expects none to fail must check Errors()
        // too.
        return TMainThread::WaitFor([this] { return !FController->IsWorking(); }, ATimeoutMs);
    }

    QStringList Errors()
    {
        std::lock_guard lock(FErrorLock);
        return FErrors;
    }

    static QList<TRecordedCall> Calls()
    {
        // Captures the first name that follows an opening brace, not the operation name: "mutation
        // M($i: X!) { tagsAdd(id: $i) }" gives tagsAdd.
        static const QRegularExpression field(QStringLiteral("\\{\\s*([A-Za-z_][A-Za-z0-9_]*)"));
        QList<TRecordedCall> calls;
        for (const QJsonValue &value : Emulator().Requests()) {
            const QJsonObject request = value.toObject();
            TRecordedCall call;
            const QString path = request.value(QStringLiteral("path")).toString();
            call.Body = request.value(QStringLiteral("body")).toString();
            call.Status = request.value(QStringLiteral("status")).toInt();
            if (path.startsWith(QLatin1String("/admin/"))) {
                // A body that is no JSON object parses to an empty one, which leaves Query,
                // Variables and Name empty instead of failing.
                const QJsonObject body = QJsonDocument::fromJson(call.Body.toUtf8()).object();
                call.Query = body.value(QStringLiteral("query")).toString();
                call.Variables = body.value(QStringLiteral("variables")).toObject();
                call.Name = field.match(call.Query).captured(1);
            } else {
                // The query string is cut off, so "/a/b?x=1" fetched with GET is named "GET /a/b".
                call.Name = request.value(QStringLiteral("method")).toString() + QLatin1Char(' ') +
                            path.section(QLatin1Char('?'), 0, 0);
            }
            calls << call;
        }
        return calls;
    }
    static QStringList CallNames()
    {
        QStringList names;
        for (const TRecordedCall &call : Calls())
            names << call.Name;
        return names;
    }
    static QList<TRecordedCall> CallsOf(const QString &AName)
    {
        QList<TRecordedCall> calls;
        for (const TRecordedCall &call : Calls())
            if (call.Name == AName)
                calls << call;
        return calls;
    }
    // The names in order with runs of polls folded into one.
    static QStringList FoldedCallNames()
    {
        QStringList names;
        // Only neighbours are folded: A, B, B, C, B becomes A, B, C, B.
        for (const QString &name : CallNames())
            if (names.isEmpty() || names.last() != name)
                names << name;
        return names;
    }

    // The first products of the demo store: id, first variant id, its inventory item id.
    struct TStoreProduct
    {
        QString ID;
        QString VariantID;
        QString InventoryItemID;
    };
    static QList<TStoreProduct> StoreProducts(int ACount)
    {
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("query P($n: Int!) { products(first: $n) { edges { node { id "
                           "variants(first: 1) { edges { node { id inventoryItem { id } } } } } "
                           "} } }"),
            QJsonObject{{QStringLiteral("n"), ACount}});
        QList<TStoreProduct> products;
        for (const QJsonValue &edge :
             reply[QStringLiteral("data")][QStringLiteral("products")][QStringLiteral("edges")]
                 .toArray()) {
            const QJsonValue node = edge[QStringLiteral("node")];
            // A product without variants yields empty variant and inventory IDs, since indexing a
            // missing JSON element gives an undefined value.
            const QJsonValue variant = node[QStringLiteral("variants")][QStringLiteral("edges")][0]
                                           [QStringLiteral("node")];
            products << TStoreProduct{
                node[QStringLiteral("id")].toString(), variant[QStringLiteral("id")].toString(),
                variant[QStringLiteral("inventoryItem")][QStringLiteral("id")].toString()};
        }
        return products;
    }
    // One field of a node read straight from the store.
    static QJsonValue NodeField(const QString &AID, const QString &AType, const QString &ASelection)
    {
        // The type and selection are pasted into the text and the id travels as a variable. The
        // result is the node object, so with the selection "title" the caller still picks title
        // from it.
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("query N($id: ID!) { node(id: $id) { ... on ") + AType +
                QStringLiteral(" { ") + ASelection + QStringLiteral(" } } }"),
            QJsonObject{{QStringLiteral("id"), AID}});
        return reply[QStringLiteral("data")][QStringLiteral("node")];
    }

    std::shared_ptr<TMutationController> FController;
    std::mutex FErrorLock;
    QStringList FErrors;
};

} // namespace qel::test
