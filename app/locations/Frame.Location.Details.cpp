#include "Frame.Location.Details.h"

#include <QCoreApplication>

#include "Shopify.Edit.Properties.h"

namespace
{
template <typename T> TVerticalGridRowParams Row(const char *AContext, const char *ACaption)
{
    return TVerticalGridRowParams::Create(RowPropertiesClass<T>())
        .SetCaption(QCoreApplication::translate(AContext, ACaption));
}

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
    if (ShowIDs())
        AddRow(QStringLiteral("id"), IDRowParams());
    AddRow(QStringLiteral("name"), Row<Text>(DetailsContext, "Name"));
    AddRow(QStringLiteral("isActive"), Row<Check>(DetailsContext, "Active"));
    AddRow(QStringLiteral("fulfillsOnlineOrders"),
           Row<Check>(DetailsContext, "Fulfill online orders from this location")
               .SetDetails(QCoreApplication::translate(
                   DetailsContext, "Inventory at this location is available for sale online.")));
    AddRow(QStringLiteral("addressVerified"), Row<Check>(DetailsContext, "Address verified"));
    AddRow(QStringLiteral("activatable"), Row<Check>(DetailsContext, "Activatable"));
    AddRow(QStringLiteral("deactivatable"), Row<Check>(DetailsContext, "Deactivatable"));
    AddRow(QStringLiteral("deletable"), Row<Check>(DetailsContext, "Deletable"));
    AddRow(QStringLiteral("deactivatedAt"), Row<Text>(DetailsContext, "Deactivated at"));
    AddRow(QStringLiteral("hasActiveInventory"), Row<Check>(DetailsContext, "Has active inventory"));
    AddRow(QStringLiteral("hasUnfulfilledOrders"),
           Row<Check>(DetailsContext, "Has unfulfilled orders"));
    AddRow(QStringLiteral("shipsInventory"), Row<Check>(DetailsContext, "Ships inventory"));
    AddRow(QStringLiteral("legacyResourceId"), Row<Text>(DetailsContext, "Legacy resource id"));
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
    AddRow(QStringLiteral("countryCode"),
           Row<TShopifyCountryEditProperties>(AddressContext, "Country/region"));
    AddRow(QStringLiteral("address1"), Row<Text>(AddressContext, "Address"));
    AddRow(QStringLiteral("address2"), Row<Text>(AddressContext, "Apartment, suite, etc."));
    AddRow(QStringLiteral("city"), Row<Text>(AddressContext, "City"));
    AddRow(QStringLiteral("zip"), Row<Text>(AddressContext, "Postal code"));
    AddRow(QStringLiteral("phone"), Row<Text>(AddressContext, "Phone"));
    AddRow(QStringLiteral("latitude"), Row<Text>(AddressContext, "Latitude"));
    AddRow(QStringLiteral("longitude"), Row<Text>(AddressContext, "Longitude"));
    AddRow(QStringLiteral("province"), Row<Text>(AddressContext, "Provience"));
    AddRow(QStringLiteral("provinceCode"), Row<Text>(AddressContext, "Provience code"));
}
