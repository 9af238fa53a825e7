/*
 * Adds a collection type box to the common filter drawer and carries its value to and from the
 * filter criteria. The search text travels the same way through the edit that the base class
 * supplies. Both directions go through Criteria(), and do nothing when the current criteria are of
 * another kind.
 */
#include "Frame.Filter.Collections.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include "Qel.FMX.Controls.h"
#include "Qel.FMX.ListBox.h"
#include "Shopify.Classes.h"
#include "Shopify.ViewModel.FilterCriteria.h"

namespace {
QString TrFrameFilterCollections(const char *AText)
{
    return QCoreApplication::translate("TFrameFilterCollections", AText);
}
} // namespace

TFrameFilterCollections::TFrameFilterCollections(QWidget *AOwner) : TFrameFilter(AOwner)
{
    auto *expander =
        new TFilterExpander(TrFrameFilterCollections("Type"), ContentLayout()->parentWidget());
    expander->setObjectName(QStringLiteral("ExpanderType"));
    qel::SetStyleLookup(expander, QStringLiteral("expander.right"));
    auto *content = new QVBoxLayout(expander->Content());
    content->setContentsMargins(0, 10, 0, 0);
    FCbType = new TQelComboBox(expander->Content());
    FCbType->setObjectName(QStringLiteral("cbType"));
    FCbType->setView(new QListView(FCbType));
    FCbType->setFixedHeight(28);
    // The item texts are what the criteria take; no item chosen means any type.
    FCbType->addItem(QStringLiteral("Automated"));
    FCbType->addItem(QStringLiteral("Manual"));
    // Qt selects the first item added to an empty combo box, so without this the drawer would
    // start on "Automated" instead of no choice.
    FCbType->setCurrentIndex(-1);
    content->addWidget(FCbType);
    // Before the stretch that keeps the controls at the top.
    ContentLayout()->insertWidget(ContentLayout()->count() - 1, expander);
}

std::unique_ptr<TMessageBase> TFrameFilterCollections::RefreshMessageClass() const
{
    return std::make_unique<TMessageCollectionsRefresh>();
}

// A null pointer is refused too, since dynamic_cast of null gives null.
bool TFrameFilterCollections::AcceptsCriteria(TShopifyFilterCriteria *ACriteria) const
{
    return dynamic_cast<TFilterCriteriaCollections *>(ACriteria) != nullptr;
}

// Null when no criteria are set or they belong to another list; callers have to test for it.
TFilterCriteriaCollections *TFrameFilterCollections::Criteria() const
{
    return dynamic_cast<TFilterCriteriaCollections *>(FilterCriteria());
}

// Resets the controls only; the criteria keep their values until ControlsToCriteria() runs.
void TFrameFilterCollections::ClearControls()
{
    TFrameFilter::ClearControls();
    FCbType->setCurrentIndex(-1);
}

void TFrameFilterCollections::ControlsToCriteria()
{
    TFilterCriteriaCollections *criteria = Criteria();
    if (!criteria)
        return;
    criteria->SetSearchTerms(EditFilter()->text());
    // Index 1 gives "Manual"; index -1 gives an empty string, which stands for any type.
    criteria->SetType(FCbType->currentIndex() >= 0 ? FCbType->currentText() : QString());
}

void TFrameFilterCollections::CriteriaToControls()
{
    TFilterCriteriaCollections *criteria = Criteria();
    if (!criteria)
        return;
    EditFilter()->setText(criteria->SearchTerms());
    // The whole text must match, including case: "Manual" gives 1, while "manual" or an empty type
    // gives -1 and leaves the box without a choice.
    FCbType->setCurrentIndex(
        FCbType->findText(criteria->Type(), Qt::MatchFixedString | Qt::MatchCaseSensitive));
}
