// Locale-bound and invariant conversions of Qel.SysUtils (TFormatSettings, FormatDateTime,
// TFormatConverter, TInvariantConvertion).
#include <cmath>

#include <QLocale>
#include <QRegularExpression>

#include "Qel.SysUtils.h"

namespace {
// Qt's locale format letters to the Delphi letters the converter uses.
QString QtToDelphiFormat(const QString &AQt, QChar ASeparator, QChar AReplacement)
{
    // Walks the format in runs of one repeated character. Months change from M to m and minutes
    // from m to n, and ASeparator becomes AReplacement: "dd.MM.yyyy" with '.' and '/' gives
    // "dd/mm/yyyy", and "HH:mm" gives "hh:nn". A null ASeparator leaves the punctuation alone.
    QString out;
    qsizetype i = 0;
    while (i < AQt.size()) {
        const QChar c = AQt[i];
        qsizetype run = 1;
        while (i + run < AQt.size() && AQt[i + run] == c)
            ++run;
        if (c == QLatin1Char('\'')) {
            // Text in apostrophes is copied in double quotes so that FormatDateTime does not read
            // its letters as fields. Without a closing apostrophe, the rest of the format is the
            // literal.
            const qsizetype end = AQt.indexOf(QLatin1Char('\''), i + 1);
            const QString literal = end < 0 ? AQt.mid(i + 1) : AQt.mid(i + 1, end - i - 1);
            out += QLatin1Char('"') + literal + QLatin1Char('"');
            i = end < 0 ? AQt.size() : end + 1;
            continue;
        }
        switch (c.unicode()) {
        case 'M':
            out += QString(run, QLatin1Char('m'));
            break;
        case 'm':
            out += QString(run, QLatin1Char('n'));
            break;
        case 'H':
        case 'h':
            out += QString(qMin<qsizetype>(run, 2), QLatin1Char('h'));
            break;
        // The a yields the whole marker and the branch for p writes nothing, so AP gives a single
        // "am/pm".
        case 'A':
        case 'a':
            out += QStringLiteral("am/pm");
            break;
        case 'P':
        case 'p':
            break;
        // The time zone is dropped because FormatDateTime reads t as a complete time format. A
        // blank it leaves at the end goes with StrTrim.
        case 't':
            break;
        default:
            if (!ASeparator.isNull() && c == ASeparator)
                out += QString(run, AReplacement);
            else
                out += QString(run, c);
        }
        i += run;
    }
    return StrTrim(out);
}

QChar FirstSeparator(const QString &AFormat, QChar ADefault)
{
    // Letters are fields and quoted text is literal, so the first other character is the
    // separator: '.' for "dd.MM.yyyy". A format without one yields ADefault.
    bool quoted = false;
    for (const QChar c : AFormat) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter())
            return c;
    }
    return ADefault;
}

int CurrentYear()
{
    return QDate::currentDate().year();
}

// --- scanning in the manner of the platform's date and time parser
struct TScanner
{
    // A reference, so the scanned text must outlive the scanner. Pos is the next character to
    // read, and callers may set it back to try another reading.
    const QString &S;
    qsizetype Pos = 0;

    void Blanks()
    {
        while (Pos < S.size() && S[Pos] == QLatin1Char(' '))
            ++Pos;
    }
    bool Char(QChar AChar)
    {
        // Blanks are skipped before the comparison and stay skipped when it fails. A blank as
        // AChar can therefore never match, which is why TryDate, TryTime and TryDateTime exchange
        // blank separators for dashes.
        Blanks();
        if (Pos < S.size() && S[Pos] == AChar) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool Number(int &AValue, int &ALength)
    {
        Blanks();
        const qsizetype start = Pos;
        qint64 value = 0;
        // Only ASCII digits count. The limit is tested after each digit, so value stays below
        // 1000000 and cannot overflow, however long the text is.
        while (Pos < S.size() && S[Pos].unicode() >= '0' && S[Pos].unicode() <= '9') {
            value = value * 10 + (S[Pos].unicode() - '0');
            if (value > 99999)
                return false;
            ++Pos;
        }
        // The count includes leading zeros, which lets ScanDate tell the year 05 from 0005.
        ALength = int(Pos - start);
        AValue = int(value);
        return ALength > 0;
    }
    bool Text(const QString &AText)
    {
        Blanks();
        // An empty AText is refused, since it would match anywhere. Where the settings have no AM
        // or PM text, ScanTime thus goes on to the English one.
        if (!AText.isEmpty() && S.mid(Pos, AText.size()).compare(AText, Qt::CaseInsensitive) == 0) {
            Pos += AText.size();
            return true;
        }
        return false;
    }
    bool AtEnd()
    {
        Blanks();
        return Pos >= S.size();
    }
};

enum class TDateOrder
{
    DMY,
    MDY,
    YMD
};

TDateOrder DateOrder(const QString &AFormat)
{
    // The first d, m, y or e decides, so "mm/dd/yyyy" gives MDY. A format with none of them counts
    // as DMY.
    for (const QChar c : AFormat)
        switch (c.toLower().unicode()) {
        case 'd':
            return TDateOrder::DMY;
        case 'm':
            return TDateOrder::MDY;
        case 'y':
        case 'e':
            return TDateOrder::YMD;
        default:
            break;
        }
    return TDateOrder::DMY;
}

bool ScanDate(TScanner &AScan, const TFormatSettings &ASettings, QDate &ADate)
{
    // Reads two numbers and an optional third, and leaves what follows to the caller. ADate is
    // written only once the date has proved valid.
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!AScan.Number(n1, l1) || !AScan.Char(ASettings.DateSeparator) || !AScan.Number(n2, l2))
        return false;
    const TDateOrder order = DateOrder(ASettings.ShortDateFormat);
    int y = 0, m = 0, d = 0;
    const qsizetype save = AScan.Pos;
    if (AScan.Char(ASettings.DateSeparator)) {
        if (!AScan.Number(n3, l3))
            return false;
        switch (order) {
        case TDateOrder::DMY:
            d = n1, m = n2, y = n3;
            break;
        case TDateOrder::MDY:
            m = n1, d = n2, y = n3;
            break;
        case TDateOrder::YMD:
            y = n1, m = n2, d = n3;
            // With the year in front, its digits were counted in l1, and the test below expects
            // the length of the year in l3.
            l3 = l1;
            break;
        }
        // Only a year typed with one or two digits is moved into the window. In 2024 with a window
        // of 50 the base is 1974: 80 becomes 1980, while 30 first becomes 1930, which lies before
        // the base, and so moves on to 2030. With a window of 0 the current century is kept.
        if (y <= 99 && l3 <= 2) {
            const int centuryBase = CurrentYear() - ASettings.TwoDigitYearCenturyWindow;
            y += centuryBase / 100 * 100;
            if (ASettings.TwoDigitYearCenturyWindow > 0 && y < centuryBase)
                y += 100;
        }
    } else {
        AScan.Pos = save;
        // Without a third number the current year is taken. Only the order of day and month
        // matters then, so YMD reads the month first, just as MDY does.
        y = CurrentYear();
        if (order == TDateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    // A trailing date separator is allowed, as the platform does.
    AScan.Char(ASettings.DateSeparator);
    // The ranges are checked here for both branches, so 31 February or month 13 fails at this
    // point.
    if (!QDate::isValid(y, m, d))
        return false;
    ADate = QDate(y, m, d);
    return true;
}

bool ScanTime(TScanner &AScan, const TFormatSettings &ASettings, QTime &ATime)
{
    // The marker may stand before or after the time. A value of -1 means none was found; the
    // others are the hours to add, 0 for AM and 12 for PM.
    int baseHour = -1;
    if (AScan.Text(ASettings.TimeAMString) || AScan.Text(QStringLiteral("AM")))
        baseHour = 0;
    else if (AScan.Text(ASettings.TimePMString) || AScan.Text(QStringLiteral("PM")))
        baseHour = 12;
    int hour = 0, min = 0, sec = 0, msec = 0, len = 0;
    if (!AScan.Number(hour, len))
        return false;
    // Each further part is optional, so "7" is 07:00, but a separator must be followed by a
    // number, so "7:" fails.
    if (AScan.Char(ASettings.TimeSeparator)) {
        if (!AScan.Number(min, len))
            return false;
        if (AScan.Char(ASettings.TimeSeparator)) {
            if (!AScan.Number(sec, len))
                return false;
            // The digits after the decimal separator are a whole number of milliseconds, so ".5"
            // is 5 ms and ".500" is 500 ms.
            if (AScan.Char(ASettings.DecimalSeparator))
                if (!AScan.Number(msec, len))
                    return false;
        }
    }
    if (baseHour < 0) {
        if (AScan.Text(ASettings.TimeAMString) || AScan.Text(QStringLiteral("AM")))
            baseHour = 0;
        else if (AScan.Text(ASettings.TimePMString) || AScan.Text(QStringLiteral("PM")))
            baseHour = 12;
    }
    if (baseHour >= 0) {
        // With a marker the hour must lie between 1 and 12. Twelve becomes 0 before the offset is
        // added: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    if (!QTime::isValid(hour, min, sec, msec))
        return false;
    ATime = QTime(hour, min, sec, msec);
    return true;
}

bool ParseDate(const QString &AText, const TFormatSettings &ASettings, QDate &ADate)
{
    // The whole text must be used up, so "1-2-2024x" fails with a dash as separator although
    // ScanDate itself succeeds. ADate then keeps its old value; ParseTime works the same way.
    TScanner scan{AText};
    QDate date;
    if (ScanDate(scan, ASettings, date) && scan.AtEnd()) {
        ADate = date;
        return true;
    }
    return false;
}

bool ParseTime(const QString &AText, const TFormatSettings &ASettings, QTime &ATime)
{
    TScanner scan{AText};
    QTime time;
    if (ScanTime(scan, ASettings, time) && scan.AtEnd()) {
        ATime = time;
        return true;
    }
    return false;
}

bool ParseDateTime(const QString &AText, const TFormatSettings &ASettings, QDateTime &AValue)
{
    TScanner scan{AText};
    QDate date;
    QTime time(0, 0);
    // A date alone means midnight. Once a date has been read, a remainder that is not a time fails
    // the whole text instead of being tried in another way.
    if (ScanDate(scan, ASettings, date)) {
        if (!scan.AtEnd()) {
            QTime t;
            if (!ScanTime(scan, ASettings, t) || !scan.AtEnd())
                return false;
            time = t;
        }
        AValue = QDateTime(date, time);
        return true;
    }
    // ScanDate may have moved Pos before it failed, so a text holding only a time is read again
    // from the start.
    scan.Pos = 0;
    if (ScanTime(scan, ASettings, time) && scan.AtEnd()) {
        // 30 December 1899 is day zero of Delphi's TDateTime, so a time without a date is placed
        // on it.
        AValue = QDateTime(QDate(1899, 12, 30), time);
        return true;
    }
    return false;
}

// The month-name fall-back: the first month name found becomes its zero-padded number.
bool ReplaceMonthName(const QString &AText, const TFormatSettings &ASettings, QString &AOut)
{
    const QString format = ASettings.ShortDateFormat.toLower();
    // "mmmm" also contains "mmm", so the long form has to be tested first.
    const bool longNames = format.contains(QStringLiteral("mmmm"));
    if (!longNames && !format.contains(QStringLiteral("mmm")))
        return false;
    const auto &names = longNames ? ASettings.LongMonthNames : ASettings.ShortMonthNames;
    for (int i = 0; i < 12; ++i) {
        // indexOf finds an empty name at position 0, which would put digits in front of the text.
        if (names[i].isEmpty())
            continue;
        // The search goes by month, not by position in the text, so an earlier month wins when two
        // names occur.
        const qsizetype pos = AText.indexOf(names[i], 0, Qt::CaseInsensitive);
        if (pos >= 0) {
            AOut = AText;
            // The number is as wide as the letters it answers to: "05-Mar-2024" becomes
            // "05-003-2024" with short names. The added zeros do no harm, as Number reads 003 as
            // 3.
            AOut.replace(
                pos, names[i].size(),
                QString::number(i + 1).rightJustified(longNames ? 4 : 3, QLatin1Char('0')));
            return true;
        }
    }
    return false;
}

QString BlanksToDash(const QString &AText)
{
    QString s = AText;
    return s.replace(QLatin1Char(' '), QLatin1Char('-'));
}

bool TryDate(const QString &AText, const TFormatSettings &ASettings, QDate &AValue)
{
    // The text is tried as it stands, then with dashes for blank separators, and last with a month
    // name turned into a number. AValue changes only when one of these succeeds.
    if (ParseDate(AText, ASettings, AValue))
        return true;
    if (ASettings.DateSeparator == QLatin1Char(' ')) {
        TFormatSettings copy = ASettings;
        // The copy no longer has a blank separator, so the nested call does not enter this branch
        // again. "12 03 2024" is thus read as "12-03-2024".
        copy.DateSeparator = QLatin1Char('-');
        if (TryDate(BlanksToDash(AText), copy, AValue))
            return true;
    }
    QString replaced;
    // The changed text runs through all the steps again, now with digits in place of the name.
    if (ReplaceMonthName(AText, ASettings, replaced))
        return TryDate(replaced, ASettings, AValue);
    return false;
}

bool TryTime(const QString &AText, const TFormatSettings &ASettings, QTime &AValue)
{
    if (ParseTime(AText, ASettings, AValue))
        return true;
    // Same exchange as in TryDate: "10 30" is read as "10-30". There is no month name to look for,
    // so the nested result is final.
    if (ASettings.TimeSeparator == QLatin1Char(' ')) {
        TFormatSettings copy = ASettings;
        copy.TimeSeparator = QLatin1Char('-');
        return TryTime(BlanksToDash(AText), copy, AValue);
    }
    return false;
}

bool TryDateTime(const QString &AText, const TFormatSettings &ASettings, QDateTime &AValue)
{
    if (ParseDateTime(AText, ASettings, AValue))
        return true;
    if (ASettings.DateSeparator == QLatin1Char(' ') ||
        ASettings.TimeSeparator == QLatin1Char(' ')) {
        TFormatSettings copy = ASettings;
        // Only a separator that is a blank is changed; the other keeps its character. "12 03 2024
        // 10:30" becomes "12-03-2024-10:30", where ScanDate takes the dash after the year as its
        // trailing separator and the time follows.
        if (copy.DateSeparator == QLatin1Char(' '))
            copy.DateSeparator = QLatin1Char('-');
        if (copy.TimeSeparator == QLatin1Char(' '))
            copy.TimeSeparator = QLatin1Char('-');
        if (TryDateTime(BlanksToDash(AText), copy, AValue))
            return true;
    }
    QString replaced;
    if (ReplaceMonthName(AText, ASettings, replaced))
        return TryDateTime(replaced, ASettings, AValue);
    return false;
}

// AFormat holds one %s for the rejected text. As this never returns, the callers reach their
// return statement only with a converted value.
[[noreturn]] void ConvertError(const QString &AFormat, const QString &AText)
{
    throw EFormatConverter(Format(AFormat, {AText}));
}

// Plain number text: blanks around, sign, digits, one decimal point, exponent.
bool ParseFloat(const QString &AText, QChar ADecimal, double &AValue)
{
    const QString text = StrTrim(AText);
    if (text.isEmpty())
        return false;
    // The number is rewritten with a point so that the C locale can read it: with a comma as
    // ADecimal, "1,5" is passed on as "1.5". A second decimal separator or any other character
    // outside the set ends the attempt, so thousands separators must be gone by now.
    QString plain;
    bool seenDecimal = false;
    for (const QChar c : text) {
        if (c == ADecimal && !seenDecimal) {
            plain += QLatin1Char('.');
            seenDecimal = true;
        } else if ((c.unicode() >= '0' && c.unicode() <= '9') || c == QLatin1Char('+') ||
                   c == QLatin1Char('-') || c == QLatin1Char('e') || c == QLatin1Char('E'))
            plain += c;
        else
            return false;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(value))
        return false;
    AValue = value;
    return true;
}

bool ParseInt64(const QString &AText, qint64 &AValue)
{
    QString text = AText;
    // Blanks and control characters are skipped in front only; behind the number they fail the
    // digit test below.
    qsizetype b = 0;
    while (b < text.size() && text[b].unicode() <= 32)
        ++b;
    text = text.mid(b);
    bool negative = false;
    // The sign stands before the base prefix, so "-$10" and "-0x10" both give -16.
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1Char('$'))) {
        base = 16;
        text.remove(0, 1);
    } else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    // A sign or prefix with nothing behind it is not a number.
    if (text.isEmpty())
        return false;
    // toULongLong would skip blanks around the digits by itself, so each character is checked
    // beforehand. This also refuses a second sign.
    for (const QChar c : text)
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c))))
            return false;
    bool ok = false;
    const quint64 magnitude = text.toULongLong(&ok, base);
    if (!ok)
        return false;
    if (negative) {
        // The negative side reaches one further, so 9223372036854775808 is accepted only with a
        // minus. Subtracting from 0 in unsigned arithmetic avoids the signed overflow that
        // negating this value would cause.
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
            return false;
        AValue = qint64(0 - magnitude);
    } else {
        if (magnitude > quint64(std::numeric_limits<qint64>::max()))
            return false;
        AValue = qint64(magnitude);
    }
    return true;
}

double RoundCurrency(double AValue)
{
    // Keeps four decimals and rounds halves away from zero: 1.23456 is scaled to 12345.6, rounded
    // to 12346 and returned as 1.2346.
    return std::round(AValue * 10000.0) / 10000.0;
}

// FormatFloat with one section: literals around "0#.,".
QString FormatFloatSection(const QString &ASection, double AValue, const TFormatSettings &ASettings)
{
    // Splits the section into the text before the digit pattern, the pattern and the text after
    // it, then fills the pattern. "#,##0.00 kr" with 1234.5 asks for at least one integer digit,
    // grouping and two decimals, which gives "1,234.50 kr" with a comma for thousands and a point
    // for decimals.
    QString prefix, suffix, digits;
    bool inDigits = false, afterDigits = false;
    qsizetype i = 0;
    while (i < ASection.size()) {
        const QChar c = ASection[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = ASection.indexOf(c, i + 1);
            const QString literal =
                end < 0 ? ASection.mid(i + 1) : ASection.mid(i + 1, end - i - 1);
            (inDigits || afterDigits ? suffix : prefix) += literal;
            // A literal ends the pattern, as any other foreign character does further down. A 0 or
            // # that comes later is copied as text.
            if (inDigits)
                afterDigits = true, inDigits = false;
            i = end < 0 ? ASection.size() : end + 1;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') ||
                                 c == QLatin1Char('.') || c == QLatin1Char(',');
        if (placeholder && !afterDigits) {
            inDigits = true;
            digits += c;
        } else {
            if (inDigits)
                afterDigits = true, inDigits = false;
            (afterDigits ? suffix : prefix) += c;
        }
        ++i;
    }
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const QString intPattern = dot < 0 ? digits : digits.left(dot);
    const QString fracPattern = dot < 0 ? QString() : digits.mid(dot + 1);
    const bool thousands = intPattern.contains(QLatin1Char(','));
    // A 0 demands a digit and a # merely allows one. The zeros alone therefore give the minimum,
    // and zeros and # together the maximum number of decimals.
    const int minInt = int(intPattern.count(QLatin1Char('0')));
    const int minFrac = int(fracPattern.count(QLatin1Char('0')));
    const int maxFrac =
        int(fracPattern.count(QLatin1Char('0')) + fracPattern.count(QLatin1Char('#')));

    // The sign is dropped here and left to FormatCurr. Rounding to the largest number of decimals
    // also happens in this call.
    QString number = QString::number(std::fabs(AValue), 'f', maxFrac);
    const qsizetype p = number.indexOf(QLatin1Char('.'));
    QString intPart = p < 0 ? number : number.left(p);
    QString fracPart = p < 0 ? QString() : number.mid(p + 1);
    // Removes the zeros that only a # allowed: with "0.0##", 1.5 is first "1.500" and ends as
    // "1.5".
    while (fracPart.size() > minFrac && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // Without a 0 before the point the leading zero is left out, so "#.00" writes 0.5 as ".50".
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    // Padding comes before grouping so that the added zeros are grouped too. "000" writes 7 as
    // "007".
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    if (thousands)
        intPart = qel::InsertThousandsSeparator(intPart, ASettings.ThousandSeparator);
    QString result = intPart;
    if (!fracPart.isEmpty())
        result += ASettings.DecimalSeparator + fracPart;
    // A pattern such as "#" leaves nothing of the value 0, which would otherwise show as an empty
    // text.
    if (result.isEmpty())
        result = QStringLiteral("0");
    return prefix + result + suffix;
}
} // namespace

// ---------------------------------------------------------------------------------------------
TFormatSettings TFormatSettings::FromUserLocale()
{
    // A default-constructed QLocale is the application's default locale, which is the system's
    // unless QLocale::setDefault was called. CurrencyFormat, NegCurrFormat and CurrencyDecimals
    // are not read from it and keep the values a new TFormatSettings has.
    const QLocale locale;
    TFormatSettings s;
    s.CurrencyString = locale.currencySymbol();
    // A null character stands for no grouping, and TryStrToFloat tests for it.
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator()[0];
    s.DecimalSeparator =
        locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint()[0];
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    // The separator is taken from Qt's format before the conversion, which writes it as '/'.
    // FormatDateTime later turns each '/' back into DateSeparator, so a change of that field alone
    // changes the output.
    s.DateSeparator = FirstSeparator(shortDate, QLatin1Char('/'));
    s.ShortDateFormat = QtToDelphiFormat(shortDate, s.DateSeparator, QLatin1Char('/'));
    // The null separator keeps the punctuation of the long date as the locale has it.
    s.LongDateFormat = QtToDelphiFormat(locale.dateFormat(QLocale::LongFormat), QChar(), QChar());
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    s.TimeSeparator = FirstSeparator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    s.ShortTimeFormat = QtToDelphiFormat(locale.timeFormat(QLocale::ShortFormat), s.TimeSeparator,
                                         QLatin1Char(':'));
    s.LongTimeFormat = QtToDelphiFormat(longTime, s.TimeSeparator, QLatin1Char(':'));
    // The long time form of Qt carries the zone; keep hours, minutes and seconds.
    s.LongTimeFormat.remove(QRegularExpression(QStringLiteral("\\s+$")));
    // Some long time formats carry no seconds; the short one with seconds added takes their place.
    if (!s.LongTimeFormat.contains(QLatin1Char('s')))
        s.LongTimeFormat = s.ShortTimeFormat + QStringLiteral(":ss");
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = locale.monthName(i + 1, QLocale::ShortFormat);
        s.LongMonthNames[i] = locale.monthName(i + 1, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        // The arrays begin with Sunday, which is day 7 for Qt. FormatDateTime gets the same index
        // from dayOfWeek() % 7.
        const int qtDay = i == 0 ? 7 : i; // Qt counts from Monday
        s.ShortDayNames[i] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[i] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings s;
    const QLocale c = QLocale::c();
    s.CurrencyString = QStringLiteral("$");
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    s.CurrencyDecimals = 2;
    // With no thousands separator, TryStrToFloat removes nothing, so "1,234" is refused instead of
    // being read as 1234.
    s.ThousandSeparator = QChar();
    s.DecimalSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('-');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    s.LongDateFormat = QStringLiteral("yyyy-mm-dd");
    // The mm is written as minutes because it follows hh; see the m case in FormatDateTime.
    s.ShortTimeFormat = QStringLiteral("hh:mm:ss");
    s.LongTimeFormat = QStringLiteral("hh:mm:ss");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = c.monthName(i + 1, QLocale::ShortFormat);
        s.LongMonthNames[i] = c.monthName(i + 1, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i;
        s.ShortDayNames[i] = c.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[i] = c.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

QString FormatDateTime(const QString &AFormat, const QDateTime &AValue,
                       const TFormatSettings &ASettings)
{
    // Takes the format apart in runs of one letter, ignoring case, and writes a field for each
    // run. For 5 March 2024, 07:09, "dd/mm/yyyy hh:mm" gives "05-03-2024 07:09" with a dash as
    // DateSeparator and a colon as TimeSeparator: the first mm is the month, the second the
    // minutes.
    const QDate date = AValue.date();
    const QTime time = AValue.time();
    QString out;
    bool lastWasHour = false;
    qsizetype i = 0;
    auto two = [](int AValue) {
        return QString::number(AValue).rightJustified(2, QLatin1Char('0'));
    };
    while (i < AFormat.size()) {
        const QChar c = AFormat[i];
        const QChar lc = c.toLower();
        qsizetype run = 1;
        while (i + run < AFormat.size() && AFormat[i + run].toLower() == lc)
            ++run;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = AFormat.indexOf(c, i + 1);
            out += end < 0 ? AFormat.mid(i + 1) : AFormat.mid(i + 1, end - i - 1);
            i = end < 0 ? AFormat.size() : end + 1;
            continue;
        }
        // Tested before the switch, which would copy the a and read the m as a month.
        if (AFormat.mid(i, 5).compare(QStringLiteral("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? ASettings.TimeAMString : ASettings.TimePMString;
            i += 5;
            continue;
        }
        switch (lc.unicode()) {
        case 'c':
            // At midnight only the date is written. ShortDateFormat and LongTimeFormat must not
            // contain c themselves, or the nested calls would never end.
            out += FormatDateTime(ASettings.ShortDateFormat, AValue, ASettings);
            if (time != QTime(0, 0))
                out +=
                    QLatin1Char(' ') + FormatDateTime(ASettings.LongTimeFormat, AValue, ASettings);
            i += 1;
            continue;
        case 'd':
            // One or two letters give the number, three or four the name, and longer runs insert a
            // whole date format from the settings. Sunday is 7 in Qt and becomes index 0.
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += two(date.day());
            else if (run == 3)
                out += ASettings.ShortDayNames[date.dayOfWeek() % 7];
            else if (run == 4)
                out += ASettings.LongDayNames[date.dayOfWeek() % 7];
            else if (run == 5)
                out += FormatDateTime(ASettings.ShortDateFormat, AValue, ASettings);
            else
                out += FormatDateTime(ASettings.LongDateFormat, AValue, ASettings);
            break;
        case 'm':
            // Directly after an hour, m and mm are minutes; three or more letters are a month name
            // even there.
            if (lastWasHour && run <= 2)
                out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            else if (run == 1)
                out += QString::number(date.month());
            else if (run == 2)
                out += two(date.month());
            else if (run == 3)
                out += ASettings.ShortMonthNames[date.month() - 1];
            else
                out += ASettings.LongMonthNames[date.month() - 1];
            break;
        case 'y':
            // Up to two letters give two digits, so 2024 is written as 24; longer runs give the
            // year padded to four.
            out += run <= 2 ? two(date.year() % 100)
                            : QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
            break;
        case 'h': {
            int hour = time.hour();
            // A marker further on in the format switches this hour to the 12-hour clock: 0 is
            // written as 12 and 13 as 1.
            if (AFormat.indexOf(QStringLiteral("am/pm"), i, Qt::CaseInsensitive) >= 0) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += run == 1 ? QString::number(hour) : two(hour);
            // At most two letters are used up, so a third h begins a new hour field.
            i += qMin<qsizetype>(run, 2);
            lastWasHour = true;
            continue;
        }
        case 'n':
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            break;
        case 's':
            out += run == 1 ? QString::number(time.second()) : two(time.second());
            break;
        case 'z':
            // 7 ms is "7" for z and zz, and "007" for longer runs.
            out += run < 3 ? QString::number(time.msec())
                           : QString::number(time.msec()).rightJustified(3, QLatin1Char('0'));
            break;
        case 't':
            // The time formats in the settings must not contain t themselves, as this would call
            // itself without end.
            out += FormatDateTime(run == 1 ? ASettings.ShortTimeFormat : ASettings.LongTimeFormat,
                                  AValue, ASettings);
            break;
        case '/':
            out += QString(run, ASettings.DateSeparator);
            i += run;
            continue;
        case ':':
            out += QString(run, ASettings.TimeSeparator);
            i += run;
            continue;
        default:
            // Copied from AFormat and not from lc, so unknown letters keep their case.
            out += AFormat.mid(i, run);
            i += run;
            continue;
        }
        // Separators and literals between h and m keep m meaning minutes.
        lastWasHour = false;
        i += run;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
TFormatConverter::TFormatConverter() : FSettings(TFormatSettings::FromUserLocale())
{
}
TFormatConverter::TFormatConverter(const TFormatSettings &ASettings) : FSettings(ASettings)
{
}

QString TFormatConverter::DateToStr(const QDate &AValue) const
{
    return FormatDateTime(FSettings.ShortDateFormat, QDateTime(AValue, QTime(0, 0)), FSettings);
}

QString TFormatConverter::TimeToStr(const QTime &AValue) const
{
    // The date only completes the QDateTime and does not show unless LongTimeFormat contains date
    // letters.
    return FormatDateTime(FSettings.LongTimeFormat, QDateTime(QDate(1899, 12, 30), AValue),
                          FSettings);
}

QString TFormatConverter::DateTimeToStr(const QDateTime &AValue) const
{
    // The format c leaves out the time at midnight, so such a value is written as a date only.
    return FormatDateTime(QStringLiteral("c"), AValue, FSettings);
}

bool TFormatConverter::TryStrToDate(const QString &AText, QDate &AValue) const
{
    return TryDate(AText, FSettings, AValue);
}

bool TFormatConverter::TryStrToTime(const QString &AText, QTime &AValue) const
{
    return TryTime(AText, FSettings, AValue);
}

bool TFormatConverter::TryStrToDateTime(const QString &AText, QDateTime &AValue) const
{
    return TryDateTime(AText, FSettings, AValue);
}

QDate TFormatConverter::StrToDate(const QString &AText) const
{
    QDate value;
    // The raising forms call the Try form and turn its false into an EFormatConverter that quotes
    // the text.
    if (!TryStrToDate(AText, value))
        ConvertError(QStringLiteral("'%s' is not a valid date"), AText);
    return value;
}

QTime TFormatConverter::StrToTime(const QString &AText) const
{
    QTime value;
    if (!TryStrToTime(AText, value))
        ConvertError(QStringLiteral("'%s' is not a valid time"), AText);
    return value;
}

QDateTime TFormatConverter::StrToDateTime(const QString &AText) const
{
    QDateTime value;
    if (!TryStrToDateTime(AText, value))
        ConvertError(QStringLiteral("'%s' is not a valid date and time"), AText);
    return value;
}

QDate TFormatConverter::StrToDateDef(const QString &AText, const QDate &ADefault) const
{
    QDate value;
    // Any text that cannot be read, an empty one included, gives ADefault and raises nothing.
    return TryStrToDate(AText, value) ? value : ADefault;
}

QTime TFormatConverter::StrToTimeDef(const QString &AText, const QTime &ADefault) const
{
    QTime value;
    return TryStrToTime(AText, value) ? value : ADefault;
}

QDateTime TFormatConverter::StrToDateTimeDef(const QString &AText, const QDateTime &ADefault) const
{
    QDateTime value;
    return TryStrToDateTime(AText, value) ? value : ADefault;
}

QString TFormatConverter::FloatToStr(double AValue) const
{
    return qel::GeneralFloatText(AValue, 15, FSettings.DecimalSeparator, 0);
}

bool TFormatConverter::TryStrToFloat(const QString &AText, double &AValue) const
{
    QString text = AText;
    // Thousands separators are removed wherever they stand, because ParseFloat refuses them:
    // "1,234.5" becomes "1234.5". Their positions are not checked, so "1,2,3" is read as 123.
    if (!FSettings.ThousandSeparator.isNull())
        text.remove(FSettings.ThousandSeparator);
    return ParseFloat(text, FSettings.DecimalSeparator, AValue);
}

double TFormatConverter::StrToFloat(const QString &AText) const
{
    double value = 0;
    if (!TryStrToFloat(AText, value))
        ConvertError(QStringLiteral("'%s' is not a valid floating point value"), AText);
    return value;
}

double TFormatConverter::StrToFloatDef(const QString &AText, double ADefault) const
{
    double value = 0;
    return TryStrToFloat(AText, value) ? value : ADefault;
}

QString TFormatConverter::CurrToStr(double AValue) const
{
    // Rounding first keeps digits beyond the fourth decimal out of the text.
    return qel::GeneralFloatText(RoundCurrency(AValue), 19, FSettings.DecimalSeparator, 0);
}

bool TFormatConverter::TryStrToCurr(const QString &AText, double &AValue) const
{
    double value = 0;
    // The limit is the whole part of the largest qint64 divided by 10000, the factor that
    // RoundCurrency scales by. AValue stays unchanged when the text is refused.
    if (!TryStrToFloat(AText, value) || std::fabs(value) > 922337203685477.0)
        return false;
    AValue = RoundCurrency(value);
    return true;
}

double TFormatConverter::StrToCurr(const QString &AText) const
{
    double value = 0;
    if (!TryStrToCurr(AText, value))
        ConvertError(QStringLiteral("'%s' is not a valid currency value"), AText);
    return value;
}

double TFormatConverter::StrToCurrDef(const QString &AText, double ADefault) const
{
    double value = 0;
    return TryStrToCurr(AText, value) ? value : ADefault;
}

QString TFormatConverter::FormatCurr(const QString &AFormat, double AValue) const
{
    // The value is rounded before the section is chosen, so -0.00001 counts as zero and gets no
    // minus.
    const double value = RoundCurrency(AValue);
    const QStringList sections = AFormat.split(QLatin1Char(';'));
    // The second section has to show the sign by itself, since FormatFloatSection drops it:
    // "0.00;(0.00)" writes -5 as "(5.00)". An empty second or third section falls back to the
    // first one.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return FormatFloatSection(sections[1], value, FSettings);
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return FormatFloatSection(sections[2], value, FSettings);
    // The first section knows nothing of the sign, so a minus is put in front of the whole text,
    // prefix included.
    const QString text = FormatFloatSection(sections[0], value, FSettings);
    return value < 0 ? QLatin1Char('-') + text : text;
}

QString TFormatConverter::IntToStr(qint64 AValue) const
{
    return QString::number(AValue);
}

bool TFormatConverter::TryStrToInt(const QString &AText, int &AValue) const
{
    qint64 value = 0;
    // The text is read as 64 bits and the range is checked before the cast, so 3000000000 is
    // refused and not cut down to an int.
    if (!ParseInt64(AText, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return false;
    AValue = int(value);
    return true;
}

int TFormatConverter::StrToInt(const QString &AText) const
{
    int value = 0;
    if (!TryStrToInt(AText, value))
        ConvertError(QStringLiteral("'%s' is not a valid integer value"), AText);
    return value;
}

int TFormatConverter::StrToIntDef(const QString &AText, int ADefault) const
{
    int value = 0;
    return TryStrToInt(AText, value) ? value : ADefault;
}

bool TFormatConverter::TryStrToInt64(const QString &AText, qint64 &AValue) const
{
    return ParseInt64(AText, AValue);
}

qint64 TFormatConverter::StrToInt64(const QString &AText) const
{
    qint64 value = 0;
    if (!TryStrToInt64(AText, value))
        ConvertError(QStringLiteral("'%s' is not a valid integer value"), AText);
    return value;
}

qint64 TFormatConverter::StrToInt64Def(const QString &AText, qint64 ADefault) const
{
    qint64 value = 0;
    return TryStrToInt64(AText, value) ? value : ADefault;
}

// ---------------------------------------------------------------------------------------------
TInvariantConvertion::TInvariantConvertion() : TFormatConverter(InvariantSettings())
{
}

const TFormatSettings &TInvariantConvertion::InvariantSettings()
{
    // A function-local static is built once on first use, even when several threads arrive
    // together. The constructor of TInvariantConvertion calls this function, so the settings exist
    // before Instance is complete.
    static const TFormatSettings settings = TFormatSettings::Invariant();
    return settings;
}

const TInvariantConvertion &TInvariantConvertion::Instance()
{
    // One object serves all callers; the reference stays usable until the statics are destroyed at
    // program end.
    static const TInvariantConvertion instance;
    return instance;
}
