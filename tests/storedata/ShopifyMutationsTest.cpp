/*
 * Checks the path of a store edit from a changed row to the reply of a mutation. Edited rows
 * become input objects whose JSON text must equal golden files, and a separate suite sends most of
 * those files to the store emulator to see that they are accepted. In the other direction, payload
 * classes are created by mutation name from a registry and loaded from reply fixtures.
 * RegisterMutationPayloads() has to run before such a lookup. The remaining tests cover nullable
 * values, the joining of error messages, the GraphQL document builder and the mutation events.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "Qel.JsonWriter.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.Mutations.h"
#include "StoreEmulator.h"
#include "StoreFixtures.h"

using qel::test::StoreFixture;
using qel::test::StoreFixtureBytes;

namespace {
// Turns a JSON scalar into the variant a database field would hold. Whole numbers are read as
// 32-bit values, so larger ones, such as long ids, have to be written as strings in the case file.
QVariant ToVariant(const qel::TJson &AValue)
{
    if (AValue.is_string())
        return QString::fromStdString(AValue.get<std::string>());
    if (AValue.is_boolean())
        return AValue.get<bool>();
    // Tested before is_number(), which is true for whole numbers as well and would turn 41 into
    // the double 41.0.
    if (AValue.is_number_integer())
        return QVariant::fromValue<qint32>(AValue.get<qint32>());
    if (AValue.is_number())
        return AValue.get<double>();
    // JSON null ends up here as an invalid variant, which stands for a field without a value;
    // arrays and objects do too.
    return QVariant();
}

// An edited row of tests/data/storedata/edited_entities.json: [name, value, modified] each.
std::unique_ptr<TEntityBase> EditedEntity(const qel::TJson &ACase)
{
    auto entity = std::make_unique<TEntityBase>(QStringLiteral("rows"));
    for (const qel::TJson &field : ACase["fields"]) {
        TEntityField *made =
            entity->CreateField(QString::fromStdString(field[0].get<std::string>()));
        made->SetFieldValue(ToVariant(field[1]));
        // Set after the value, so that the flag from the case file has the last word whatever
        // SetFieldValue does to it.
        made->SetIsModified(field[2].get<bool>());
    }
    return entity;
}

// The variables text {"input": ...} of the input filled from the row.
QByteArray VariablesOf(const qel::TJson &ACase)
{
    const std::unique_ptr<TEntityBase> entity = EditedEntity(ACase);
    // The "input" member of the case picks the input class. Anything other than "product" or
    // "variant" is treated as an inventory item, so a misspelt kind shows up as a difference from
    // the golden text.
    const std::string kind = ACase["input"].get<std::string>();
    qel::TJson input;
    if (kind == "product") {
        TShopifyProductInput product;
        // LoadData takes the row with its modified flags, and ToJson() gives the JSON of the
        // resulting input. The other two branches follow the same two steps.
        product.LoadData(*entity);
        input = product.ToJson();
    } else if (kind == "variant") {
        TShopifyProductVariantInput variant;
        variant.LoadData(*entity);
        input = variant.ToJson();
    } else {
        TShopifyInventoryItemUpdateInput item;
        item.LoadData(*entity);
        input = item.ToJson();
    }
    qel::TJson variables = qel::TJson::object();
    variables["input"] = input;
    // The result is text and not a JSON value, since the golden comparison covers key order,
    // escaping and spacing too.
    return qel::JsonToText(variables);
}

// Each name is used three times: as the key of the case in edited_entities.json, as the stem of
// its golden file, such as variant_edit.vars.json, and as the suffix of the test name. A new case
// therefore needs both data entries and a name made of letters, digits and underscores.
const char *const KEditedCases[] = {
    "product_vendor_only",    "product_tags_edited", "product_tags_cleared",
    "product_seo_title_only", "product_full_edit",   "product_description_html",
    "variant_edit",           "variant_unchanged",   "inventory_item_country",
};
} // namespace

class ShopifyInputVariables : public testing::TestWithParam<const char *>
{
};

TEST_P(ShopifyInputVariables, EditedRowGivesTheGoldenVariablesText)
{
    const qel::TJson cases = StoreFixture(QStringLiteral("edited_entities.json"));
    // Guards the const lookup below, which cannot create a missing case.
    ASSERT_TRUE(cases.contains(GetParam()));
    const QByteArray golden =
        StoreFixtureBytes(QString::fromUtf8(GetParam()) + QStringLiteral(".vars.json"));
    // Compared byte for byte. Both sides become std::string so that a failure prints readable
    // text.
    EXPECT_EQ(VariablesOf(cases[GetParam()]).toStdString(), golden.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShopifyInputVariables, testing::ValuesIn(KEditedCases),
                         [](const auto &AInfo) { return std::string(AInfo.param); });

TEST(ShopifyInputs, ToInputJsonLeavesOutEmptyInputsAndUnsetNullables)
{
    TShopifyProductInput input;
    input.SetID(QStringLiteral("gid://shopify/Product/1"));
    // With just the ID set, the other fields are absent from the text: they appear neither as null
    // nor as empty lists or objects.
    EXPECT_EQ(input.ToInputJson(), QStringLiteral(R"({"id":"gid://shopify/Product/1"})"));

    // An edited empty title is sent; the one never edited is not.
    input.SetTitle(QString());
    // Switches the tags off before one is added. Add() does not switch them on again, so the tag
    // stays in the object but is missing from the text.
    input.SetTagsSpecified(false);
    input.Tags().Add(QStringLiteral("kept back"));
    EXPECT_EQ(input.ToInputJson(),
              QStringLiteral(R"({"id":"gid://shopify/Product/1","title":""})"));

    // The JSON keys are not always the accessor names: SetFileName writes "filename" in lower
    // case, while "httpMethod" and "mimeType" keep their inner capital.
    TShopifyStagedUploadInput upload;
    upload.SetFileName(QStringLiteral("bulk_mutation_vars.json"));
    upload.SetHttpMethod(qel::StagedUploadHttpPost);
    upload.SetMimeType(QStringLiteral("text/json"));
    upload.SetResource(qel::StagedUploadBulkMutationVariables);
    EXPECT_EQ(upload.ToInputJson(),
              QStringLiteral(R"({"filename":"bulk_mutation_vars.json","httpMethod":"POST",)"
                             R"("mimeType":"text/json","resource":"BULK_MUTATION_VARIABLES"})"));

    TShopifyInventoryAdjustQuantityInput adjust;
    adjust.SetInventoryLevelId(QStringLiteral("gid://shopify/InventoryLevel/1"));
    // Set second but written first: the output order of the keys does not follow the order of the
    // setter calls. The negative delta, which lowers the quantity, is written as a plain number.
    adjust.SetAvailableDelta(-3);
    EXPECT_EQ(adjust.ToInputJson(),
              QStringLiteral(
                  R"({"availableDelta":-3,"inventoryLevelId":"gid://shopify/InventoryLevel/1"})"));

    // An input counts as empty until its first field is set; a single source is enough to change
    // that.
    TShopifyCreateMediaInput media;
    EXPECT_TRUE(media.IsEmpty());
    media.SetOriginalSource(QStringLiteral("https://x.example/a.png"));
    EXPECT_FALSE(media.IsEmpty());
}

TEST(ShopifyInputs, NullableReadWithoutValueRaises)
{
    TShopifySEOInput seo;
    EXPECT_TRUE(seo.IsEmpty());
    // Reading through Value() raises when nothing was set. The cast to void marks the result as
    // unused on purpose.
    EXPECT_THROW((void)seo.Title().Value(), EInvalidOpException);
    try {
        // The implicit conversion to QString must raise in the same way as Value(). The failure in
        // the next statement is reached only when it does not.
        const QString text = seo.Title();
        ADD_FAILURE() << text.toStdString();
    } catch (const EInvalidOpException &E) {
        // The message text itself is pinned, so changing the wording breaks this test.
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid NULL variant operation"));
    }
    const QString fallback = QStringLiteral("none");
    // A null pointer gives a value that is not set, so the default passed in comes back. With a
    // real pointer the text it points to is returned, and no default is needed.
    EXPECT_EQ(Nullable<QString>::FromPointer(nullptr).ValueOrDefault(fallback), fallback);
    EXPECT_EQ(Nullable<QString>::FromPointer(&fallback).ValueOrDefault(), fallback);
}

// One reply fixture and what its payload must report. Mutation is the key looked up in the
// registry, File the reply to load, and Messages the joined error text, empty on success. Check
// holds further tests on the concrete class and may be null when the common ones are enough.
struct PayloadCase
{
    const char *Name;
    const char *Mutation;
    const char *File;
    bool HasErrors;
    const char *Messages;
    std::function<void(const TShopifyPayload &)> Check;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of PayloadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PayloadCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ShopifyPayloads : public testing::TestWithParam<PayloadCase>
{
protected:
    // Runs once before the first case of the suite. CreatePayload returns null for a name that is
    // not registered, so without this call the cases would depend on some other test having
    // registered them.
    static void SetUpTestSuite() { qel::RegisterMutationPayloads(); }
};

TEST_P(ShopifyPayloads, RegisteredPayloadReadsTheReply)
{
    const PayloadCase &c = GetParam();
    // The concrete class depends on the mutation name alone; the test holds it through the base
    // class.
    std::unique_ptr<TShopifyPayload> payload =
        TShopifyPayload::CreatePayload(QString::fromUtf8(c.Mutation));
    ASSERT_TRUE(payload) << c.Mutation;
    payload->LoadFromJson(StoreFixture(QString::fromUtf8(c.File)));
    EXPECT_EQ(payload->HasErrors(), c.HasErrors);
    EXPECT_EQ(payload->ErrorMesages(), QString::fromUtf8(c.Messages));
    // An empty std::function converts to false; calling it would throw, so rows with nullptr stop
    // here.
    if (c.Check)
        c.Check(*payload);
}

// Gives a checked view of the payload as its concrete class. A wrong class in the registry raises
// an exception, which GoogleTest reports as a failure of that case, rather than leading to a null
// dereference. The reference is valid as long as the payload.
template <class T> const T &As(const TShopifyPayload &APayload)
{
    const T *typed = dynamic_cast<const T *>(&APayload);
    if (!typed)
        throw std::runtime_error("payload of another class");
    return *typed;
}

// The rows pair accepted replies with refused ones. ASSERT macros inside the Check lambdas leave
// just the lambda, which is enough here because Check is the last step of the test.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopifyPayloads,
    testing::Values(
        PayloadCase{"ProductUpdate", "productUpdate", "payload_productUpdate.json", false, "",
                    [](const TShopifyPayload &P) {
                        const auto &p = As<TShopifyProductUpdatePayload>(P);
                        EXPECT_EQ(p.Product().Vendor(), QStringLiteral("Lakeside"));
                        EXPECT_EQ(p.Product().TagsAsStr(), QStringLiteral("featured"));
                    }},
        PayloadCase{"ProductUpdateRefused", "productUpdate", "payload_productUpdate_errors.json",
                    true, "Title can't be blank",
                    [](const TShopifyPayload &P) {
                        const auto &p = As<TShopifyProductUpdatePayload>(P);
                        // After a refusal Product() still returns an object, so callers test
                        // IsEmpty() instead of looking for a null pointer.
                        EXPECT_TRUE(p.Product().IsEmpty());
                        EXPECT_EQ(p.UserErrors().Items(0)->Field(),
                                  qel::TList<QString>{QStringLiteral("title")});
                    }},
        PayloadCase{"ProductCreate", "productCreate", "payload_productCreate.json", false, "",
                    [](const TShopifyPayload &P) {
                        // Creating a product shares its payload class with updating one, hence the
                        // cast to the update payload.
                        const auto &p = As<TShopifyProductUpdatePayload>(P);
                        EXPECT_EQ(p.Product().Title(), QStringLiteral("Fresh Lamp"));
                        EXPECT_FALSE(p.Product().IsEmpty());
                    }},
        PayloadCase{"ProductDelete", "productDelete", "payload_productDelete.json", false, "",
                    [](const TShopifyPayload &P) {
                        EXPECT_EQ(As<TShopifyProductDeletePayload>(P).DeletedProductID(),
                                  QStringLiteral("gid://shopify/Product/7100000000114"));
                    }},
        PayloadCase{"ProductVariantUpdate", "productVariantUpdate",
                    "payload_productVariantUpdate.json", false, "",
                    [](const TShopifyPayload &P) {
                        const auto &v = As<TShopifyProductVariantUpdatePayload>(P).ProductVariant();
                        EXPECT_EQ(v.Sku(), QStringLiteral("SKU-NEW"));
                        EXPECT_EQ(v.Price(), QStringLiteral("12.50"));
                        EXPECT_FALSE(v.InventoryItem().UnitCost().CurrencyCode().isEmpty());
                    }},
        PayloadCase{"ProductCreateMedia", "productCreateMedia", "payload_productCreateMedia.json",
                    false, "",
                    [](const TShopifyPayload &P) {
                        // Media() is a plain list here, read with Items(), whereas the media of a
                        // product are a connection with edges.
                        const auto &media = As<TShopifyProductCreateMediaPayload>(P).Media();
                        ASSERT_EQ(media.Count(), 3);
                        EXPECT_EQ(media.Items(2)->MediaContentType(), qel::MediaContentModel3D);
                        EXPECT_EQ(media.Items(0)->Status(), QStringLiteral("UPLOADED"));
                    }},
        PayloadCase{"ProductDeleteMedia", "productDeleteMedia", "payload_productDeleteMedia.json",
                    false, "",
                    [](const TShopifyPayload &P) {
                        const auto &p = As<TShopifyProductDeleteMediaPayload>(P);
                        EXPECT_EQ(p.DeletedMediaIds(), qel::TList<QString>{QStringLiteral(
                                                           "gid://shopify/Video/30000000000043")});
                        EXPECT_EQ(p.Product().Title(), QStringLiteral("Wild Candle 1"));
                    }},
        PayloadCase{"ProductDeleteMediaRefused", "productDeleteMedia",
                    "payload_productDeleteMedia_errors.json", true,
                    "Media id gid://shopify/MediaImage/1 does not exist", nullptr},
        PayloadCase{"StagedUploadsCreate", "stagedUploadsCreate",
                    "payload_stagedUploadsCreate.json", false, "",
                    [](const TShopifyPayload &P) {
                        const auto &p = As<TShopifyStagedUploadsCreatePayload>(P);
                        EXPECT_FALSE(p.IsEmpty());
                        ASSERT_EQ(p.StagedTargets().Count(), 1);
                        const TShopifyStagedTargets &target = *p.StagedTargets().Items(0);
                        // The key found among the parameters ends with the uploaded file name, and
                        // the resource URL ends with that key, so the two parts of the reply agree
                        // with each other.
                        EXPECT_TRUE(target.GetKeyUrl().endsWith(QStringLiteral("/photo.png")));
                        EXPECT_TRUE(target.ResourceUrl().endsWith(target.GetKeyUrl()));
                    }},
        PayloadCase{"InventoryItemUpdate", "inventoryItemUpdate",
                    "payload_inventoryItemUpdate.json", false, "", nullptr},
        PayloadCase{"InventoryAdjustQuantity", "inventoryAdjustQuantity",
                    "payload_inventoryAdjustQuantity.json", false, "",
                    [](const TShopifyPayload &P) {
                        // The pointer belongs to the payload, which the calling test keeps alive
                        // until after Check returns.
                        const auto *level =
                            As<TShopifyInventoryAdjustQuantityPayload>(P).InventoryLevel();
                        ASSERT_NE(level, nullptr);
                        EXPECT_EQ(level->Available(), 44);
                    }},
        PayloadCase{
            "InventoryActivate", "inventoryActivate", "payload_inventoryActivate.json", false, "",
            [](const TShopifyPayload &P) {
                EXPECT_NE(As<TShopifyInventoryActivatePayload>(P).InventoryLevel(), nullptr);
            }},
        PayloadCase{"InventoryDeactivateRefused", "inventoryDeactivate",
                    "payload_inventoryDeactivate.json", true, "Inventory level does not exist",
                    nullptr},
        PayloadCase{"BulkOperationRunQuery", "bulkOperationRunQuery",
                    "payload_bulkOperationRunQuery.json", false, "",
                    [](const TShopifyPayload &P) {
                        // The operation is a pointer, set when the run was accepted. The refused
                        // mutation below has null in its place, so it must be tested before use.
                        const auto *op =
                            As<TShopifyBulkOperationRunQueryPayload>(P).BulkOperation();
                        ASSERT_NE(op, nullptr);
                        EXPECT_EQ(op->Status(), QStringLiteral("CREATED"));
                        EXPECT_EQ(op->Type(), qel::BulkOperationQuery);
                    }},
        PayloadCase{"BulkOperationRunMutationRefused", "bulkOperationRunMutation",
                    "payload_bulkOperationRunMutation.json", true,
                    "The JSONL file could not be found. Try uploading the file again, and check "
                    "that you've entered the URL correctly for the stagedUploadPath mutation "
                    "argument.",
                    [](const TShopifyPayload &P) {
                        const auto &p = As<TShopifyBulkOperationRunMutationPayload>(P);
                        EXPECT_EQ(p.BulkOperation(), nullptr);
                        // Besides the message the error carries a code, a shorter value to branch
                        // on than the long sentence expected above.
                        EXPECT_EQ(p.UserErrors().Items(0)->Code(), QStringLiteral("NO_SUCH_FILE"));
                    }}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(ShopifyPayloadRegistry, NamesAreCaseSensitiveAndRegisteredInOrder)
{
    // Called twice on purpose: registering again must not disturb the order of the names or repeat
    // one among those compared below.
    qel::RegisterMutationPayloads();
    qel::RegisterMutationPayloads();
    // The name differs from "productUpdate" by one capital. Both the class lookup and the creation
    // answer with null instead of raising.
    EXPECT_EQ(TShopifyPayload::GetPayloadClass(QStringLiteral("productupdate")), nullptr);
    EXPECT_EQ(TShopifyPayload::CreatePayload(QStringLiteral("productupdate")), nullptr);
    EXPECT_EQ(TShopifyPayload::GetPayloadClass(QStringLiteral("productUpdate")),
              TShopifyPayload::GetPayloadClass(QStringLiteral("productCreate")));
    const QStringList expected{
        QStringLiteral("productCreate"),           QStringLiteral("productUpdate"),
        QStringLiteral("productDelete"),           QStringLiteral("productVariantUpdate"),
        QStringLiteral("productCreateMedia"),      QStringLiteral("productDeleteMedia"),
        QStringLiteral("stagedUploadsCreate"),     QStringLiteral("inventoryItemUpdate"),
        QStringLiteral("inventoryAdjustQuantity"), QStringLiteral("inventoryActivate"),
        QStringLiteral("inventoryDeactivate"),     QStringLiteral("bulkOperationRunMutation"),
        QStringLiteral("bulkOperationRunQuery")};
    // Only the leading names are compared, so further payloads registered after these thirteen do
    // not break the test.
    EXPECT_EQ(TShopifyPayload::RegisteredNames().mid(0, expected.size()), expected);
}

TEST(ShopifyPayloadRegistry, TwoUserErrorsJoinWithCrLfAndEmptyMessagesAddNothing)
{
    TShopifyUserErrorsPayload payload;
    // Of three errors the middle one has an empty message. It adds neither text nor a line break,
    // so the result is "First\r\nSecond" and not "First\r\n\r\nSecond". A null field list is
    // accepted as well.
    payload.LoadFromJson(
        qel::TJson::parse(R"({"userErrors":[{"field":["a"],"message":"First"},{"message":""},)"
                          R"({"field":null,"message":"Second"}]})"));
    EXPECT_TRUE(payload.HasErrors());
    EXPECT_EQ(payload.ErrorMesages(), QStringLiteral("First\r\nSecond"));

    // The media delete payload does not read the ordinary key.
    TShopifyProductDeleteMediaPayload media;
    media.LoadFromJson(qel::TJson::parse(R"({"userErrors":[{"message":"x"}]})"));
    // The refused productDeleteMedia row above does report errors with this class, so it takes
    // them from another key of the reply.
    EXPECT_FALSE(media.HasErrors());
}

TEST(ShopifyMutation, DocumentHelpersAndEvents)
{
    // EnterField moves the chain into the new field, so the argument and the user errors are added
    // there. ExitField returns to the mutation, and ToString then writes the whole document with
    // the variable declaration.
    const QString text =
        TGraphQLObject::Mutation(QStringLiteral("inventoryItemUpdate"))
            ->AddVariable(QStringLiteral("id"),
                          TGraphQLObjectHelper::NonNullType(QStringLiteral("ID")))
            ->EnterField(QStringLiteral("inventoryItemUpdate"))
            ->AddArgument(QStringLiteral("id"), TGQLParam(QStringLiteral("id")))
            ->Add([](TGraphQLObject *AObject) { TGraphQLObjectHelper::AddUserErrors(AObject); })
            ->ExitField()
            ->ToString();
    // NonNullType adds the exclamation mark, turning ID into ID!, and the document builder puts
    // the dollar sign before the variable name.
    EXPECT_TRUE(text.contains(QStringLiteral("$id: ID!"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("userErrors { field message }")))
        << text.toStdString();

    // The least that makes the abstract class usable: both overrides do nothing, so the test can
    // raise the events by hand without sending a request.
    class TTestMutation final : public TShopifyMutation
    {
    public:
        void Execute() override {}
        void WaitFor() override {}
    };
    TTestMutation mutation;
    EXPECT_TRUE(mutation.ID().isEmpty());
    // Neither handler is set yet. Both calls must pass quietly, DoFinish even with a null payload.
    mutation.DoError(QStringLiteral("nobody listens"));
    mutation.DoFinish(nullptr);
    QString error;
    TShopifyPayload *finished = nullptr;
    mutation.SetOnError([&](TShopifyMutation *, const QString &AMessage) { error = AMessage; });
    mutation.SetOnFinish(
        [&](TShopifyMutation *, TShopifyPayload *APayload) { finished = APayload; });
    TShopifyUserErrorsPayload payload;
    mutation.DoError(QStringLiteral("refused"));
    mutation.DoFinish(&payload);
    EXPECT_EQ(error, QStringLiteral("refused"));
    // Compares addresses: the handler receives the very payload given to DoFinish, not a copy.
    EXPECT_EQ(finished, &payload);
}

// The golden variables are what the store accepts.
class EmuShopifyInputVariables : public qel::StoreEmulatorTest
{
protected:
    // The catalogue the fixtures were recorded from.
    static void SetUpTestSuite()
    {
        // The golden variables hold fixed ids. Another number of products or another seed may give
        // a catalogue in which those ids are absent, and the store would then refuse the edits.
        qel::StoreEmulatorOptions options;
        options.Products = 20;
        options.Seed = 1;
        StartSuite(options);
    }
};

TEST_F(EmuShopifyInputVariables, GoldenVariablesAreAcceptedByTheStore)
{
    const QString productUpdate = QStringLiteral(
        "mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) "
        "{ product { id vendor tags seo { title description } } userErrors { field message } } }");
    const QString variantUpdate = QStringLiteral(
        "mutation productVariantUpdate($input: ProductVariantInput!) { productVariantUpdate("
        "input: $input) { productVariant { id weightUnit price } userErrors { field message } } }");
    // Six of the nine golden files are sent, one after the other, to the same running store, so
    // each edit meets what the earlier ones left behind.
    for (const char *golden :
         {"product_vendor_only", "product_tags_edited", "product_seo_title_only",
          "product_description_html", "variant_edit", "variant_unchanged"}) {
        // The prefix of the case name selects the mutation: "variant_edit" goes to
        // productVariantUpdate, "product_tags_edited" to productUpdate. The same choice names the
        // payload read from the reply below.
        const bool variant = QByteArray(golden).startsWith("variant");
        // The golden text is the complete variables object, with "input" as its top-level member,
        // so it is sent as it stands.
        const QJsonObject variables =
            QJsonDocument::fromJson(
                StoreFixtureBytes(QString::fromUtf8(golden) + QStringLiteral(".vars.json")))
                .object();
        const QJsonObject reply =
            Emulator().GraphQL(variant ? variantUpdate : productUpdate, variables);
        ASSERT_FALSE(reply.isEmpty()) << golden;
        // GraphQL reports a document or variables that do not fit the schema in a top-level
        // "errors" member, apart from the userErrors in which the mutation refuses a value. Both
        // have to be checked.
        EXPECT_FALSE(reply.contains(QStringLiteral("errors")))
            << golden << QJsonDocument(reply).toJson().toStdString();
        const QJsonObject payload =
            reply[QStringLiteral("data")]
                .toObject()[QString::fromUtf8(variant ? "productVariantUpdate" : "productUpdate")]
                .toObject();
        // Qt reads a missing member as an empty array, so this check alone would also pass for a
        // reply without a payload. The two checks before it are needed to rule out an empty or
        // rejected reply.
        EXPECT_TRUE(payload[QStringLiteral("userErrors")].toArray().isEmpty())
            << golden << QJsonDocument(reply).toJson().toStdString();
    }
}
