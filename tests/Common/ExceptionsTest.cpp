/*
 * Checks that an exception declared by macro and caught as its base keeps its message, its own
 * class name and UTF-8 text in what().
 */
#include <gtest/gtest.h>

#include "Qel.Exceptions.h"

QEL_DECLARE_EXCEPTION(ETestFailure, EQelException);

TEST(QelException, CarriesMessageAndClassName)
{
    try {
        throw ETestFailure(QStringLiteral("broken \u00e9"));
    } catch (const EQelException &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("broken \u00e9"));
        EXPECT_EQ(E.ClassName(), QStringLiteral("ETestFailure"));
        EXPECT_STREQ(E.what(), "broken \xc3\xa9");
    }
}
