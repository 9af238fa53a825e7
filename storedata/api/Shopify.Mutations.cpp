/*
 * Raises the end events of a mutation, adds the userErrors selection to a mutation document being
 * built, and fills the payload registry. The registry ties each mutation name to a payload class,
 * so RegisterMutationPayloads has to run before a payload is looked up by name.
 */
#include "Shopify.Mutations.h"

void TShopifyMutation::DoFinish(TShopifyPayload *APayload)
{
    // Calling an empty std::function throws std::bad_function_call, so the check is what makes the
    // event optional.
    if (FOnFinish)
        FOnFinish(this, APayload);
}

void TShopifyMutation::DoError(const QString &AMessage)
{
    if (FOnError)
        FOnError(this, AMessage);
}

TGraphQLObject *TGraphQLObjectHelper::AddUserErrors(TGraphQLObject *AObject)
{
    // EnterField goes down into userErrors and ExitField comes back up, so the caller can keep
    // chaining on its own node.
    return AObject->EnterField(QStringLiteral("userErrors"))
        ->AddField(QStringLiteral("field"))
        ->AddField(QStringLiteral("message"))
        ->ExitField();
}

namespace qel {
void RegisterMutationPayloads()
{
    // Creating and updating a product share one payload class, so both replies are handled as the
    // same type.
    TShopifyPayload::RegisterPayload<TShopifyProductUpdatePayload>(QStringLiteral("productCreate"));
    TShopifyPayload::RegisterPayload<TShopifyProductUpdatePayload>(QStringLiteral("productUpdate"));
    TShopifyPayload::RegisterPayload<TShopifyProductDeletePayload>(QStringLiteral("productDelete"));
    TShopifyPayload::RegisterPayload<TShopifyProductVariantUpdatePayload>(
        QStringLiteral("productVariantUpdate"));
    TShopifyPayload::RegisterPayload<TShopifyProductCreateMediaPayload>(
        QStringLiteral("productCreateMedia"));
    TShopifyPayload::RegisterPayload<TShopifyProductDeleteMediaPayload>(
        QStringLiteral("productDeleteMedia"));
    TShopifyPayload::RegisterPayload<TShopifyStagedUploadsCreatePayload>(
        QStringLiteral("stagedUploadsCreate"));
    // Registered with the plain user errors payload, as is inventoryDeactivate below.
    TShopifyPayload::RegisterPayload<TShopifyUserErrorsPayload>(
        QStringLiteral("inventoryItemUpdate"));
    TShopifyPayload::RegisterPayload<TShopifyInventoryAdjustQuantityPayload>(
        QStringLiteral("inventoryAdjustQuantity"));
    TShopifyPayload::RegisterPayload<TShopifyInventoryActivatePayload>(
        QStringLiteral("inventoryActivate"));
    TShopifyPayload::RegisterPayload<TShopifyUserErrorsPayload>(
        QStringLiteral("inventoryDeactivate"));
    TShopifyPayload::RegisterPayload<TShopifyBulkOperationRunMutationPayload>(
        QStringLiteral("bulkOperationRunMutation"));
    TShopifyPayload::RegisterPayload<TShopifyBulkOperationRunQueryPayload>(
        QStringLiteral("bulkOperationRunQuery"));
}
} // namespace qel
