#pragma once

#include "Qel.SysUtils.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>

// The two contracts of validation: a value validator that judges one value and explains a
// failure, and a validator component that checks a whole form. Value validators are handed
// around as std::shared_ptr<IValueValidate>; the last holder releases them, whatever their owner.

class IValueValidate : public virtual IInterface
{
    QEL_INTERFACE(IValueValidate, "{9F49D9DB-BFD2-4C23-B582-0DBD6E27CEC5}")
public:
    // True when the value is acceptable; on false AMessage may carry the reason.
    virtual bool Validate(const QVariant &AValue, QString &AMessage) = 0;
};

class IValidator : public virtual IInterface
{
    QEL_INTERFACE(IValidator, "{08138060-883C-4A67-8DDF-E48FBD69A23F}")
public:
    virtual bool IsValid() = 0;
    virtual bool Validate() = 0;
};

class TQelValueValidator : public IValueValidate
{
public:
    // AOwner is only reported back; it does not keep the validator alive.
    explicit TQelValueValidator(QObject *AOwner = nullptr) : FOwner(AOwner) {}
    // Accepts every value and leaves AMessage alone; descendants call it first and combine.
    bool Validate(const QVariant &AValue, QString &AMessage) override;
    QObject *Owner() const { return FOwner.data(); }

protected:
    void SetOwner(QObject *AOwner) { FOwner = AOwner; }

private:
    QPointer<QObject> FOwner;
};

class TQelCustomValidator : public QObject, public IValidator
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    explicit TQelCustomValidator(QObject *AOwner = nullptr) : QObject(AOwner) {}

    bool Enabled() const { return FEnabled; }
    // A different value is stored and announced through EnabledChanged.
    void SetEnabled(bool AValue);

protected:
    virtual void EnabledChanged() {}

private:
    bool FEnabled = true;
};
