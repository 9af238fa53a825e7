/*
 * Holds the parts of a lookup request that do not depend on the reply type: sending the query,
 * refilling a table and passing work to the main thread. The templates in the header combine them,
 * with the sending done on a pool task.
 */
#include "Shopify.Model.Lookup.h"

#include <optional>

#include <QScopeGuard>

#include "Qel.DataSet.h"
#include "Qel.Logs.h"
#include "Shopify.API.GraphQL.Client.h"

namespace qel {

bool SendLookupQuery(IShopifyConnection *AConnection, const QString &ADocument,
                     const QString &ANodeName, TApiObject *AReply)
{
    if (!AConnection)
        return false;
    try {
        QString error;
        // The error text is not used further; the caller learns of a failure through the false
        // result alone.
        return AConnection->GraphQL(ADocument, ANodeName, AReply, std::nullopt, &error);
    } catch (const std::exception &E) {
        // Turning an exception into false lets the pool task go on, so the model still hears of
        // the failed request.
        Log::Exception(E, QStringLiteral("SendLookupQuery"));
    } catch (...) {
        Log::e(QStringLiteral("SendLookupQuery: unknown exception"));
    }
    return false;
}

void RefillTable(TQelDataSet &ATable, const std::function<void()> &AFill)
{
    ATable.Close();
    ATable.Open();
    ATable.BeginBatch();
    // Ends the batch even when AFill raises; otherwise the table would stay in batch mode.
    const auto batch = qScopeGuard([&ATable] { ATable.EndBatch(); });
    AFill();
}

void HandOverToMainThread(TLookupHandOver AHandOver, const QString &AMethod,
                          std::function<void()> AProc)
{
    auto guarded = [AMethod, AProc = std::move(AProc)] {
        try {
            AProc();
        } catch (const std::exception &E) {
            Log::Exception(E, AMethod);
        } catch (...) {
            Log::e(AMethod + QStringLiteral(": unknown exception"));
        }
    };
    if (AHandOver == TLookupHandOver::Sync)
        TMainThread::Sync(std::move(guarded));
    else
        TMainThread::Queue(std::move(guarded));
}

} // namespace qel
