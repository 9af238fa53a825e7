#include "Qel.FMX.VerticalGrid.h"

#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QValidator>

#include "Qel.FMX.ComboEdit.Style.h"
#include "Qel.FMX.ListBox.h"
#include "Qel.FMX.StdCtrls.h"
#include "Qel.Logs.h"

namespace qel
{
Nullable<Qt::Alignment> &DefaultEditTextAlign()
{
    static Nullable<Qt::Alignment> align;
    return align;
}
} // namespace qel

namespace
{
// Lets only the given characters into an edit.
class TCharFilter final : public QValidator
{
public:
    TCharFilter(const QString &AChars, QObject *AParent) : QValidator(AParent), FChars(AChars) {}
    State validate(QString &AInput, int &) const override
    {
        for (const QChar c : AInput)
            if (!FChars.contains(c))
                return Invalid;
        return Acceptable;
    }

private:
    QString FChars;
};

QString DecimalSeparator()
{
    return QLocale().decimalPoint();
}

constexpr char CalcConnection[] = "qelCalcConnected";
} // namespace

// --- TVerticalGridRowProperties ---------------------------------------------------------------

TVerticalGridRowProperties::TVerticalGridRowProperties(QObject *AParent)
    : TQelEditProperties(AParent)
{
}

QWidget *TVerticalGridRowProperties::Editor() const
{
    if (FEditor)
        return FEditor;
    return qobject_cast<QWidget *>(parent());
}

QVariant TVerticalGridRowProperties::Value() const
{
    QWidget *editor = Editor();
    return editor ? GetEditorData(editor) : QVariant();
}

void TVerticalGridRowProperties::SetValue(const QVariant &AValue)
{
    QWidget *editor = Editor();
    if (!editor)
        return;
    const bool updates = editor->updatesEnabled();
    editor->setUpdatesEnabled(false);
    if (!DoSetRowControlValue(AValue))
        SetEditorValue(AValue);
    editor->setUpdatesEnabled(updates);
}

bool TVerticalGridRowProperties::DoSetRowControlValue(const QVariant &AValue)
{
    QWidget *editor = Editor();
    return FOnSetRowControlValue && editor && FOnSetRowControlValue(editor, AValue);
}

void TVerticalGridRowProperties::SetEditorValue(const QVariant &AValue)
{
    SetEditorData(Editor(), AValue);
}

// --- edit -------------------------------------------------------------------------------------

QWidget *TVerticalGridRowEditProperties::CreateEditor(QWidget *AOwner)
{
    return new QLineEdit(AOwner);
}

void TVerticalGridRowEditProperties::InitEditor(QWidget *AEditor)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AEditor))
        TextSettingsChanged(edit);
}

void TVerticalGridRowEditProperties::TextSettingsChanged(QLineEdit *AEdit)
{
    if (AEdit && qel::DefaultEditTextAlign().HasValue())
        AEdit->setAlignment(qel::DefaultEditTextAlign().Value());
}

QVariant TVerticalGridRowEditProperties::GetEditorData(QWidget *AEditor) const
{
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    return edit ? QVariant(edit->text()) : TVerticalGridRowProperties::GetEditorData(AEditor);
}

void TVerticalGridRowEditProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (auto *edit = qobject_cast<QLineEdit *>(AEditor))
        edit->setText(AData.isNull() ? QString() : AData.toString());
    else
        TVerticalGridRowProperties::SetEditorData(AEditor, AData);
}

// --- memo -------------------------------------------------------------------------------------

QWidget *TVerticalGridRowMemoProperties::CreateEditor(QWidget *AOwner)
{
    auto *memo = new QPlainTextEdit(AOwner);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setFixedHeight(90);
    return memo;
}

QVariant TVerticalGridRowMemoProperties::GetEditorData(QWidget *AEditor) const
{
    auto *memo = qobject_cast<QPlainTextEdit *>(AEditor);
    return memo ? QVariant(memo->toPlainText()) : QVariant();
}

void TVerticalGridRowMemoProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(AEditor))
        memo->setPlainText(AData.isNull() ? QString() : AData.toString());
}

// --- check box --------------------------------------------------------------------------------

QWidget *TVerticalGridRowCheckBoxProperties::CreateEditor(QWidget *AOwner)
{
    return new TQelCheckBox(AOwner);
}

QVariant TVerticalGridRowCheckBoxProperties::GetEditorData(QWidget *AEditor) const
{
    auto *box = qobject_cast<TQelCheckBox *>(AEditor);
    return box ? QVariant(box->IsChecked()) : QVariant();
}

void TVerticalGridRowCheckBoxProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    auto *box = qobject_cast<TQelCheckBox *>(AEditor);
    if (!box)
        return;
    const QString text = AData.toString().trimmed();
    bool number = false;
    const int asNumber = text.toInt(&number);
    box->SetIsChecked(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                      (number && asNumber != 0));
}

// --- numbers ----------------------------------------------------------------------------------

void TVerticalGridRowNumEditProperties::SetAllowCalc(bool AValue)
{
    FAllowCalc = AValue;
    if (auto *edit = qobject_cast<QLineEdit *>(Editor()))
        ApplyFilter(edit);
}

QString TVerticalGridRowNumEditProperties::GetFilterChars() const
{
    QString chars = QStringLiteral("1234567890");
    if (FAllowCalc)
        chars += QStringLiteral("+-*/");
    return chars;
}

void TVerticalGridRowNumEditProperties::ApplyFilter(QLineEdit *AEdit)
{
    delete AEdit->validator();
    AEdit->setValidator(new TCharFilter(GetFilterChars(), AEdit));
}

void TVerticalGridRowNumEditProperties::InitEditor(QWidget *AEditor)
{
    TVerticalGridRowEditProperties::InitEditor(AEditor);
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    if (!edit)
        return;
    ApplyFilter(edit);
    if (edit->property(CalcConnection).toBool())
        return;
    edit->setProperty(CalcConnection, true);
    // The sum is worked out when the entry is accepted, and only while AllowCalc.
    QPointer<QLineEdit> guard(edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, guard] {
        if (!guard || !FAllowCalc)
            return;
        QString text = guard->text();
        ValidateExpression(guard, text);
        if (text != guard->text())
            guard->setText(text);
    });
}

QVariant TVerticalGridRowNumEditProperties::GetEditorData(QWidget *AEditor) const
{
    auto *edit = qobject_cast<QLineEdit *>(AEditor);
    if (!edit)
        return TVerticalGridRowEditProperties::GetEditorData(AEditor);
    const QString text = edit->text();
    if (text.isEmpty())
        return {};
    const QLocale locale;
    bool ok = false;
    const qlonglong whole = locale.toLongLong(text, &ok);
    if (ok)
        return whole;
    const double number = locale.toDouble(text, &ok);
    if (ok)
        return number;
    return text;
}

void TVerticalGridRowNumEditProperties::ValidateExpression(QObject *, QString &AText)
{
    static const QString operators = QStringLiteral("+-*/");
    if (std::none_of(AText.begin(), AText.end(), [](QChar c) { return operators.contains(c); }))
        return;
    const QString separator = DecimalSeparator();
    QString expression = AText;
    if (separator != QLatin1String("."))
        expression.replace(separator, QStringLiteral("."));
    double result = 0;
    QString error;
    if (!qel::EvaluateArithmetic(expression, result, &error))
    {
        qel::HLog(QStringLiteral("EEvaluatorError"), QString(),
                  QStringLiteral("[%1] - %2").arg(AText, error));
        return;
    }
    QString text = QString::number(result, 'g', 15);
    if (separator != QLatin1String("."))
        text.replace(QStringLiteral("."), separator);
    AText = text;
}

QString TVerticalGridRowFloatEditProperties::GetFilterChars() const
{
    return TVerticalGridRowNumEditProperties::GetFilterChars() + DecimalSeparator();
}

// --- drop-downs -------------------------------------------------------------------------------

QWidget *TVerticalGridRowComboBoxProperties::CreateEditor(QWidget *AOwner)
{
    auto *box = new TQelComboBox(AOwner);
    box->setView(new QListView(box));
    box->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(FItemHeight));
    return box;
}

void TVerticalGridRowComboBoxProperties::SetItemHeight(int AValue)
{
    FItemHeight = AValue;
    if (auto *box = qobject_cast<QComboBox *>(Editor()))
        box->setStyleSheet(
            QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(FItemHeight));
}

QVariant TVerticalGridRowComboBoxProperties::GetEditorData(QWidget *AEditor) const
{
    auto *box = qobject_cast<QComboBox *>(AEditor);
    if (!box || box->currentIndex() < 0)
        return QString();
    return box->itemText(box->currentIndex());
}

void TVerticalGridRowComboBoxProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (auto *box = qobject_cast<QComboBox *>(AEditor))
        box->setCurrentIndex(box->findText(AData.toString(), Qt::MatchExactly));
}

QWidget *TVerticalGridRowComboEditProperties::CreateEditor(QWidget *AOwner)
{
    auto *box = new TQelStyledComboEdit(AOwner);
    box->setView(new QListView(box));
    box->setStyleSheet(QStringLiteral("QAbstractItemView::item { min-height: %1px; }").arg(FItemHeight));
    return box;
}

QVariant TVerticalGridRowComboEditProperties::GetEditorData(QWidget *AEditor) const
{
    auto *box = qobject_cast<QComboBox *>(AEditor);
    return box ? QVariant(box->currentText()) : QVariant();
}

void TVerticalGridRowComboEditProperties::SetEditorData(QWidget *AEditor, const QVariant &AData)
{
    if (auto *box = qobject_cast<TQelStyledComboEdit *>(AEditor))
        box->SetData(AData);
}
