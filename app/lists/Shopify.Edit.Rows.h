#pragma once

#include <QString>

#include "Qel.FMX.VerticalGrid.h"

// Rows the record editors of several lists share.

// Whether the active store connection shows store IDs.
bool ShowIDs();
// The read-only ID row with that caption.
TVerticalGridRowParams IDRowParams(const QString &ACaption);
// The inventory-policy row ("CONTINUE" when ticked, "DENY" when not).
TVerticalGridRowParams InventoryPolicyRowParams(const QString &ACaption, const QString &ADetails);
// Price, weight and country rows of the variant editors.
TVerticalGridRowParams PriceRowParams(const QString &ACaption);
TVerticalGridRowParams WeightRowParams(const QString &ACaption);
TVerticalGridRowParams CountryRowParams(const QString &ACaption);
