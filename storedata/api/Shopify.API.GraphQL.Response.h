#pragma once

#include <memory>

#include <QString>

#include "Qel.API.Types.h"

// The "data" object of a reply, kept as the reply's own JSON for consumers to read by node name.
class TShopifyGQLResponseData : public qel::TJsonReflected
{
public:
    // The copy of the reply's "data" object; nullptr until one was stored.
    const qel::TJson *DataJson() const { return FDataJson.get(); }
    void SetDataJson(const qel::TJson &AValue) { FDataJson = std::make_unique<qel::TJson>(AValue); }

private:
    std::unique_ptr<qel::TJson> FDataJson;
};

class TShopifyGQLErrorLocation : public qel::TJsonReflected
{
public:
    int Line() const { return FLine; }
    int Column() const { return FColumn; }

private:
    int FLine = 0;
    int FColumn = 0;
    QEL_JSON_FIELDS(TShopifyGQLErrorLocation, qel::TJsonReflected, QEL_FIELD(FLine),
                    QEL_FIELD(FColumn))
};

class TShopifyGQLErrorExtensions : public qel::TJsonReflected
{
public:
    QString ArgumentName() const { return FArgumentName; }
    QString Code() const { return FCode; }
    QString Name() const { return FName; }
    QString TypeName() const { return FTypeName; }

private:
    QString FArgumentName;
    QString FCode;
    QString FName;
    QString FTypeName;
    QEL_JSON_FIELDS(TShopifyGQLErrorExtensions, qel::TJsonReflected, QEL_FIELD(FArgumentName),
                    QEL_FIELD(FCode), QEL_FIELD(FName), QEL_FIELD(FTypeName))
};

// One entry of a reply's "errors".
class TShopifyGQLResponseErrors : public qel::TJsonReflected
{
public:
    QString Message() const { return FMessage; }
    const qel::TObjectList<TShopifyGQLErrorLocation> &Locations() const { return FLocations; }
    const qel::TList<QString> &Path() const { return FPath; }
    const TShopifyGQLErrorExtensions &Extensions() const { return FExtensions; }

private:
    QString FMessage;
    qel::TObjectList<TShopifyGQLErrorLocation> FLocations;
    qel::TList<QString> FPath;
    TShopifyGQLErrorExtensions FExtensions;
    QEL_JSON_FIELDS(TShopifyGQLResponseErrors, qel::TJsonReflected, QEL_FIELD(FMessage),
                    QEL_FIELD(FLocations), QEL_FIELD(FPath), QEL_FIELD(FExtensions))
};

class TShopifyGQLResponseThrottleStatus : public qel::TJsonReflected
{
public:
    int MaximumAvailable() const { return FMaximumAvailable; }
    int CurrentlyAvailable() const { return FCurrentlyAvailable; }
    int RestoreRate() const { return FRestoreRate; }

private:
    int FMaximumAvailable = 0;
    int FCurrentlyAvailable = 0;
    int FRestoreRate = 0;
    QEL_JSON_FIELDS(TShopifyGQLResponseThrottleStatus, qel::TJsonReflected,
                    QEL_FIELD(FMaximumAvailable), QEL_FIELD(FCurrentlyAvailable),
                    QEL_FIELD(FRestoreRate))
};

class TShopifyGQLResponseCost : public qel::TJsonReflected
{
public:
    int ActualQueryCost() const { return FActualQueryCost; }
    int RequestedQueryCost() const { return FRequestedQueryCost; }
    const TShopifyGQLResponseThrottleStatus &ThrottleStatus() const { return FThrottleStatus; }

private:
    int FActualQueryCost = 0;
    int FRequestedQueryCost = 0;
    TShopifyGQLResponseThrottleStatus FThrottleStatus;
    QEL_JSON_FIELDS(TShopifyGQLResponseCost, qel::TJsonReflected, QEL_FIELD(FActualQueryCost),
                    QEL_FIELD(FRequestedQueryCost), QEL_FIELD(FThrottleStatus))
};

class TShopifyGQLResponseExtensions : public qel::TJsonReflected
{
public:
    const TShopifyGQLResponseCost &Cost() const { return FCost; }

private:
    TShopifyGQLResponseCost FCost;
    QEL_JSON_FIELDS(TShopifyGQLResponseExtensions, qel::TJsonReflected, QEL_FIELD(FCost))
};

// A GraphQL reply: "data", "errors" and "extensions". Without "extensions" every cost and
// throttle number reads 0.
class TShopifyGQLResponse : public TApiObject
{
public:
    TShopifyGQLResponse() = default;
    Q_DISABLE_COPY_MOVE(TShopifyGQLResponse)

    // Error paths may hold list positions and a failed login sends "errors" as one text; both
    // are read as texts rather than failing the whole reply.
    void LoadFromJson(const qel::TJson &AJson) override;
    void AfterLoadJson(const qel::TJson &AJson) override;

    // Frees data and errors and forgets the cost numbers.
    void Clear();

    TShopifyGQLResponseData *Data() const { return FData.get(); }
    bool HasData() const { return FData != nullptr; }
    // The reply's "data" object; nullptr without data.
    const qel::TJson *DataJson() const { return FData ? FData->DataJson() : nullptr; }
    const qel::TObjectList<TShopifyGQLResponseErrors> &Errors() const { return FErrors; }
    bool HasErrors() const { return !FErrors.empty(); }
    const TShopifyGQLResponseExtensions &Extensions() const { return FExtensions; }
    int CurrentlyAvailablePoints() const
    {
        return FExtensions.Cost().ThrottleStatus().CurrentlyAvailable();
    }

private:
    std::unique_ptr<TShopifyGQLResponseData> FData;
    qel::TObjectList<TShopifyGQLResponseErrors> FErrors;
    TShopifyGQLResponseExtensions FExtensions;
    QEL_JSON_FIELDS(TShopifyGQLResponse, TApiObject, QEL_FIELD(FData), QEL_FIELD(FErrors),
                    QEL_FIELD(FExtensions))
};
