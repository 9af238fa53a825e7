/*
 * Builds the controls of the products filter and moves their values to and from the product
 * criteria held by the base. ControlsToCriteria and CriteriaToControls mirror each other, so a
 * field added to one needs its counterpart in the other and a reset in ClearControls. Both get the
 * criteria through ProductCriteria and do nothing when it gives null. LoadListsOnce fills the
 * vendor, tag and type lists from the product data model and sets the loaded flag only once that
 * model is done.
 */
#include "Frame.Filter.Products.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Shopify.Classes.h"
#include "Shopify.Model.Product.Data.h"
#include "Shopify.Types.h"
#include "Shopify.ViewModel.FilterCriteria.h"

namespace {
QString TrFrameFilterProducts(const char *AText)
{
    return QCoreApplication::translate("TFrameFilterProducts", AText);
}

// An expander of the filter with its one control, 28 high, 10 below the caption.
TFilterExpander *AddExpander(QVBoxLayout *ALayout, const QString &AName, const QString &ACaption,
                             QWidget *AControl)
{
    auto *expander = new TFilterExpander(ACaption, ALayout->parentWidget());
    expander->setObjectName(AName);
    auto *content = new QVBoxLayout(expander->Content());
    content->setContentsMargins(0, 10, 0, 0);
    // The control may arrive without a parent; from here on the expander's content owns it.
    AControl->setParent(expander->Content());
    AControl->setFixedHeight(28);
    content->addWidget(AControl);
    // Before the stretch that keeps the controls at the top.
    ALayout->insertWidget(ALayout->count() - 1, expander);
    return expander;
}

TQelCheckBox *NewStatusBox(QWidget *AParent, const QString &AName, const QString &ACaption)
{
    auto *box = new TQelCheckBox(AParent);
    box->setObjectName(AName);
    box->SetText(ACaption);
    return box;
}

// Replaces the entries and puts a blank one first, so that index 0 stands for no choice. The box's
// signals are held back meanwhile, or the clearing and filling could look like a choice to its
// listeners. The former choice goes with the old entries.
void FillList(QComboBox *ABox, const QStringList &AItems)
{
    ABox->setUpdatesEnabled(false);
    const QSignalBlocker blocker(ABox);
    ABox->clear();
    ABox->addItem(QString());
    ABox->addItems(AItems);
    ABox->setUpdatesEnabled(true);
}

template <typename TBox> TBox *NewList(const QString &AName)
{
    auto *box = new TBox;
    box->setObjectName(AName);
    box->setView(new QListView(box));
    return box;
}
} // namespace

TFrameFilterProducts::TFrameFilterProducts(QWidget *AOwner) : TFrameFilter(AOwner)
{
    auto *status = new QWidget;
    status->setObjectName(QStringLiteral("lStatus"));
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    FCbActive = NewStatusBox(status, QStringLiteral("cbActive"), TrFrameFilterProducts("Active"));
    FCbDraft = NewStatusBox(status, QStringLiteral("cbDraft"), TrFrameFilterProducts("Draft"));
    FCbArchived =
        NewStatusBox(status, QStringLiteral("cbArchived"), TrFrameFilterProducts("Archived"));
    row->addWidget(FCbActive);
    row->addWidget(FCbDraft);
    row->addWidget(FCbArchived);
    FCbVendors = NewList<TQelComboBox>(QStringLiteral("cbVendors"));
    FCbProductTags = NewList<TQelStyledComboEdit>(QStringLiteral("cbProductTags"));
    FCbProductTypes = NewList<TQelStyledComboEdit>(QStringLiteral("cbProductTypes"));

    QVBoxLayout *layout = ContentLayout();
    // Each call inserts ahead of the closing stretch, so the order of the calls is the order on
    // screen: with the stretch alone the count is 1 and the index 0, with one expander before it
    // the index is 1.
    AddExpander(layout, QStringLiteral("ExpanderStatus"), TrFrameFilterProducts("Status"), status);
    AddExpander(layout, QStringLiteral("ExpanderVendor"), TrFrameFilterProducts("Vendor"),
                FCbVendors);
    AddExpander(layout, QStringLiteral("ExpanderTag"), TrFrameFilterProducts("Tag"),
                FCbProductTags);
    AddExpander(layout, QStringLiteral("ExpanderProductType"),
                TrFrameFilterProducts("Product type"), FCbProductTypes);
}

std::unique_ptr<TMessageBase> TFrameFilterProducts::RefreshMessageClass() const
{
    return std::make_unique<TMessageProductsRefresh>();
}

// A null pointer gives false, as criteria of another type do.
bool TFrameFilterProducts::AcceptsCriteria(TShopifyFilterCriteria *ACriteria) const
{
    return dynamic_cast<TFilterCriteriaProduct *>(ACriteria) != nullptr;
}

TFilterCriteriaProduct *TFrameFilterProducts::ProductCriteria() const
{
    return dynamic_cast<TFilterCriteriaProduct *>(FilterCriteria());
}

void TFrameFilterProducts::LoadListsOnce()
{
    TModelProductData *model = ModelFactory().ModelOf<TModelProductData>(false);
    if (!model || !TModelStateHelper::IsDone(model->State()))
        return; // tried again at the next showing
    FillList(FCbVendors, model->Vendors());
    FillList(FCbProductTags, model->ProductTags());
    FillList(FCbProductTypes, model->ProductTypes());
    // Set last, since the early return above must leave the frame not loaded.
    SetIsLoaded(true);
}

// Touches the controls only; the criteria get the empty values when ControlsToCriteria runs.
void TFrameFilterProducts::ClearControls()
{
    TFrameFilter::ClearControls();
    FCbActive->SetIsChecked(false);
    FCbDraft->SetIsChecked(false);
    FCbArchived->SetIsChecked(false);
    FCbVendors->setCurrentIndex(-1);
    FCbProductTags->SetData(QString());
    FCbProductTypes->SetData(QString());
}

void TFrameFilterProducts::ControlsToCriteria()
{
    TFilterCriteriaProduct *criteria = ProductCriteria();
    if (!criteria)
        return;
    criteria->SetSearchTerms(EditFilter()->text());
    QStringList statuses;
    const std::pair<TQelCheckBox *, QString> boxes[] = {{FCbActive, qel::ProductStatusActive},
                                                        {FCbDraft, qel::ProductStatusDraft},
                                                        {FCbArchived, qel::ProductStatusArchived}};
    // The texts follow the order of the array, not that of the clicks: Archived ticked first and
    // Active second still gives Active's text, a comma, then Archived's. With no tick the status
    // is an empty string.
    for (const auto &[box, status] : boxes)
        if (box->IsChecked())
            statuses << TShopifyProductStatusHelper::DisplayText(status);
    criteria->SetStatus(statuses.join(QLatin1Char(',')));
    // Index -1 (nothing chosen) and the blank entry at 0 both end as an empty vendor.
    const int vendor = FCbVendors->currentIndex();
    criteria->SetVendor(vendor >= 0 && vendor < FCbVendors->count() ? FCbVendors->itemText(vendor)
                                                                    : QString());
    // The shown text is taken as it is, without a check against the list.
    criteria->SetProductTag(FCbProductTags->currentText());
    criteria->SetProductType(FCbProductTypes->currentText());
}

void TFrameFilterProducts::CriteriaToControls()
{
    TFilterCriteriaProduct *criteria = ProductCriteria();
    if (!criteria)
        return;
    EditFilter()->setText(criteria->SearchTerms());
    // The loop below only sets ticks, so those left from earlier criteria have to go first.
    FCbActive->SetIsChecked(false);
    FCbDraft->SetIsChecked(false);
    FCbArchived->SetIsChecked(false);
    for (const QString &part : criteria->Status().split(QLatin1Char(','))) {
        // Without the merchant's locale, as the statuses are stored.
        const QString status = TShopifyProductStatusHelper::FromText(part);
        if (status == qel::ProductStatusActive)
            FCbActive->SetIsChecked(true);
        else if (status == qel::ProductStatusDraft)
            FCbDraft->SetIsChecked(true);
        else if (status == qel::ProductStatusArchived)
            FCbArchived->SetIsChecked(true);
    }
    // For a vendor that is not in the list, or while the list is not filled yet, findText gives
    // -1, which leaves the box without a choice.
    FCbVendors->setCurrentIndex(FCbVendors->findText(criteria->Vendor(), Qt::MatchExactly));
    FCbProductTags->SetData(criteria->ProductTag());
    FCbProductTypes->SetData(criteria->ProductType());
}
