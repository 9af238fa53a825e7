/*
 * Checks that settings fall back to the caller's default and otherwise come from the chosen ini
 * file.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Qel.ProgramSettings.h"

TEST(ProgramSettings, DefaultsWithoutFileAndValuesFromIni)
{
    // An empty name means no file, so the default passed in comes back.
    qel::ProgramSettings::SetFileName(QString());
    EXPECT_EQ(qel::ProgramSettings::Text(QStringLiteral("Store/AdminDomain"),
                                         QStringLiteral(".myshopify.com")),
              QStringLiteral(".myshopify.com"));

    QTemporaryDir dir;
    qel::ProgramSettings::SetFileName(dir.filePath(QStringLiteral("Tillora.ini")));
    qel::ProgramSettings::SetValue(QStringLiteral("Store/AdminDomain"),
                                   QStringLiteral(".shop.localhost:8443"));
    EXPECT_EQ(qel::ProgramSettings::Text(QStringLiteral("Store/AdminDomain")),
              QStringLiteral(".shop.localhost:8443"));
    // This key was never written, so 30 is the default.
    EXPECT_EQ(qel::ProgramSettings::Int(QStringLiteral("Http/ConnectTimeout"), 30), 30);
    // The file name is global; later tests must not inherit it.
    qel::ProgramSettings::SetFileName(QString());
}
