#pragma once

#include <QObject>
#include <QVariant>

class QWidget;

// Knows what control edits a value: creates it, prepares it and moves a value between a
// QVariant and the control.
class TQelEditProperties : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TQelEditProperties() override;

    // A new editor owned by AOwner.
    virtual QWidget *CreateEditor(QWidget *AOwner) = 0;
    virtual void InitEditor(QWidget *AEditor);
    // After the editor applied its style.
    virtual void EditorApplyStyleLookup(QWidget *AEditor);
    // The editor's own data value (through its bind-link adapter); empty without one.
    virtual QVariant GetEditorData(QWidget *AEditor) const;
    virtual void SetEditorData(QWidget *AEditor, const QVariant &AData);
};

namespace qel {
// Numbers and + - * / with the usual precedence, "." as the decimal point. False, with a
// message in AError, when the text is no complete expression (or divides by zero).
bool EvaluateArithmetic(const QString &AText, double &AResult, QString *AError = nullptr);
} // namespace qel
