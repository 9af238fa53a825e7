#pragma once

#include <functional>
#include <memory>

#include "Qel.DataSet.h"
#include "Shopify.Model.Lookup.h"
#include "Shopify.Model.h"
#include "Shopify.Types.h"

class TShopifyProduct;

// The options of one product, for the product options frame: refresh with "ProductID"; the
// reply is handed to the main thread synchronously; OnChangeData follows every request.
class TModelProductOptions : public TModelBase
{
public:
    using TNotifyEvent = std::function<void(void *ASender)>;

    TModelProductOptions();
    ~TModelProductOptions() override;
    Q_DISABLE_COPY_MOVE(TModelProductOptions)

    const TShopifyID &ProductID() const { return FProductID; }
    // Fields "id", "name", "position" and "values" (the values joined with ",").
    TQelDataSet *ViewData() const { return FViewData.get(); }
    // The values text of the option named exactly AName (it becomes the current row); empty
    // when there is none.
    QString GetValues(const QString &AName) const;

    // Queued to the main thread after every request (sender: the model).
    const TNotifyEvent &OnChangeData() const { return FOnChangeData; }
    void SetOnChangeData(TNotifyEvent AValue) { FOnChangeData = std::move(AValue); }

    static QString GetQueryText(const TShopifyID &AProductID);

protected:
    void DoRefresh(const TModelArgs &Args) override;

private:
    void DoLoaded(std::unique_ptr<TShopifyProduct> AProduct, bool ALatest);

    TShopifyID FProductID;
    std::unique_ptr<TQelDataSet> FViewData;
    TNotifyEvent FOnChangeData;
    qel::TLookupRequests FRequests;
};
