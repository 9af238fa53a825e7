/*
 * Checks the analytics tracker that AnalyticsTracker makes on the first request and keeps until
 * FreeAnalyticsTracker. Its product identifiers come from the registered environment and a
 * temporary settings file, its client identifier from the serial number that TFakeSystemInfo
 * reports. SetUp therefore registers all of this before the first request, and TearDown frees the
 * tracker so that the next case builds a new one. The last test works out the client identifier
 * independently and compares the two.
 */
#include <memory>
#include <stdexcept>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Qel.Environment.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Services.h"
#include "Qel.SystemInfo.h"
#include "Shopify.Environment.h"
#include "Shopify.GoogleAnalytics.h"

namespace {
// Empty and Unreadable differ in how the service fails to give a serial, by an empty string or by
// an exception. NoService is handled in SetUp, which then registers no service at all.
enum class TSerial
{
    Value,
    Empty,
    Unreadable,
    NoService
};

class TFakeSystemInfo final : public TQelSystemInfo
{
public:
    explicit TFakeSystemInfo(TSerial AKind) : FKind(AKind) {}
    QString DeviceSerialNumber() override
    {
        if (FKind == TSerial::Unreadable)
            throw std::runtime_error("enclosure serial unreadable");
        return FKind == TSerial::Value ? QStringLiteral("CZC1234XYZ") : QString();
    }

private:
    TSerial FKind;
};

// Computes the expected digests without the program's own code; toHex gives 32 lower-case digits.
QString Md5Hex(const QByteArray &AText)
{
    return QString::fromLatin1(QCryptographicHash::hash(AText, QCryptographicHash::Md5).toHex());
}

struct ClientCase
{
    const char *Name;
    TSerial Serial;
};

class ShopifyGoogleAnalytics : public ::testing::TestWithParam<ClientCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        RegisterShopifyEnvironment();
        RegisterShopifyGoogleAnalytics();
        qel::ProgramSettings::SetFileName(FDir.filePath(QStringLiteral("Tillora.ini")));
        qel::ProgramSettings::SetValue(TShopifyEnvironment::KeyMeasurementID,
                                       QStringLiteral("G-TEST123"));
        qel::ProgramSettings::SetValue(TShopifyEnvironment::KeyApiSecret,
                                       QStringLiteral("abcdefghij_0123456789ab"));
        if (GetParam().Serial != TSerial::NoService)
            TQelServices::Add<IQelSystemInfo>(std::make_shared<TFakeSystemInfo>(GetParam().Serial));
    }
    void TearDown() override
    {
        qel::FreeAnalyticsTracker();
        SetAnalyticsTrackerClass(nullptr);
        // One case registers no service, so the removal depends on finding one.
        std::shared_ptr<IQelSystemInfo> LInfo;
        if (TQelServices::Supports(LInfo))
            TQelServices::Remove(IQelSystemInfo::IID());
        qel::ProgramSettings::SetFileName(QString());
    }

    QTemporaryDir FDir;
};
} // namespace

TEST_P(ShopifyGoogleAnalytics, TrackerTakesTheProductIdentifiersAndAnAnonymousClientID)
{
    std::shared_ptr<TGoogleAnalyticTracker> LTracker;
    ASSERT_NO_THROW(LTracker = AnalyticsTracker());
    ASSERT_NE(dynamic_cast<TShopifyGoogleAnalyticTracker *>(LTracker.get()), nullptr);
    EXPECT_EQ(LTracker->MeasurementID(), QStringLiteral("G-TEST123"));
    EXPECT_EQ(LTracker->AppID(), QStringLiteral("kd_shopify"));
    EXPECT_EQ(LTracker->AppName(), QStringLiteral("Vantrel for Shopify"));
    EXPECT_TRUE(LTracker->SendStatistic());

    const QString LClientID = LTracker->ClientID();
    // Without the service the identifier is empty and the case returns early, as the checks after
    // the switch expect 32 hexadecimal digits and a new tracker that gives the same ones again.
    switch (GetParam().Serial) {
    case TSerial::NoService:
        EXPECT_TRUE(LClientID.isEmpty());
        return;
    case TSerial::Value:
        EXPECT_EQ(LClientID,
                  TShopifyGoogleAnalyticTracker::ClientIDOf(QStringLiteral("CZC1234XYZ")));
        // Shows that the serial takes part in the result; a tracker that ignored it would give the
        // value for an empty serial.
        EXPECT_NE(LClientID, TShopifyGoogleAnalyticTracker::ClientIDOf(QString()));
        EXPECT_FALSE(LClientID.contains(QStringLiteral("CZC1234XYZ"), Qt::CaseInsensitive));
        break;
    case TSerial::Empty:
    case TSerial::Unreadable:
        // The same on every machine without a serial.
        EXPECT_EQ(LClientID, TShopifyGoogleAnalyticTracker::ClientIDOf(QString()));
        break;
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(LClientID).hasMatch());
    // Stable: a new tracker on the same machine gives the same identifier.
    qel::FreeAnalyticsTracker();
    EXPECT_EQ(AnalyticsTracker()->ClientID(), LClientID);
}

// Unreadable is missing from this list because AnalyticsTracker throws for it; it has a fixture of
// its own below.
INSTANTIATE_TEST_SUITE_P(Cases, ShopifyGoogleAnalytics,
                         ::testing::Values(ClientCase{"Serial", TSerial::Value},
                                           ClientCase{"EmptySerial", TSerial::Empty},
                                           ClientCase{"NoSystemInformation", TSerial::NoService}),
                         [](const ::testing::TestParamInfo<ClientCase> &AInfo) {
                             return AInfo.param.Name;
                         });

// A serial that cannot be read is passed on to whoever first asked for the tracker; no tracker
// is kept, so the next request tries again (the screens' reports catch and log it).
class ShopifyGoogleAnalyticsUnreadable : public ShopifyGoogleAnalytics
{
};

TEST_P(ShopifyGoogleAnalyticsUnreadable, TheErrorIsPassedOnAndTheNextRequestTriesAgain)
{
    EXPECT_THROW(AnalyticsTracker(), std::runtime_error);
    // The second throw shows that the first failure left no half-made tracker behind to be
    // returned.
    EXPECT_THROW(AnalyticsTracker(), std::runtime_error);
    // Replaces the failing service by a working one, as if the serial had become readable.
    TQelServices::Remove(IQelSystemInfo::IID());
    TQelServices::Add<IQelSystemInfo>(std::make_shared<TFakeSystemInfo>(TSerial::Value));
    std::shared_ptr<TGoogleAnalyticTracker> LTracker;
    ASSERT_NO_THROW(LTracker = AnalyticsTracker());
    EXPECT_EQ(LTracker->ClientID(),
              TShopifyGoogleAnalyticTracker::ClientIDOf(QStringLiteral("CZC1234XYZ")));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShopifyGoogleAnalyticsUnreadable,
                         ::testing::Values(ClientCase{"UnreadableSerial", TSerial::Unreadable}),
                         [](const ::testing::TestParamInfo<ClientCase> &AInfo) {
                             return AInfo.param.Name;
                         });

TEST(ShopifyGoogleAnalyticsClientID, DigestOfTheSerialAndTheFixedText)
{
    // Changing this changes every installed machine's identifier.
    const QString LFixed = Md5Hex("tilloravantrel");
    // The identifier is the MD5 of the serial followed by LFixed, itself the 32 hex digits of an
    // MD5. An empty serial leaves LFixed alone; "SN-1" gives 4 + 32 = 36 bytes to hash.
    EXPECT_EQ(TShopifyGoogleAnalyticTracker::ClientIDOf(QString()), Md5Hex(LFixed.toUtf8()));
    EXPECT_EQ(TShopifyGoogleAnalyticTracker::ClientIDOf(QStringLiteral("SN-1")),
              Md5Hex("SN-1" + LFixed.toUtf8()));
}
