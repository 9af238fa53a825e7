/*
 * Round-trips all 256 byte values through the Windows-1252 decoder and encoder, then pins chosen
 * characters in each direction.
 */
#include <gtest/gtest.h>

#include "Qel.Windows1252.h"

TEST(Windows1252, EveryByteDecodesAndEncodesBack)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = qel::Windows1252ToString(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(qel::StringToWindows1252(text), all);
}

TEST(Windows1252, CodePageCharacters)
{
    // Byte 0x80 becomes U+20AC, while 0x81, which the code page leaves unassigned, passes through
    // as U+0081.
    EXPECT_EQ(qel::Windows1252ToString("\x80\x8a\x99\x9f\xe9\x81"),
              QStringLiteral("\u20ac\u0160\u2122\u0178\u00e9\u0081"));
    EXPECT_EQ(qel::StringToWindows1252(QStringLiteral("\u20ac\u201c\u00ff")),
              QByteArray("\x80\x93\xff"));
    // Outside the code page, a character outside the BMP counting as one.
    EXPECT_EQ(qel::StringToWindows1252(QStringLiteral("a\u0100b\U0001F600c")), QByteArray("a?b?c"));
}
