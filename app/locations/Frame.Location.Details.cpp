/*
 * Defines the two record grids shown as tabs for a location, one for its details and one for its
 * address. Each constructor passes the bind source to TFrameRecordGrid and sets the width of the
 * names column, and each AddRows lists the rows as a field name with an editor type and a
 * translated caption. LocationRow builds the parameters for these rows.
 */
#include "Frame.Location.Details.h"

#include <QCoreApplication>

#include "Shopify.Edit.Properties.h"
#include "Shopify.Edit.Rows.h"

namespace {
// T selects the row's editor and AContext the translation context. The parameters are returned
// with the caption set, so a caller can chain further settings such as SetDetails. ACaption is the
// English source text, which translate returns unchanged when it finds no translation.
template <typename T> TVerticalGridRowParams LocationRow(const char *AContext, const char *ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<T>())
        .SetCaption(QCoreApplication::translate(AContext, ACaption));
}

// Each tab has its own context, so the same English word can be translated differently in the two,
// and a caption looked up in the wrong one would miss its translation.
const char *const DetailsContext = "TFrameLocationDetails";
const char *const AddressContext = "TFrameLocationAddress";
} // namespace

TFrameLocationDetails::TFrameLocationDetails(QWidget *AOwner, QObject *ABindSource)
    : TFrameRecordGrid(AOwner, ABindSource)
{
    Grid()->SetNamesColumnWidth(155);
}

QString TFrameLocationDetails::GetViewTitle()
{
    return QCoreApplication::translate(DetailsContext, "Details");
}

void TFrameLocationDetails::AddRows()
{
    using Text = TVerticalGridRowEditProperties;
    using Check = TVerticalGridRowCheckBoxProperties;
    // The id row depends on ShowIDs(), so the number of rows and the position of the later ones
    // can differ; do not rely on fixed row indexes.
    if (ShowIDs())
        AddRow(QStringLiteral("id"), IDRowParams());
    AddRow(QStringLiteral("name"), LocationRow<Text>(DetailsContext, "Name"));
    AddRow(QStringLiteral("isActive"), LocationRow<Check>(DetailsContext, "Active"));
    // The details text bypasses LocationRow and therefore has to be translated here in the same
    // context.
    AddRow(QStringLiteral("fulfillsOnlineOrders"),
           LocationRow<Check>(DetailsContext, "Fulfill online orders from this location")
               .SetDetails(QCoreApplication::translate(
                   DetailsContext, "Inventory at this location is available for sale online.")));
    AddRow(QStringLiteral("addressVerified"),
           LocationRow<Check>(DetailsContext, "Address verified"));
    AddRow(QStringLiteral("activatable"), LocationRow<Check>(DetailsContext, "Activatable"));
    AddRow(QStringLiteral("deactivatable"), LocationRow<Check>(DetailsContext, "Deactivatable"));
    AddRow(QStringLiteral("deletable"), LocationRow<Check>(DetailsContext, "Deletable"));
    // The date uses the plain text editor, unlike the check boxes used for the yes/no fields
    // around it.
    AddRow(QStringLiteral("deactivatedAt"), LocationRow<Text>(DetailsContext, "Deactivated at"));
    AddRow(QStringLiteral("hasActiveInventory"),
           LocationRow<Check>(DetailsContext, "Has active inventory"));
    AddRow(QStringLiteral("hasUnfulfilledOrders"),
           LocationRow<Check>(DetailsContext, "Has unfulfilled orders"));
    AddRow(QStringLiteral("shipsInventory"), LocationRow<Check>(DetailsContext, "Ships inventory"));
    AddRow(QStringLiteral("legacyResourceId"),
           LocationRow<Text>(DetailsContext, "Legacy resource id"));
}

TFrameLocationAddress::TFrameLocationAddress(QWidget *AOwner, QObject *ABindSource)
    : TFrameRecordGrid(AOwner, ABindSource)
{
    Grid()->SetNamesColumnWidth(150);
}

QString TFrameLocationAddress::GetViewTitle()
{
    return QCoreApplication::translate(AddressContext, "Address");
}

void TFrameLocationAddress::AddRows()
{
    using Text = TVerticalGridRowEditProperties;
    // The country has an editor type of its own; the other address rows use the plain text editor,
    // the coordinates included.
    AddRow(QStringLiteral("countryCode"),
           LocationRow<TShopifyCountryEditProperties>(AddressContext, "Country/region"));
    AddRow(QStringLiteral("address1"), LocationRow<Text>(AddressContext, "Address"));
    AddRow(QStringLiteral("address2"), LocationRow<Text>(AddressContext, "Apartment, suite, etc."));
    AddRow(QStringLiteral("city"), LocationRow<Text>(AddressContext, "City"));
    AddRow(QStringLiteral("zip"), LocationRow<Text>(AddressContext, "Postal code"));
    AddRow(QStringLiteral("phone"), LocationRow<Text>(AddressContext, "Phone"));
    AddRow(QStringLiteral("latitude"), LocationRow<Text>(AddressContext, "Latitude"));
    AddRow(QStringLiteral("longitude"), LocationRow<Text>(AddressContext, "Longitude"));
    AddRow(QStringLiteral("province"), LocationRow<Text>(AddressContext, "Provience"));
    AddRow(QStringLiteral("provinceCode"), LocationRow<Text>(AddressContext, "Provience code"));
}
