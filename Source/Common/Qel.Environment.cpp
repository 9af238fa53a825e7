#include "Qel.Environment.h"

#include <mutex>

#include "Qel.SysUtils.h"

namespace
{
std::mutex GLock;
TAppEnvironment::TFactory GFactory;
std::unique_ptr<TAppEnvironment> GEnvironment;
} // namespace

void TAppEnvironment::RegisterEnvironmentFactory(TFactory AFactory)
{
    std::lock_guard lock(GLock);
    GFactory = std::move(AFactory);
    GEnvironment.reset();
}

TAppEnvironment &AppEnvironment()
{
    std::lock_guard lock(GLock);
    if (!GEnvironment)
    {
        if (!GFactory)
            throw EQelException(QStringLiteral("No environment class registered"));
        GEnvironment = GFactory();
    }
    return *GEnvironment;
}

void qel::FinalizeEnvironment()
{
    std::lock_guard lock(GLock);
    GEnvironment.reset();
}

QString qel::AppDataRoot()
{
    const TAppEnvironment &environment = AppEnvironment();
    return TQelPath::DataRoot(environment.CompanyName(), environment.ProductName());
}
