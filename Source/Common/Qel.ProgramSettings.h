#pragma once

#include <QString>
#include <QVariant>

namespace qel {
// The program settings that are left to the implementer (admin domain, CA file, the maker's
// addresses, analytics identifiers, cipher texts, ...). They live in "Tillora.ini" under the
// data root; every reader passes the built-in default, so a missing file or key is harmless.
// Keys are "Group/Name". Safe to read from any thread.
class ProgramSettings final
{
public:
    // The INI file to read; empty means built-in defaults only.
    static void SetFileName(const QString &AFileName);
    static QString FileName();

    static QVariant Value(const QString &AKey, const QVariant &ADefault = QVariant());
    static QString Text(const QString &AKey, const QString &ADefault = QString());
    static int Int(const QString &AKey, int ADefault);
    static void SetValue(const QString &AKey, const QVariant &AValue);
};
} // namespace qel
