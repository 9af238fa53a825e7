/*
 * Enters the library's classes in the class registry by name, three of them directly and the
 * others through the registration functions of their units. RegisterLibraryClasses starts with
 * RegisterFMXClasses, so a program calls one of the two; calling both would register the base
 * classes twice.
 */
#include "Qel.FMX.Registration.h"

#include "Qel.FMX.ClassRegistry.h"

#include "Qel.Data.Bind.h"
#include "Qel.FMX.Bind.Editors.h"
#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.Controls.h"
#include "Qel.FMX.Edit.Style.h"
#include "Qel.FMX.Edit.h"
#include "Qel.FMX.Grid.h"
#include "Qel.FMX.Labels.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.MassChanger.FieldAction.h"
#include "Qel.FMX.Menus.h"
#include "Qel.FMX.NumberBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.FMX.TokenEdit.h"
#include "Qel.FMX.Validator.h"
#include "Qel.FMX.VerticalGrid.h"

namespace qel {
void RegisterFMXClasses()
{
    TClassRegistry &registry = TClassRegistry::Instance();
    registry.Register<TQelStyleBook>(QStringLiteral("TQelStyleBook"));
    registry.Register<TQelStyledControl>(QStringLiteral("TQelStyledControl"));
    registry.Register<TQelMenuBar>(QStringLiteral("TQelMenuBar"));
    RegisterLabelClasses();
}

void RegisterLibraryClasses()
{
    // The base classes and labels go in ahead of the other units. A new unit's registration
    // function needs its own call in this list.
    RegisterFMXClasses();
    RegisterGridClasses();
    RegisterStdCtrlsClasses();
    RegisterListBoxClasses();
    RegisterEditStyleClasses();
    RegisterDataBindClasses();
    RegisterBindEditors();
    RegisterTokenEditClasses();
    RegisterEditClasses();
    RegisterComboEditStyleClasses();
    RegisterNumberBoxClasses();
    RegisterVerticalGridClasses();
    RegisterValidatorClasses();
    RegisterFieldActionClasses();
}
} // namespace qel
