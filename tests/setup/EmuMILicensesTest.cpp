/*
 * Checks how the setup program fetches, caches and shows its agreements. The fixture sends the
 * redirector to the emulator and replaces the agreement window with a recorder, so a test can
 * compare the texts shown with the number of requests made. The two plain tests need no emulator:
 * one drives the real window through the modal hook, the other checks the conversion from HTML to
 * text.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "Qel.FMX.Controls.h"
#include "Qel.UITypes.h"

#include "Qel.Redirector.h"
#include "StoreEmulator.h"
#include "uLicenses.h"

namespace {
class EmuMILicenses : public qel::StoreEmulatorTest
{
protected:
    void SetUp() override
    {
        StoreEmulatorTest::SetUp();
        UseProgramSettings();
        // The address is copied into the lambda, so the source does not ask the emulator again
        // when it is called.
        qel::SetURLProductSource([url = Emulator().ProductUrl()] {
            return qel::TURLProduct{QStringLiteral("kd_shopify"), url};
        });
        // The cache belongs to the class and not to an object, so a text fetched by an earlier
        // test would hide the request counted here.
        TLicenses::ClearCache();
        TLicenses::SetShowAgreement([this](const QString &ACaption, const QString &AText) {
            FShown.append({ACaption, AText});
        });
    }
    void TearDown() override
    {
        // The recorder holds this fixture's address and must be gone before the fixture is.
        TLicenses::SetShowAgreement(nullptr);
        TLicenses::ClearCache();
        qel::SetURLProductSource(nullptr);
        StoreEmulatorTest::TearDown();
    }
    int RedirectorRequests()
    {
        return int(Emulator().Requests(QStringLiteral("/maker/kd_redirector.php")).size());
    }

    // One entry per agreement shown: the caption, then the text.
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
    // Ten failures are armed though one request is expected, so a repeated fetch would fail too
    // and show up in the count.
    ASSERT_TRUE(
        Emulator().Fault(QStringLiteral("500"), 10, QStringLiteral("/maker/kd_redirector.php")));
    TLicenses::ShowPrivacyPolicy();
    TLicenses::ShowPrivacyPolicy();
    ASSERT_EQ(FShown.size(), 2);
    EXPECT_EQ(FShown.at(0).at(0), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(FShown.at(0).at(1), TLicenses::BuiltInText(TAgreementKind::PrivacyPolicy));
    // The body of the error reply must not be mistaken for the agreement.
    EXPECT_FALSE(FShown.at(0).at(1).contains(QStringLiteral("emulator error")));
    EXPECT_EQ(FShown.at(1), FShown.at(0));
    EXPECT_EQ(RedirectorRequests(), 1);
}

// The agreement window as the install page's link opens it, answered through the modal hook.
TEST(GuiMIAgreementForm, ShowsTitleAndTextAndClosesOnOk)
{
    QString title, text;
    QSize size;
    int result = 0;
    // Takes the place of the blocking modal loop: shows the form, reads it, clicks OK and hands
    // back the result the click left in the ModalResult property.
    const TFormModalFunction previous = SetFormModalFunction([&](QWidget *AForm) {
        AForm->show();
        title = AForm->findChild<QLabel *>(QStringLiteral("FLabel"))->text();
        auto *memo = AForm->findChild<QPlainTextEdit *>(QStringLiteral("FMemo"));
        text = memo->toPlainText();
        EXPECT_TRUE(memo->isReadOnly());
        size = AForm->size();
        AForm->grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/SetupAgreement.png"));
        QTest::mouseClick(AForm->findChild<QPushButton *>(QStringLiteral("OkButton")),
                          Qt::LeftButton);
        result = AForm->property("ModalResult").toInt();
        return result;
    });
    TAgreementForm::ShowAgreement(QStringLiteral("License Agreement"),
                                  QStringLiteral("<p>First.</p><p>Second.</p>"));
    // Put back before the test ends, because the hook refers to local variables of this test.
    SetFormModalFunction(previous);
    EXPECT_EQ(title, QStringLiteral("License Agreement"));
    // An opening paragraph tag becomes two line breaks, even the first one, hence the empty lines
    // at the top.
    EXPECT_EQ(text, QStringLiteral("\n\nFirst.\n\nSecond."));
    EXPECT_EQ(size, QSize(800, 700));
    EXPECT_EQ(result, mrOk);
}

TEST(MILicensesText, ParagraphsAreSeparatedByAnEmptyLine)
{
    // A br gives one line break and swallows the space after it; a closing and an opening p
    // together still give a single empty line.
    EXPECT_EQ(TLicenses::DisplayText(QStringLiteral("One<br/> two<p>Three</p><p>Four</p>")),
              QStringLiteral("One\ntwo\n\nThree\n\nFour"));
    for (auto kind : {TAgreementKind::LicenseAgreement, TAgreementKind::ServiceLevelAgreement,
                      TAgreementKind::PrivacyPolicy})
        EXPECT_FALSE(TLicenses::BuiltInText(kind).trimmed().isEmpty());
}
} // namespace
