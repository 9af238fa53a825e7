/*
 * An editable combo box that accepts any text as its value, in the list or not, and its
 * registration for creation by name.
 */
#include "Qel.FMX.ComboEdit.Style.h"

#include <QLineEdit>

#include "Qel.FMX.ClassRegistry.h"
#include "Qel.FMX.Controls.h"

TQelStyledComboEdit::TQelStyledComboEdit(QWidget *AParent) : TQelComboBox(AParent)
{
    setEditable(true);
    // Typed text must not become a list item on Enter.
    setInsertPolicy(QComboBox::NoInsert);
    qel::SetStyleLookup(this, QStringLiteral("comboeditstyle"));
}

TQelStyledComboEdit::~TQelStyledComboEdit() = default;

void TQelStyledComboEdit::SetData(const QVariant &AValue)
{
    const QString text = AValue.isNull() ? QString() : AValue.toString();
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
    else
        setCurrentIndex(-1);
    // Comes last, because selecting index -1 clears the edit field.
    setEditText(text);
}

namespace qel {
void RegisterComboEditStyleClasses()
{
    TClassRegistry::Instance().Register<TQelStyledComboEdit>(QStringLiteral("TQelStyledComboEdit"));
}
} // namespace qel
