/*
 * Ties the string "TViewMassChanger" to the view type of that name.
 */
#include "MassChanger.Classes.h"

#include "View.MassChanger.h"

void RegisterMassChangerClasses()
{
    RegisterFrameClass<TViewMassChanger>(QStringLiteral("TViewMassChanger"));
}
