#pragma once

#include <functional>

#include <QString>

#include "Shopify.API.GraphQL.Client.h"

namespace qel {
// How the last response of a client request ended, as the connection's own requests tell it.
TStoreOutcome OutcomeOf(TGraphQLResponse &AResponse);

// One try of a read: true when it succeeded; otherwise AError and AOutcome say why.
using TReadAttempt = std::function<bool(QString &AError, TStoreOutcome &AOutcome)>;

// A read the merchant waits for (variants, inventory, a list page, a reload, the console). It
// goes before the cache fill: while it waits or runs it holds the throttle manager's interactive
// count, so the fill sends nothing; it waits for the points the store last asked for a read of
// kind AKind, so it is not sent to be refused; and it is sent again after a passing failure (a
// throttled reply once its points are back, a 5xx or a lost connection after a pause that
// doubles each time). False with the last failure's text in AError when it fails for good, or
// when the pool task it runs in is cancelled, the program shuts down or AStopped says so.
bool ReadForMerchant(const QString &AKind, const TReadAttempt &AAttempt, QString &AError,
                     const std::function<bool()> &AStopped = {});

// Tries of a read after its first; the first pause, doubled before every further try.
inline constexpr int KMerchantReadResends = 3;
inline constexpr int KMerchantReadPauseMs = 1000;
} // namespace qel
