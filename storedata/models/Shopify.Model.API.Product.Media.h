#pragma once

#include <optional>

#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "Qel.JsonWriter.h"
#include "Shopify.API.Input.Types.h"
#include "Shopify.Model.API.h"

// Uploads local files as media of a product: staged targets first, each file posted to its
// target from the pool thread, then "productCreateMedia" for the uploads that succeeded.
class TMutationProductAppendMedia : public TMutationItem
{
public:
    TMutationProductAppendMedia();
    void RunTask() override;

    const QStringList &Files() const { return FFiles; }
    void SetFiles(const QStringList &AValue) { FFiles = AValue; }

    // The staged-upload input of one local file.
    static qel::TJson StagedUploadInput(const QString &AFileName);
    // The media input for a staged target; none when the target gives no address.
    static std::unique_ptr<TShopifyCreateMediaInput>
    MediaInput(const TShopifyStagedTargets &ATarget);

private:
    // The media inputs of the files that reached their targets.
    qel::TJson UploadFiles(TShopifyPayload *APayload);

    QStringList FFiles;
};

// Adds media by address with "productCreateMedia".
class TMutationProductCreateMedia : public TMutationItem
{
public:
    TMutationProductCreateMedia();
    void RunTask() override;

    std::vector<std::unique_ptr<TShopifyCreateMediaInput>> &Media() { return FMedia; }

private:
    std::vector<std::unique_ptr<TShopifyCreateMediaInput>> FMedia;
};

// The media operations of a product.
class TModelProductMediaApiData : public TModelApiMutation
{
public:
    // The sender is the reply of "productCreateMedia"; valid during the call.
    using TMediaAddedEvent = std::function<void(TShopifyProductCreateMediaPayload *ASender)>;
    using TMutationMediaDeletedEvent =
        std::function<void(TModelProductMediaApiData *ASender, const QList<TShopifyID> &AMediaIDs)>;

    // Each queues one item; the result is the controller's. Events run on the main thread.
    bool AddImages(const TShopifyID &AProdID, const QStringList &AFiles);
    bool AddMediaURL(const TShopifyID &AProdID, const QStringList &AURLs);
    bool RemoveMedia(const TShopifyID &AProdID, const QList<TShopifyID> &AMediaIDs);

    const TMediaAddedEvent &OnMediaAdded() const { return FOnMediaAdded; }
    void SetOnMediaAdded(TMediaAddedEvent AValue) { FOnMediaAdded = std::move(AValue); }
    const TMutationMediaDeletedEvent &OnMediaDeleted() const { return FOnMediaDeleted; }
    void SetOnMediaDeleted(TMutationMediaDeletedEvent AValue)
    {
        FOnMediaDeleted = std::move(AValue);
    }

    static QString ProductCreateMediaDocument();
    static QString ProductDeleteMediaDocument();

    // The query of a product's first media, node "product", with its variables.
    static QString MediaQuery();
    static QString MediaQueryVariables(const TShopifyID &AProductID, int ACount);
    // The cache rows (table images) of the first ACount media of the product's reply.
    static QList<QVariantMap> MediaRows(const TShopifyProduct &AProduct,
                                        const TShopifyID &AProductID, int ACount);
    // How many media the store holds for the product; none when it could not be asked (or
    // the store has no such product).
    static std::optional<int> StoreMediaCount(const TShopifyID &AProductID);
    // Those of AMediaIDs the store still holds; none when it could not be asked.
    static std::optional<QList<TShopifyID>> StoreMediaLeft(const QList<TShopifyID> &AMediaIDs);
    // How many media a list and its read-back show.
    static constexpr int KShownMedia = 15;

protected:
    bool DoUpdate(TEntityBase *) override { return false; }
    bool DoDelete(const QList<TShopifyID> &) override { return false; }

private:
    TMutationFinishEvent MediaAddedHandler();

    TMediaAddedEvent FOnMediaAdded;
    TMutationMediaDeletedEvent FOnMediaDeleted;
};
