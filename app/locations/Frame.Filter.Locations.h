#pragma once

#include "Frame.Filter.h"

class TFilterCriteriaLocations;
class TQelCheckBox;

// The locations drawer: the search text and two status boxes. "Active" checked leaves the
// inactive locations out; "Legacy" checked takes the legacy ones in.
class TFrameFilterLocations : public TFrameFilter
{
    Q_OBJECT
public:
    explicit TFrameFilterLocations(QWidget *AOwner = nullptr);

    TQelCheckBox *ActiveBox() const { return FCbActive; }
    TQelCheckBox *LegacyBox() const { return FCbLegacy; }

protected:
    std::unique_ptr<TMessageBase> RefreshMessageClass() const override;
    bool AcceptsCriteria(TShopifyFilterCriteria *ACriteria) const override;
    void ClearControls() override;
    void ControlsToCriteria() override;
    void CriteriaToControls() override;

private:
    TFilterCriteriaLocations *Criteria() const;

    TQelCheckBox *FCbActive = nullptr;
    TQelCheckBox *FCbLegacy = nullptr;
};
