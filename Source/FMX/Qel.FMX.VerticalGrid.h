#pragma once

#include <functional>

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "Qel.FMX.Editor.h"
#include "Qel.Nullable.h"

class QLineEdit;

namespace qel
{
// The text alignment every edit row gets; absent in the library, set by the program at
// start-up.
Nullable<Qt::Alignment> &DefaultEditTextAlign();
} // namespace qel

// The editor knowledge of one row (or of a control that is its own editor): the editor is the
// row's inline editor, else the parent control itself.
class TVerticalGridRowProperties : public TQelEditProperties
{
    Q_OBJECT

public:
    // Given a value to write, true when the handler showed it itself.
    using TSetRowControlValue = std::function<bool(QWidget *AEditor, const QVariant &AValue)>;

    explicit TVerticalGridRowProperties(QObject *AParent = nullptr);

    QWidget *Editor() const;
    void SetEditor(QWidget *AEditor) { FEditor = AEditor; }
    void SetOnSetRowControlValue(TSetRowControlValue AHandler)
    {
        FOnSetRowControlValue = std::move(AHandler);
    }

    // The editor's data; empty without an editor.
    virtual QVariant Value() const;
    void SetValue(const QVariant &AValue);
    virtual QMargins GetEditorMargins() const { return {1, 1, 1, 1}; }

protected:
    virtual bool DoSetRowControlValue(const QVariant &AValue);
    virtual void SetEditorValue(const QVariant &AValue);

private:
    QPointer<QWidget> FEditor;
    TSetRowControlValue FOnSetRowControlValue;
};

// A single-line edit.
class TVerticalGridRowEditProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    void InitEditor(QWidget *AEditor) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
    virtual void TextSettingsChanged(QLineEdit *AEdit);
};

// A word-wrapping memo 90 high.
class TVerticalGridRowMemoProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
};

class TVerticalGridRowCheckBoxProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    // The value's text read as a Boolean; anything else is false.
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
    QMargins GetEditorMargins() const override { return {8, 1, 1, 1}; }
};

// An edit for numbers that takes a sum such as 12*3 while AllowCalc: it is worked out when
// the entry is accepted (Enter). Reads an Integer or a Double, empty for an empty text.
class TVerticalGridRowNumEditProperties : public TVerticalGridRowEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowEditProperties::TVerticalGridRowEditProperties;
    bool AllowCalc() const { return FAllowCalc; }
    void SetAllowCalc(bool AValue);
    void InitEditor(QWidget *AEditor) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    virtual QString GetFilterChars() const;
    // Replaces an arithmetic text by its result; an incomplete one stays as typed.
    virtual void ValidateExpression(QObject *ASender, QString &AText);

private:
    void ApplyFilter(QLineEdit *AEdit);
    bool FAllowCalc = true;
};

class TVerticalGridRowIntEditProperties : public TVerticalGridRowNumEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowNumEditProperties::TVerticalGridRowNumEditProperties;
};

class TVerticalGridRowFloatEditProperties : public TVerticalGridRowNumEditProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowNumEditProperties::TVerticalGridRowNumEditProperties;
    QString GetFilterChars() const override;
};

// A drop-down list; the value is the selected item's text.
class TVerticalGridRowComboBoxProperties : public TVerticalGridRowProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowProperties::TVerticalGridRowProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int AValue);

protected:
    int FItemHeight = 32;
};

// An editable drop-down; the value is its text.
class TVerticalGridRowComboEditProperties : public TVerticalGridRowComboBoxProperties
{
    Q_OBJECT

public:
    using TVerticalGridRowComboBoxProperties::TVerticalGridRowComboBoxProperties;
    QWidget *CreateEditor(QWidget *AOwner) override;
    QVariant GetEditorData(QWidget *AEditor) const override;
    void SetEditorData(QWidget *AEditor, const QVariant &AData) override;
};
