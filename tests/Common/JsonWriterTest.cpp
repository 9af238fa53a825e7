#include <gtest/gtest.h>

#include "Qel.JsonWriter.h"

using qel::TJson;

namespace {
struct TWriterCase
{
    const char *Name;
    TJson Value;
    const char *Expected;
};

TJson Str(const char *AUtf8)
{
    return std::string(AUtf8);
}

class JsonWriter : public testing::TestWithParam<TWriterCase>
{
};

TEST_P(JsonWriter, WritesAsciiText)
{
    EXPECT_EQ(qel::JsonToText(GetParam().Value).toStdString(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriter,
    testing::Values(
        TWriterCase{"LineBreak", Str("a\nb"), R"("a\u000ab")"},
        TWriterCase{"EveryControlCharacter", Str("\x01\t\r\x1f"), R"("\u0001\u0009\u000d\u001f")"},
        TWriterCase{"DelAsItIs", Str("\x7f"), "\"\x7f\""},
        TWriterCase{"NonAscii", Str("caf\xc3\xa9 \xe2\x82\xac"), R"("caf\u00e9 \u20ac")"},
        TWriterCase{"OutsideBmpAsSurrogatePair", Str("\xf0\x9f\x98\x80"), R"("\ud83d\ude00")"},
        TWriterCase{"QuoteAndBackslash", Str("say \"hi\" \\ /"), R"("say \"hi\" \\ /")"},
        TWriterCase{"BrokenUtf8",
                    Str("a\xff"
                        "b"),
                    R"("a\ufffdb")"},
        TWriterCase{"ShortestFloat", TJson(19.99), "19.99"},
        TWriterCase{"TenthStaysTenth", TJson(0.1), "0.1"},
        TWriterCase{"WholeFloat", TJson(2.0), "2"},
        TWriterCase{"NotFinite", TJson(std::numeric_limits<double>::infinity()), "null"},
        TWriterCase{"Integers", TJson::array({-5, std::uint64_t(18446744073709551615u)}),
                    "[-5,18446744073709551615]"},
        TWriterCase{"MemberOrderKept",
                    TJson::parse(R"({"zeta":1,"alpha":{"b":true,"a":null},"mid":[]})"),
                    R"({"zeta":1,"alpha":{"b":true,"a":null},"mid":[]})"},
        TWriterCase{"EmptyObject", TJson::object(), "{}"},
        TWriterCase{"KeyEscaped", TJson{{"k\xc3\xa9y", "v"}}, R"({"k\u00e9y":"v"})"}),
    [](const testing::TestParamInfo<TWriterCase> &AInfo) { return AInfo.param.Name; });
} // namespace

TEST(JsonWriterEscapes, EveryCharacterBelow32AndAbove127)
{
    for (char32_t code = 0; code < 0x10000; ++code) {
        if ((code >= 0x20 && code < 0x80) || (code >= 0xD800 && code <= 0xDFFF))
            continue;
        const QString text = QString(QChar(static_cast<char16_t>(code)));
        const QByteArray written = qel::JsonToText(TJson(text.toStdString()));
        const QByteArray expected =
            "\"\\u" + QByteArray::number(static_cast<uint>(code), 16).rightJustified(4, '0') + "\"";
        ASSERT_EQ(written, expected) << static_cast<uint>(code);
    }
    for (char32_t code = 0x20; code < 0x80; ++code) {
        if (code == U'"' || code == U'\\')
            continue;
        const char plain = static_cast<char>(code);
        ASSERT_EQ(qel::JsonToText(TJson(std::string(1, plain))), QByteArray("\"") + plain + "\"");
    }
}
