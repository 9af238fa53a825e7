/*
 * Lays out two labelled combos, one for the delimiter and one for the quote, and reduces their
 * current text to a single character when asked. Nothing is cached, so both getters answer for the
 * text at the moment of the call.
 */
#include "Frame.CSV.Settings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "Qel.FMX.ComboEdit.Style.h"

namespace {
// Serves both as the list entry and as the text DelimiterChar compares with. It is left
// untranslated so that the two match in every language.
const QString KTab = QStringLiteral("<Tab>");

QString TrFrameCSVSettings(const char *AText)
{
    return QCoreApplication::translate("TFrameCSVSettings", AText);
}

TQelStyledComboEdit *AddCombo(QWidget *AOwner, const QString &AName, const QString &ALabel,
                              const QStringList &AItems)
{
    // The cast is unchecked: AOwner must already have a QVBoxLayout, which the constructor
    // installs before its first call.
    auto *layout = static_cast<QVBoxLayout *>(AOwner->layout());
    auto *label = new QLabel(ALabel, AOwner);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto *combo = new TQelStyledComboEdit(AOwner);
    combo->setObjectName(AName);
    combo->addItems(AItems);
    combo->setCurrentIndex(0);
    combo->setFixedWidth(120);
    layout->addWidget(combo);
    return combo;
}
} // namespace

TFrameCSVSettings::TFrameCSVSettings(QWidget *AParent) : QWidget(AParent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    FComboEditDelimiter =
        AddCombo(this, QStringLiteral("ComboEditDelimiter"),
                 TrFrameCSVSettings(
                     "Select delimiter character which will be used to separate fields data:"),
                 {QStringLiteral(","), QStringLiteral(";"), KTab});
    FComboEditQuote = AddCombo(this, QStringLiteral("ComboEditQuote"),
                               TrFrameCSVSettings("Quote string values with:"),
                               {QStringLiteral("\""), QStringLiteral("'")});
}

QChar TFrameCSVSettings::DelimiterChar() const
{
    const QString text = FComboEditDelimiter->currentText();
    // Tested before the first character is taken, or "<Tab>" would give "<".
    if (text == KTab)
        return QLatin1Char('\t');
    return text.isEmpty() ? QLatin1Char(',') : text.at(0);
}

QChar TFrameCSVSettings::QuoteChar() const
{
    const QString text = FComboEditQuote->currentText();
    return text.isEmpty() ? QChar() : text.at(0);
}
