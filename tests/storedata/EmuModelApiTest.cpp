/*
 * Saves edited rows through the API models for products, variants, inventory and media, then
 * checks both the calls that were sent and what the store emulator holds afterwards. A test builds
 * a row with Edited and hands it to a model, whose methods queue the work and return; the results
 * count once WaitIdle has come back. Requests made while preparing the store are cleared from the
 * log first, because many tests compare the exact calls. Store values are read back by NodeField,
 * reported failures by Errors, and the models' handlers record into locals of the test.
 */
#include <algorithm>

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MutationTestFixture.h"
#include "Shopify.Model.API.InventoryItem.h"
#include "Shopify.Model.API.InventoryLevels.h"
#include "Shopify.Model.API.Product.Media.h"
#include "Shopify.Model.API.Product.h"
#include "Shopify.Model.API.Variant.h"
#include "Shopify.Model.Entity.h"
#include "Shopify.ViewModel.InventoryLevels.h"
#include "TestTexts.h"
#include "ViewModelTestRecorder.h"

namespace {
using qel::Texts;
using qel::test::TRecordedCall;

// An edited row: the ID as loaded, the other values as the merchant changed them.
template <class E>
std::unique_ptr<E> Edited(const QString &ATable, const QString &AID,
                          std::initializer_list<std::pair<const char *, QVariant>> AModified,
                          std::initializer_list<std::pair<const char *, QVariant>> ALoaded = {})
{
    // Builds the row in three steps: the ID, the loaded values, then the changed values. The first
    // two go in without the modified flag, so a model can use them as knowledge about the row
    // without taking them for changes.
    auto entity = std::make_unique<E>(ATable);
    entity->CreateField(QStringLiteral("id"))->SetFieldValue(AID);
    for (const auto &[name, value] : ALoaded)
        entity->CreateField(QString::fromUtf8(name))->SetFieldValue(value);
    // The modified flag is what turns a value into something to send. With sku in this list and
    // inventory_item_id among the loaded values, a variant save sends the sku and uses the item ID
    // just to find its target.
    for (const auto &[name, value] : AModified) {
        TEntityField *field = entity->CreateField(QString::fromUtf8(name));
        field->SetFieldValue(value);
        field->SetIsModified(true);
    }
    return entity;
}

// Gives the input variable as a plain JSON value, since it is an object for productUpdate but an
// array for stagedUploadsCreate. For a call that was not made, value(0) yields a default record
// and this an undefined value, so the comparison after it fails without reading out of range.
QJsonValue Input(const TRecordedCall &ACall)
{
    return ACall.Variables[QStringLiteral("input")];
}

class EmuModelApi : public qel::test::EmuMutationTest
{
protected:
    // Joins the reported errors into the failure text, so a failing test shows the reason. It
    // belongs after WaitIdle, as errors of queued work are not there earlier.
    void ExpectNoErrors()
    {
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join(QLatin1Char('\n')).toStdString();
    }

    // Writes the SEO pair straight into the store, past the model under test, to fix the state
    // before a save. Either half may be a JSON null, which is sent as such. The call is a request
    // like others, so callers clear the log after it.
    static void SetStoreSeo(const QString &AID, const QJsonValue &ATitle,
                            const QJsonValue &ADescription)
    {
        const QJsonObject reply = Emulator().GraphQL(
            QStringLiteral("mutation U($input: ProductInput!) { productUpdate(input: $input) { "
                           "userErrors { message } } }"),
            QJsonObject{
                {QStringLiteral("input"),
                 QJsonObject{{QStringLiteral("id"), AID},
                             {QStringLiteral("seo"),
                              QJsonObject{{QStringLiteral("title"), ATitle},
                                          {QStringLiteral("description"), ADescription}}}}}});
        // A fatal assert in a helper ends just the helper; gtest marks the test as failed and the
        // caller runs on.
        ASSERT_TRUE(reply[QStringLiteral("data")][QStringLiteral("productUpdate")]
                         [QStringLiteral("userErrors")]
                             .toArray()
                             .isEmpty());
    }
    // Returns the pair as JSON and not as texts, so that a caller can still tell a null half from
    // an empty one.
    static QJsonValue StoreSeo(const QString &AID)
    {
        return NodeField(AID, QStringLiteral("Product"),
                         QStringLiteral("seo { title description }"))[QStringLiteral("seo")];
    }
    // The available quantity of a level in the store.
    static int StoreAvailable(const QString &ALevelID)
    {
        // A missing or non-numeric quantity becomes -1, so a level that could not be read does not
        // pass for one with no stock.
        return NodeField(ALevelID, QStringLiteral("InventoryLevel"),
                         QStringLiteral("available"))[QStringLiteral("available")]
            .toInt(-1);
    }
    // The first level of an inventory item as the inventory-levels view model loads it.
    void LoadLevels(TViewModelInventoryLevels &AModel, const QString &AItemID)
    {
        // The recorder is attached before Refresh, so the event that ends the load cannot be
        // missed. Refresh returns before the rows are there, hence the wait for one vmDataShown.
        // The view is left on its first record, whose fields the tests then read directly.
        qel::test::TViewModelRecorder recorder(AModel);
        AModel.Refresh({{QStringLiteral("InventoryID"), AItemID}});
        ASSERT_TRUE(
            TMainThread::WaitFor([&] { return recorder.Count(qel::vmDataShown) == 1; }, 30000));
        ASSERT_GT(AModel.ViewData()->RecordCount(), 0);
        AModel.ViewData()->First();
    }
};

// ---- products ---------------------------------------------------------------------------------

struct TCreateCase
{
    // Serves two suites: creating a product, and deleting a draft whose create is still pending.
    // Title is what goes to the store, and Created says whether the store accepts it.
    const char *Name;
    const char *Title;
    bool Created;
};

// The second title is refused by the store itself and not by the model, so both rows lead to one
// productCreate call.
const TCreateCase cCreateCases[] = {
    {"TitledProductIsCreatedAndAnnounced", "Brand new lamp", true},
    {"RefusedProductIsNotAnnounced", "", false},
};

class EmuModelApiCreate : public EmuModelApi, public ::testing::WithParamInterface<TCreateCase>
{
};

// A row with a temporary ID such as "newid_42" has no counterpart in the store yet. The model must
// leave that ID out of the input and give it back as AOldID together with the created product, so
// that the listener can match the two.
TEST_P(EmuModelApiCreate, NewRowIsSentAsProductCreateWithoutID)
{
    const TCreateCase &c = GetParam();
    TModelProductApiData model;
    QString oldID;
    QString newID;
    QString newTitle;
    int announced = 0;
    // The values are copied out of AProduct inside the handler, so the asserts further down do not
    // depend on how long the object lives. The counter catches a second announcement as well as a
    // missing one.
    model.SetOnNewProduct(
        [&](TModelProductApiData *, const TShopifyID &AOldID, TShopifyProduct *AProduct) {
            EXPECT_TRUE(TMainThread::IsMainThread());
            ++announced;
            oldID = AOldID;
            newID = AProduct->ID();
            newTitle = AProduct->Title();
        });
    auto entity = Edited<TEntityProduct>(QStringLiteral("products"), QStringLiteral("newid_42"),
                                         {{"title", QString::fromUtf8(c.Title)}});
    // A true result means that the save was accepted for sending, not that it succeeded: the
    // refused title gets true here as well, and its error appears after the wait.
    ASSERT_TRUE(model.Update(entity.get()));
    ASSERT_TRUE(WaitIdle());

    const QList<TRecordedCall> creates = CallsOf(QStringLiteral("productCreate"));
    ASSERT_EQ(creates.size(), 1);
    EXPECT_FALSE(Input(creates[0]).toObject().contains(QStringLiteral("id")));
    EXPECT_EQ(Input(creates[0])[QStringLiteral("title")].toString(), QString::fromUtf8(c.Title));
    EXPECT_EQ(announced, c.Created ? 1 : 0);
    if (c.Created) {
        ExpectNoErrors();
        EXPECT_EQ(oldID, QStringLiteral("newid_42"));
        EXPECT_TRUE(newID.startsWith(QLatin1String("gid://shopify/Product/")));
        EXPECT_EQ(newTitle, QString::fromUtf8(c.Title));
    } else {
        // The message names the product and what was not done, then the store's reason.
        EXPECT_EQ(Errors(),
                  QStringList{QStringLiteral(
                      "A product without a title was not created: Title can't be blank")});
    }
}

// The case's Name becomes part of the gtest name, so it must be unique within the table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EmuModelApiCreate, ::testing::ValuesIn(cCreateCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Both saves carry the temporary ID, but the second must reach the store under the ID that the
// first one brings back. The update therefore has to wait for the create's reply; sent at once it
// would name a product the store does not know, and sent as a create it would make a second
// product.
TEST_F(EmuModelApi, SaveWhileTheCreateIsPendingBecomesAnUpdateOfTheNewProduct)
{
    TModelProductApiData model;
    QString newID;
    model.SetOnNewProduct([&](TModelProductApiData *, const TShopifyID &,
                              TShopifyProduct *AProduct) { newID = AProduct->ID(); });
    const QString temp = QStringLiteral("newid_7");
    auto first = Edited<TEntityProduct>(QStringLiteral("products"), temp,
                                        {{"title", QStringLiteral("Held")}});
    auto second = Edited<TEntityProduct>(QStringLiteral("products"), temp,
                                         {{"vendor", QStringLiteral("Later Co")}});
    ASSERT_TRUE(model.Update(first.get()));
    ASSERT_TRUE(model.Update(second.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();

    // The order matters as much as the names: one create, then one update, with no second create
    // for the same draft.
    EXPECT_EQ(CallNames(), Texts({"productCreate", "productUpdate"}));
    ASSERT_FALSE(newID.isEmpty());
    const TRecordedCall update = CallsOf(QStringLiteral("productUpdate")).value(0);
    EXPECT_EQ(Input(update)[QStringLiteral("id")].toString(), newID);
    EXPECT_EQ(Input(update)[QStringLiteral("vendor")].toString(), QStringLiteral("Later Co"));
    // The title comes from the first save and the vendor from the second. Finding both on one
    // product shows that the later save neither got lost nor overwrote the earlier one.
    const QJsonValue stored =
        NodeField(newID, QStringLiteral("Product"), QStringLiteral("title vendor"));
    EXPECT_EQ(stored[QStringLiteral("title")].toString(), QStringLiteral("Held"));
    EXPECT_EQ(stored[QStringLiteral("vendor")].toString(), QStringLiteral("Later Co"));
}

// One changed half of the SEO pair and a list of tags travel in a single productUpdate. The
// description is given as a loaded value, so the model can complete the pair from the row itself.
TEST_F(EmuModelApi, StoreProductSaveIsAProductUpdate)
{
    const QString id = StoreProducts(1).value(0).ID;
    Emulator().ClearRequests();
    TModelProductApiData model;
    auto entity = Edited<TEntityProduct>(
        QStringLiteral("products"), id,
        {{"tags", QStringLiteral("red,blue")}, {"seo_title", QStringLiteral("Lamp")}},
        {{"seo_description", QStringLiteral("A lamp")}});
    ASSERT_TRUE(model.Update(entity.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();
    const QList<TRecordedCall> updates = CallsOf(QStringLiteral("productUpdate"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(Input(updates[0])[QStringLiteral("id")].toString(), id);
    EXPECT_TRUE(updates[0].Query.contains(QLatin1String("seo { title description }")));
    // The row holds the tags as one text, "red,blue", while the store keeps a list; two entries
    // show that the text was split at the comma.
    EXPECT_EQ(
        NodeField(id, QStringLiteral("Product"), QStringLiteral("tags"))[QStringLiteral("tags")]
            .toArray()
            .size(),
        2);
}

// The ID "mass_editor" stands for no product; the targets come from SetSelected. Of the four
// selected IDs, "newid_5" is a draft that the store does not know, so it has to drop out, leaving
// three lines in the upload and one bulk run.
TEST_F(EmuModelApi, MassEditOfThreeProductsIsOneBulkRunWithALinePerProduct)
{
    const auto products = StoreProducts(3);
    ASSERT_EQ(products.size(), 3);
    Emulator().ClearRequests();
    TModelProductApiData model;
    auto entity = Edited<TEntityProduct>(QStringLiteral("products"), QStringLiteral("mass_editor"),
                                         {{"vendor", QStringLiteral("Mass Co")}});
    entity->SetSelected(
        {products[0].ID, QStringLiteral("newid_5"), products[1].ID, products[2].ID});
    ASSERT_TRUE(model.Update(entity.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();

    EXPECT_EQ(CallsOf(QStringLiteral("bulkOperationRunMutation")).size(), 1);
    const TRecordedCall upload = CallsOf(QStringLiteral("POST /__staged/upload")).value(0);
    // The line is compared as raw text with its line feed, because a bulk upload is read as one
    // JSON object per line. For each product it holds the ID and the vendor alone, so no unchanged
    // field is written over.
    for (const auto &product : products)
        EXPECT_TRUE(upload.Body.contains(
            QStringLiteral("{\"input\":{\"id\":\"%1\",\"vendor\":\"Mass Co\"}}\n").arg(product.ID)))
            << upload.Body.toStdString();
    EXPECT_FALSE(upload.Body.contains(QLatin1String("newid_5")));
    for (const auto &product : products)
        EXPECT_EQ(NodeField(product.ID, QStringLiteral("Product"),
                            QStringLiteral("vendor"))[QStringLiteral("vendor")]
                      .toString(),
                  QStringLiteral("Mass Co"));
}

// The title is changed for three products at once, but each one's description must survive. The
// model looks for the other half in the shown rows first, then in the cache, and leaves it out
// when neither knows it. Expected are "Cached text 0" for product 0, "Shown text 1" for product 1
// although the cache says "Cached text 1", and the store's own "Store text 2" for product 2.
TEST_F(EmuModelApi, MassEditOfOneSeoHalfSendsEachProductsOwnOtherHalf)
{
    const auto products = StoreProducts(4);
    ASSERT_EQ(products.size(), 4);
    // Numbered texts make a description that ends up on the wrong product visible. The cache and
    // the shown rows get other words than the store, so the result also tells which source was
    // used.
    for (int i = 0; i < 4; ++i)
        SetStoreSeo(products[i].ID, QStringLiteral("Old %1").arg(i),
                    QStringLiteral("Store text %1").arg(i));
    // Product 0 is known from the cache, 1 from its shown row (before its cache row), 2 from
    // nowhere; 3 is not selected.
    ASSERT_TRUE(Data().ExecSQL(
        QStringLiteral("INSERT INTO products (id, seo_description) VALUES (?, ?), (?, ?)"),
        {products[0].ID, QStringLiteral("Cached text 0"), products[1].ID,
         QStringLiteral("Cached text 1")}));
    // Declared before the model, so it is destroyed after it; the model is given a pointer to this
    // data set.
    TQelDataSet shown;
    shown.AddField(QStringLiteral("id"), TFieldType::ftWideString, 64);
    shown.AddField(QStringLiteral("seo_description"), TFieldType::ftWideMemo);
    shown.Open();
    shown.AppendRecord({products[3].ID, QStringLiteral("Shown text 3")});
    shown.AppendRecord({products[1].ID, QStringLiteral("Shown text 1")});
    // The cursor rests on the row of product 3, which is not selected. The model has to find
    // product 1 in the second row and leave the cursor alone, since moving it would move the
    // merchant's current row; the RecNo check at the end covers this.
    shown.First();
    Emulator().ClearRequests();

    TModelProductApiData model;
    model.SetViewData(&shown);
    // The mass-edit record: blank but for the one field the merchant changed.
    auto entity = Edited<TEntityProduct>(QStringLiteral("products"), QStringLiteral("mass_editor"),
                                         {{"seo_title", QStringLiteral("Mass title")}},
                                         {{"seo_description", QString()}});
    entity->SetSelected({products[0].ID, products[1].ID, products[2].ID});
    ASSERT_TRUE(model.Update(entity.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();

    const QStringList expected{QStringLiteral("Cached text 0"), QStringLiteral("Shown text 1"),
                               QStringLiteral("Store text 2"), QStringLiteral("Store text 3")};
    // The first three products get the new title. The last one keeps "Old 3" and "Store text 3",
    // as it was in the shown rows but not in the selection.
    for (int i = 0; i < 4; ++i) {
        const QJsonValue seo = StoreSeo(products[i].ID);
        EXPECT_EQ(seo[QStringLiteral("title")].toString(),
                  i < 3 ? QStringLiteral("Mass title") : QStringLiteral("Old 3"));
        EXPECT_EQ(seo[QStringLiteral("description")].toString(), expected[i]) << i;
    }
    // For product 2 the description key is missing altogether. A null or empty text there would be
    // a value of its own and would replace "Store text 2".
    const QString upload = CallsOf(QStringLiteral("POST /__staged/upload")).value(0).Body;
    EXPECT_TRUE(upload.contains(
        QStringLiteral("{\"input\":{\"id\":\"%1\",\"seo\":{\"title\":\"Mass title\"}}}\n")
            .arg(products[2].ID)))
        << upload.toStdString();
    EXPECT_EQ(shown.RecNo(), 1); // read in place
}

// The SEO pair travels whole; its other half goes as the store has it, a null one as null.
struct TSeoCase
{
    // Each case fixes the pair in the store, changes one half in the row and says what the input
    // and the store must hold for the other. JSON values are used where null and empty text must
    // stay apart.
    const char *Name;
    QJsonValue StoreTitle, StoreDescription; // before the save
    const char *Edited;                      // the half the merchant changed
    QVariant EditedValue;
    QVariant OtherLoaded; // the other half as the row holds it
    QJsonValue SentOther; // what the input carries for it
    QJsonValue ExpectedTitle, ExpectedDescription;
};

// The rows differ in how the untouched half is known: an invalid QVariant and a QVariant around a
// null QString both have to go out as JSON null. A title the merchant cleared is a different
// matter: it is a text without characters and must arrive as that, not as null.
const TSeoCase cSeoCases[] = {
    {"NullTitleStaysNullWhenTheDescriptionChanges", QJsonValue::Null, QStringLiteral("Old text"),
     "seo_description", QStringLiteral("New text"), QVariant(), QJsonValue::Null, QJsonValue::Null,
     QStringLiteral("New text")},
    {"TitleReadAsANullTextStaysNull", QJsonValue::Null, QStringLiteral("Old text"),
     "seo_description", QStringLiteral("New text"), QVariant(QString()), QJsonValue::Null,
     QJsonValue::Null, QStringLiteral("New text")},
    {"ClearedTitleArrivesEmpty", QStringLiteral("Old title"), QStringLiteral("Old text"),
     "seo_title", QString(QLatin1String("")), QStringLiteral("Old text"),
     QStringLiteral("Old text"), QString(QLatin1String("")), QStringLiteral("Old text")},
    {"NullDescriptionStaysNullWhenTheTitleChanges", QStringLiteral("Old title"), QJsonValue::Null,
     "seo_title", QStringLiteral("New title"), QVariant(), QJsonValue::Null,
     QStringLiteral("New title"), QJsonValue::Null},
};

class EmuModelApiSeo : public EmuModelApi, public ::testing::WithParamInterface<TSeoCase>
{
};

TEST_P(EmuModelApiSeo, TheOtherHalfGoesAsStored)
{
    const TSeoCase &c = GetParam();
    const QString id = StoreProducts(1).value(0).ID;
    SetStoreSeo(id, c.StoreTitle, c.StoreDescription);
    Emulator().ClearRequests();
    // The contents are compared, because two equal literals need not share one address. The result
    // picks both the row's column and the input's key for the other half: an edit of seo_title
    // makes them seo_description and description.
    const bool editsTitle = qstrcmp(c.Edited, "seo_title") == 0;
    const char *other = editsTitle ? "seo_description" : "seo_title";
    TModelProductApiData model;
    auto entity = Edited<TEntityProduct>(QStringLiteral("products"), id,
                                         {{c.Edited, c.EditedValue}}, {{other, c.OtherLoaded}});
    ASSERT_TRUE(model.Update(entity.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();

    const QList<TRecordedCall> updates = CallsOf(QStringLiteral("productUpdate"));
    ASSERT_EQ(updates.size(), 1);
    const QJsonObject sent = Input(updates[0])[QStringLiteral("seo")].toObject();
    const QString otherKey = editsTitle ? QStringLiteral("description") : QStringLiteral("title");
    // Presence is checked apart from the value: a half that is left out and a half sent as null
    // are different requests.
    ASSERT_TRUE(sent.contains(otherKey)) << updates[0].Body.toStdString();
    EXPECT_EQ(sent[otherKey], c.SentOther) << updates[0].Body.toStdString();
    const QJsonValue stored = StoreSeo(id);
    // The values are compared as JSON and not through toString, which would turn a null into an
    // empty text and let the two pass for each other.
    EXPECT_EQ(stored[QStringLiteral("title")], c.ExpectedTitle);
    EXPECT_EQ(stored[QStringLiteral("description")], c.ExpectedDescription);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuModelApiSeo, ::testing::ValuesIn(cSeoCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// The counterpart for several products: here the other half is known, and known to be null, so it
// is sent as null and not left out.
TEST_F(EmuModelApi, MassEditOfOneSeoHalfKeepsANullOtherHalfNull)
{
    const auto products = StoreProducts(2);
    ASSERT_EQ(products.size(), 2);
    for (const auto &product : products) {
        SetStoreSeo(product.ID, QStringLiteral("Old title"), QJsonValue::Null);
        // A cache row with NULL in it is knowledge, unlike a missing row. Without this insert the
        // products would be in the position of product 2 in the earlier mass edit, whose
        // description key was left out.
        ASSERT_TRUE(Data().ExecSQL(
            QStringLiteral("INSERT INTO products (id, seo_description) VALUES (?, NULL)"),
            {product.ID}));
    }
    Emulator().ClearRequests();
    TModelProductApiData model;
    auto entity = Edited<TEntityProduct>(QStringLiteral("products"), QStringLiteral("mass_editor"),
                                         {{"seo_title", QStringLiteral("Mass title")}},
                                         {{"seo_description", QVariant()}});
    entity->SetSelected({products[0].ID, products[1].ID});
    ASSERT_TRUE(model.Update(entity.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();

    const QString upload = CallsOf(QStringLiteral("POST /__staged/upload")).value(0).Body;
    for (const auto &product : products) {
        EXPECT_TRUE(upload.contains(QStringLiteral("{\"input\":{\"id\":\"%1\",\"seo\":{\"title\":"
                                                   "\"Mass title\",\"description\":null}}}")
                                        .arg(product.ID)))
            << upload.toStdString();
        const QJsonValue seo = StoreSeo(product.ID);
        EXPECT_EQ(seo[QStringLiteral("title")].toString(), QStringLiteral("Mass title"));
        EXPECT_TRUE(seo[QStringLiteral("description")].isNull());
    }
}

// One call deletes a local draft and a store product. The draft needs no request, so its handler
// runs inside Delete; the store product is announced after productDelete has succeeded. The list
// therefore grows from one entry to two.
TEST_F(EmuModelApi, DeleteAnnouncesLocalRowsAtOnceAndStoreProductsWhenDeleted)
{
    const QString id = StoreProducts(1).value(0).ID;
    Emulator().ClearRequests();
    TModelProductApiData model;
    QStringList deleted;
    model.SetOnDeleteProduct([&](TModelProductApiData *, const TShopifyID &AID) {
        EXPECT_TRUE(TMainThread::IsMainThread());
        deleted << AID;
    });
    ASSERT_TRUE(model.Delete({QStringLiteral("newid_1"), id}));
    // Checked before any wait: just the draft may be listed yet, as nothing has come back from the
    // store.
    EXPECT_EQ(deleted, Texts({"newid_1"}));
    ASSERT_TRUE(WaitIdle());
    // The result is not tested here; if the second announcement stays out, the comparison of the
    // whole list below fails and prints what did arrive.
    TMainThread::WaitFor([&] { return deleted.size() == 2; }, 10000);
    ExpectNoErrors();
    EXPECT_EQ(deleted, QStringList({QStringLiteral("newid_1"), id}));
    EXPECT_EQ(CallNames(), Texts({"productDelete"}));
    EXPECT_TRUE(NodeField(id, QStringLiteral("Product"), QStringLiteral("id")).isNull());
}

// A draft deleted while its create is on its way: the delete waits for the store's ID.
const TCreateCase cDeleteDraftCases[] = {
    {"CreatedProductIsDeletedAgain", "Gone again", true},
    {"RefusedCreateLeavesNothingToDelete", "", false},
};

class EmuModelApiDeleteDraft : public EmuModelApi, public ::testing::WithParamInterface<TCreateCase>
{
};

// The draft disappears locally at once, but its create may already be on the way. If the store
// accepts it, the model must delete the new product under the ID from the reply, so deleted goes
// from "newid_9" to "newid_9" plus that ID. If the store refuses it, there is no ID and no delete
// may be sent.
TEST_P(EmuModelApiDeleteDraft, LeavesNoProductInTheStore)
{
    const TCreateCase &c = GetParam();
    Emulator().ClearRequests();
    TModelProductApiData model;
    bool announced = false;
    model.SetOnNewProduct(
        [&](TModelProductApiData *, const TShopifyID &, TShopifyProduct *) { announced = true; });
    QStringList deleted;
    model.SetOnDeleteProduct(
        [&](TModelProductApiData *, const TShopifyID &AID) { deleted << AID; });
    const QString temp = QStringLiteral("newid_9");
    auto draft = Edited<TEntityProduct>(QStringLiteral("products"), temp,
                                        {{"title", QString::fromUtf8(c.Title)}});
    ASSERT_TRUE(model.Update(draft.get()));
    ASSERT_TRUE(model.Delete({temp}));
    EXPECT_EQ(deleted, Texts({"newid_9"}));
    ASSERT_TRUE(WaitIdle());
    TMainThread::WaitFor([&] { return deleted.size() == (c.Created ? 2 : 1); }, 10000);
    // After the expected announcements the queue is drained once more, so that the call names
    // compared below are final.
    ASSERT_TRUE(WaitIdle());

    // The create succeeds in one of the cases, yet it must not be announced: the listener would
    // show a product that the merchant has already deleted.
    EXPECT_FALSE(announced);
    if (c.Created) {
        EXPECT_EQ(CallNames(), Texts({"productCreate", "productDelete"}));
        const QString created =
            Input(CallsOf(QStringLiteral("productDelete")).value(0))[QStringLiteral("id")]
                .toString();
        // The second announcement carries the store's ID, the same one that productDelete was sent
        // with, so rows kept under either ID can be removed.
        EXPECT_EQ(deleted.value(1), created);
        EXPECT_TRUE(NodeField(created, QStringLiteral("Product"), QStringLiteral("id")).isNull());
    } else {
        EXPECT_EQ(CallNames(), Texts({"productCreate"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuModelApiDeleteDraft, ::testing::ValuesIn(cDeleteDraftCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// The store refuses, for good, the delete of a product it made from a draft deleted meanwhile:
// the product it still holds is read back into the cache, where the draft's row is gone.
TEST_F(EmuModelApi, ARefusedDeleteOfACreatedDraftReadsTheProductBack)
{
    // The fault is bound to productDelete, so the create still passes. It is armed ten times over,
    // so a repeated delete would be refused too.
    Emulator().ClearRequests();
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("403"), 10, QStringLiteral("/admin/"), 0,
                                 QStringLiteral("productDelete")));
    TModelProductApiData model;
    QStringList deleted;
    model.SetOnDeleteProduct(
        [&](TModelProductApiData *, const TShopifyID &AID) { deleted << AID; });
    const QString temp = QStringLiteral("newid_9");
    auto draft = Edited<TEntityProduct>(QStringLiteral("products"), temp,
                                        {{"title", QStringLiteral("Kept by the store")}});
    ASSERT_TRUE(model.Update(draft.get()));
    ASSERT_TRUE(model.Delete({temp}));
    ASSERT_TRUE(WaitIdle());
    // No handler for new products is set here; the store's ID is taken from the input of the
    // refused delete.
    const QString created =
        Input(CallsOf(QStringLiteral("productDelete")).value(0))[QStringLiteral("id")].toString();
    ASSERT_FALSE(created.isEmpty());
    EXPECT_FALSE(NodeField(created, QStringLiteral("Product"), QStringLiteral("id")).isNull());
    std::vector<QSqlRecord> cached;
    // The product's row can come into the cache later than WaitIdle returns, so it is polled for.
    // The list is cleared before each query so that its size counts the rows of that query alone.
    EXPECT_TRUE(TMainThread::WaitFor(
        [&] {
            cached.clear();
            Data().OpenRows(QStringLiteral("SELECT title FROM products WHERE id = ?"), cached,
                            {created});
            return cached.size() == 1;
        },
        10000));
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached.front().value(0).toString(), QStringLiteral("Kept by the store"));
    EXPECT_FALSE(Errors().isEmpty());
}

// ---- variants and inventory -----------------------------------------------------------------

struct TVariantCase
{
    // Calls lists the mutations in the order they must be sent. An initializer_list does not own
    // its elements, and copying a case does not copy them: they last as long as the static table
    // below, so a case built elsewhere must keep its list alive.
    const char *Name;
    bool CountryChanged;
    std::initializer_list<const char *> Calls;
};

const TVariantCase cVariantCases[] = {
    {"SkuOnlyIsOneVariantUpdate", false, {"productVariantUpdate"}},
    {"CountryOfOriginAlsoUpdatesTheInventoryItem",
     true,
     {"productVariantUpdate", "inventoryItemUpdate"}},
};

class EmuModelApiVariant : public EmuModelApi, public ::testing::WithParamInterface<TVariantCase>
{
};

// One row maps to two objects in the store. The sku belongs to the variant, while the country of
// origin is saved on the inventory item, whose ID the row carries as a loaded value. The second
// mutation may go out just when the country has changed.
TEST_P(EmuModelApiVariant, VariantEditSendsWhatChanged)
{
    const TVariantCase &c = GetParam();
    const auto product = StoreProducts(1).value(0);
    Emulator().ClearRequests();
    auto entity = Edited<TEntityVariant>(QStringLiteral("variants"), product.VariantID,
                                         {{"sku", QStringLiteral("SKU-9")}},
                                         {{"inventory_item_id", product.InventoryItemID}});
    if (c.CountryChanged) {
        TEntityField *field = entity->CreateField(QStringLiteral("countryCodeOfOrigin"));
        field->SetFieldValue(QStringLiteral("CA"));
        field->SetIsModified(true);
    }
    TModelVariantApiData model;
    ASSERT_TRUE(model.Update(entity.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();

    EXPECT_EQ(CallNames(), Texts(c.Calls));
    EXPECT_EQ(Input(CallsOf(QStringLiteral("productVariantUpdate")).value(0))[QStringLiteral("sku")]
                  .toString(),
              QStringLiteral("SKU-9"));
    // The sku is read from the inventory item although it was sent with the variant: the store
    // shows the same sku on both.
    const QJsonValue item = NodeField(product.InventoryItemID, QStringLiteral("InventoryItem"),
                                      QStringLiteral("sku countryCodeOfOrigin"));
    EXPECT_EQ(item[QStringLiteral("sku")].toString(), QStringLiteral("SKU-9"));
    if (c.CountryChanged) {
        const TRecordedCall update = CallsOf(QStringLiteral("inventoryItemUpdate")).value(0);
        // This mutation takes the ID as a variable beside the input, unlike productUpdate, where
        // it is part of the input.
        EXPECT_EQ(update.Variables[QStringLiteral("id")].toString(), product.InventoryItemID);
        EXPECT_EQ(item[QStringLiteral("countryCodeOfOrigin")].toString(), QStringLiteral("CA"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuModelApiVariant, ::testing::ValuesIn(cVariantCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TCountryCase
{
    // KnownVariant decides whether the store has the variant, and with it whether the missing
    // inventory item can be found.
    const char *Name;
    bool KnownVariant;
};

const TCountryCase cCountryCases[] = {
    {"ItemIsTakenFromTheStoresVariant", true},
    {"UnknownVariantIsReported", false},
};

class EmuModelApiCountry : public EmuModelApi, public ::testing::WithParamInterface<TCountryCase>
{
};

// The row has a changed country but no inventory item to save it on. The model has to ask the
// store for the variant's item and then update that; when the store has no such variant, it must
// report the change as not saved and send no update.
TEST_P(EmuModelApiCountry, CountryOfOriginOfARowWithoutItsInventoryItem)
{
    const TCountryCase &c = GetParam();
    const auto product = StoreProducts(1).value(0);
    // The unknown ID has the proper form but names no variant in the emulator, so the lookup
    // itself runs and comes back without a result.
    const QString variantID = c.KnownVariant
                                  ? product.VariantID
                                  : QStringLiteral("gid://shopify/ProductVariant/987654321");
    Emulator().ClearRequests();
    auto entity = Edited<TEntityVariant>(QStringLiteral("variants"), variantID,
                                         {{"countryCodeOfOrigin", QStringLiteral("PT")}},
                                         {{"inventory_item_id", QString()}});
    TModelVariantApiData model;
    // For a known variant the save must be accepted. For an unknown one either result is allowed,
    // because the test is about the error that is reported.
    ASSERT_TRUE(model.Update(entity.get()) || !c.KnownVariant);
    ASSERT_TRUE(WaitIdle());

    const QList<TRecordedCall> updates = CallsOf(QStringLiteral("inventoryItemUpdate"));
    if (c.KnownVariant) {
        ExpectNoErrors();
        ASSERT_EQ(updates.size(), 1);
        EXPECT_EQ(updates[0].Variables[QStringLiteral("id")].toString(), product.InventoryItemID);
        EXPECT_EQ(
            NodeField(product.InventoryItemID, QStringLiteral("InventoryItem"),
                      QStringLiteral("countryCodeOfOrigin"))[QStringLiteral("countryCodeOfOrigin")]
                .toString(),
            QStringLiteral("PT"));
        return;
    }
    EXPECT_TRUE(updates.isEmpty());
    const QStringList errors = Errors();
    // Looks for one message that holds all three parts, whatever else is reported; the variant's
    // ID lets the merchant find the row.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const QString &AError) {
        return AError.contains(QLatin1String("country of origin")) &&
               AError.contains(QLatin1String("inventory item was not found")) &&
               AError.contains(variantID);
    })) << errors.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuModelApiCountry, ::testing::ValuesIn(cCountryCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Clearing a field must reach the store. Had the key been left out, the save would not touch the
// code at all, just as a save of the vendor leaves the title alone; so the key has to be present
// and its value null.
TEST_F(EmuModelApi, ClearedHarmonizedSystemCodeIsSentAsNull)
{
    const auto product = StoreProducts(1).value(0);
    Emulator().ClearRequests();
    auto entity = Edited<TEntityVariant>(QStringLiteral("variants"), product.VariantID,
                                         {{"harmonizedSystemCode", QString()}});
    TModelVariantApiData model;
    ASSERT_TRUE(model.Update(entity.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();
    const QJsonObject input =
        Input(CallsOf(QStringLiteral("productVariantUpdate")).value(0)).toObject();
    ASSERT_TRUE(input.contains(QStringLiteral("harmonizedSystemCode")));
    EXPECT_TRUE(input[QStringLiteral("harmonizedSystemCode")].isNull());
}

// Covers the input that each model must turn down before queueing: a row with an empty ID, a null
// row and a delete of inventory levels, which is refused even with an ID. False is the answer to
// the caller, and the idle controller confirms that no work was left behind.
TEST_F(EmuModelApi, RowsWithoutAnIDQueueNothing)
{
    Emulator().ClearRequests();
    auto entity = Edited<TEntityVariant>(QStringLiteral("variants"), QString(),
                                         {{"sku", QStringLiteral("x")}});
    EXPECT_FALSE(TModelVariantApiData().Update(entity.get()));
    EXPECT_FALSE(TModelInventoryItemApiData().Update(entity.get()));
    EXPECT_FALSE(TModelInventoryLevelsApiData().Update(entity.get()));
    EXPECT_FALSE(TModelProductApiData().Update(nullptr));
    EXPECT_FALSE(TModelInventoryLevelsApiData().Delete({QStringLiteral("gid://shopify/X/1")}));
    EXPECT_FALSE(FController->IsWorking());
}

// The view model holds an absolute quantity, but the store takes a difference. With 10 in stock
// and 17 typed in, the call must carry availableDelta 7. The row must not go out as a variant
// update, and a repeated save must not add the 7 again.
TEST_F(EmuModelApi, InventoryLevelSaveAdjustsTheStoreByTheDifferenceNeverAsAVariant)
{
    const auto product = StoreProducts(1).value(0);
    TViewModelInventoryLevels levels;
    LoadLevels(levels, product.InventoryItemID);
    TQelDataSet *view = levels.ViewData();
    const QString levelID = view->FieldByName(QStringLiteral("id"))->AsString();
    const int before = view->FieldByName(QStringLiteral("available"))->AsInteger();
    // The view and the store have to agree at the start, otherwise the expected difference of 7
    // would not follow from the edit.
    ASSERT_EQ(StoreAvailable(levelID), before);
    Emulator().ClearRequests();

    // A pending change of the row, saved as the levels view model saves it.
    view->Edit();
    view->FieldByName(QStringLiteral("available"))->SetAsInteger(before + 7);
    ASSERT_TRUE(levels.Save());
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();

    EXPECT_EQ(StoreAvailable(levelID), before + 7);
    EXPECT_TRUE(CallsOf(QStringLiteral("productVariantUpdate")).isEmpty());
    const QList<TRecordedCall> adjusts = CallsOf(QStringLiteral("inventoryAdjustQuantity"));
    ASSERT_EQ(adjusts.size(), 1);
    EXPECT_EQ(Input(adjusts[0])[QStringLiteral("inventoryLevelId")].toString(), levelID);
    EXPECT_EQ(Input(adjusts[0])[QStringLiteral("availableDelta")].toInt(), 7);

    // Saved again with nothing new: the store already holds the number.
    Emulator().ClearRequests();
    // The new row gives the same number as a change, without the old one beside it. Update accepts
    // it, but the difference is 0, so no adjustment is sent and the stock stays at before + 7.
    auto again = Edited<TEntityBase>(QStringLiteral("inventory_levels"), levelID,
                                     {{"available", before + 7}});
    EXPECT_TRUE(TModelInventoryLevelsApiData().Update(again.get()));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();
    EXPECT_TRUE(CallsOf(QStringLiteral("inventoryAdjustQuantity")).isEmpty());
    EXPECT_EQ(StoreAvailable(levelID), before + 7);
}

// The adjustment is sent directly, and ShowAvailable then puts the result into the view without
// making it an edit. If the view took it for a pending change, the next save would treat an
// already stored number as new. With 10 in stock the view, the store and the cache must all end at
// 7.
TEST_F(EmuModelApi, AdjustPopUpResultIsShownWithoutAPendingChange)
{
    const auto product = StoreProducts(1).value(0);
    TViewModelInventoryLevels levels;
    LoadLevels(levels, product.InventoryItemID);
    TQelDataSet *view = levels.ViewData();
    const QString levelID = view->FieldByName(QStringLiteral("id"))->AsString();
    const QString locationID = view->FieldByName(QStringLiteral("location_id"))->AsString();
    const int before = view->FieldByName(QStringLiteral("available"))->AsInteger();
    // Attached after the load, so it counts just the events caused by the steps below.
    qel::test::TViewModelRecorder recorder(levels);
    Emulator().ClearRequests();

    // The pop-up sends the adjustment itself, then writes the new number back.
    ASSERT_TRUE(TModelInventoryLevelsApiData::AdjustQuantity(levelID, before, -3));
    // The row is found by its location and not by the level's ID; the view holds the levels of one
    // inventory item.
    ASSERT_TRUE(levels.ShowAvailable(locationID, before - 3));
    EXPECT_EQ(view->FieldByName(QStringLiteral("available"))->AsInteger(), before - 3);
    EXPECT_FALSE(levels.IsModified());
    EXPECT_EQ(recorder.Count(qel::vmEditing), 0);
    // Saved on purpose with nothing pending; the call list below must still show the one
    // adjustment made by hand.
    levels.Save();
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();

    EXPECT_EQ(CallNames(), Texts({"inventoryAdjustQuantity"}));
    EXPECT_EQ(StoreAvailable(levelID), before - 3);
    std::vector<QSqlRecord> cached;
    Data().OpenRows(QStringLiteral("SELECT available FROM inventory_levels WHERE id = ?"), cached,
                    {levelID});
    ASSERT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached.front().value(0).toInt(), before - 3);
}

TEST_F(EmuModelApi, LevelSaveOfAnUnknownLevelIsReported)
{
    auto entity = Edited<TEntityBase>(QStringLiteral("inventory_levels"),
                                      QStringLiteral("gid://shopify/InventoryLevel/987654321"
                                                     "?inventory_item_id=1"),
                                      {{"available", 5}});
    // The model is a temporary and is gone at the end of this statement. The queued work has to go
    // on without it and still deliver its error. Update returns true because the ID is not empty;
    // that the level does not exist is found out later.
    ASSERT_TRUE(TModelInventoryLevelsApiData().Update(entity.get()));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors().first().contains(QLatin1String("was not saved")))
        << Errors().first().toStdString();
    EXPECT_TRUE(CallsOf(QStringLiteral("inventoryAdjustQuantity")).isEmpty());
}

// ---- media ------------------------------------------------------------------------------------

struct TUploadCase
{
    // FailedUploads counts the files that are lost for good, so Media is 2 less that number. Fault
    // names the kind of failure and is 403 unless a case says otherwise.
    const char *Name;
    int FailedUploads; // the first uploads the storage refuses
    int Media;         // media created afterwards
    const char *Fault = "403";
};

// In the last row FailedUploads is 0 although a fault is armed: the 500 hits one sending, the file
// is posted again and both files end up as media.
const TUploadCase cUploadCases[] = {
    {"EveryFileIsStagedPostedAndAttached", 0, 2},
    {"OnlyUploadedFilesBecomeMedia", 1, 1},
    {"NoUploadNoMediaNoEvent", 2, 0},
    // A passing failure of the storage: the file is posted again.
    {"AServerErrorOfTheStorageIsPostedAgain", 0, 2, "500"},
};

class EmuModelApiUpload : public EmuModelApi, public ::testing::WithParamInterface<TUploadCase>
{
};

// Follows the whole chain: one stagedUploadsCreate for all files, one post per file, then one
// productCreateMedia with the files that got through. A refused file costs one error and its own
// medium but does not stop the other one.
TEST_P(EmuModelApiUpload, LocalFilesBecomeMediaOfTheProduct)
{
    const TUploadCase &c = GetParam();
    const QString id = StoreProducts(1).value(0).ID;
    // The directory and its files are removed when this goes out of scope, so it has to stand
    // until the uploads are done.
    QTemporaryDir dir;
    QStringList files;
    for (const char *name : {"front.png", "back.jpg"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both files begin with the same PNG signature, yet back.jpg is expected to be declared as
        // image/jpeg below: the type follows the file name and not the contents. The length 8 is
        // given so that the array is taken as bytes of a known size.
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
        files << file.fileName();
    }
    Emulator().ClearRequests();
    const bool passing = QByteArray(c.Fault) == "500";
    if (c.FailedUploads || passing) {
        // The fault is limited to the upload path, so the GraphQL calls before and after it are
        // not touched. A 500 is armed once, a 403 as often as files are to fail.
        ASSERT_TRUE(Emulator().Fault(QString::fromLatin1(c.Fault), passing ? 1 : c.FailedUploads,
                                     QStringLiteral("/__staged/")));
    }

    TModelProductMediaApiData model;
    int events = 0;
    qsizetype created = 0;
    model.SetOnMediaAdded([&](TShopifyProductCreateMediaPayload *APayload) {
        EXPECT_TRUE(TMainThread::IsMainThread());
        ++events;
        created = APayload->Media().size();
    });
    ASSERT_TRUE(model.AddImages(id, files));
    ASSERT_TRUE(WaitIdle());

    const TRecordedCall staged = CallsOf(QStringLiteral("stagedUploadsCreate")).value(0);
    const QJsonArray inputs = Input(staged).toArray();
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0][QStringLiteral("filename")].toString(), QStringLiteral("front.png"));
    EXPECT_EQ(inputs[0][QStringLiteral("resource")].toString(), QStringLiteral("PRODUCT_IMAGE"));
    EXPECT_EQ(inputs[0][QStringLiteral("mimeType")].toString(), QStringLiteral("image/png"));
    EXPECT_EQ(inputs[1][QStringLiteral("mimeType")].toString(), QStringLiteral("image/jpeg"));
    // Two files make two posts. A 403 is final and adds none, while the single 500 causes one
    // repeat, which makes three.
    EXPECT_EQ(CallsOf(QStringLiteral("POST /__staged/upload")).size(), passing ? 3 : 2);
    EXPECT_EQ(Errors().size(), c.FailedUploads);

    const QList<TRecordedCall> attach = CallsOf(QStringLiteral("productCreateMedia"));
    // With no uploaded file there is nothing to attach, so neither the mutation nor the event may
    // occur.
    if (!c.Media) {
        EXPECT_TRUE(attach.isEmpty());
        EXPECT_EQ(events, 0);
        return;
    }
    ASSERT_EQ(attach.size(), 1);
    EXPECT_EQ(attach[0].Variables[QStringLiteral("productId")].toString(), id);
    const QJsonArray media = attach[0].Variables[QStringLiteral("media")].toArray();
    ASSERT_EQ(media.size(), c.Media);
    // The last medium is back.jpg in each case that gets here: when one upload is refused, it is
    // the first one, front.png. Its source must be the staged upload and not the local path.
    const QString source = media.last()[QStringLiteral("originalSource")].toString();
    EXPECT_TRUE(source.contains(QLatin1String("/__staged/upload/tmp/"))) << source.toStdString();
    EXPECT_TRUE(source.endsWith(QLatin1String("/back.jpg")));
    EXPECT_EQ(media.last()[QStringLiteral("mediaContentType")].toString(), QStringLiteral("IMAGE"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(created, c.Media);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuModelApiUpload, ::testing::ValuesIn(cUploadCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TAddressCase
{
    const char *Name;
    const char *Address;
    const char *ContentType;
};

// The content type is derived from the address alone. The first one has its extension in capitals
// and a query behind it and must still count as an image; the second is a page of a video service
// without any file extension.
const TAddressCase cAddressCases[] = {
    {"ImageAddress", "https://images.example.com/shop/lamp.PNG?v=3", "IMAGE"},
    {"VideoPage", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "EXTERNAL_VIDEO"},
};

class EmuModelApiAddress : public EmuModelApi, public ::testing::WithParamInterface<TAddressCase>
{
};

TEST_P(EmuModelApiAddress, MediaByAddressNamesItsContentType)
{
    const TAddressCase &c = GetParam();
    const QString id = StoreProducts(1).value(0).ID;
    Emulator().ClearRequests();
    TModelProductMediaApiData model;
    int events = 0;
    model.SetOnMediaAdded([&](TShopifyProductCreateMediaPayload *) { ++events; });
    // The blank second entry must be dropped and not sent as a medium without a source, which is
    // why one medium is expected below. The other address has to go out unchanged, with its query.
    ASSERT_TRUE(model.AddMediaURL(id, {QString::fromUtf8(c.Address), QStringLiteral("  ")}));
    ASSERT_TRUE(WaitIdle());
    ExpectNoErrors();
    const QJsonArray media = CallsOf(QStringLiteral("productCreateMedia"))
                                 .value(0)
                                 .Variables[QStringLiteral("media")]
                                 .toArray();
    ASSERT_EQ(media.size(), 1);
    EXPECT_EQ(media[0][QStringLiteral("mediaContentType")].toString(),
              QString::fromUtf8(c.ContentType));
    EXPECT_EQ(media[0][QStringLiteral("originalSource")].toString(), QString::fromUtf8(c.Address));
    EXPECT_EQ(events, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmuModelApiAddress, ::testing::ValuesIn(cAddressCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Removes the same medium twice. The first call succeeds; the second meets a store that no longer
// has it, and the model must report the error, tell the listener that nothing was deleted and read
// the product's media again.
TEST_F(EmuModelApi, RemoveMediaDeletesAndReportsTheStoreErrors)
{
    const QString id = StoreProducts(1).value(0).ID;
    // The ID is asked for within the MediaImage fragment, so a medium of another type would give
    // none; the assert below stops the test in that case.
    const QJsonValue media = NodeField(id, QStringLiteral("Product"),
                                       QStringLiteral("media(first: 1) { edges { node { ... on "
                                                      "MediaImage { id } } } }"));
    const QString mediaID = media[QStringLiteral("media")][QStringLiteral("edges")][0]
                                 [QStringLiteral("node")][QStringLiteral("id")]
                                     .toString();
    ASSERT_FALSE(mediaID.isEmpty());
    Emulator().ClearRequests();

    TModelProductMediaApiData model;
    QList<QStringList> deleted;
    model.SetOnMediaDeleted([&](TModelProductMediaApiData *, const QList<TShopifyID> &AIDs) {
        deleted << QStringList(AIDs);
    });
    // Without media or without a product there is nothing to ask the store, so both calls are
    // refused at once and leave the controller idle.
    EXPECT_FALSE(model.RemoveMedia(id, {}));
    EXPECT_FALSE(model.RemoveMedia(QString(), {mediaID}));
    EXPECT_FALSE(FController->IsWorking());
    ASSERT_TRUE(model.RemoveMedia(id, {mediaID}));
    ASSERT_TRUE(model.RemoveMedia(id, {mediaID})); // gone by then: the store says so
    ASSERT_TRUE(WaitIdle());

    // The refused one reads the product's media back.
    EXPECT_EQ(CallNames(), Texts({"productDeleteMedia", "productDeleteMedia", "product"}));
    // The handler runs for the refused removal as well, with an empty list, so a listener can end
    // its waiting state but must not take the call as proof of a deletion.
    ASSERT_EQ(deleted.size(), 2);
    EXPECT_EQ(deleted[0], QStringList{mediaID});
    EXPECT_TRUE(deleted[1].isEmpty());
    // Just the second removal may leave a message; it gives the number of media and the store's
    // reason with the ID.
    EXPECT_EQ(Errors(),
              QStringList{QStringLiteral("A product: the removal of 1 media not saved: Media id "
                                         "%1 does not exist")
                              .arg(mediaID)});
}
} // namespace
