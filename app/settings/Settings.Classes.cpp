/*
 * Ties each class to the string it is created by; renaming a class means keeping its string equal
 * to the name that callers request.
 */
#include "Settings.Classes.h"

#include "Frame.Auth.h"
#include "Frame.Settings.View.h"
#include "View.ReleaseNotes.h"
#include "View.Settings.h"

void RegisterSettingsClasses()
{
    RegisterFrameClass<TViewSettings>(QStringLiteral("TViewSettings"));
    RegisterFrameClass<TFrameAuth>(QStringLiteral("TFrameAuth"));
    RegisterFrameClass<TFrameSettingView>(QStringLiteral("TFrameSettingView"));
    RegisterFrameClass<TViewReleaseNotes>(QStringLiteral("TViewReleaseNotes"));
}
