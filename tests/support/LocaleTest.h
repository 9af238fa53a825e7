#pragma once

#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

namespace qeltest {
// The Locale* suites run once plain and once under each locale CTest names in LC_ALL
// (de_DE.UTF-8, tr_TR.UTF-8). A locale the system lacks fails the test: the C library would
// otherwise fall back to "C" and every case would pass for the wrong reason.
inline void AssertLocaleInEffect()
{
    const char *LWanted = std::getenv("LC_ALL");
    if (!LWanted || !*LWanted)
        return;
    const char *LNumeric = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_STREQ(LNumeric, LWanted)
        << "locale " << LWanted << " is not installed (run scripts/install-deps)";
    ASSERT_EQ(QLocale::system().name().left(2), QString::fromLatin1(LWanted).left(2));
}

// ATemplate with "d" as the locale's decimal point and "g" as its group separator.
inline QString InLocale(const char *ATemplate)
{
    const QLocale locale;
    QString text = QString::fromLatin1(ATemplate);
    text.replace(QLatin1Char('d'), locale.decimalPoint());
    text.replace(QLatin1Char('g'), locale.groupSeparator());
    return text;
}
} // namespace qeltest
