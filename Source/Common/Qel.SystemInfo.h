#pragma once

#include <memory>

#include <QDateTime>
#include <QString>

#include "Qel.SysUtils.h"

// Facts about the machine for the log's start banner and the analytics client identifier.
class IQelSystemInfo : public virtual IInterface
{
    QEL_INTERFACE(IQelSystemInfo, "{CA075BF4-0548-41D9-BAFA-60722D52798E}")
public:
    virtual int NumberOfCPU() = 0;
    virtual QString KernelVersion() = 0;
    virtual int CPUHz() = 0;
    virtual QString CPUName() = 0;
    virtual qint64 TotalMemSize() = 0;
    virtual qint64 AvailMemSize() = 0;
    virtual QDateTime OSTimeStarted() = 0;
    virtual QString CurrentUser() = 0;
    virtual QString DeviceSerialNumber() = 0;
};

// Base implementation: every getter gives its empty value, except OSTimeStarted (now minus the
// 64-bit time since boot) and NumberOfCPU.
class TQelSystemInfo : public IQelSystemInfo
{
public:
    int NumberOfCPU() override;
    QString KernelVersion() override { return QString(); }
    int CPUHz() override { return 0; }
    QString CPUName() override { return QString(); }
    qint64 TotalMemSize() override { return 0; }
    qint64 AvailMemSize() override { return 0; }
    QDateTime OSTimeStarted() override;
    QString CurrentUser() override { return QString(); }
    QString DeviceSerialNumber() override { return QString(); }

    // The implementation of the running platform; defined by that platform's unit, which
    // builds on this one.
    static std::shared_ptr<IQelSystemInfo> CreatePlatformSystemInfo();
};
