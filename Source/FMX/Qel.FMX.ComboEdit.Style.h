#pragma once

#include <QVariant>

#include "Qel.FMX.ListBox.h"

// A combo box whose text the merchant may also type. Like the library's combo box it leaves
// the wheel to its scroll box while it has no focus (its text stays) and steps through the
// list with the focus, clamped at the first and last item.
class TQelStyledComboEdit : public TQelComboBox
{
    Q_OBJECT

public:
    explicit TQelStyledComboEdit(QWidget *AParent = nullptr);
    ~TQelStyledComboEdit() override;

    // The value for data links: the text, typed or chosen.
    QVariant Data() const { return currentText(); }
    void SetData(const QVariant &AValue);
};

namespace qel {
void RegisterComboEditStyleClasses();
} // namespace qel
