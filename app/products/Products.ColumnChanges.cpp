/*
 * Ties the grid's BeginColumnChanges to its EndColumnChanges, so leaving the scope early still
 * ends the hold.
 */
#include "Products.ColumnChanges.h"

#include "Qel.FMX.Grid.h"

namespace qel {

TColumnChangesHeld::TColumnChangesHeld(TQelGrid *AGrid) : FGrid(AGrid)
{
    FGrid->BeginColumnChanges();
}

TColumnChangesHeld::~TColumnChangesHeld()
{
    FGrid->EndColumnChanges();
}

} // namespace qel
