/*
 * Checks that an empty nullable refuses to be read, and that pointers, clearing and fallback
 * values behave accordingly.
 */
#include <gtest/gtest.h>

#include "Qel.Nullable.h"

TEST(Nullable, ReadingWithoutValueRaises)
{
    Nullable<QString> empty;
    EXPECT_TRUE(empty.IsNull());
    try {
        // The implicit conversion is the read under test; FAIL is reached only if it does not
        // throw.
        const QString value = empty;
        FAIL() << "no exception, got " << value.toStdString();
    } catch (const EInvalidOpException &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid NULL variant operation"));
    }
    EXPECT_THROW((void)Nullable<int>().Value(), EInvalidOpException);
}

TEST(Nullable, ValueDefaultsAndPointer)
{
    const int five = 5;
    EXPECT_EQ(Nullable<int>::FromPointer(&five).Value(), 5);
    EXPECT_FALSE(Nullable<int>::FromPointer(nullptr).HasValue());
    // Without an argument the fallback is the type's own default, 0 for int.
    EXPECT_EQ(Nullable<int>().ValueOrDefault(), 0);
    EXPECT_EQ(Nullable<int>().ValueOrDefault(7), 7);

    Nullable<double> weight = 2.5;
    EXPECT_DOUBLE_EQ(weight, 2.5);
    weight.Clear();
    EXPECT_FALSE(weight.HasValue());
    EXPECT_DOUBLE_EQ(weight.ValueOrDefault(1.5), 1.5);
}
