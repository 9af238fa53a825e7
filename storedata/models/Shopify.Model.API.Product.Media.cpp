/*
 * Adds media to a product from local files or URLs, removes them, and turns a product's media into
 * table rows. Local files go through TMutationProductAppendMedia, which asks for staged upload
 * targets, posts each file to its target and then sends productCreateMedia; URLs go to that
 * mutation directly through TMutationProductCreateMedia. Both try to count the product's media
 * before sending, so that an unknown outcome can be settled by counting again.
 * TModelProductMediaApiData builds the documents, queues the items and hands replies to its
 * callbacks while the model still lives.
 */
#include "Shopify.Model.API.Product.Media.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSqlRecord>
#include <QUrl>

#include "Qel.Logs.h"
#include "Shopify.API.GraphQL.Client.h"
#include "Shopify.Cache.Columns.h"
#include "Shopify.Data.Connection.h"
#include "Shopify.Model.ChangeRecord.h"
#include "Shopify.Model.StoreRows.h"
#include "Shopify.Services.h"

namespace {
const QString cModel3DMimeType = QStringLiteral("model/gltf-binary");
const QString cOctetStream = QStringLiteral("application/octet-stream");

// ".ext" in lower case; empty when the name has none.
QString DottedExt(const QString &APath)
{
    // Only the part after the last dot counts: "Photo.Final.JPG" gives ".jpg".
    const QString suffix = QFileInfo(APath).suffix().toLower();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

// The two keys have to match the variables $media and $productId that ProductCreateMediaDocument
// declares.
qel::TJson MediaVariables(qel::TJson AMedia, const TShopifyID &AProductID)
{
    qel::TJson vars = qel::TJson::object();
    vars["media"] = std::move(AMedia);
    vars["productId"] = AProductID.toStdString();
    return vars;
}
// Makes a media add checkable: the product's media are counted before it is sent, and after a
// failure of unknown outcome it took effect when the store holds AAdded more. A count that
// cannot be read leaves it unchecked, so it is not sent again.
void CheckAddedMedia(TMutationItem &AItem, qsizetype AAdded)
{
    // Needs the item's ID to be set already, and has to run before the mutation is sent: a count
    // taken later could include the new media and make a success look like nothing happened.
    const std::optional<int> count = TModelProductMediaApiData::StoreMediaCount(AItem.ID());
    if (!count)
        return;
    AItem.SetAppliedCheck(
        [count, AAdded](TMutationItem &ASent, TShopifyPayload &) -> std::optional<bool> {
            const std::optional<int> now = TModelProductMediaApiData::StoreMediaCount(ASent.ID());
            if (!now)
                return std::nullopt;
            // With 4 media before and 2 added, 6 means applied and 4 means not applied. A count of
            // 5 may be a partial add or somebody else's change, so it stays unknown.
            if (*now == *count + AAdded)
                return true;
            if (*now == *count)
                return false;
            return std::nullopt;
        });
}

// Takes the title from the local products table, so a failure text can be made without asking the
// store. A missing row or a blank title gives "A product".
QString CachedProductCaption(const TShopifyID &AProductID)
{
    std::vector<QSqlRecord> rows;
    if (const std::shared_ptr<IDataConnection> data = TModelBase::GetDataConnection())
        data->OpenRows(QStringLiteral("SELECT title FROM products WHERE id = ?"), rows,
                       {AProductID});
    const QString title = rows.empty() ? QString() : rows.front().value(0).toString();
    return title.trimmed().isEmpty() ? QStringLiteral("A product")
                                     : QStringLiteral("Product \"%1\"").arg(title);
}
} // namespace

// ---- TMutationProductAppendMedia -------------------------------------------------------------

TMutationProductAppendMedia::TMutationProductAppendMedia()
{
    FMutationName = QStringLiteral("productCreateMedia");
}

// Describes one file for the staged upload request. The extension decides the resource kind:
// image, 3D model, or video for whatever is neither.
qel::TJson TMutationProductAppendMedia::StagedUploadInput(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    TShopifyStagedUploadInput input;
    input.SetFileName(info.fileName());
    input.SetHttpMethod(qel::StagedUploadHttpPost);
    // MatchExtension judges by the name alone, so the file's content is not read for this.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // The field is required: an unknown type goes as plain bytes rather than empty.
    input.SetMimeType(mime.isValid() && !mime.isDefault() ? mime.name() : cOctetStream);
    if (TShopifyMedia::IsImageFile(AFileName)) {
        input.SetResource(QStringLiteral("PRODUCT_IMAGE"));
    } else if (TShopifyMedia::IsModel3DFile(AFileName)) {
        // Replaces the type set above, so a model goes out as glTF binary whatever the MIME
        // database made of its extension.
        input.SetMimeType(cModel3DMimeType);
        input.SetResource(QStringLiteral("MODEL_3D"));
        // The size goes along for models and videos but not for images, and is written as decimal
        // text.
        input.SetFileSize(QString::number(info.size()));
    } else {
        input.SetResource(QStringLiteral("VIDEO"));
        input.SetFileSize(QString::number(info.size()));
    }
    return input.ToJson();
}

// Builds the productCreateMedia entry for one uploaded file. The target's resource URL is
// preferred; without one the address is put together from the target's URL and key, so a URL
// ending in "/up" and the key "tmp/a.png" give ".../up/tmp/a.png". Returns null when neither way
// gives an address, and UploadFiles then leaves the file out.
std::unique_ptr<TShopifyCreateMediaInput>
TMutationProductAppendMedia::MediaInput(const TShopifyStagedTargets &ATarget)
{
    const QString key = ATarget.GetKeyUrl();
    QString source = ATarget.ResourceUrl();
    if (source.isEmpty() && !ATarget.Url().isEmpty() && !key.isEmpty()) {
        source = ATarget.Url();
        if (!source.endsWith(QLatin1Char('/')))
            source += QLatin1Char('/');
        source += key;
    }
    if (source.isEmpty())
        return nullptr;
    // Taking the path first drops the query, so "a.png?x=1" gives ".png" and not ".png?x=1". The
    // key is the second choice, for an address whose path shows no extension.
    QString ext = DottedExt(QUrl(source).path());
    if (ext.isEmpty())
        ext = DottedExt(key);
    auto media = std::make_unique<TShopifyCreateMediaInput>();
    media->SetOriginalSource(source);
    media->SetMediaContentType(TShopifyMedia::FileExtensionToMediaContetntType(ext));
    return media;
}

// Works in two stages: the staged upload request and the file transfers fill the media array, then
// the base RunTask sends productCreateMedia with it. The document and variables are set only in
// between, because the addresses are not known before the uploads.
void TMutationProductAppendMedia::RunTask()
{
    qel::TJson media = qel::TJson::array();
    {
        TMutationStagedUploadsCreate staged;
        Adopt(staged);
        qel::TJson inputs = qel::TJson::array();
        // One input per file in the order of FFiles. UploadFiles pairs targets with files by
        // position, so leaving a file out here would send later files to the wrong targets.
        for (const QString &file : FFiles)
            inputs.push_back(StagedUploadInput(file));
        qel::TJson vars = qel::TJson::object();
        vars["input"] = std::move(inputs);
        staged.SetInputVariable(qel::JsonToString(vars));
        // The file transfers stay on this pool thread.
        staged.SetAsyncFinish(true);
        // Writes into the local array by reference, which holds because the array is declared
        // outside this block and so outlives the staged mutation.
        staged.SetOnFinish([this, &media](TShopifyMutation *, TShopifyPayload *APayload) {
            media = UploadFiles(APayload);
        });
        staged.ExecNoTask();
    }
    // Nothing reached the store: no media to create and no event.
    if (Cancelled())
        return;
    // No file reached the store: nothing is added, and the product's media are read back.
    if (media.empty()) {
        EndUnsent(TMutationResult::Failed, QString());
        return;
    }
    // Counted after the transfers, which can take long, so that fewer changes by others fall
    // between the count and the mutation. The size also has to be read before the array is moved
    // away below.
    CheckAddedMedia(*this, qsizetype(media.size()));
    FInputQuery = TModelProductMediaApiData::ProductCreateMediaDocument();
    FInputVariable = qel::JsonToString(MediaVariables(std::move(media), FID));
    TMutationItem::RunTask();
}

// Posts each file to its staged target and returns the media entries for those that arrived. A
// failed file is reported through DoError and skipped, so the rest still go up and the product
// gets fewer media than files chosen.
qel::TJson TMutationProductAppendMedia::UploadFiles(TShopifyPayload *APayload)
{
    qel::TJson media = qel::TJson::array();
    auto *payload = dynamic_cast<TShopifyStagedUploadsCreatePayload *>(APayload);
    if (!payload)
        return media;
    const auto &targets = payload->StagedTargets();
    // Stops at the shorter of the two lists and as soon as the item is cancelled. What was
    // collected until then is returned, but RunTask tests for the cancel again and drops it.
    for (size_t i = 0; i < targets.size() && i < size_t(FFiles.size()) && !Cancelled(); ++i) {
        const TShopifyStagedTargets *target = targets[i].get();
        if (!target || target->Url().isEmpty())
            continue;
        const QString &file = FFiles.at(qsizetype(i));
        std::vector<qel::HttpFormPart> form;
        // The target's own parameters are passed on unchanged as form fields, since the storage
        // behind it checks the upload against them.
        for (const auto &parameter : target->Parameters())
            if (parameter)
                form.push_back(qel::HttpFormPart::Field(parameter->Name().toUtf8(),
                                                        parameter->Value().toUtf8()));
        // The file goes last: signed form uploads to cloud storage expect their fields ahead of
        // the file.
        form.push_back(qel::HttpFormPart::File("file", file));
        try {
            const qel::HttpResponse response = PostForm(target->Url(), std::move(form));
            // An HTTP error status arrives here as an ordinary response, while transport failures
            // come as exceptions below; both skip just this file.
            if (!response.IsSuccess()) {
                DoError(QStringLiteral("Upload of %1 failed: HTTP %2")
                            .arg(QFileInfo(file).fileName())
                            .arg(response.StatusCode));
                continue;
            }
        } catch (const qel::EHttpCancelled &) {
            // A cancel ends the whole loop without an error text, unlike a failed transfer, which
            // gives up one file only.
            break;
        } catch (const qel::EHttpError &E) {
            DoError(QStringLiteral("Upload of %1 failed: %2")
                        .arg(QFileInfo(file).fileName(), E.Message()));
            continue;
        }
        // Only a file that reached its target becomes a medium.
        if (std::unique_ptr<TShopifyCreateMediaInput> input = MediaInput(*target))
            media.push_back(input->ToJson());
    }
    return media;
}

// ---- TMutationProductCreateMedia -------------------------------------------------------------

TMutationProductCreateMedia::TMutationProductCreateMedia()
{
    FMutationName = QStringLiteral("productCreateMedia");
}

void TMutationProductCreateMedia::RunTask()
{
    qel::TJson media = qel::TJson::array();
    // Null and empty inputs are dropped before counting, so the number the applied check expects
    // is the number really sent.
    for (const auto &input : FMedia)
        if (input && !input->IsEmpty())
            media.push_back(input->ToJson());
    CheckAddedMedia(*this, qsizetype(media.size()));
    FInputQuery = TModelProductMediaApiData::ProductCreateMediaDocument();
    FInputVariable = qel::JsonToString(MediaVariables(std::move(media), FID));
    TMutationItem::RunTask();
}

// ---- TModelProductMediaApiData ---------------------------------------------------------------

QString TModelProductMediaApiData::ProductCreateMediaDocument()
{
    // Serves both media mutations, which differ only in where their media array comes from.
    auto root = TGraphQLObject::Mutation(QStringLiteral("productCreateMedia"));
    root->AddVariable(QStringLiteral("media"), QStringLiteral("[CreateMediaInput!]!"))
        ->AddVariable(QStringLiteral("productId"), QStringLiteral("ID!"));
    TGraphQLObject *field =
        root->EnterField(QStringLiteral("productCreateMedia"))
            ->AddArgument(QStringLiteral("media"), TGQLParam(QStringLiteral("media")))
            ->AddArgument(QStringLiteral("productId"), TGQLParam(QStringLiteral("productId")));
    TGraphQLObject *media =
        field->EnterField(QStringLiteral("media"))
            ->AddField({QStringLiteral("alt"), QStringLiteral("mediaContentType"),
                        QStringLiteral("status")});
    // Media has no id of its own in this API version; each kind has.
    for (const char *kind : {"MediaImage", "Video", "ExternalVideo", "Model3d"})
        media->EnterInlineFragment(QString::fromLatin1(kind))->AddField(QStringLiteral("id"));
    TGraphQLObjectHelper::AddUserErrors(field);
    return root->ToString();
}

QString TModelProductMediaApiData::ProductDeleteMediaDocument()
{
    auto root = TGraphQLObject::Mutation(QStringLiteral("productDeleteMedia"));
    root->AddVariable(QStringLiteral("productId"), QStringLiteral("ID!"))
        ->AddVariable(QStringLiteral("mediaIds"), QStringLiteral("[ID!]!"));
    TGraphQLObject *field =
        root->EnterField(QStringLiteral("productDeleteMedia"))
            ->AddArgument(QStringLiteral("productId"), TGQLParam(QStringLiteral("productId")))
            ->AddArgument(QStringLiteral("mediaIds"), TGQLParam(QStringLiteral("mediaIds")))
            ->AddField(
                {QStringLiteral("deletedMediaIds"), QStringLiteral("deletedProductImageIds")});
    // Refers to the fragment defined on the root below; the name has to be the same in both
    // places.
    field->EnterField(QStringLiteral("product"))->AddFragment(QStringLiteral("ProductData"));
    // The payload reads its errors from here.
    field->EnterField(QStringLiteral("mediaUserErrors"))
        ->AddField({QStringLiteral("field"), QStringLiteral("message")});

    TGraphQLObject *fragment =
        root->EnterFragmentDefinition(QStringLiteral("ProductData"), QStringLiteral("Product"));
    fragment->AddField({QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("status"),
                        QStringLiteral("productType"), QStringLiteral("vendor")});
    // The reply holds at most the product's first 20 images, each with a second address for a
    // version no larger than 300 by 300.
    fragment->EnterField(QStringLiteral("images"))
        ->AddArgument(QStringLiteral("first"), 20)
        ->EnterField(QStringLiteral("edges"))
        ->EnterField(QStringLiteral("node"))
        ->AddField({QStringLiteral("id"), QStringLiteral("altText"), QStringLiteral("width"),
                    QStringLiteral("height"), QStringLiteral("url")})
        ->EnterField(QStringLiteral("transformedSrc"))
        ->AddArgument(QStringLiteral("maxWidth"), 300)
        ->AddArgument(QStringLiteral("maxHeight"), 300);
    fragment->AddField(
        {QStringLiteral("createdAt"), QStringLiteral("updatedAt"), QStringLiteral("publishedAt")});
    return root->ToString();
}

// Makes the finish event shared by AddImages and AddMediaURL. A mutation can finish after the
// model is gone, so the life token is tested first: reading FOnMediaAdded through a dead "this"
// would be invalid. A payload of another type, or none, fails the cast and the callback is not
// called.
TMutationFinishEvent TModelProductMediaApiData::MediaAddedHandler()
{
    return [this, life = LifeToken()](TShopifyMutation *, TShopifyPayload *APayload) {
        if (life.expired() || !FOnMediaAdded)
            return;
        if (auto *payload = dynamic_cast<TShopifyProductCreateMediaPayload *>(APayload))
            FOnMediaAdded(payload);
    };
}

// Only the paths are stored here. The files are opened when the item runs, so they must still
// exist then. False means that nothing was queued, for instance for a local product ID or an empty
// list.
bool TModelProductMediaApiData::AddImages(const TShopifyID &AProdID, const QStringList &AFiles)
{
    if (TShopifyIDHelper::IsLocal(AProdID) || AFiles.isEmpty())
        return false;
    auto item = NewItemOf<TMutationProductAppendMedia>();
    if (!item)
        return false;
    item->SetID(AProdID);
    item->SetFiles(AFiles);
    item->SetOnFinish(MediaAddedHandler());
    item->SetFailureText(CachedProductCaption(AProdID) +
                         QStringLiteral(": the media added not saved"));
    return QueueRecorded(std::move(item), qel::KMediaRows, {AProdID});
}

bool TModelProductMediaApiData::AddMediaURL(const TShopifyID &AProdID, const QStringList &AURLs)
{
    if (TShopifyIDHelper::IsLocal(AProdID))
        return false;
    auto item = NewItemOf<TMutationProductCreateMedia>();
    if (!item)
        return false;
    item->SetID(AProdID);
    // Blank entries are skipped. If nothing is left, as with an empty list, the method returns
    // false below instead of queueing an add without media.
    for (const QString &url : AURLs) {
        if (url.trimmed().isEmpty())
            continue;
        auto media = std::make_unique<TShopifyCreateMediaInput>();
        media->SetOriginalSource(url);
        // Judged by the extension in the URL's path, without a request: "pic.png?v=2" is an image,
        // and an address without an image extension goes as an external video.
        media->SetMediaContentType(TShopifyMedia::IsImageFile(QUrl(url).path())
                                       ? qel::MediaContentImage
                                       : qel::MediaContentExternalVideo);
        item->Media().push_back(std::move(media));
    }
    if (item->Media().empty())
        return false;
    item->SetOnFinish(MediaAddedHandler());
    item->SetFailureText(CachedProductCaption(AProdID) +
                         QStringLiteral(": the media added not saved"));
    return QueueRecorded(std::move(item), qel::KMediaRows, {AProdID});
}

// Deletes several media of one product in a single mutation. An empty product ID or an empty list
// is turned down before anything is built.
bool TModelProductMediaApiData::RemoveMedia(const TShopifyID &AProdID,
                                            const QList<TShopifyID> &AMediaIDs)
{
    if (TShopifyIDHelper::IsEmpty(AProdID) || AMediaIDs.isEmpty())
        return false;
    qel::TJson ids = qel::TJson::array();
    for (const TShopifyID &id : AMediaIDs)
        ids.push_back(id.toStdString());
    qel::TJson vars = qel::TJson::object();
    vars["productId"] = AProdID.toStdString();
    vars["mediaIds"] = std::move(ids);
    auto item =
        NewItem(QStringLiteral("productDeleteMedia"), AProdID, ProductDeleteMediaDocument(), vars);
    if (!item)
        return false;
    // Follows the same lifetime rule as MediaAddedHandler: the token is tested before any member
    // is touched.
    item->SetOnFinish([this, life = LifeToken()](TShopifyMutation *, TShopifyPayload *APayload) {
        if (life.expired() || !FOnMediaDeleted)
            return;
        if (auto *payload = dynamic_cast<TShopifyProductDeleteMediaPayload *>(APayload))
            FOnMediaDeleted(this, QList<TShopifyID>(payload->DeletedMediaIds().begin(),
                                                    payload->DeletedMediaIds().end()));
    });
    item->SetFailureText(
        CachedProductCaption(AProdID) +
        QStringLiteral(": the removal of %1 media not saved").arg(AMediaIDs.size()));
    // Asks the store which of the given media remain. For three IDs, three left means not applied
    // and none left means applied; one or two left cannot be told from somebody else's deletion,
    // so the outcome stays unknown.
    item->SetAppliedCheck(
        [AMediaIDs](TMutationItem &, TShopifyPayload &APayload) -> std::optional<bool> {
            const std::optional<QList<TShopifyID>> now = StoreMediaLeft(AMediaIDs);
            if (!now)
                return std::nullopt;
            const qsizetype left = now->size();
            if (left == AMediaIDs.size())
                return false;
            if (left > 0)
                return std::nullopt;
            // The store's own reply was lost in this case, so one is made up from the requested
            // IDs. The finish event takes the deleted IDs from the payload and would otherwise
            // have none to pass to FOnMediaDeleted.
            qel::TJson reply = qel::TJson::object();
            reply["deletedMediaIds"] = qel::TJson::array();
            for (const TShopifyID &id : AMediaIDs)
                reply["deletedMediaIds"].push_back(id.toStdString());
            APayload.LoadFromJson(reply);
            return true;
        });
    return QueueRecorded(std::move(item), qel::KMediaRows, {AProdID});
}

// The id is selected inside each kind's fragment, while alt, status, errors and preview are common
// to all kinds. Errors are needed by MediaRows, which shows the first one for a failed medium.
QString TModelProductMediaApiData::MediaQuery()
{
    // The preview's width and height are selected: the rows are filled from them.
    return QStringLiteral(
        "query ProductMedia($productId: ID!, $Count: Int!, $after: String, "
        "$isCreating: Boolean = false) { "
        "product(id: $productId) @skip(if: $isCreating) { id "
        "media(first: $Count, after: $after) { pageInfo { hasPreviousPage hasNextPage } "
        "edges { cursor node { "
        "... on MediaImage { id image { url } } "
        "... on Video { id filename originalSource { url } } "
        "... on ExternalVideo { id originUrl } "
        "... on Model3d { id filename originalSource { url } } "
        "alt mediaContentType status mediaErrors { code details message } "
        "preview { image { url width height transformedSrc(maxWidth: 300, maxHeight: 300) } } "
        "} } } mediaCount } }");
}

QString TModelProductMediaApiData::MediaQueryVariables(const TShopifyID &AProductID, int ACount)
{
    qel::TJson vars = qel::TJson::object();
    vars["productId"] = AProductID.toStdString();
    vars["isCreating"] = false;
    // GraphQL variable names are case-sensitive, so the capital has to stay as long as the query
    // declares $Count.
    vars["Count"] = ACount;
    // A null cursor starts at the first medium, so these variables ask for the first ACount media
    // and no later page.
    vars["after"] = nullptr;
    return QString::fromLatin1(qel::JsonToText(vars));
}

// Turns at most ACount media of a loaded product into one column-to-value map each, ready for the
// media table. Works on AProduct alone, without asking the store.
QList<QVariantMap> TModelProductMediaApiData::MediaRows(const TShopifyProduct &AProduct,
                                                        const TShopifyID &AProductID, int ACount)
{
    QList<QVariantMap> rows;
    const auto &media = AProduct.Media();
    for (qsizetype i = 0; i < media.Count() && i < ACount; ++i) {
        const auto *edge = media.Edges().Items(i);
        if (!edge)
            continue;
        const TShopifyMedia &medium = edge->Node();
        QString alt = medium.Alt();
        // A failed medium gets its first error message in place of its alt text; without an error
        // entry it keeps the alt text.
        if (medium.Status() == QLatin1String("FAILED") && !medium.MediaErrors().empty() &&
            medium.MediaErrors().Items(0))
            alt = medium.MediaErrors().Items(0)->Message();
        // The position is counted from 1 over the reply, not over the rows made: if the second of
        // three edges is null, the two rows get 1 and 3.
        const qel::TMediaRow values{&medium, AProductID, static_cast<int>(i + 1), alt};
        // Without a preview image yet the row keeps the table's defaults for it.
        const bool hasPreview = medium.Preview() && medium.Preview()->Image();
        QVariantMap row;
        // The shared column table decides what is written: only columns marked KReply are taken,
        // and those with a path under "preview." only when there is an image. A column left out is
        // missing from the map, not set to null.
        for (const qel::TMediaColumns::TColumn &column : qel::MediaColumns().Columns())
            if ((column.Writers & qel::KReply) &&
                (hasPreview || !QLatin1String(column.Path).startsWith(QLatin1String("preview."))))
                row.insert(QLatin1String(column.Name), column.Value(values));
        rows << row;
    }
    return rows;
}

// Gives the number CheckAddedMedia compares before and after an add. A reply without a numeric
// mediaCount counts as unreadable and not as 0, because a false 0 would spoil that comparison.
std::optional<int> TModelProductMediaApiData::StoreMediaCount(const TShopifyID &AProductID)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    qel::TRawReply product;
    QString error;
    qel::TJson vars = qel::TJson::object();
    vars["productId"] = AProductID.toStdString();
    if (!connection ||
        !connection->GraphQL(
            QStringLiteral("query($productId: ID!) { product(id: $productId) { id mediaCount } }"),
            QStringLiteral("product"), &product, std::optional<qel::TJson>(std::move(vars)),
            &error) ||
        !product.Json().contains("mediaCount") || !product.Json()["mediaCount"].is_number()) {
        Log::w(QStringLiteral("The media of %1 could not be counted: %2").arg(AProductID, error));
        return std::nullopt;
    }
    return product.Json()["mediaCount"].get<int>();
}

// An empty list and no value mean opposite things to RemoveMedia: the empty list says that all the
// media are gone, no value says that the store could not be asked.
std::optional<QList<TShopifyID>>
TModelProductMediaApiData::StoreMediaLeft(const QList<TShopifyID> &AMediaIDs)
{
    const std::shared_ptr<ICore> core = AppCore();
    const std::shared_ptr<IShopifyConnection> connection = core ? core->ApiConnection() : nullptr;
    qel::TRawReply reply;
    QString error;
    qel::TJson ids = qel::TJson::array();
    for (const TShopifyID &id : AMediaIDs)
        ids.push_back(id.toStdString());
    qel::TJson vars = qel::TJson::object();
    vars["ids"] = std::move(ids);
    if (!connection ||
        !connection->GraphQL(
            QStringLiteral("query($ids: [ID!]!) { nodes(ids: $ids) { ... on MediaImage { id } "
                           "... on Video { id } ... on ExternalVideo { id } ... on Model3d { id "
                           "} } }"),
            QString(), &reply, std::optional<qel::TJson>(std::move(vars)), &error) ||
        !reply.Json().contains("nodes") || !reply.Json()["nodes"].is_array())
        return std::nullopt;
    QList<TShopifyID> left;
    // The store answers null in place of an ID it no longer has, so only objects with a text id
    // count as left: null, an object and null give one.
    for (const qel::TJson &node : reply.Json()["nodes"])
        if (node.is_object() && node.contains("id") && node["id"].is_string())
            left << QString::fromStdString(node["id"].get<std::string>());
    return left;
}
