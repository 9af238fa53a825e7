/*
 * Edits the locations filter: a search text and two status boxes, added to the drawer that
 * TFrameFilter provides. ControlsToCriteria and CriteriaToControls carry the values between the
 * controls and a TFilterCriteriaLocations and must stay mirror images of each other. Criteria of
 * another type are refused by AcceptsCriteria and leave both transfers without effect.
 */
#include "Frame.Filter.Locations.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Classes.h"
#include "Shopify.ViewModel.FilterCriteria.h"

namespace {
QString TrFrameFilterLocations(const char *AText)
{
    return QCoreApplication::translate("TFrameFilterLocations", AText);
}

TQelCheckBox *StatusBox(QWidget *AParent, const QString &AName, const QString &ACaption)
{
    auto *box = new TQelCheckBox(AParent);
    box->setObjectName(AName);
    box->SetText(ACaption);
    return box;
}
} // namespace

TFrameFilterLocations::TFrameFilterLocations(QWidget *AOwner) : TFrameFilter(AOwner)
{
    auto *expander =
        new TFilterExpander(TrFrameFilterLocations("Status"), ContentLayout()->parentWidget());
    expander->setObjectName(QStringLiteral("ExpanderStatus"));
    qel::SetStyleLookup(expander, QStringLiteral("expander.right"));
    auto *content = new QVBoxLayout(expander->Content());
    content->setContentsMargins(0, 10, 0, 0);
    auto *status = new QWidget(expander->Content());
    status->setObjectName(QStringLiteral("lStatus"));
    status->setFixedHeight(28);
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    FCbActive = StatusBox(status, QStringLiteral("cbActive"), TrFrameFilterLocations("Active"));
    FCbLegacy = StatusBox(status, QStringLiteral("cbLegacy"), TrFrameFilterLocations("Legacy"));
    row->addWidget(FCbActive);
    row->addWidget(FCbLegacy);
    row->addStretch();
    content->addWidget(status);
    // Inserts before the last entry of the layout, so what the base frame put last stays last:
    // with 3 entries the expander goes in at index 2.
    ContentLayout()->insertWidget(ContentLayout()->count() - 1, expander);
}

// Each call makes a new message, which the caller owns.
std::unique_ptr<TMessageBase> TFrameFilterLocations::RefreshMessageClass() const
{
    return std::make_unique<TMessageLocationsRefresh>();
}

bool TFrameFilterLocations::AcceptsCriteria(TShopifyFilterCriteria *ACriteria) const
{
    // The cast also gives null for a null pointer, so missing criteria are not accepted.
    return dynamic_cast<TFilterCriteriaLocations *>(ACriteria) != nullptr;
}

TFilterCriteriaLocations *TFrameFilterLocations::Criteria() const
{
    return dynamic_cast<TFilterCriteriaLocations *>(FilterCriteria());
}

void TFrameFilterLocations::ClearControls()
{
    TFrameFilter::ClearControls();
    FCbActive->SetIsChecked(false);
    // Back to the criteria's defaults: a legacy box left checked would keep asking for them.
    FCbLegacy->SetIsChecked(false);
}

void TFrameFilterLocations::ControlsToCriteria()
{
    TFilterCriteriaLocations *criteria = Criteria();
    if (!criteria)
        return;
    criteria->SetSearchTerms(EditFilter()->text());
    // The box has the opposite sense of the criterion: "Active" checked gives IncludeInactive
    // false. After ClearControls it is unchecked, which gives IncludeInactive true and
    // IncludeLegacy false.
    criteria->SetIncludeInactive(!FCbActive->IsChecked());
    criteria->SetIncludeLegacy(FCbLegacy->IsChecked());
}

void TFrameFilterLocations::CriteriaToControls()
{
    TFilterCriteriaLocations *criteria = Criteria();
    if (!criteria)
        return;
    EditFilter()->setText(criteria->SearchTerms());
    // Negated again to undo the inversion made in ControlsToCriteria; changing one without the
    // other would flip the box on each round trip.
    FCbActive->SetIsChecked(!criteria->IncludeInactive());
    FCbLegacy->SetIsChecked(criteria->IncludeLegacy());
}
