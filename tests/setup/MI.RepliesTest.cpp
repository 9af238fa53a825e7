/*
 * Checks how setup reads outside input and how it words its own output. Server replies and
 * branding data are parsed from prepared text and files, and the results are compared field by
 * field, including what remains after broken input. The other tests pin exact formats: log lines,
 * count ranges and the encoded text of an analytics hit. The last ones walk the promotion pictures
 * in order. Message handler and log lines are reached through static calls, so tests set or clear
 * them first.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QTemporaryDir>

#include "MI.FMX.GoogleAnalytics.h"
#include "MI.FMX.Log.h"
#include "MI.ResponseData.h"
#include "uInstallerCobranding.h"

namespace {
struct ReplyCase
{
    const char *Name;
    const char *Reply;
    TResponseResultType Result;
    const char *ErrorText;
    const char *Link;
    const char *Message; // shown in a dialog, "" for none
};

class ResponseDataTest : public ::testing::TestWithParam<ReplyCase>
{
protected:
    void SetUp() override
    {
        // The handler captures this fixture but is held statically, so TearDown must remove it
        // before the fixture is gone.
        TResponseData::SetMessageHandler([this](const QString &AText) { FShown.append(AText); });
    }
    void TearDown() override { TResponseData::SetMessageHandler(nullptr); }
    QStringList FShown;
};

TEST_P(ResponseDataTest, ParsesTheFields)
{
    const ReplyCase &c = GetParam();
    // The handler from SetUp is already in place, so a message shown while the reply is parsed
    // lands in FShown.
    const TResponseData reply(QString::fromUtf8(c.Reply));
    EXPECT_EQ(reply.ResponseResult(), c.Result);
    EXPECT_EQ(reply.ErrorText(), QString::fromUtf8(c.ErrorText));
    EXPECT_EQ(reply.DownloadLink(), QString::fromUtf8(c.Link));
    // An empty Message means that no dialog is expected, not one dialog with empty text.
    const QStringList expected =
        *c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList{};
    EXPECT_EQ(FShown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ResponseDataTest,
    ::testing::Values(
        ReplyCase{"Error", "error|Limit reached", TResponseResultType::rrtError, "Limit reached",
                  "", ""},
        ReplyCase{"ErrorLimit", "Error_Limit|Too many", TResponseResultType::rrtErrorLimit,
                  "Too many", "", ""},
        ReplyCase{"SuccessWithBlanks", " Success |1.2|https://x.example/f| ",
                  TResponseResultType::rrtSuccess, "", "https://x.example/f", ""},
        ReplyCase{"SuccessWithMessage", "success|1|https://x.example/f|Welcome back",
                  TResponseResultType::rrtSuccess, "", "https://x.example/f", "Welcome back"},
        ReplyCase{"FifthFieldDropped", "success|1|link|msg|extra", TResponseResultType::rrtSuccess,
                  "", "link", "msg"},
        ReplyCase{"UnknownWord", "maybe|x|y|z", TResponseResultType::rrtUnknow, "", "", ""},
        ReplyCase{"Empty", "", TResponseResultType::rrtUnknow, "", "", ""},
        ReplyCase{"ErrorWithoutText", "error", TResponseResultType::rrtError, "", "", ""}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// An executable stand-in: filler, then the payload between two markers, then more filler.
QByteArray ExecutableWith(const QByteArray &APayload, int AMarkers = 2)
{
    // The size is passed explicitly, so the copy doesn't depend on a terminating zero.
    const QByteArray marker(TInstallerCobranding::KMarker, TInstallerCobranding::KMarkerSize);
    QByteArray bytes(3000, 'x');
    bytes += marker;
    // With one marker the payload is still in the file but nothing closes it, so it must not be
    // found.
    if (AMarkers >= 2)
        bytes += APayload + marker;
    else
        bytes += APayload;
    // The closing marker is not at the very end, so a search has to step back over these 100
    // bytes.
    bytes += QByteArray(100, 'y');
    return bytes;
}

// The root element can be swapped to show that well-formed XML under another root is ignored.
QByteArray Payload(const QByteArray &ABody, const char *ARoot = "cobranding")
{
    return "<?xml version=\"1.0\"?><" + QByteArray(ARoot) + ">" + ABody + "</" + ARoot + ">";
}

struct CobrandCase
{
    const char *Name;
    QByteArray File;
    bool Exists;
    const char *Company;
    QByteArray Logo;
};

class CobrandingTest : public ::testing::TestWithParam<CobrandCase>
{
};

TEST_P(CobrandingTest, ReadsThePayloadBetweenTheLastTwoMarkers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("setup"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().File);
    // Closing writes out the buffered bytes before LoadFromFile opens the file by name.
    file.close();

    TInstallerCobranding cobranding;
    cobranding.LoadFromFile(name);
    EXPECT_EQ(cobranding.IsExist(), GetParam().Exists);
    EXPECT_EQ(cobranding.CompanyName(), QString::fromUtf8(GetParam().Company));
    EXPECT_EQ(cobranding.AboutLogo(), GetParam().Logo);
}

// The logo is stored as Base64, while the Complete case expects the decoded bytes.
const QByteArray KFullBody = "<company_name>Acme</company_name><cobrand_id>77</cobrand_id>"
                             "<company_url>https://acme.example</company_url>"
                             "<files><about_logo>" +
                             QByteArray("PNGDATA").toBase64() + "</about_logo></files>";

// The failures differ in what they leave behind. Without a cobrand id the company name is still
// filled in, yet IsExist is false. With a logo that is not Base64, such as "@@@", the company name
// is empty too, although it came earlier in the payload.
INSTANTIATE_TEST_SUITE_P(
    Files, CobrandingTest,
    ::testing::Values(
        CobrandCase{"Complete", ExecutableWith(Payload(KFullBody)), true, "Acme", "PNGDATA"},
        CobrandCase{"OneMarkerOnly", ExecutableWith(Payload(KFullBody), 1), false, "", ""},
        CobrandCase{"OtherRoot", ExecutableWith(Payload(KFullBody, "branding")), false, "", ""},
        CobrandCase{"NoCobrandId", ExecutableWith(Payload("<company_name>Acme</company_name>")),
                    false, "Acme", ""},
        CobrandCase{"BrokenXml", ExecutableWith("<cobranding><company_name>Acme"), false, "", ""},
        CobrandCase{
            "BrokenBase64",
            ExecutableWith(Payload("<company_name>Acme</company_name><cobrand_id>7</cobrand_id>"
                                   "<files><about_logo>@@@</about_logo></files>")),
            false, "", ""},
        CobrandCase{"NoMarkers", QByteArray(5000, 'z'), false, "", ""}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Here cobrand_id directly follows the files element, so it is skipped and the id stays empty.
// KFullBody puts files last, where nothing is lost.
TEST(CobrandingTest, TheElementRightAfterFilesIsPassedOver)
{
    QBuffer buffer;
    buffer.setData(ExecutableWith(Payload("<company_name>A</company_name><files></files>"
                                          "<cobrand_id>9</cobrand_id>")));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Shows that the payload itself is found, so the empty id below comes from reading the XML.
    EXPECT_FALSE(TInstallerCobranding::FindPayload(buffer).isEmpty());
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("s")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buffer.data());
    file.close();
    TInstallerCobranding cobranding;
    cobranding.LoadFromFile(file.fileName());
    EXPECT_TRUE(cobranding.CobranderId().isEmpty());
    EXPECT_FALSE(cobranding.IsExist());
}

TEST(KdLoggingServiceTest, LinesCarryDotsColonsAndTheMessageWithoutTheLevel)
{
    // 89 milliseconds must come out as 089, after a colon rather than a dot.
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    EXPECT_EQ(TKdLoggingService::FormatLine(at, QStringLiteral("Started")),
              QStringLiteral("04.03.2026 05:06:07:089 - Started"));
    // The lines are kept across service objects, so leftovers of other tests would upset the
    // count.
    TKdLoggingService::ClearLines();
    TKdLoggingService service;
    // Two different levels are logged to show that both are kept and that neither appears in the
    // line.
    service.Log(QStringLiteral("one"), 3);
    service.Log(QStringLiteral("two"), 0);
    const QStringList lines = TKdLoggingService::Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" - one")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(" - two")));
}

struct RangeCase
{
    const char *Name;
    int Value;
    const char *Range;
};

class CountRangeTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(CountRangeTest, LabelsTheRange)
{
    EXPECT_EQ(TMIAnalyticTrackerBase::CountRange(GetParam().Value),
              QString::fromLatin1(GetParam().Range));
}

// The lower bound belongs to its range: 99 is still "0-100", while 100 is already "100-500".
// Negative counts fall into the first range.
INSTANTIATE_TEST_SUITE_P(Ranges, CountRangeTest,
                         ::testing::Values(RangeCase{"Negative", -5, "0-100"},
                                           RangeCase{"Below100", 99, "0-100"},
                                           RangeCase{"At100", 100, "100-500"},
                                           RangeCase{"At999", 999, "500-1000"},
                                           RangeCase{"At25000", 25000, "25000-50000"},
                                           RangeCase{"At100000", 100000, "100000-And_More"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(HitBuilderTest, LeavesEmptyValuesOutAndEncodesTheRest)
{
    TMIHitBuilder hit;
    hit.Add(QStringLiteral("tid"), QStringLiteral("UA-1"))
        .Add(QStringLiteral("el"), QString())
        .Add(QStringLiteral("an"), QStringLiteral("Vantrel for Shopify & co"));
    // The version comes first without being added, and the empty "el" vanishes along with its
    // name. The ampersand in the value becomes %26, since a bare one would start a new field.
    EXPECT_EQ(hit.Text(), QStringLiteral("v=1&tid=UA-1&an=Vantrel%20for%20Shopify%20%26%20co"));
}
} // namespace

#include "MI.Promo.h"

namespace {
TEST(PromoInfoTest, RotatesThroughThePicturesAndARestartBeginsWithTheSecond)
{
    TPromoInfo promos;
    EXPECT_EQ(promos.GetNextPromo(), nullptr);
    promos.AddItems(5);
    ASSERT_EQ(promos.PromotionCount(), 5);
    QList<int> shown;
    // Six calls on five pictures show the wrap: after 5 comes 1 again.
    for (int i = 0; i < 6; ++i)
        shown.append(promos.GetNextPromo()->Index());
    EXPECT_EQ(shown, (QList<int>{1, 2, 3, 4, 5, 1}));
    EXPECT_FALSE(promos.GetPromoItem(4)->ImageGraphic().isNull());
    // GetPromoItem counts from 0 while Index counts from 1, so position 4 is the last of five.
    EXPECT_EQ(promos.GetPromoItem(5), nullptr);
    // A second download resets the position to 0, then steps on.
    promos.SetLastPromoIndex(0);
    // Position 0 counts as already shown, so the next step reaches position 1, whose Index is 2.
    EXPECT_EQ(promos.GetNextPromo()->Index(), 2);
}

TEST(PromoInfoTest, AMissingPictureRaises)
{
    TPromoInfo promos;
    promos.AddItems(5);
    // Five pictures are already loaded, so one more asks for a picture that isn't there.
    EXPECT_THROW(promos.AddItems(1), EQelException);
    EXPECT_FALSE(SetupPicture(QStringLiteral("WELCOME")).isNull());
}
} // namespace
