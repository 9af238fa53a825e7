#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>

// The two contracts of validation: a value validator that judges one value and explains a
// failure, and a validator component that checks a whole form. Value validators are handed
// around as std::shared_ptr<IValueValidate>; the last holder releases them, whatever their owner.

class IValueValidate
{
public:
    static constexpr QUuid IID{0x9F49D9DB, 0xBFD2, 0x4C23, 0xB5, 0x82, 0x0D,
                               0xBD,       0x6E,   0x27,   0xCE, 0xC5};
    virtual ~IValueValidate() = default;
    // True when the value is acceptable; on false AMessage may carry the reason.
    virtual bool Validate(const QVariant &AValue, QString &AMessage) = 0;
};

class IValidator
{
public:
    static constexpr QUuid IID{0x08138060, 0x883C, 0x4A67, 0x8D, 0xDF, 0xE4,
                               0x8F,       0xBD,   0x69,   0xA2, 0x3F};
    virtual ~IValidator() = default;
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
