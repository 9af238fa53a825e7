#pragma once

#include <QObject>
#include <QString>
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

    // Kinds whose shown text is a conversion of the value (numbers in the user's locale) say
    // so: bind links then read and write their editor through GetEditorData and SetEditorData.
    virtual bool LinksThroughEditorData() const { return false; }
    // Why the editor's data cannot be read as a value of its kind; empty when it can.
    virtual QString EditorDataError(QWidget *AEditor) const;

    // The properties object that made AEditor (a row's inline editor); nullptr for another
    // control or once the object is gone.
    static TQelEditProperties *OfEditor(const QWidget *AEditor);

signals:
    // The editor's data was changed on the merchant's behalf (a sum worked out), which the
    // editor's own change signal does not tell.
    void EditorDataEdited(QWidget *AEditor);

protected:
    // Makes this object the one OfEditor finds for AEditor.
    void AttachEditor(QWidget *AEditor);
};

namespace qel {
// The text of a number in the user's locale: a whole number or one with the locale's decimal
// point, an optional sign, nothing else. Group separators are refused, so a text that could
// mean two numbers ("19.99" where "." groups thousands) never becomes either. False for any
// other text.
bool ReadLocaleNumber(const QString &AText, QVariant &AValue);
// A number as ReadLocaleNumber reads it back: the locale's decimal point, no group separators;
// a value that is no number gives its plain text.
QString LocaleNumberText(const QVariant &AValue);

// Numbers and + - * / with the usual precedence, "." as the decimal point. False, with a
// message in AError, when the text is no complete expression (or divides by zero).
bool EvaluateArithmetic(const QString &AText, double &AResult, QString *AError = nullptr);
} // namespace qel
