#pragma once

#include <QString>
#include <QVariant>

#include "Qel.FMX.Editor.Conversion.h"

class QWidget;

// Knows what control edits a value: creates it, prepares it and moves a value between a
// QVariant and the control.
class TQelEditProperties : public TQelEditorConversion
{
    Q_OBJECT

public:
    using TQelEditorConversion::TQelEditorConversion;
    ~TQelEditProperties() override;

    // A new editor owned by AOwner.
    virtual QWidget *CreateEditor(QWidget *AOwner) = 0;
    virtual void InitEditor(QWidget *AEditor);
    // After the editor applied its style.
    virtual void EditorApplyStyleLookup(QWidget *AEditor);
    // Through the editor's bind-link adapter.
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
};

namespace qel {
// Numbers and + - * / with the usual precedence, "." as the decimal point. False, with a
// message in AError, when the text is no complete expression (or divides by zero).
bool EvaluateArithmetic(const QString &AText, double &AResult, QString *AError = nullptr);
} // namespace qel
