/*
 * Passes exceptions to one replaceable, process-wide handler, or to the log while none is set. The
 * handler and its lock are function statics, made on first use, so even early start-up code can
 * install one.
 */
#include "Qel.AppException.h"

#include <mutex>

#include "Qel.Exceptions.h"
#include "Qel.Logs.h"

namespace {

std::mutex &AppExceptionLock()
{
    static std::mutex LLock;
    return LLock;
}

TAppExceptionHandler &AppExceptionHandler()
{
    static TAppExceptionHandler LHandler;
    return LHandler;
}

} // namespace

void SetAppExceptionHandler(TAppExceptionHandler AHandler)
{
    std::lock_guard LGuard(AppExceptionLock());
    AppExceptionHandler() = std::move(AHandler);
}

void ShowAppException(const std::exception &E)
{
    TAppExceptionHandler LHandler;
    {
        // Only the copy is made under the lock. The handler runs outside it and may itself install
        // another handler or report an exception without a deadlock.
        std::lock_guard LGuard(AppExceptionLock());
        LHandler = AppExceptionHandler();
    }
    if (LHandler)
        LHandler(E);
    else
        Log::Exception(E, QStringLiteral("ShowAppException"));
}

void ShowAppException(const std::exception_ptr &AException)
{
    if (!AException)
        return;
    try {
        std::rethrow_exception(AException);
    } catch (const std::exception &E) {
        ShowAppException(E);
    } catch (...) {
        ShowAppException(EQelException(QStringLiteral("Unknown exception")));
    }
}
