// A stand-in for the product installer: on "/VERYSILENT" it puts a stub program into the folder
// FAKE_INSTALL_DIR, writes the uninstall key with that folder as the app path (into the registry
// of the settings file FAKE_SETTINGS) and ends with the exit code FAKE_INSTALLER_EXIT. The stub
// writes the file FAKE_STARTED when it runs; with FAKE_STUB_NOT_EXECUTABLE set it cannot run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "Qel.Platform.Posix.h"
#include "Qel.ProgramSettings.h"
#include "Qel.Registry.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!QCoreApplication::arguments().contains(QStringLiteral("/VERYSILENT")))
        return 64;
    const int exitCode = qEnvironmentVariableIntValue("FAKE_INSTALLER_EXIT");
    if (exitCode != 0)
        return exitCode;
    qel::ProgramSettings::SetFileName(qEnvironmentVariable("FAKE_SETTINGS"));
    const QString folder = qEnvironmentVariable("FAKE_INSTALL_DIR");
    QDir().mkpath(folder);
    const QString stub = QDir(folder).filePath(qel::ExecutableName(QStringLiteral("Tillora.exe")));
    QFile file(stub);
    if (!file.open(QIODevice::WriteOnly))
        return 65;
    file.write("#!/bin/sh\necho \"$@\" > '" + qEnvironmentVariable("FAKE_STARTED").toUtf8() +
               "'\n");
    file.close();
    const bool runs = qEnvironmentVariableIsEmpty("FAKE_STUB_NOT_EXECUTABLE");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                        (runs ? QFile::ExeOwner : QFile::Permissions()));
    qel::TRegistry registry(qel::TRegistry::TRootKey::LocalMachine);
    const QString key =
        QStringLiteral("SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
        qEnvironmentVariable("FAKE_APP_ID") + QStringLiteral("_is1");
    if (!registry.OpenKey(key, true) ||
        !registry.WriteString(QStringLiteral("Inno Setup: App Path"), folder))
        return 66;
    return 0;
}
