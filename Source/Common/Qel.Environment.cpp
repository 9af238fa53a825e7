/*
 * Creates the program's one environment object on first use from a registered factory and frees it
 * on request; a single mutex guards both.
 */
#include "Qel.Environment.h"

#include <mutex>

#include "Qel.SysUtils.h"

namespace {
std::mutex GEnvironmentLock;
TAppEnvironment::TFactory GFactory;
std::unique_ptr<TAppEnvironment> GEnvironment;
} // namespace

void TAppEnvironment::RegisterEnvironmentFactory(TFactory AFactory)
{
    std::lock_guard lock(GEnvironmentLock);
    GFactory = std::move(AFactory);
    // References handed out before this point must not be used afterwards.
    GEnvironment.reset();
}

TAppEnvironment &AppEnvironment()
{
    std::lock_guard lock(GEnvironmentLock);
    if (!GEnvironment) {
        if (!GFactory)
            throw EQelException(QStringLiteral("No environment class registered"));
        // The factory runs under the non-recursive lock, so it must not call AppEnvironment.
        GEnvironment = GFactory();
    }
    return *GEnvironment;
}

void qel::FinalizeEnvironment()
{
    std::lock_guard lock(GEnvironmentLock);
    GEnvironment.reset();
}

QString qel::AppDataRoot()
{
    const TAppEnvironment &environment = AppEnvironment();
    return TQelPath::DataRoot(environment.CompanyName(), environment.ProductName());
}
