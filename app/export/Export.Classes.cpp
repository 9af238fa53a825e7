/*
 * Enters the export view through RegisterFrameClass and the two frames straight into the shared
 * TClassRegistry instance, each under its class name as text.
 */
#include "Export.Classes.h"

#include "Frame.CSV.Settings.h"
#include "Frame.Fields.Selector.h"
#include "Qel.FMX.ClassRegistry.h"
#include "View.Export.h"

void RegisterExportClasses()
{
    RegisterFrameClass<TViewExport>(QStringLiteral("TViewExport"));
    qel::TClassRegistry::Instance().Register<TFrameFieldsSelector>(
        QStringLiteral("TFrameFieldsSelector"));
    qel::TClassRegistry::Instance().Register<TFrameCSVSettings>(
        QStringLiteral("TFrameCSVSettings"));
}
