#pragma once

#include <QString>

namespace qel {
// The registry stand-in: each key is a folder under the root (the "Registry/Root" setting,
// by default "Registry" in the user's data location), with its values in "values.ini". Key
// paths keep the Windows form ("SOFTWARE\WOW6432Node\..."); a path with an empty, "." or ".."
// component, or one holding "/", is refused.
class TRegistry final
{
public:
    enum class TRootKey
    {
        LocalMachine,
        CurrentUser
    };

    explicit TRegistry(TRootKey ARootKey = TRootKey::CurrentUser);

    static QString Root();
    // Opens an existing key for reading; false when it does not exist or the path is refused.
    bool OpenKeyReadOnly(const QString &AKey);
    // Opens the key, creating it when ACanCreate; false when that fails.
    bool OpenKey(const QString &AKey, bool ACanCreate);
    void CloseKey();
    bool ValueExists(const QString &AName) const;
    QString ReadString(const QString &AName) const;
    // False when no key is open or the value cannot be written.
    bool WriteString(const QString &AName, const QString &AValue);

    // The folder of a key path, or "" when the path is refused.
    QString KeyFolder(const QString &AKey) const;

private:
    TRootKey FRootKey;
    QString FCurrentFolder;
};
} // namespace qel
