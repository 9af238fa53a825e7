#pragma once

#include <functional>
#include <memory>

#include <QString>

// The product constants, supplied by one registered descendant per program.
class TAppEnvironment
{
public:
    virtual ~TAppEnvironment() = default;

    virtual QString ProductName() const = 0;
    virtual QString ProductUrl() const = 0;
    virtual QString ProductCode() const = 0;
    virtual int ProductID() const = 0;
    virtual QString GoogleAnalyticsApiSecret() const = 0;
    virtual QString GoogleAnalyticsMeasurementID() const = 0;
    virtual QString CompanyName() const { return QStringLiteral("Orbisk"); }
    virtual QString MutexName() const { return QString(); }

    using TFactory = std::function<std::unique_ptr<TAppEnvironment>()>;
    // Remembers the program's descendant; AppEnvironment creates it on first use.
    template <class T> static void RegisterEnvironmentClass()
    {
        RegisterEnvironmentFactory([] { return std::unique_ptr<TAppEnvironment>(new T()); });
    }
    static void RegisterEnvironmentFactory(TFactory AFactory);
};

// The one environment object; raises EQelException when no class was registered.
TAppEnvironment &AppEnvironment();

namespace qel {
// The unit's finalisation: frees the environment object (a later AppEnvironment creates a new
// one from the registered class).
void FinalizeEnvironment();
// The data root of the running program (TQelPath::DataRoot with the environment's company and
// product names), created when missing.
QString AppDataRoot();
} // namespace qel
