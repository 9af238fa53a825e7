/*
 * Registers the locations screen and its two tab frames by class name;
 * TChildLocations::DetailsTabClasses names the tabs with the same strings.
 */
#include "Locations.Classes.h"

#include "Child.Locations.h"
#include "Frame.Location.Details.h"

void RegisterLocationsClasses()
{
    RegisterFrameClass<TChildLocations>(QStringLiteral("TChildLocations"));
    RegisterFrameClass<TFrameLocationDetails>(QStringLiteral("TFrameLocationDetails"));
    RegisterFrameClass<TFrameLocationAddress>(QStringLiteral("TFrameLocationAddress"));
}
