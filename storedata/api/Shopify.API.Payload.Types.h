/*
 * Models the object that a mutation returns and finds the right class for it by mutation name.
 * Registration stores a maker function under the name; CreatePayload calls that maker and hands
 * back an empty payload, ready to be filled from the reply. TShopifyPayloadUserErrors adds the
 * error list and answers the two error questions of the base. The concrete payloads derive from
 * it, directly or through one another, and add their result members. A name must be registered
 * before CreatePayload can give anything for it.
 */
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "Shopify.API.Types.h"

// Declared early because the maker type below names it before the class is defined.
class TShopifyPayload;

// Makes a new, empty payload of one class.
using TShopifyPayloadClass = std::unique_ptr<TShopifyPayload> (*)();

namespace qel {
// T must derive from TShopifyPayload and have a default constructor; the new object is handed over
// as a pointer to the base.
template <class T> std::unique_ptr<TShopifyPayload> NewShopifyPayload()
{
    return std::make_unique<T>();
}
} // namespace qel

// The object under a mutation's name in the reply's data.
class TShopifyPayload : public TApiObject
{
public:
    // A payload class without an error list counts as free of errors.
    virtual bool HasErrors() const { return false; }
    // The user errors' messages joined with CR LF.
    virtual QString ErrorMesages() const { return QString(); }

    // The registry of payload classes by mutation name (case-sensitive); safe from any thread.
    // Registering a name again replaces its class.
    static void RegisterPayload(const QString &AMutationName, TShopifyPayloadClass AClass);
    // Turns T into a maker function, so callers name a class and need not write one.
    template <class T> static void RegisterPayload(const QString &AMutationName)
    {
        RegisterPayload(AMutationName, &qel::NewShopifyPayload<T>);
    }
    // None when the name is not registered.
    static TShopifyPayloadClass GetPayloadClass(const QString &AMutationName);
    // A new payload of the registered class, or none.
    static std::unique_ptr<TShopifyPayload> CreatePayload(const QString &AMutationName);
    // Names in the order they were first registered.
    static QStringList RegisteredNames();

    QEL_JSON_FIELDS(TShopifyPayload, TApiObject)
};

// A payload with the user errors of TError under "userErrors".
template <class TError> class TShopifyPayloadUserErrors : public TShopifyPayload
{
    SHOPIFY_OWNED(qel::TObjectList<TError>, UserErrors)

public:
    // Counts entries, even those without a message, so it can be true while ErrorMesages is empty.
    bool HasErrors() const override { return FUserErrors.Count() > 0; }
    QString ErrorMesages() const override
    {
        QStringList messages;
        // Null entries and empty messages are skipped, which avoids blank lines: "A", "" and "B"
        // give "A", CR LF, "B".
        for (const auto &error : FUserErrors)
            if (error && !error->Message().isEmpty())
                messages.append(error->Message());
        return messages.join(QStringLiteral("\r\n"));
    }

    QEL_JSON_FIELDS(TShopifyPayloadUserErrors, TShopifyPayload,
                    QEL_FIELD(FUserErrors, JSONName("userErrors")))
};

using TShopifyUserErrorsPayload = TShopifyPayloadUserErrors<TShopifyUserError>;
using TShopifyBulkMutationUserErrorsPayload =
    TShopifyPayloadUserErrors<TShopifyBulkMutationUserError>;

// Also the base of the variant and media payloads, which bring back the product together with
// their own results.
class TShopifyProductUpdatePayload : public TShopifyUserErrorsPayload
{
    SHOPIFY_OWNED(TShopifyProduct, Product)

public:
    QEL_JSON_FIELDS(TShopifyProductUpdatePayload, TShopifyUserErrorsPayload, QEL_FIELD(FProduct))
};

class TShopifyProductDeletePayload : public TShopifyUserErrorsPayload
{
    SHOPIFY_VALUE(TShopifyID, DeletedProductID)
    SHOPIFY_MADE(TShopifyShop, Shop)

public:
    QEL_JSON_FIELDS(TShopifyProductDeletePayload, TShopifyUserErrorsPayload,
                    QEL_FIELD(FDeletedProductID, JSONName("deletedProductId")), QEL_FIELD(FShop))
};

class TShopifyProductVariantUpdatePayload : public TShopifyProductUpdatePayload
{
    SHOPIFY_OWNED(TShopifyVariant, ProductVariant)

public:
    QEL_JSON_FIELDS(TShopifyProductVariantUpdatePayload, TShopifyProductUpdatePayload,
                    QEL_FIELD(FProductVariant))
};

class TShopifyStagedUploadsCreatePayload : public TShopifyUserErrorsPayload
{
    SHOPIFY_OWNED(qel::TObjectList<TShopifyStagedTargets>, StagedTargets)

public:
    // Looks at the targets alone: a reply that has only user errors is empty as well, so ask
    // HasErrors to tell a refusal from a missing result.
    bool IsEmpty() const override { return FStagedTargets.empty(); }

    QEL_JSON_FIELDS(TShopifyStagedUploadsCreatePayload, TShopifyUserErrorsPayload,
                    QEL_FIELD(FStagedTargets, JSONName("stagedTargets")))
};

class TShopifyProductCreateMediaPayload : public TShopifyProductUpdatePayload
{
    SHOPIFY_OWNED(qel::TObjectList<TShopifyMedia>, Media)

public:
    QEL_JSON_FIELDS(TShopifyProductCreateMediaPayload, TShopifyProductUpdatePayload,
                    QEL_FIELD(FMedia))
};

// Its user errors come under "mediaUserErrors".
class TShopifyProductDeleteMediaPayload : public TShopifyProductUpdatePayload
{
    SHOPIFY_OWNED(qel::TList<TShopifyID>, DeletedMediaIds)
    SHOPIFY_OWNED(qel::TList<TShopifyID>, DeletedProductImageIds)

public:
    // Lists the inherited FUserErrors again under the other key, so the inherited HasErrors and
    // ErrorMesages work on the media errors unchanged.
    QEL_JSON_FIELDS(TShopifyProductDeleteMediaPayload, TShopifyProductUpdatePayload,
                    QEL_FIELD(FUserErrors, JSONName("mediaUserErrors")),
                    QEL_FIELD(FDeletedMediaIds), QEL_FIELD(FDeletedProductImageIds))
};

class TShopifyInventoryAdjustQuantityPayload : public TShopifyUserErrorsPayload
{
    SHOPIFY_MADE(TShopifyInventoryLevel, InventoryLevel)

public:
    QEL_JSON_FIELDS(TShopifyInventoryAdjustQuantityPayload, TShopifyUserErrorsPayload,
                    QEL_FIELD(FInventoryLevel))
};

class TShopifyInventoryActivatePayload : public TShopifyUserErrorsPayload
{
    SHOPIFY_MADE(TShopifyInventoryLevel, InventoryLevel)

public:
    QEL_JSON_FIELDS(TShopifyInventoryActivatePayload, TShopifyUserErrorsPayload,
                    QEL_FIELD(FInventoryLevel))
};

// Its errors are of type TShopifyBulkMutationUserError, while the bulk query payload below uses
// the common TShopifyUserError.
class TShopifyBulkOperationRunMutationPayload : public TShopifyBulkMutationUserErrorsPayload
{
    SHOPIFY_MADE(TShopifyBulkOperation, BulkOperation)

public:
    QEL_JSON_FIELDS(TShopifyBulkOperationRunMutationPayload, TShopifyBulkMutationUserErrorsPayload,
                    QEL_FIELD(FBulkOperation))
};

class TShopifyBulkOperationRunQueryPayload : public TShopifyUserErrorsPayload
{
    SHOPIFY_MADE(TShopifyBulkOperation, BulkOperation)

public:
    QEL_JSON_FIELDS(TShopifyBulkOperationRunQueryPayload, TShopifyUserErrorsPayload,
                    QEL_FIELD(FBulkOperation))
};
