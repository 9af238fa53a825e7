/*
 * Ties the collections screen and its tab frames to text names, which lets
 * TChildCollections::DetailsTabClasses list its tabs as plain strings.
 */
#include "Collections.Classes.h"

#include "Child.Collections.h"
#include "Frame.Collection.Conditions.h"
#include "Frame.Collection.Details.h"

void RegisterCollectionsClasses()
{
    RegisterFrameClass<TChildCollections>(QStringLiteral("TChildCollections"));
    RegisterFrameClass<TFrameCollectionDetails>(QStringLiteral("TFrameCollectionDetails"));
    RegisterFrameClass<TFrameCollectionConditions>(QStringLiteral("TFrameCollectionConditions"));
    RegisterFrameClass<TFrameCollectionMeta>(QStringLiteral("TFrameCollectionMeta"));
}
