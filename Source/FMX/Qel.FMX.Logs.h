#pragma once

#include <QString>
#include <QVariantList>

#include "Qel.SysUtils.h"

// The platform's own logging service: the platform's diagnostics (Qt's messages) go through it.
class IFMXLoggingService : public virtual IInterface
{
    QEL_INTERFACE(IFMXLoggingService, "{01BFC200-0493-4B3B-9D7E-E3CDB1242795}")
public:
    virtual void Log(const QString &AFormat, const QVariantList &AArgs) = 0;
};

// Puts the platform's messages into the library's log as debug entries.
class TQelFMXLoggerService final : public IFMXLoggingService
{
public:
    void Log(const QString &AFormat, const QVariantList &AArgs) override;
};

namespace qel {
// Installs the Qt message handler that hands every Qt message to the platform's logging service
// found in the platform registry (a message without one goes to the handler that was there
// before). Idempotent.
void InstallQtMessageHandler();
} // namespace qel
