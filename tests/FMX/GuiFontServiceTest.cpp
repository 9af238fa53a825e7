/*
 * Checks where the installed font service gets the default family and size from: the settings file
 * comes first, then the values the application sets, then the service that was in place before.
 * The fixture installs the service before each test and removes it afterwards, with no settings
 * file named unless a test names one. Tests keep one service pointer and ask it again after each
 * change, so a cached answer would fail them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include "Qel.FMX.Graphics.h"
#include "Qel.ProgramSettings.h"

namespace {
class GuiFontService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before the install, as the reference for both the fallback and the font that the
        // uninstall must bring back.
        FOriginal = QApplication::font();
        qel::ProgramSettings::SetFileName(QString());
        qel::InstallFontService();
    }
    void TearDown() override
    {
        qel::UninstallFontService();
        // The file name is static state, so a test that names a file must not hand it on to the
        // next one.
        qel::ProgramSettings::SetFileName(QString());
    }

    QFont FOriginal;
};

TEST_F(GuiFontService, EmptySettingsFallBackToThePreviousService)
{
    const auto service = qel::FontService();
    EXPECT_EQ(qel::DefaultFontFamily(), QString());
    EXPECT_EQ(service->GetDefaultFontFamilyName(), FOriginal.family());
    EXPECT_GT(service->GetDefaultFontSize(), 0);

    // A family made of blanks and a size of 0 both count as unset, so the lookup falls through to
    // the previous service.
    qel::SetDefaultFontFamily(QStringLiteral("   "));
    qel::SetDefaultFontSize(0);
    EXPECT_EQ(service->GetDefaultFontFamilyName(), FOriginal.family());
}

TEST_F(GuiFontService, ApplicationSettingsReachNewControls)
{
    qel::SetDefaultFontFamily(QStringLiteral("Segoe UI"));
    qel::SetDefaultFontSize(13);
    const auto service = qel::FontService();
    EXPECT_EQ(service->GetDefaultFontFamilyName(), QStringLiteral("Segoe UI"));
    EXPECT_FLOAT_EQ(service->GetDefaultFontSize(), 13);

    QLabel label;
    EXPECT_EQ(label.font().families().value(0), QStringLiteral("Segoe UI"));
    // The size is in pixels, not points: 13 set above arrives as pixelSize 13.
    EXPECT_EQ(label.font().pixelSize(), 13);

    // Size 0 again: the previous service's size, the family stays.
    qel::SetDefaultFontSize(0);
    // The replaced service is reachable only through the concrete type, hence the cast.
    const auto previous = std::dynamic_pointer_cast<TFontService>(service)->Previous();
    ASSERT_TRUE(previous);
    EXPECT_FLOAT_EQ(service->GetDefaultFontSize(), previous->GetDefaultFontSize());
    EXPECT_EQ(service->GetDefaultFontFamilyName(), QStringLiteral("Segoe UI"));
}

TEST_F(GuiFontService, SettingsFileOverridesAndEmptyEntriesCountAsUnset)
{
    QTemporaryDir dir;
    qel::ProgramSettings::SetFileName(dir.filePath(QStringLiteral("Tillora.ini")));
    qel::SetDefaultFontFamily(QStringLiteral("Segoe UI"));
    qel::SetDefaultFontSize(13);
    qel::ProgramSettings::SetValue(QStringLiteral("Font/Family"), QStringLiteral("DejaVu Sans"));
    qel::ProgramSettings::SetValue(QStringLiteral("Font/Size"), 15);
    const auto service = qel::FontService();
    EXPECT_EQ(service->GetDefaultFontFamilyName(), QStringLiteral("DejaVu Sans"));
    EXPECT_FLOAT_EQ(service->GetDefaultFontSize(), 15);

    // With both entries emptied, the values set by the application, Segoe UI and 13, show through
    // again.
    qel::ProgramSettings::SetValue(QStringLiteral("Font/Family"), QString());
    qel::ProgramSettings::SetValue(QStringLiteral("Font/Size"), 0);
    EXPECT_EQ(service->GetDefaultFontFamilyName(), QStringLiteral("Segoe UI"));
    EXPECT_FLOAT_EQ(service->GetDefaultFontSize(), 13);
}

TEST_F(GuiFontService, UninstallPutsThePreviousServiceAndFontBack)
{
    // Held here because FontService() returns another object after the uninstall, and Previous()
    // is still needed for the comparison.
    const auto installed = qel::FontService();
    qel::SetDefaultFontFamily(QStringLiteral("Segoe UI"));
    qel::SetDefaultFontSize(21);
    qel::UninstallFontService();
    EXPECT_EQ(qel::FontService(), std::dynamic_pointer_cast<TFontService>(installed)->Previous());
    EXPECT_EQ(QApplication::font(), FOriginal);
    EXPECT_EQ(qel::DefaultFontFamily(), QString());
    EXPECT_FLOAT_EQ(qel::DefaultFontSize(), 0);
    qel::InstallFontService(); // for TearDown
}
} // namespace
