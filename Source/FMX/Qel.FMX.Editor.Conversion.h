#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;

// What those who move values in and out of an editor they did not make (bind links,
// validators) need of the object that made it: the editor's data, read and written, and
// whether the text the editor shows is a conversion of the value (numbers in the user's
// locale).
class TQelEditorConversion : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TQelEditorConversion() override;

    // The editor's own data value; empty without one.
    virtual QVariant GetEditorData(QWidget *AEditor) const = 0;
    virtual void SetEditorData(QWidget *AEditor, const QVariant &AData) = 0;

    // Kinds whose shown text is a conversion of the value (numbers in the user's locale) say
    // so: bind links then read and write their editor through GetEditorData and SetEditorData.
    virtual bool LinksThroughEditorData() const { return false; }
    // Why the editor's data cannot be read as a value of its kind; empty when it can.
    virtual QString EditorDataError(QWidget *AEditor) const;
    // Takes what was typed into AEditor as Enter or leaving the editor takes it (a sum worked
    // out); nothing to do in the base.
    virtual void AcceptEntry(QWidget *AEditor);

    // The object that made AEditor (a row's inline editor); nullptr for another control or
    // once the object is gone.
    static TQelEditorConversion *OfEditor(const QWidget *AEditor);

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
} // namespace qel
