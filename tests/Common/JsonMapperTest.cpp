#include <gtest/gtest.h>

#include <QFile>

#include "JsonFixtures.h"
#include "Qel.JsonWriter.h"
#include "Qel.Rest.JSON.h"

using qel::TJson;

namespace {
std::string Text(const TJson &AValue)
{
    return qel::JsonToText(AValue).toStdString();
}

std::vector<std::string> Keys(const TJson &AObject)
{
    std::vector<std::string> keys;
    for (auto it = AObject.begin(); it != AObject.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

QString ErrorOf(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const EQelException &E) {
        return E.Message();
    }
    return QStringLiteral("(no error)");
}

TEST(JsonOptions, SettingsFollowTheirPrecedence)
{
    struct TCase
    {
        TJsonOptions Options;
        qel::TJsonDateFormat Date;
        qel::TJsonBytesFormat Bytes;
        qel::TJsonNameCase Case;
        bool Utc;
    };
    using D = qel::TJsonDateFormat;
    using B = qel::TJsonBytesFormat;
    using C = qel::TJsonNameCase;
    const TCase cases[] = {
        {8855, D::ISO8601, B::Array, C::Camel, true},
        {660, D::ISO8601, B::Array, C::Camel, true},
        {0, D::ISO8601, B::Array, C::Camel, false},
        {{joDateFormatMongo, joDateFormatUnix, joDateFormatParse},
         D::Unix,
         B::Array,
         C::Camel,
         false},
        {{joDateFormatParse, joDateFormatMongo}, D::Mongo, B::Array, C::Camel, false},
        {{joDateFormatParse}, D::Parse, B::Array, C::Camel, false},
        {{joBytesFormatArray, joBytesFormatBase64}, D::ISO8601, B::Base64, C::Camel, false},
        {{joIndentCaseUpper, joIndentCaseLower}, D::ISO8601, B::Array, C::Lower, false},
        {{joIndentCasePreserve, joIndentCaseUpper}, D::ISO8601, B::Array, C::Upper, false},
        {{joIndentCaseCamel, joIndentCasePreserve}, D::ISO8601, B::Array, C::Preserve, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Options.Mask());
        EXPECT_EQ(c.Options.DateFormat(), c.Date);
        EXPECT_EQ(c.Options.BytesFormat(), c.Bytes);
        EXPECT_EQ(c.Options.NameCase(), c.Case);
        EXPECT_EQ(c.Options.DateIsUTC(), c.Utc);
    }
    EXPECT_EQ(
        TJsonOptions({joIgnoreEmptyStrings, joIgnoreEmptyArrays, joDateIsUTC, joDateFormatISO8601,
                      joBytesFormatArray, joIndentCaseCamel, joIgnoreEmptyObjects})
            .Mask(),
        8855u);
}

TEST(JsonMapper, EmptyObjectWritesNothingWithTheToJsonSet)
{
    TFixtureEmptyable object;
    EXPECT_EQ(Text(object.ToJson()), "{}");
    EXPECT_EQ(object.ToInputJson(), QStringLiteral("{}"));
    EXPECT_FALSE(TQelJson::ObjectToJsonObject(nullptr, 8855).has_value());
}

struct TNameCase
{
    const char *Name;
    TJsonOption Case;
    const char *ProductType;
    const char *FooBar;
};

class JsonMemberNames : public testing::TestWithParam<TNameCase>
{
};

TEST_P(JsonMemberNames, DropTheLeadingFThenApplyTheCase)
{
    TFixtureEmptyable object;
    object.FProductType = QStringLiteral("x");
    object.fooBar = QStringLiteral("y");
    object.FRenamed = QStringLiteral("z");
    const TJsonOptions options{joIgnoreEmptyStrings, joIgnoreEmptyArrays, joIgnoreEmptyObjects,
                               GetParam().Case};
    const TJson json = *TQelJson::ObjectToJsonObject(&object, options);
    EXPECT_EQ(Keys(json),
              (std::vector<std::string>{GetParam().ProductType, GetParam().FooBar, "first"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonMemberNames,
    testing::Values(TNameCase{"Camel", joIndentCaseCamel, "productType", "ooBar"},
                    TNameCase{"Lower", joIndentCaseLower, "producttype", "oobar"},
                    TNameCase{"Upper", joIndentCaseUpper, "PRODUCTTYPE", "OOBAR"},
                    TNameCase{"Preserve", joIndentCasePreserve, "ProductType", "ooBar"}),
    [](const testing::TestParamInfo<TNameCase> &AInfo) { return AInfo.param.Name; });

TEST(JsonMapper, NullablesAreWrittenOnlyWithAValueAndBare)
{
    TFixtureEmptyable object;
    object.FTitle = QStringLiteral("Hat");
    object.FTaxable = false;
    object.FPosition = 0;
    EXPECT_EQ(Text(object.ToJson()), R"({"title":"Hat","taxable":false,"position":0})");

    object.FTitle.Clear();
    object.FWeight = 19.99;
    EXPECT_EQ(Text(object.ToJson()), R"({"taxable":false,"weight":19.99,"position":0})");
}

TEST(JsonMapper, IsArrayConditionDecidesOverContent)
{
    struct TCase
    {
        bool Specified;
        QStringList Items;
        const char *Expected;
    };
    const TCase cases[] = {
        {true, {}, R"({"conditional":[]})"},
        {true, {QStringLiteral("a")}, R"({"conditional":["a"]})"},
        {false, {QStringLiteral("a")}, "{}"},
        {false, {}, "{}"},
    };
    for (const TCase &c : cases) {
        TFixtureEmptyable object;
        object.FTagsSpecified = c.Specified;
        object.FConditional = c.Items;
        EXPECT_EQ(Text(object.ToJson()), c.Expected) << c.Specified;
    }

    // The condition may name a getter of the actual class.
    TFixtureDerived derived;
    EXPECT_EQ(Text(derived.ToJson()), "{}");
    derived.FConditional = QStringList{QStringLiteral("b")};
    EXPECT_EQ(Text(derived.ToJson()), R"({"conditional":["b"]})");
}

TEST(JsonMapper, ListsObjectsAndOrder)
{
    TFixture object;
    object.FProductType = QStringLiteral("Shoes");
    object.FFormatted = QStringList{QStringLiteral("1 Main St"), QStringLiteral("Springfield")};
    object.FTags = QStringList{QStringLiteral("red"), QStringLiteral("sale")};
    object.FNumbers = QList<int>{1, 2};
    object.FItems.Add(std::make_unique<TFixtureChild>())->FName = QStringLiteral("a");
    object.FItems.Add(nullptr);
    object.FChild = std::make_unique<TFixtureChild>();
    object.FOwned.FName = QStringLiteral("o");
    object.FActive = true;
    object.FCount = -3;
    object.FBig = 9007199254740993;
    object.FHuge = 18446744073709551615u;
    object.FPrice = 19.99;
    object.FUpdatedAt = QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC);
    object.FBytes = QByteArray("\x01\xff", 2);
    object.FSecret = QStringLiteral("abc");
    object.FHidden = QStringLiteral("never");

    // Base fields first, then declaration order; the empty child object is left out.
    EXPECT_EQ(Text(object.ToJson()),
              R"({"productType":"Shoes","formatted":["1 Main St","Springfield"],)"
              R"("tags":["red","sale"],"numbers":[1,2],"items":[{"name":"a"},null],)"
              R"("owned":{"name":"o"},"active":true,"count":-3,"big":9007199254740993,)"
              R"("huge":18446744073709551615,"price":19.99,)"
              R"("updatedAt":"2023-07-15T10:00:00.000Z","bytes":[1,255],"secret":"<cba>"})");
}

TEST(JsonMapper, InterceptedEmptyTextIsStillWritten)
{
    TFixture object;
    const TJson json = object.ToJson();
    ASSERT_TRUE(json.contains("secret"));
    EXPECT_EQ(json["secret"], "<>");

    TFixture loaded;
    loaded.FSecret = QStringLiteral("old");
    loaded.LoadFromJson(json);
    EXPECT_EQ(loaded.FSecret, QString());
}

TEST(JsonMapper, UnsupportedFieldKindStopsWriting)
{
    TFixtureUnsupported object;
    EXPECT_EQ(ErrorOf([&] { object.ToJson(); }),
              QStringLiteral("Internal: Type QPoint is not currently supported"));
}

TEST(JsonMapper, AsJsonUsesTheGeneralRulesThenStrips)
{
    TFixtureEmptyable object;
    object.FTitle = QStringLiteral("Hat");
    object.FNumbers = QList<int>{1, 2};
    object.FConditional = QStringList{QStringLiteral("kept")};
    object.FItems.Add(std::make_unique<TFixtureChild>());
    // Empty texts, empty arrays and the unset condition would all count for ToJson.
    EXPECT_EQ(object.AsJson(),
              QStringLiteral(R"({"title":[true,"Hat"],"taxable":[false,false],)"
                             R"("weight":[false,0],"position":[false,0],"numbers":["1","2"],)"
                             R"("items":[{}],"child":null,"owned":{},"conditional":["kept"]})"));
}

TEST(JsonMapper, ReadsEveryKindWithItsLookups)
{
    QFile file(QStringLiteral(QEL_TEST_DATA_DIR "/json/fixture.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TJson json = TJson::parse(file.readAll().toStdString());

    TFixture object;
    object.FHidden = QStringLiteral("kept");
    object.LoadFromJson(json);

    EXPECT_EQ(object.FProductType, QStringLiteral("Shoes")); // member "ProductType"
    EXPECT_EQ(object.fooBar, QStringLiteral("via ooBar"));
    EXPECT_EQ(object.FRenamed, QStringLiteral("by attribute name"));
    EXPECT_EQ(object.FHidden, QStringLiteral("kept"));
    EXPECT_EQ(object.FFormatted, (QStringList{QStringLiteral("a"), QStringLiteral("12")}));
    EXPECT_EQ(object.FTitle.Value(), QStringLiteral("Hat"));
    EXPECT_EQ(object.FTaxable.Value(), true);
    EXPECT_DOUBLE_EQ(object.FWeight.Value(), 2.5);
    EXPECT_FALSE(object.FPosition.HasValue());
    EXPECT_EQ(object.FTags, (QStringList{QStringLiteral("red"), QStringLiteral("sale")}));
    EXPECT_EQ(object.FNumbers, (QList<int>{1, 2, 3}));
    ASSERT_EQ(object.FItems.Count(), 2);
    EXPECT_EQ(object.FItems.Items(0)->FName, QStringLiteral("first"));
    EXPECT_EQ(object.FItems.Items(1), nullptr);
    ASSERT_NE(object.FChild, nullptr);
    EXPECT_EQ(object.FChild->FName, QStringLiteral("child"));
    EXPECT_EQ(object.FOwned.FName, QStringLiteral("owned"));
    EXPECT_TRUE(object.FActive);
    EXPECT_EQ(object.FCount, 12);
    EXPECT_EQ(object.FBig, 9007199254740993);
    EXPECT_EQ(object.FHuge, 18446744073709551615u);
    EXPECT_DOUBLE_EQ(object.FPrice, 19.99);
    EXPECT_EQ(object.FUpdatedAt, QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(object.FUpdatedAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(object.FBytes, QByteArray("\x01\xff", 2));
    EXPECT_EQ(object.FSecret, QStringLiteral("abc"));
}

TEST(JsonMapper, NullEmptiesFields)
{
    TFixture object;
    object.FChild = std::make_unique<TFixtureChild>();
    object.FTitle = QStringLiteral("x");
    object.FProductType = QStringLiteral("x");
    object.FCount = 4;
    object.LoadFromJson(
        TJson::parse(R"({"child":null,"title":null,"productType":null,"count":null})"));
    EXPECT_EQ(object.FChild, nullptr);
    EXPECT_FALSE(object.FTitle.HasValue());
    EXPECT_TRUE(object.FProductType.isEmpty());
    EXPECT_EQ(object.FCount, 0);
}

TEST(JsonMapper, WrittenObjectReadsBackTheSame)
{
    TFixture source;
    source.FProductType = QStringLiteral("Hat \u00e9\n");
    source.FWeight = 0.1;
    source.FNumbers = QList<int>{4};
    source.FItems.Add(std::make_unique<TFixtureChild>())->FName = QStringLiteral("i");
    source.FPrice = 1e-7;
    source.FUpdatedAt = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 120), Qt::UTC);
    source.FSecret = QStringLiteral("s3cret");

    TFixture copy;
    copy.LoadFromString(source.ToInputJson());
    EXPECT_EQ(copy.ToInputJson(), source.ToInputJson());
    EXPECT_EQ(copy.FProductType, source.FProductType);
}

TEST(JsonMapper, ReadingWithIgnoreEmptyStringsRemovesThemFromTheDocument)
{
    TJson json = TJson::parse(
        R"({"productType":"","tags":[],"owned":{"name":""},"items":[{"name":""}],"fooBar":"x"})");
    TFixture object;
    object.FProductType = QStringLiteral("kept");
    TQelJson::JsonToObject(object, json, TJsonOptions{joIgnoreEmptyStrings});
    EXPECT_EQ(Text(json), R"({"tags":[],"owned":{},"items":[{}],"fooBar":"x"})");
    EXPECT_EQ(object.FProductType, QStringLiteral("kept"));
    EXPECT_EQ(object.fooBar, QStringLiteral("x"));
}

struct TErrorCase
{
    const char *Name;
    const char *Json;
    const char *Message;
};

class JsonReadErrors : public testing::TestWithParam<TErrorCase>
{
};

TEST_P(JsonReadErrors, StopWithTheirMessageAndKeepWhatWasFilled)
{
    TFixture object;
    const TJson json =
        TJson::parse(std::string(R"({"productType":"filled",)") + GetParam().Json + "}");
    EXPECT_EQ(ErrorOf([&] { object.LoadFromJson(json); }), QString::fromUtf8(GetParam().Message));
    EXPECT_EQ(object.FProductType, QStringLiteral("filled"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReadErrors,
    testing::Values(
        TErrorCase{"NullInSimpleList", R"("tags":["a",null])",
                   R"(String expected at position 1 in JSON array ["a",null])"},
        TErrorCase{"TextInObjectList", R"("items":[{"name":"a"},"b"])",
                   R"(Object expected at position 1 in JSON array [{"name":"a"},"b"])"},
        TErrorCase{"ObjectListNotArray", R"("items":{"name":"a"})",
                   R"(JSON array expected for field FItems in JSON {"name":"a"})"},
        TErrorCase{"SimpleListNotArray", R"("tags":"red")",
                   R"(JSON array expected for field FTags in JSON "red")"},
        TErrorCase{"ArrayNotArray", R"("formatted":5)",
                   "JSON array expected for field FFormatted in JSON 5"},
        TErrorCase{"ObjectNotObject", R"("child":[1])",
                   "JSON object expected for field FChild in JSON [1]"},
        TErrorCase{"OwnedObjectNotObject", R"("owned":"x")",
                   R"(JSON object expected for field FOwned in JSON "x")"},
        TErrorCase{"TextNotInteger", R"("count":"12a")", "'12a' is not a valid integer value"},
        TErrorCase{"IntegerOutOfRange", R"("count":3000000000)",
                   "'3000000000' is not a valid integer value"},
        TErrorCase{"ListItemNotInteger", R"("numbers":["x"])", "'x' is not a valid integer value"},
        TErrorCase{"TextNotFloat", R"("price":"1,5")", "'1,5' is not a valid floating point value"},
        TErrorCase{"TextNotBoolean", R"("active":"yes")", "'yes' is not a valid boolean value"},
        TErrorCase{"TextNotDate", R"("updatedAt":"15.07.2023")",
                   "'15.07.2023' is not a valid date and time"},
        TErrorCase{"ObjectIntoText", R"("fooBar":{"a":1})",
                   R"(Simple value expected for field fooBar in JSON {"a":1})"}),
    [](const testing::TestParamInfo<TErrorCase> &AInfo) { return AInfo.param.Name; });

TEST(JsonMapper, DateFormatsAndBytesFormats)
{
    TFixture object;
    object.FUpdatedAt = QDateTime(QDate(2023, 7, 15), QTime(10, 0), Qt::UTC);
    object.FBytes = QByteArray("hi");
    const auto written = [&](TJsonOptions AOptions) {
        const TJson json = *TQelJson::ObjectToJsonObject(&object, AOptions);
        return Text(json["updatedAt"]) + " " + Text(json["bytes"]);
    };
    EXPECT_EQ(written({joDateFormatUnix}), "1689415200 [104,105]");
    EXPECT_EQ(written({joDateFormatMongo, joBytesFormatBase64}),
              R"({"$date":1689415200000} "aGk=")");

    for (const TJsonOptions options : {TJsonOptions{joDateFormatUnix, joDateIsUTC},
                                       TJsonOptions{joDateFormatMongo, joBytesFormatBase64}}) {
        TFixture copy;
        TQelJson::JsonToObject(copy, *TQelJson::ObjectToJsonObject(&object, options), options);
        EXPECT_EQ(copy.FUpdatedAt, object.FUpdatedAt);
        EXPECT_EQ(copy.FBytes, object.FBytes);
    }
}

TEST(JsonMapper, TemplatesDeclareTablesAndRedeclaredFieldsKeepTheirPlace)
{
    TFixtureConnection<TFixtureChild> connection;
    connection.LoadFromJson(TJson::parse(
        R"({"edges":[{"cursor":"c1","node":{"name":"n1"}},{"cursor":"c2","node":{"name":""}}]})"));
    ASSERT_EQ(connection.FEdges.Count(), 2);
    EXPECT_EQ(connection.FEdges.Items(0)->FNode.FName, QStringLiteral("n1"));
    // The second node is empty and left out.
    EXPECT_EQ(Text(connection.ToJson()),
              R"({"edges":[{"cursor":"c1","node":{"name":"n1"}},{"cursor":"c2"}]})");

    TFixtureDerived derived;
    derived.FProductType = QStringLiteral("p");
    derived.FItems.Add(std::make_unique<TFixtureChild>())->FName = QStringLiteral("i");
    derived.FOwned.FName = QStringLiteral("o");
    EXPECT_EQ(Text(derived.ToJson()),
              R"({"productType":"p","childItems":[{"name":"i"}],"owned":{"name":"o"}})");
    TFixtureDerived loaded;
    loaded.LoadFromJson(TJson::parse(R"({"items":[{}],"childItems":[{"name":"x"}]})"));
    ASSERT_EQ(loaded.FItems.Count(), 1);
    EXPECT_EQ(loaded.FItems.Items(0)->FName, QStringLiteral("x"));
}

struct TFormatCase
{
    const char *Name;
    const char *Json;
    const char *Expected;
};

class FormatJson : public testing::TestWithParam<TFormatCase>
{
};

TEST_P(FormatJson, IndentsByteForByte)
{
    EXPECT_EQ(FormatJsonText(QString::fromUtf8(GetParam().Json)).toStdString(),
              GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatJson,
    testing::Values(TFormatCase{"ObjectWithArray", R"({"a":[1,2]})",
                                "  {\r\n    \"a\":[\r\n      1,\r\n      2\r\n    ]\r\n  }\r\n"},
                    TFormatCase{"TopLevelArray", "[1,2]", "    [\r\n    1,\r\n    2\r\n  ]\r\n"},
                    TFormatCase{
                        "NestedObjectsAndTexts", "{\"b\":{\"c\":\"x\\n\u00e9\"},\"d\":true}",
                        "  {\r\n    \"b\":{\r\n      \"c\":\"x\\u000a\\u00e9\"\r\n    },\r\n"
                        "    \"d\":true\r\n  }\r\n"},
                    TFormatCase{"EmptyContainers", R"({"e":{},"f":[]})",
                                "  {\r\n    \"e\":{\r\n    },\r\n    \"f\":[\r\n    ]\r\n  }\r\n"},
                    TFormatCase{"Scalar", "19.99", "  19.99\r\n"},
                    TFormatCase{"NotJson", "{\"a\":", ""}, TFormatCase{"EmptyText", "", ""}),
    [](const testing::TestParamInfo<TFormatCase> &AInfo) { return AInfo.param.Name; });
} // namespace
