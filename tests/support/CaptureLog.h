#pragma once

#include <mutex>

#include <QString>
#include <QStringList>

#include "Qel.SysUtils.h"

namespace qel::test {

// Every entry of the user-visible log while it is registered.
class TCaptureLog final : public ILoggingService
{
public:
    void Log(const QString &AMessage, TLogLevel) override
    {
        std::lock_guard lock(FLock);
        FLines << AMessage;
    }
    QStringList Lines() const
    {
        std::lock_guard lock(FLock);
        return FLines;
    }

private:
    mutable std::mutex FLock;
    QStringList FLines;
};

} // namespace qel::test
