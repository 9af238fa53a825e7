#pragma once

#include <memory>

#include "Qel.REST.JsonReflect.h"
#include "Shopify.Classes.h"
#include "Shopify.Types.h"
#include "Shopify.ViewModel.h"

class TApiObject;
class TModelCollectionProducts;
class TModelCollectionSortOrder;
class TModelQueryProducts;
class TQelDataSetModel;
class TShopifyRuleSet;

// The data of listener code 1001: a copy of the thumbnail's load information.
class TMessageImageLoaded : public TMessage<TImageLoadInfo>
{
public:
    using TMessage::TMessage;
};

// The "Products && Conditions" tab of a collection: its products, its smart rules, the
// sort-order choices and a product search for adding products. The models' codes (3 when the
// products are loaded, 1002 when a search finished) reach this view model's listeners.
class TViewModelCollectionProducts : public TViewModel
{
public:
    TViewModelCollectionProducts();
    ~TViewModelCollectionProducts() override;

    // The collections view table whose current row's "ruleSet" is read; not owned.
    void SetParentDataSet(TQelDataSet *AValue);
    TShopifyRuleSet *RuleSet() const { return FRuleSet.get(); }
    TQelDataSet *ProductsDS() const;
    // The shared sort-order model, not created here; nullptr when absent.
    static TModelCollectionSortOrder *SortOrderModel();
    static TQelDataSetModel *SortOrderBindSource();
    const qel::TObjectList<TApiObject> &QueryProducts() const;
    TModelCollectionProducts *Model() const { return FModel.get(); }
    TModelQueryProducts *ModelQueryProducts() const { return FModelQueryProducts.get(); }

    void LoadRuleSet();
    void SearchProducts(const TShopifyID &AColID, const QString &ASearchText);
    // Downloads the picture into the image cache unless it is there already; code 1001 once
    // it is stored.
    void RefreshImage(const TImageLoadInfo &AInfo);

protected:
    void DoRefresh(const TModelArgs &Args) override;

private:
    std::unique_ptr<TModelCollectionProducts> FModel;
    std::unique_ptr<TModelQueryProducts> FModelQueryProducts;
    std::unique_ptr<TShopifyRuleSet> FRuleSet;
    TQelDataSet *FBindSourceDB = nullptr;
    // Cleared when the view model goes: a download that ends later tells no one.
    std::shared_ptr<TViewModelCollectionProducts *> FSelf;
};
