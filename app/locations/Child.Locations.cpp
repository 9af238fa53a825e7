/*
 * Sets up the locations list screen by filling in the hooks of TChildDetailsList: view model,
 * title, grid columns, detail tabs and filter drawer. The constructor adds a description label
 * above the grid. The filter frame gets its criteria from this screen's view model, which links
 * the drawer to the list it filters.
 */
#include "Child.Locations.h"

#include <QCoreApplication>
#include <QLabel>

#include "Frame.Filter.Locations.h"
#include "Qel.Data.Bind.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Grid.h"
#include "Shopify.FMX.Classes.h"
#include "Shopify.ViewModel.Locations.h"

namespace {
QString TrChildLocations(const char *AText)
{
    return QCoreApplication::translate("TChildLocations", AText);
}
} // namespace

TChildLocations::TChildLocations(QWidget *AOwner)
    : TChildDetailsList(AOwner, QStringLiteral("DataG"))
{
    FDescription = new QLabel(TrChildLocations(
        "Manage the places you stock inventory, fulfill orders, and sell products"));
    FDescription->setObjectName(QStringLiteral("lbDescription"));
    FDescription->setContentsMargins(0, 0, 0, 8);
    qel::SetStyleLookup(FDescription, QStringLiteral("listboxitemdetaillabel"));
    InsertAboveGrid(FDescription);
}

std::unique_ptr<TViewModelChild> TChildLocations::ViewModelClass()
{
    return std::make_unique<TViewModelLocations>();
}

QString TChildLocations::GetViewTitle()
{
    return TrChildLocations("Locations");
}

// The tabs are given by class name, so these strings must match the names under which
// RegisterLocationsClasses registers the two frames.
QStringList TChildLocations::DetailsTabClasses() const
{
    return {QStringLiteral("TFrameLocationDetails"), QStringLiteral("TFrameLocationAddress")};
}

void TChildLocations::AddGridColumns(TLinkGridToDataSource *ALink)
{
    const QLocale locale;
    AddLinkGridColumn(ALink, TColumnParams::Create(QStringLiteral("name"))
                                 .SetCaption(QStringLiteral("NAME"))
                                 .SetWidth(250)
                                 .SetReadOnly(true));
    // The caption is translated first and put in upper case afterwards, so the lookup key stays
    // "Is Active" and the result, untranslated, is "IS ACTIVE". QLocale applies the upper-case
    // rules of the user's language.
    AddLinkGridColumn(ALink, TColumnParams::Create(QStringLiteral("isActive"))
                                 .SetCaption(locale.toUpper(TrChildLocations("Is Active")))
                                 .SetFixedWidth(80)
                                 .SetColumnStyle(QStringLiteral("CheckColumn"))
                                 .SetReadOnly(true));
    AddLinkGridColumn(ALink, TColumnParams::Create(QStringLiteral("formatted"))
                                 .SetCaption(locale.toUpper(TrChildLocations("Address")))
                                 .SetFixedWidth(250)
                                 .SetColumnStyle(QStringLiteral("StringColumn"))
                                 .SetReadOnly(true));
}

TFrameBase *TChildLocations::CreateFilterFrame(TQelMultiView *ADrawer)
{
    auto *filter = new TFrameFilterLocations(ADrawer);
    // The view model must exist by now, as its criteria are read here.
    filter->SetFilterCriteria(ViewModel()->FilterCriteria());
    return filter;
}
