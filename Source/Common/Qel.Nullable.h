#pragma once

#include <utility>

#include <QString>

#include "Qel.Exceptions.h"

QEL_DECLARE_EXCEPTION(EInvalidOpException, EQelException);

// A value with a has-value flag. Reading the value of an empty one raises, so a missing value
// is never mistaken for the type's zero.
template <typename T> class Nullable
{
public:
    using ValueType = T;

    Nullable() = default;
    Nullable(const T &AValue) : FHasValue(true), FValue(AValue) {}
    Nullable(T &&AValue) : FHasValue(true), FValue(std::move(AValue)) {}

    // No pointer means no value.
    static Nullable FromPointer(const T *AValue) { return AValue ? Nullable(*AValue) : Nullable(); }

    Nullable &operator=(const T &AValue)
    {
        FValue = AValue;
        FHasValue = true;
        return *this;
    }

    void Clear()
    {
        FValue = T{};
        FHasValue = false;
    }

    bool HasValue() const { return FHasValue; }
    bool IsNull() const { return !FHasValue; }

    const T &Value() const
    {
        if (!FHasValue)
            throw EInvalidOpException(QStringLiteral("Invalid NULL variant operation"));
        return FValue;
    }
    operator T() const { return Value(); }

    T ValueOrDefault() const { return FHasValue ? FValue : T{}; }
    T ValueOrDefault(const T &ADefault) const { return FHasValue ? FValue : ADefault; }

    // The stored value even without the flag (the type's zero then), for writers that show both.
    const T &RawValue() const { return FValue; }

    bool operator==(const Nullable &AOther) const
    {
        return FHasValue == AOther.FHasValue && (!FHasValue || FValue == AOther.FValue);
    }

private:
    bool FHasValue = false;
    T FValue{};
};
