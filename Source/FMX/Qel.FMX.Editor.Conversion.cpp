/*
 * Links an editor widget to the object that made it and converts numbers to and from text in the
 * user's locale. The link is a guarded pointer in a dynamic property of the widget, written by
 * AttachEditor and read by OfEditor, so neither side has to unhook itself.
 */
#include "Qel.FMX.Editor.Conversion.h"

#include <cmath>

#include <QLocale>
#include <QPointer>
#include <QWidget>

TQelEditorConversion::~TQelEditorConversion() = default;

QString TQelEditorConversion::EditorDataError(QWidget *) const
{
    return QString();
}

void TQelEditorConversion::AcceptEntry(QWidget *)
{
}

namespace {
constexpr char EditPropertiesProperty[] = "qelEditProperties";
} // namespace

TQelEditorConversion *TQelEditorConversion::OfEditor(const QWidget *AEditor)
{
    if (!AEditor)
        return nullptr;
    return qobject_cast<TQelEditorConversion *>(
        AEditor->property(EditPropertiesProperty).value<QPointer<QObject>>().data());
}

void TQelEditorConversion::AttachEditor(QWidget *AEditor)
{
    // Attaching again replaces the earlier object, as the widget has one such property.
    if (AEditor)
        AEditor->setProperty(EditPropertiesProperty, QVariant::fromValue(QPointer<QObject>(this)));
}

namespace qel {
bool ReadLocaleNumber(const QString &AText, QVariant &AValue)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString text = AText.trimmed();
    bool ok = false;
    // Whole numbers are tried first to keep them exact: "42" becomes a 64-bit integer. One beyond
    // that range, such as "9223372036854775808", falls through to double. AValue stays untouched
    // on failure.
    const qlonglong whole = locale.toLongLong(text, &ok);
    if (ok) {
        AValue = whole;
        return true;
    }
    const double number = locale.toDouble(text, &ok);
    // No exponents either: only what the number rows let in is a number here.
    if (!ok || !std::isfinite(number) || text.contains(locale.exponential(), Qt::CaseInsensitive))
        return false;
    AValue = number;
    return true;
}

QString LocaleNumberText(const QVariant &AValue)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    bool ok = false;
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return locale.toString(AValue.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = AValue.toDouble(&ok);
        // Fixed notation, because ReadLocaleNumber refuses exponents; the shortest form writes 0.1
        // as "0.1" without trailing digits.
        return ok ? locale.toString(number, 'f', QLocale::FloatingPointShortest)
                  : AValue.toString();
    }
    default:
        return AValue.isNull() ? QString() : AValue.toString();
    }
}
} // namespace qel
