#pragma once

#include <QString>

#include "Shopify.ViewModel.Child.h"

namespace qel {
// Blank after trimming blanks and control characters (every character at most U+0020).
bool IsBlankFilterText(const QString &AText);
// A value for a double-quoted part of the store's search text: \ and " escaped, so the value
// cannot end the quotes and change the search around it.
QString SearchQuotedValue(const QString &AText);
} // namespace qel

// The products list: free search terms and four exact filters.
class TFilterCriteriaProduct : public TShopifyFilterCriteria
{
public:
    const QString &SearchTerms() const { return FSearchTerms; }
    void SetSearchTerms(const QString &AValue) { FSearchTerms = AValue; }
    const QString &Status() const { return FStatus; }
    void SetStatus(const QString &AValue) { FStatus = AValue; }
    const QString &Vendor() const { return FVendor; }
    void SetVendor(const QString &AValue) { FVendor = AValue; }
    const QString &ProductTag() const { return FProductTag; }
    void SetProductTag(const QString &AValue) { FProductTag = AValue; }
    const QString &ProductType() const { return FProductType; }
    void SetProductType(const QString &AValue) { FProductType = AValue; }

    bool CanUseCache() const override;
    // The search terms as typed, then vendor, status, tag and product type, each quoted.
    QString GetSearchQuery() const override;
    // Every search term in the title, vendor, product type or tags; status, vendor and product
    // type equal and the tag among the tags, each without regard to letter case.
    bool CacheCondition(QString &AWhere, QVariantMap &AParams) const override;

protected:
    QString DoBuildQuery() const override;

private:
    QString FSearchTerms;
    QString FStatus;
    QString FVendor;
    QString FProductTag;
    QString FProductType;
};

// The collections list: free search terms and the collection type ("automated" or "manual").
class TFilterCriteriaCollections : public TShopifyFilterCriteria
{
public:
    const QString &SearchTerms() const { return FSearchTerms; }
    void SetSearchTerms(const QString &AValue) { FSearchTerms = AValue; }
    const QString &Type() const { return FType; }
    void SetType(const QString &AValue) { FType = AValue; }

    bool CanUseCache() const override;
    QString GetSearchQuery() const override;

protected:
    QString DoBuildQuery() const override;

private:
    QString FSearchTerms;
    QString FType;
};

// The locations list. With the defaults (inactive locations included) it is always read from
// the store.
class TFilterCriteriaLocations : public TShopifyFilterCriteria
{
public:
    const QString &SearchTerms() const { return FSearchTerms; }
    void SetSearchTerms(const QString &AValue) { FSearchTerms = AValue; }
    bool IncludeInactive() const { return FIncludeInactive; }
    void SetIncludeInactive(bool AValue) { FIncludeInactive = AValue; }
    bool IncludeLegacy() const { return FIncludeLegacy; }
    void SetIncludeLegacy(bool AValue) { FIncludeLegacy = AValue; }

    bool CanUseCache() const override;
    QString GetSearchQuery() const override;

protected:
    QString DoBuildQuery() const override;

private:
    QString FSearchTerms;
    bool FIncludeInactive = true;
    bool FIncludeLegacy = false;
};
