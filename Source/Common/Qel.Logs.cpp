/*
 * Routes log calls from any thread to one logging service, which is looked up on first use and
 * then kept in GService. The level functions go through Dispatch, which formats only when a
 * service exists and arguments were given. Finalize drops the kept service; a later entry looks it
 * up again.
 */
#include "Qel.Logs.h"

#include <memory>
#include <mutex>

#include <QDateTime>

#include "Qel.Exceptions.h"
#include "Qel.Services.h"

namespace {
std::mutex GServiceLock;
std::shared_ptr<ILoggingService> GService;

std::shared_ptr<ILoggingService> Service()
{
    std::lock_guard lock(GServiceLock);
    // A failed lookup is not remembered, so a service registered later is still found. The mutex
    // is not recursive, so code reached from the lookup must not log.
    if (!GService) {
        std::shared_ptr<ILoggingService> found;
        if (TQelServices::Supports(found))
            GService = found;
    }
    return GService;
}

void Dispatch(TLogLevel ALevel, const QString &AFmt, const QVariantList *AArgs)
{
    // The local shared pointer keeps the service alive through the call even if Finalize runs
    // meanwhile. GServiceLock is already released, so the service may itself log.
    const std::shared_ptr<ILoggingService> service = Service();
    if (!service)
        return;
    // Without arguments the text skips Format, so a percent sign in a plain message stays as it
    // is.
    if (AArgs && !AArgs->isEmpty())
        service->Log(Format(AFmt, *AArgs), ALevel);
    else
        service->Log(AFmt, ALevel);
}
} // namespace

void Log::d(const QString &AMsg)
{
    Dispatch(LevelDebug, AMsg, nullptr);
}
void Log::d(const QString &AFmt, const QVariantList &AArgs)
{
    Dispatch(LevelDebug, AFmt, &AArgs);
}
void Log::i(const QString &AMsg)
{
    Dispatch(LevelInfo, AMsg, nullptr);
}
void Log::i(const QString &AFmt, const QVariantList &AArgs)
{
    Dispatch(LevelInfo, AFmt, &AArgs);
}
void Log::w(const QString &AMsg)
{
    Dispatch(LevelWarning, AMsg, nullptr);
}
void Log::w(const QString &AFmt, const QVariantList &AArgs)
{
    Dispatch(LevelWarning, AFmt, &AArgs);
}
void Log::e(const QString &AMsg)
{
    Dispatch(LevelError, AMsg, nullptr);
}
void Log::e(const QString &AFmt, const QVariantList &AArgs)
{
    Dispatch(LevelError, AFmt, &AArgs);
}
void Log::Write(TLogLevel ALevel, const QString &AMsg)
{
    Dispatch(ALevel, AMsg, nullptr);
}

void Log::TimeStamp(const QString &AMsg)
{
    // Skips building the argument list when nobody listens. At 14:05:09.007 the entry starts with
    // 5:9:7, without the hour or padding.
    if (!Service())
        return;
    const QTime now = QTime::currentTime();
    d(QStringLiteral("%d:%d:%d %s"), {now.minute(), now.second(), now.msec(), AMsg});
}

void Log::Tagged(const QString &ATag, const QString &AObject, const QString &AMethod,
                 const QString &AMsg)
{
    if (!Service())
        return;
    if (AMethod.isEmpty())
        d(QStringLiteral("%s (%s): %s"), {ATag, AObject, AMsg});
    else
        d(QStringLiteral("%s (%s.%s): %s"), {ATag, AObject, AMethod, AMsg});
}

QString Log::ObjToString(const QString &AClassName, const void *AAddress)
{
    return Format(QStringLiteral("%s@%8x)"),
                  {AClassName, qulonglong(reinterpret_cast<quintptr>(AAddress))});
}

void Log::Exception(const std::exception &E, const QString &AMethodName)
{
    const std::shared_ptr<ILoggingService> service = Service();
    if (!service)
        return;
    // The program's own exceptions supply their name and text directly; for others the name comes
    // from ClassNameOf and what() is read as UTF-8.
    const auto *qel = dynamic_cast<const EQelException *>(&E);
    const QString className = qel ? qel->ClassName() : qel::ClassNameOf(E);
    const QString message = qel ? qel->Message() : QString::fromUtf8(E.what());
    QString entry =
        QStringLiteral("Exception ") + className + QStringLiteral(" message: ") + message;
    if (!AMethodName.isEmpty())
        entry += QStringLiteral(" [") + AMethodName + QLatin1Char(']');
    service->Log(entry, LevelException);
}

void Log::Finalize()
{
    // Declared before the lock so that it is destroyed after it: if this is the last reference,
    // the service's destructor runs with the mutex free and may log.
    std::shared_ptr<ILoggingService> released;
    std::lock_guard lock(GServiceLock);
    released = std::move(GService);
    GService.reset();
}

void qel::HLog(const QString &AClassName, const QString &AMethodName, const QString &AMsg)
{
    QString line = AClassName;
    if (!AMethodName.isEmpty())
        line += QLatin1Char('.') + AMethodName;
    DebugOutput(line + QStringLiteral(": ") + AMsg);
}
