#pragma once

#include "Frame.Filter.h"

class TFilterCriteriaCollections;
class TQelComboBox;

// The collections drawer: the search text and the collection type ("Automated" or "Manual";
// none chosen is any type).
class TFrameFilterCollections : public TFrameFilter
{
    Q_OBJECT
public:
    explicit TFrameFilterCollections(QWidget *AOwner = nullptr);

    TQelComboBox *TypeBox() const { return FCbType; }

protected:
    std::unique_ptr<TMessageBase> RefreshMessageClass() const override;
    bool AcceptsCriteria(TShopifyFilterCriteria *ACriteria) const override;
    void ClearControls() override;
    void ControlsToCriteria() override;
    void CriteriaToControls() override;

private:
    TFilterCriteriaCollections *Criteria() const;

    TQelComboBox *FCbType = nullptr;
};
