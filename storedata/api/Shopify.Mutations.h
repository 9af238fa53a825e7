#pragma once

#include <functional>

#include <QString>

#include "Qel.GraphQL.h"
#include "Shopify.API.Payload.Types.h"
#include "Shopify.Types.h"

class TShopifyMutation;

using TMutationErrorEvent = std::function<void(TShopifyMutation *ASender, const QString &AMessage)>;
// The payload is valid only during the call.
using TMutationFinishEvent =
    std::function<void(TShopifyMutation *ASender, TShopifyPayload *APayload)>;

// One queued mutation: its name (the payload registry's key), the changed object's ID, the
// document and its variables, and the events of its end.
class TShopifyMutation : public TGraphQLMutation
{
public:
    TShopifyMutation() = default;
    ~TShopifyMutation() override = default;
    Q_DISABLE_COPY_MOVE(TShopifyMutation)

    virtual void Execute() = 0;
    virtual void WaitFor() = 0;
    // Raise OnFinish / OnError when assigned.
    virtual void DoFinish(TShopifyPayload *APayload);
    virtual void DoError(const QString &AMessage);

    const TShopifyID &ID() const { return FID; }
    void SetID(const TShopifyID &AValue) { FID = AValue; }
    const QString &InputQuery() const { return FInputQuery; }
    void SetInputQuery(const QString &AValue) { FInputQuery = AValue; }
    const QString &InputVariable() const { return FInputVariable; }
    void SetInputVariable(const QString &AValue) { FInputVariable = AValue; }
    const TMutationErrorEvent &OnError() const { return FOnError; }
    void SetOnError(TMutationErrorEvent AValue) { FOnError = std::move(AValue); }
    const TMutationFinishEvent &OnFinish() const { return FOnFinish; }
    void SetOnFinish(TMutationFinishEvent AValue) { FOnFinish = std::move(AValue); }

protected:
    TShopifyID FID;
    QString FInputQuery;
    QString FInputVariable;
    TMutationErrorEvent FOnError;
    TMutationFinishEvent FOnFinish;
};

// Operations every mutation document uses.
class TGraphQLObjectHelper final
{
public:
    TGraphQLObjectHelper() = delete;
    // Adds userErrors { field message } to the node being built and returns the node.
    static TGraphQLObject *AddUserErrors(TGraphQLObject *AObject);
    // "TYPE!"
    static QString NonNullType(const QString &AType) { return AType + QLatin1Char('!'); }
};

namespace qel {
// Fills the payload registry with the payload class of every mutation the program sends.
// main() calls it at start; calling it again changes nothing.
void RegisterMutationPayloads();
} // namespace qel
