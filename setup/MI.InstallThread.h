#pragma once

#include <QString>
#include <QStringList>

// Running the downloaded installer and starting the installed program.
namespace mi {
// Starts the program with its arguments and waits for its end. False when it could not be
// started; the exit code goes to AExitCode.
bool RunAndWaitHidden(const QString &AProgram, const QStringList &AArguments, int &AExitCode);
// Starts the program and returns at once; false with the reason in AError when it could not
// be started.
bool RunDetached(const QString &AProgram, const QStringList &AArguments = {},
                 QString *AError = nullptr);

// Runs the installer with "/VERYSILENT" on its own thread while the main thread keeps handling
// events. The error text stays empty on success; else "Unable to start the installer." or
// "Installation failed (exit code %d).". True when it stayed empty.
bool RunInstaller(const QString &AFileName, QString &AErrorText);

// The installer's uninstall keys, the 32-bit view first.
QStringList UninstallKeys(const QString &AInnoSetupAppID);
// The installed program found through those keys ("" when none names an existing file).
QString InstalledProgramPath(const QString &AInnoSetupAppID, const QString &AProgramExeName);
// Starts that program; false with the reason in AError when it is not found or does not start.
bool StartInstalledProgram(const QString &AInnoSetupAppID, const QString &AProgramExeName,
                           QString *AError = nullptr);

// An executable of this platform (ELF, 32- or 64-bit).
bool IsExecutableFile(const QString &AFileName);
} // namespace mi
