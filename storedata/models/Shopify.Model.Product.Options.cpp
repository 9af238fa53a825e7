/*
 * Loads the options of one product into an in-memory table and looks up an option's values by
 * name. A refresh checks the product ID, then sends the query on a pool task; DoLoaded refills the
 * table on the main thread while that task waits, and the change handler is queued after it.
 * Queries are numbered, so the reply of an overtaken one does not replace the rows.
 */
#include "Shopify.Model.Product.Options.h"

#include "Qel.GraphQL.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.API.Types.h"

TModelProductOptions::TModelProductOptions() : FViewData(std::make_unique<TQelDataSet>())
{
    // DoLoaded appends its values in this field order, so both must change together.
    FViewData->AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    FViewData->AddField(QStringLiteral("name"), TFieldType::ftWideString, 255);
    FViewData->AddField(QStringLiteral("position"), TFieldType::ftInteger);
    FViewData->AddField(QStringLiteral("values"), TFieldType::ftWideString, 512);
    FViewData->Open();
}

TModelProductOptions::~TModelProductOptions() = default;

QString TModelProductOptions::GetValues(const QString &AName) const
{
    // Locate moves the table's current row although the method is const, so a caller walking
    // through ViewData loses its place.
    if (!FViewData->Active() || !FViewData->Locate(QStringLiteral("name"), AName))
        return QString();
    return FViewData->FieldByName(QStringLiteral("values"))->AsString();
}

QString TModelProductOptions::GetQueryText(const TShopifyID &AProductID)
{
    auto root = TGraphQLObject::Query(QString());
    root->EnterField(QStringLiteral("product"))
        ->AddArgument(QStringLiteral("id"), AProductID)
        ->AddField(QStringLiteral("id"))
        ->EnterField(QStringLiteral("options"))
        ->AddField({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("position"),
                    QStringLiteral("values")});
    return root->ToString();
}

void TModelProductOptions::DoRefresh(const TModelArgs &Args)
{
    const QString id = TModelParams::ParseArgsValue(Args, QStringLiteral("ProductID"));
    // A blank ID is ignored: ProductID keeps its value and the change handler is not called.
    if (id.trimmed().isEmpty())
        return;
    FProductID = id;
    // A product that exists only here has no options in the store yet.
    if (TShopifyIDHelper::IsLocal(FProductID))
        return;
    qel::RunLookupQuery<TShopifyProduct>(
        FRequests, GetApiConnection(), GetQueryText(FProductID), QStringLiteral("product"),
        qel::TLookupHandOver::Sync,
        [this](std::unique_ptr<TShopifyProduct> AProduct, bool ALatest) {
            DoLoaded(std::move(AProduct), ALatest);
        },
        [this] {
            // The handler is looked up when this runs, so one set after the refresh started is
            // still called.
            if (FOnChangeData)
                FOnChangeData(this);
        });
}

void TModelProductOptions::DoLoaded(std::unique_ptr<TShopifyProduct> AProduct, bool ALatest)
{
    // A failed request keeps the rows; so does the reply of a request a newer one replaced.
    if (!AProduct || !ALatest)
        return;
    // The options stay owned by AProduct, which outlives the fill because the refill runs before
    // this method returns.
    qel::RefillTable(*FViewData, [&] {
        for (const auto &option : AProduct->Options())
            if (option)
                FViewData->AppendRecord(
                    {option->ID(), option->Name(), option->Position(), option->ValuesAsStr()});
    });
}
