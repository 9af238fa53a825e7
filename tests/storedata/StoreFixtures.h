/*
 * Loads test data files as raw bytes or parsed JSON; a file that cannot be opened records a test
 * failure and yields empty bytes instead of throwing.
 */
#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "Qel.REST.JsonReflect.h"

namespace qel::test {
// A fixture file of tests/data/storedata as text.
inline QByteArray StoreFixtureBytes(const QString &AName)
{
    QFile file(QStringLiteral(QEL_TEST_DATA_DIR "/storedata/") + AName);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << AName.toStdString();
        return {};
    }
    return file.readAll();
}

inline TJson StoreFixture(const QString &AName)
{
    return TJson::parse(StoreFixtureBytes(AName).toStdString());
}
} // namespace qel::test
