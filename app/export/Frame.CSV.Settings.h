#pragma once

#include <QChar>
#include <QWidget>

class TQelStyledComboEdit;

// The delimiter and quote characters of a CSV export.
class TFrameCSVSettings : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameCSVSettings(QWidget *AParent = nullptr);

    // A tab for "<Tab>", else the first character; "," when the text is empty.
    QChar DelimiterChar() const;
    // The first character; 0 (no quoting) when the text is empty.
    QChar QuoteChar() const;

    TQelStyledComboEdit *ComboEditDelimiter() const { return FComboEditDelimiter; }
    TQelStyledComboEdit *ComboEditQuote() const { return FComboEditQuote; }

private:
    TQelStyledComboEdit *FComboEditDelimiter = nullptr;
    TQelStyledComboEdit *FComboEditQuote = nullptr;
};
