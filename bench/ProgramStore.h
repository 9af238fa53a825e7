#pragma once

#include <chrono>
#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "ChildProcess.h"
#include "StoreEmulator.h"

namespace qel::bench {
// Looks at AReady every 20 ms until it holds; false when ATimeoutMs passed first.
inline bool WaitUntil(const std::function<bool()> &AReady, int ATimeoutMs)
{
    using TClock = std::chrono::steady_clock;
    const auto end = TClock::now() + std::chrono::milliseconds(ATimeoutMs);
    while (TClock::now() < end) {
        if (AReady())
            return true;
        QThread::msleep(20);
    }
    return AReady();
}

// The store emulator started with AOptions, and beside it a copy of the built program (or of
// QEL_TILLORA) in a temporary folder with the demo's settings in its portable AppData, its own
// runtime folder and no newer version on offer. Error() is empty when all of it is ready.
class TProgramStore
{
public:
    explicit TProgramStore(const StoreEmulatorOptions &AOptions)
    {
        if (!FEmulator.Start(AOptions, &FError))
            return;
        // No newer version: no notice slides in while the program is watched.
        FEmulator.SetMaker({{QStringLiteral("latestVersion"), QStringLiteral("0.0.0.1")}});
        FProgram = FDir.filePath(QStringLiteral("Tillora"));
        FData = FDir.filePath(QStringLiteral("AppData"));
        FRuntime = FDir.filePath(QStringLiteral("run"));
        QDir().mkpath(FData);
        QDir().mkpath(FRuntime);
        QFile::setPermissions(FRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString binary = qEnvironmentVariableIsSet("QEL_TILLORA")
                                   ? qEnvironmentVariable("QEL_TILLORA")
                                   : QStringLiteral(QEL_TILLORA_BINARY);
        QFile::copy(binary, FProgram);
        QFile::setPermissions(FProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString ready = FDir.filePath(QStringLiteral("ready.json"));
        QFile file(ready);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(FEmulator.ReadyInfo()).toJson(QJsonDocument::Compact));
        file.close();
        const test::TChildResult settings =
            test::RunChild(QStringLiteral("node"),
                           {StoreEmulator::ScriptDir() + QStringLiteral("/demo-settings.js"),
                            QStringLiteral("--ready"), ready, QStringLiteral("--appdata"), FData});
        if (!settings.Ok())
            FError = QStringLiteral("demo-settings.js failed: ") + settings.Error;
    }

    const QString &Error() const { return FError; }
    StoreEmulator &Emulator() { return FEmulator; }
    QString Database() const
    {
        return FData + QStringLiteral("/Data/") + FEmulator.StoreName() + QStringLiteral(".db");
    }
    // Starts the program with AExtra in its environment; its developer traces go nowhere.
    bool Start(QProcess &AProcess, const QProcessEnvironment &AExtra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntime);
        env.insert(AExtra);
        AProcess.setProcessEnvironment(env);
        AProcess.setStandardErrorFile(QProcess::nullDevice());
        AProcess.start(FProgram, {});
        return AProcess.waitForStarted(10000);
    }
    // Everything the program's log files hold.
    QByteArray LogText() const
    {
        QByteArray text;
        const QDir logs(FData + QStringLiteral("/Logs"));
        for (const QString &name :
             logs.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QFile log(logs.filePath(name));
            if (log.open(QIODevice::ReadOnly))
                text += log.readAll();
        }
        return text;
    }

private:
    StoreEmulator FEmulator;
    QTemporaryDir FDir;
    QString FError;
    QString FProgram;
    QString FData;
    QString FRuntime;
};
} // namespace qel::bench
