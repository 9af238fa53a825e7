/*
 * Reads a GraphQL reply into typed data, errors and extensions while keeping the raw "data" object
 * beside them. A reply with "errors" is parsed from a normalised copy; the untouched reply then
 * goes to AfterLoadJson, which stores its "data". Clear empties the same three members for reuse.
 */
#include "Shopify.API.GraphQL.Response.h"

namespace {
// A single text becomes a list of one entry: "Denied" turns into [{"message": "Denied"}].
qel::TJson NormalisedErrors(const qel::TJson &AErrors)
{
    if (AErrors.is_string())
        return qel::TJson::array({qel::TJson{{"message", AErrors}}});
    if (!AErrors.is_array())
        return AErrors;
    qel::TJson LErrors = AErrors;
    for (qel::TJson &LError : LErrors) {
        if (!LError.is_object())
            continue;
        auto LPath = LError.find("path");
        if (LPath == LError.end() || !LPath->is_array())
            continue;
        // FPath holds texts, so ["items", 0, "id"] becomes ["items", "0", "id"].
        for (qel::TJson &LItem : *LPath)
            if (LItem.is_number())
                LItem = LItem.dump();
    }
    return LErrors;
}
} // namespace

void TShopifyGQLResponse::LoadFromJson(const qel::TJson &AJson)
{
    auto LErrors = AJson.is_object() ? AJson.find("errors") : AJson.end();
    if (LErrors == AJson.end()) {
        TApiObject::LoadFromJson(AJson);
        return;
    }
    qel::TJson LJson = AJson;
    LJson["errors"] = NormalisedErrors(*LErrors);
    TQelJson::JsonToObject(*this, LJson, LoadJsonOptions);
    // Consumers read the reply as it came.
    AfterLoadJson(AJson);
}

void TShopifyGQLResponse::AfterLoadJson(const qel::TJson &AJson)
{
    TApiObject::AfterLoadJson(AJson);
    if (!FData || !AJson.is_object())
        return;
    auto LData = AJson.find("data");
    if (LData != AJson.end() && LData->is_object())
        FData->SetDataJson(*LData);
}

void TShopifyGQLResponse::Clear()
{
    FData.reset();
    FErrors.clear();
    // A reused response must not report the points of an earlier reply.
    FExtensions = TShopifyGQLResponseExtensions();
}
