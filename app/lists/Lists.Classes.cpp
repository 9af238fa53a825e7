/*
 * Gathers the list views' registrations into one call, so that classes looked up by name, such as
 * the two frames here, can be found.
 */
#include "Lists.Classes.h"

#include "Frame.ApplyChanges.h"
#include "Frame.Pagination.h"
#include "Shopify.Edit.Properties.h"
#include "Shopify.Grid.Styles.Thumb.h"
#include "Shopify.Grid.Styles.h"

void RegisterListClasses()
{
    qel::RegisterEditPropertiesClasses();
    qel::RegisterGridStylesClasses();
    qel::RegisterGridThumbClasses();
    RegisterFrameClass<TFramePagination>(QStringLiteral("TFramePagination"));
    RegisterFrameClass<TFrameApplyChanges>(QStringLiteral("TFrameApplyChanges"));
}
