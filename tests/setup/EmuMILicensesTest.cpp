#include <gtest/gtest.h>

#include <QUrl>

#include "Qel.Redirector.h"
#include "StoreEmulator.h"
#include "uLicenses.h"

namespace
{
class EmuMILicenses : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        StoreEmulatorTest::SetUp();
        UseProgramSettings();
        qel::SetURLProductSource([url = Emulator().ProductUrl()] {
            return qel::TURLProduct{QStringLiteral("kd_shopify"), url};
        });
        TLicenses::ClearCache();
        TLicenses::SetShowAgreement([this](const QString &ACaption, const QString &AText) {
            FShown.append({ACaption, AText});
        });
    }
    void TearDown() override
    {
        TLicenses::SetShowAgreement(nullptr);
        TLicenses::ClearCache();
        qel::SetURLProductSource(nullptr);
        StoreEmulatorTest::TearDown();
    }
    int RedirectorRequests()
    {
        return int(Emulator().Requests(QStringLiteral("/maker/kd_redirector.php")).size());
    }

    QList<QStringList> FShown;
};

TEST_F(EmuMILicenses, TheMakersPageIsFetchedOnceARun)
{
    TLicenses::ShowLicenseAgreement();
    TLicenses::ShowLicenseAgreement();
    ASSERT_EQ(FShown.size(), 2);
    EXPECT_EQ(FShown.at(0).at(0), QStringLiteral("License Agreement"));
    EXPECT_TRUE(FShown.at(0).at(1).contains(QStringLiteral("licence agreement of the demo build")));
    EXPECT_EQ(FShown.at(1), FShown.at(0));
    EXPECT_EQ(RedirectorRequests(), 1);
}

TEST_F(EmuMILicenses, AFailedFetchShowsTheBuiltInTextAndIsNotRepeated)
{
    ASSERT_TRUE(Emulator().Fault(QStringLiteral("500"), 10, QStringLiteral("/maker/kd_redirector.php")));
    TLicenses::ShowPrivacyPolicy();
    TLicenses::ShowPrivacyPolicy();
    ASSERT_EQ(FShown.size(), 2);
    EXPECT_EQ(FShown.at(0).at(0), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(FShown.at(0).at(1), TLicenses::BuiltInText(TAgreementKind::PrivacyPolicy));
    EXPECT_FALSE(FShown.at(0).at(1).contains(QStringLiteral("emulator error")));
    EXPECT_EQ(FShown.at(1), FShown.at(0));
    EXPECT_EQ(RedirectorRequests(), 1);
}

TEST(MILicensesText, ParagraphsAreSeparatedByAnEmptyLine)
{
    EXPECT_EQ(TLicenses::DisplayText(QStringLiteral("One<br/> two<p>Three</p><p>Four</p>")),
              QStringLiteral("One\ntwo\n\nThree\n\nFour"));
    for (auto kind : {TAgreementKind::LicenseAgreement, TAgreementKind::ServiceLevelAgreement,
                      TAgreementKind::PrivacyPolicy})
        EXPECT_FALSE(TLicenses::BuiltInText(kind).trimmed().isEmpty());
}
} // namespace
