#pragma once

#include <QDateTime>
#include <QString>

#include "Qel.Exceptions.h"

// Store values travel as the Admin API's own texts; none is turned into a native enumeration,
// so a value the program does not know survives a round trip unchanged.
using TShopifyID = QString;
using TShopifyDateTime = QString;
using TShopifyMoney = QString;
using TShopifyCurrencyCode = QString;
using TShopifyURL = QString;
using TShopifyProductVariantInventoryPolicy = QString;
using TShopifyProductStatus = QString;
using TShopifyPrivateMetafieldValueType = QString;
using TShopifyWeightUnit = QString;
using TShopifyProductVariantInventoryManagement = QString;
using TShopifyStagedUploadTargetGenerateUploadResource = QString;
using TShopifyStagedUploadHttpMethodType = QString;
using TShopifyBulkOperationType = QString;
using TShopifyBulkOperationStatus = QString;
using TShopifyBulkOperationErrorCode = QString;
using TShopifyBulkMutationErrorCode = QString;
using TShopifyMediaContentType = QString;
using TShopifyMediaStatus = QString;
using TShopifyMediaErrorCode = QString;

namespace qel {
// Prefix of the temporary ID of a record made locally, until the store assigns one.
inline const QString NewIDPrefix = QStringLiteral("newid_");
// The pseudo ID of a mass-edit selection.
inline const QString MassEditorID = QStringLiteral("mass_editor");

inline const QString InventoryPolicyContinue = QStringLiteral("CONTINUE");
inline const QString InventoryPolicyDeny = QStringLiteral("DENY");
inline const QString ProductStatusActive = QStringLiteral("ACTIVE");
inline const QString ProductStatusArchived = QStringLiteral("ARCHIVED");
inline const QString ProductStatusDraft = QStringLiteral("DRAFT");
inline const QString MediaContentImage = QStringLiteral("IMAGE");
inline const QString MediaContentVideo = QStringLiteral("VIDEO");
inline const QString MediaContentExternalVideo = QStringLiteral("EXTERNAL_VIDEO");
inline const QString MediaContentModel3D = QStringLiteral("MODEL_3D");
inline const QString BulkOperationMutation = QStringLiteral("MUTATION");
inline const QString BulkOperationQuery = QStringLiteral("QUERY");
inline const QString BulkStatusCanceled = QStringLiteral("CANCELED");
inline const QString BulkStatusCompleted = QStringLiteral("COMPLETED");
inline const QString BulkStatusFailed = QStringLiteral("FAILED");
inline const QString BulkStatusExpired = QStringLiteral("EXPIRED");
inline const QString StagedUploadBulkMutationVariables = QStringLiteral("BULK_MUTATION_VARIABLES");
inline const QString StagedUploadHttpPost = QStringLiteral("POST");

QEL_DECLARE_EXCEPTION(EInvalidStoreName, EQelException);

// A store name becomes a host name, a database file and a folder, so only one DNS label is
// accepted: 1 to 63 letters, digits and hyphens, not beginning or ending with a hyphen.
bool IsValidStoreName(const QString &AStoreName);
// Returns the name when valid, raises EInvalidStoreName otherwise.
QString CheckedStoreName(const QString &AStoreName);
} // namespace qel

// The credentials of one store connection.
struct TShopifyCredentials
{
    QString FStoreName; // the first label of the store's admin host
    QString FApiKey;
    QString FApiPass; // the Admin API access token

    static TShopifyCredentials Create(const QString &AStoreName, const QString &AApiKey,
                                      const QString &AApiPass);
    void Empty();
    void Assign(const TShopifyCredentials &ASrc);
    // True when any of the three is blank.
    bool IsEmpty() const;
};

class TShopifyIDHelper final
{
public:
    TShopifyIDHelper() = delete;
    static bool IsEmpty(const TShopifyID &AID);
    static bool Equals(const TShopifyID &AID, const QString &AText);
    static bool IsNewID(const TShopifyID &AID);
    static bool IsMassEditor(const TShopifyID &AID);
    // Blank, the mass-edit pseudo ID or a temporary ID: nothing is asked of the store for it.
    static bool IsLocal(const TShopifyID &AID);
    // The last non-blank "/" segment of a GID ("gid://shopify/Product/12" gives "12").
    static QString LegacyID(const TShopifyID &AID);
    // A new temporary ID from the tick count.
    static TShopifyID NewID();
};

class TShopifyURLHelper final
{
public:
    TShopifyURLHelper() = delete;
    static bool IsEmpty(const TShopifyURL &AUrl) { return AUrl.isEmpty(); }
};

class TShopifyDateTimeHelper final
{
public:
    TShopifyDateTimeHelper() = delete;
    static bool IsEmpty(const TShopifyDateTime &AValue);
    // ISO 8601 date with optional time and zone, in local time; invalid when unparseable.
    static QDateTime ToDateTime(const TShopifyDateTime &AValue);
};

class TShopifyMoneyHelper final
{
public:
    TShopifyMoneyHelper() = delete;
    static double ToFloat(const TShopifyMoney &AValue);
    static TShopifyMoney FromFloat(double AValue);
};

TShopifyProductVariantInventoryPolicy InventoryPolicyFromBoolean(bool AContinue);

class TShopifyProductVariantInventoryPolicyHelper final
{
public:
    TShopifyProductVariantInventoryPolicyHelper() = delete;
    static bool IsContinue(const TShopifyProductVariantInventoryPolicy &AValue)
    {
        return AValue == qel::InventoryPolicyContinue;
    }
};

class TShopifyProductStatusHelper final
{
public:
    TShopifyProductStatusHelper() = delete;
    static TShopifyProductStatus FromText(const QString &AText);
    // "ACTIVE" gives "Active".
    static QString DisplayText(const TShopifyProductStatus &AValue);
    static bool IsActive(const TShopifyProductStatus &AValue);
    static bool IsArchived(const TShopifyProductStatus &AValue);
    static bool IsDraft(const TShopifyProductStatus &AValue);
};

class TShopifyWeightUnitHelper final
{
public:
    TShopifyWeightUnitHelper() = delete;
    static TShopifyWeightUnit FromText(const QString &AText);
};

class TShopifyBulkOperationStatusHelper final
{
public:
    TShopifyBulkOperationStatusHelper() = delete;
    static bool IsFailed(const TShopifyBulkOperationStatus &AValue)
    {
        return AValue == qel::BulkStatusFailed;
    }
};
