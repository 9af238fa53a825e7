#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qel::test {
// What a finished helper program left: Error is empty when it ran to its end.
struct TChildResult
{
    int ExitCode = -1; // -1 when it did not end by itself
    QByteArray Output;
    QByteArray Errors;
    QString Error; // why it could not be started or did not end in time

    bool Ok() const { return Error.isEmpty() && ExitCode == 0; }
};

// Runs AProgram (found on PATH) with AArguments in AWorkDir (the current folder when empty),
// feeds it AInput and collects both of its output streams; after ATimeoutMs it is killed.
// Tests start helper programs through this, not QProcess: QProcess's helper thread leaves
// ThreadSanitizer blind to the locks of the thread that started it.
TChildResult RunChild(const QString &AProgram, const QStringList &AArguments,
                      const QByteArray &AInput = {}, const QString &AWorkDir = {},
                      int ATimeoutMs = 30000);
} // namespace qel::test
