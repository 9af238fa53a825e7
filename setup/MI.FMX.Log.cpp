/*
 * Keeps the run's log lines in one process-wide list behind a mutex, so that any thread may log or
 * read. The list is separate from the service object, and its lines outlast the service's removal.
 */
#include "MI.FMX.Log.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "Qel.Logs.h"
#include "Qel.Services.h"

namespace {
struct TLines
{
    std::mutex Lock;
    QStringList Lines;
};

TLines &AllLines()
{
    static TLines lines;
    return lines;
}
} // namespace

QString TKdLoggingService::FormatLine(const QDateTime &ATime, const QString &AMessage)
{
    return ATime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss:zzz")) + QStringLiteral(" - ") +
           AMessage;
}

void TKdLoggingService::Log(const QString &AMessage, TLogLevel)
{
    // Stamped before the lock is taken, so lines from competing threads may be stored slightly out
    // of time order.
    const QString line = FormatLine(QDateTime::currentDateTime(), AMessage);
    std::lock_guard guard(AllLines().Lock);
    AllLines().Lines.append(line);
}

QStringList TKdLoggingService::Lines()
{
    std::lock_guard guard(AllLines().Lock);
    // The copy is made while the lock is held.
    return AllLines().Lines;
}

void TKdLoggingService::ClearLines()
{
    std::lock_guard guard(AllLines().Lock);
    AllLines().Lines.clear();
}

void RegisterKdLoggingService()
{
    try {
        // Added before the first message is logged; a failure goes to HLog and start-up continues.
        TQelServices::Add<ILoggingService>(std::make_shared<TKdLoggingService>());
        Log::i(QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QLatin1Char(' ') +
               TVersion::OfApp().ToString() + QStringLiteral(" Initialization"));
    } catch (const std::exception &E) {
        qel::HLog(QStringLiteral("TKdLoggingService"), QStringLiteral("Register"),
                  QString::fromUtf8(E.what()));
    }
}

void UnregisterKdLoggingService()
{
    TQelServices::Remove(ILoggingService::IID());
}
