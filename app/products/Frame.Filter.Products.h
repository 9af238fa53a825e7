#pragma once

#include "Frame.Filter.h"

class QComboBox;
class TFilterCriteriaProduct;
class TQelCheckBox;
class TQelComboBox;
class TQelStyledComboEdit;

// The products filter: the search text, the statuses, a vendor, a tag and a product type,
// mapped to the list's product criteria.
class TFrameFilterProducts : public TFrameFilter
{
    Q_OBJECT
public:
    explicit TFrameFilterProducts(QWidget *AOwner = nullptr);

    TQelCheckBox *CheckActive() const { return FCbActive; }
    TQelCheckBox *CheckDraft() const { return FCbDraft; }
    TQelCheckBox *CheckArchived() const { return FCbArchived; }
    TQelComboBox *Vendors() const { return FCbVendors; }
    TQelStyledComboEdit *ProductTags() const { return FCbProductTags; }
    TQelStyledComboEdit *ProductTypes() const { return FCbProductTypes; }

    // Public for the mapping's callers and tests: the protected slots of the base.
    void WriteControlsToCriteria() { ControlsToCriteria(); }
    void ReadCriteriaToControls() { CriteriaToControls(); }
    void EmptyControls() { ClearControls(); }

protected:
    std::unique_ptr<TMessageBase> RefreshMessageClass() const override;
    void LoadListsOnce() override;
    bool AcceptsCriteria(TShopifyFilterCriteria *ACriteria) const override;
    void ClearControls() override;
    void ControlsToCriteria() override;
    void CriteriaToControls() override;

private:
    TFilterCriteriaProduct *ProductCriteria() const;

    TQelCheckBox *FCbActive = nullptr;
    TQelCheckBox *FCbDraft = nullptr;
    TQelCheckBox *FCbArchived = nullptr;
    TQelComboBox *FCbVendors = nullptr;
    TQelStyledComboEdit *FCbProductTags = nullptr;
    TQelStyledComboEdit *FCbProductTypes = nullptr;
};
