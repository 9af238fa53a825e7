#pragma once

#include <memory>

#include "Qel.DataSet.Model.h"
#include "Qel.DataSet.h"
#include "Shopify.Model.h"

// The collection sort orders for the sort-order pick lists: eight fixed rows, filled locally
// (no store request). Shared through the model factory.
class TModelCollectionSortOrder : public TModelBase
{
public:
    TModelCollectionSortOrder();
    ~TModelCollectionSortOrder() override;
    Q_DISABLE_COPY_MOVE(TModelCollectionSortOrder)

    // Fields "sortOrder" and "sort_order_title".
    TQelDataSet *ViewData() const { return FViewData.get(); }
    // A table model on ViewData for the pick lists.
    TQelDataSetModel *BindSourceDB() const { return FBindSourceDB.get(); }

protected:
    // Synchronous, on the main thread.
    void DoRefresh(const TModelArgs &Args) override;
    void DoClear() override;

private:
    std::unique_ptr<TQelDataSet> FViewData;
    std::unique_ptr<TQelDataSetModel> FBindSourceDB;
};
