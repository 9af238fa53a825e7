/*
 * Routes Qt's messages into the logging service when one is found, and otherwise to the handler
 * that was installed before.
 */
#include "Qel.FMX.Logs.h"

#include <atomic>

#include "Qel.FMX.Platform.h"
#include "Qel.Logs.h"

void TQelFMXLoggerService::Log(const QString &AFormat, const QVariantList &AArgs)
{
    ::Log::d(AFormat, AArgs);
}

namespace {
std::atomic<QtMessageHandler> GPreviousHandler{nullptr};
std::atomic<bool> GHandlerInstalled{false};

void QtMessageToLog(QtMsgType AType, const QMessageLogContext &AContext, const QString &AMessage)
{
    std::shared_ptr<IFMXLoggingService> service;
    if (PlatformServiceSupports(service)) {
        // Already formatted: passed with no arguments so a "%" in it stays as it is.
        service->Log(AMessage, {});
        return;
    }
    if (const QtMessageHandler previous = GPreviousHandler.load())
        previous(AType, AContext, AMessage);
}
} // namespace

void qel::InstallQtMessageHandler()
{
    // Only the first call gets through. A second install would store this handler as its own
    // predecessor, and the fallback would call itself endlessly.
    if (GHandlerInstalled.exchange(true))
        return;
    GPreviousHandler = qInstallMessageHandler(QtMessageToLog);
}
