/*
 * Scope-bound transactions, where FOpen records whether the destructor still owes a rollback.
 */
#include "Shopify.Data.Connection.h"

#include "Qel.Logs.h"

namespace qel {
TDataTransaction::TDataTransaction(IDataConnection &AConnection) : FConnection(AConnection)
{
    FConnection.StartTransaction();
    FOpen = true;
}

TDataTransaction::~TDataTransaction()
{
    if (!FOpen)
        return;
    // An exception escaping a destructor would terminate the program.
    try {
        FConnection.Rollback();
    } catch (const std::exception &E) {
        Log::Exception(E, QStringLiteral("TDataTransaction.Rollback"));
    }
}

void TDataTransaction::Commit()
{
    if (!FOpen)
        return;
    FConnection.Commit();
    // Cleared last, so after a commit that throws the destructor still attempts the rollback.
    FOpen = false;
}
} // namespace qel
