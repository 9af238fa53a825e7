#pragma once

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include "Qel.Exceptions.h"
#include "Qel.Nullable.h"

// Raised when a JSON member cannot be put into its field, or a field cannot be written.
QEL_DECLARE_EXCEPTION(EConversionError, EQelException);

class TJSONMarshal;
class TJSONUnMarshal;

namespace qel {
using TJson = nlohmann::ordered_json;

// A list of simple values (texts or numbers), written as a JSON array.
template <class T> class TList : public QList<T>
{
public:
    using QList<T>::QList;
    TList() = default;
    TList(const QList<T> &AOther) : QList<T>(AOther) {}

    qsizetype Count() const { return this->size(); }
    void Add(const T &AItem) { this->append(AItem); }
};

// A list that owns its objects; an entry may be empty (a JSON null element).
template <class T> class TObjectList : public std::vector<std::unique_ptr<T>>
{
public:
    qsizetype Count() const { return static_cast<qsizetype>(this->size()); }
    T *Add(std::unique_ptr<T> AItem)
    {
        T *item = AItem.get();
        this->push_back(std::move(AItem));
        return item;
    }
    T *Items(qsizetype AIndex) const { return (*this)[static_cast<size_t>(AIndex)].get(); }
};

enum class TJsonFieldKind
{
    String,
    Boolean,
    Integer,
    Int64,
    UInt64,
    Float,
    DateTime,
    Bytes,
    Variant,
    Object,
    Array,
    List,
    ObjectList,
    Nullable,
    Property,    // a Boolean getter, only for conditions; never written or read
    Skipped,     // pointers, shared interfaces, callbacks: never written or read
    Unsupported, // writing or reading it raises
};

enum class TJsonDateFormat
{
    ISO8601,
    Unix,
    Mongo,
    Parse,
};

enum class TJsonBytesFormat
{
    Array,
    Base64,
};

enum class TJsonNameCase
{
    Camel,
    Lower,
    Upper,
    Preserve,
};

class TJsonReflected;
class TJsonFieldAccess;
} // namespace qel

// Hook that transforms a text field's value on its way into JSON and back (the encrypted
// fields of the settings file use it).
class TQelJSONInterceptor
{
public:
    virtual ~TQelJSONInterceptor() = default;
    virtual QString StringConverter(const QString &AValue) const = 0;
    virtual QString StringReverter(const QString &AArg) const = 0;
};

namespace qel {
using TJsonElementFactory = std::function<std::unique_ptr<TJsonReflected>()>;

// One entry of a class's field table: the field's own name, how to reach it, its attributes.
struct TJsonField
{
    TJsonField(const QString &AName, std::shared_ptr<const TJsonFieldAccess> AAccess);

    TJsonFieldKind Kind() const;
    QString TypeName() const;
    // Class-typed in the empty-object sense: objects and lists.
    bool IsClassType() const;

    QString Name;
    QString LowerName;
    std::shared_ptr<const TJsonFieldAccess> Access;

    bool HasJsonName = false;
    QString JsonName;
    bool HasMarshalled = false;
    bool Marshalled = true;
    bool HasIsArray = false;
    QString IsArrayProperty;
    bool IsNullable = false;
    std::shared_ptr<const TQelJSONInterceptor> Interceptor;
    TJsonElementFactory ElementFactory;
};

// An attribute is applied to its field entry when the table is built.
struct TJsonAttribute
{
    std::function<void(TJsonField &)> Apply;
};

// The fields of a class: its base's first, then its own in declaration order. An own entry
// with the name of a base entry replaces it in place (a re-declared field).
class TJsonFieldTable
{
public:
    TJsonFieldTable() = default;
    TJsonFieldTable(const TJsonFieldTable &ABase, std::initializer_list<TJsonField> AOwn);

    const std::vector<TJsonField> &Fields() const { return FFields; }
    // By declared name, without regard to case.
    const TJsonField *FindField(const QString &AName) const;
    // The field a JSON member is read into, or none when the member is not read.
    const TJsonField *FindForMember(const QString &AMember) const;
    // The Boolean getter or field that a write condition names.
    const TJsonField *FindCondition(const QString &AName) const;

private:
    std::vector<TJsonField> FFields;
};

// Base of every class the mapper writes and reads. A class lists its fields with
// QEL_JSON_FIELDS; a class without that list has its base's fields.
class TJsonReflected
{
public:
    virtual ~TJsonReflected() = default;

    static const TJsonFieldTable &JsonFields();
    virtual const TJsonFieldTable &JsonFieldTable() const { return JsonFields(); }
    // True when the object carries nothing; such objects may be left out of the JSON.
    virtual bool IsEmpty() const { return false; }
};

// Per-member operations behind a field entry, typed by the member's C++ type.
class TJsonFieldAccess
{
public:
    virtual ~TJsonFieldAccess() = default;
    virtual TJsonFieldKind Kind() const = 0;
    virtual QString TypeName() const = 0;
    // The value by the general rules.
    virtual TJson Write(const TJsonReflected &AOwner, TJSONMarshal &AMarshal) const = 0;
    virtual void Read(TJsonReflected &AOwner, const TJson &AValue, TJSONUnMarshal &AUnMarshal,
                      const TJsonField &AField) const = 0;
    // An empty text, or an array or byte array without elements.
    virtual bool IsEmptyValue(const TJsonReflected &) const { return false; }
    // No object, an object that reports IsEmpty, or a list without items.
    virtual bool IsEmptyObject(const TJsonReflected &) const { return false; }
    // Nullables: the flag, and the bare value.
    virtual bool HasValue(const TJsonReflected &) const { return true; }
    virtual TJson WriteValue(const TJsonReflected &AOwner, TJSONMarshal &AMarshal) const
    {
        return Write(AOwner, AMarshal);
    }
    virtual bool BoolValue(const TJsonReflected &, bool &) const { return false; }
    virtual QString Text(const TJsonReflected &) const { return {}; }
    virtual void SetText(TJsonReflected &, const QString &) const {}
};
} // namespace qel

// Date format, UTC flag and bytes format shared by writer and reader.
class TMarshalUnmarshalBase
{
public:
    virtual ~TMarshalUnmarshalBase() = default;

    qel::TJsonDateFormat DateFormat() const { return FDateFormat; }
    void SetDateFormat(qel::TJsonDateFormat AValue) { FDateFormat = AValue; }
    bool DateTimeIsUTC() const { return FDateTimeIsUTC; }
    void SetDateTimeIsUTC(bool AValue) { FDateTimeIsUTC = AValue; }
    qel::TJsonBytesFormat BytesFormat() const { return FBytesFormat; }
    void SetBytesFormat(qel::TJsonBytesFormat AValue) { FBytesFormat = AValue; }

private:
    qel::TJsonDateFormat FDateFormat = qel::TJsonDateFormat::ISO8601;
    bool FDateTimeIsUTC = false;
    qel::TJsonBytesFormat FBytesFormat = qel::TJsonBytesFormat::Array;
};

// Builds member names: an attribute name as it is, else the field name without its leading
// "F" (either case) in the name case.
class TJSONConverter
{
public:
    qel::TJsonNameCase NameCase() const { return FNameCase; }
    void SetNameCase(qel::TJsonNameCase AValue) { FNameCase = AValue; }
    QString ConvertFieldNameToJson(const qel::TJsonField &AField) const;

private:
    qel::TJsonNameCase FNameCase = qel::TJsonNameCase::Camel;
};

// True when the object in the field is empty and is to be left out.
using TIsEmptyObjectEvent =
    std::function<bool(const qel::TJsonReflected &AOwner, const qel::TJsonField &AField)>;

// Writes objects by the general rules.
class TJSONMarshal : public TMarshalUnmarshalBase
{
public:
    explicit TJSONMarshal(std::unique_ptr<TJSONConverter> AConverter);
    ~TJSONMarshal() override;
    Q_DISABLE_COPY_MOVE(TJSONMarshal)

    virtual bool ShouldMarshal(const qel::TJsonReflected &AObject, const qel::TJsonField &AField);
    // Writes one field into ATarget; false when it was left out.
    virtual bool MarshalField(const qel::TJsonReflected &AObject, const qel::TJsonField &AField,
                              qel::TJson &ATarget);
    // List items of a numeric type as JSON numbers (else every item as a text).
    virtual bool ListItemsAsNumbers() const { return false; }

    // A JSON object, or JSON null for no object.
    qel::TJson Marshal(const qel::TJsonReflected *AObject);

    TJSONConverter &Converter() { return *FConverter; }
    void SetOnIsEmptyObject(TIsEmptyObjectEvent AEvent) { FOnIsEmptyObject = std::move(AEvent); }
    const TIsEmptyObjectEvent &OnIsEmptyObject() const { return FOnIsEmptyObject; }

private:
    std::unique_ptr<TJSONConverter> FConverter;
    TIsEmptyObjectEvent FOnIsEmptyObject;
};

// Fills existing objects from JSON objects.
class TJSONUnMarshal : public TMarshalUnmarshalBase
{
public:
    TJSONUnMarshal() = default;
    Q_DISABLE_COPY_MOVE(TJSONUnMarshal)

    virtual bool ShouldMarshal(const qel::TJsonField &AField) const;
    // Fills AObject from the members of AJson, which must be a JSON object.
    void Populate(qel::TJsonReflected &AObject, const qel::TJson &AJson);
};

// Attributes of the platform's scheme.
qel::TJsonAttribute JSONName(const char *AName);
qel::TJsonAttribute JSONName(const QString &AName);
qel::TJsonAttribute JSONMarshalled(bool AMarshalled);
// Binds a text field to an interceptor that transforms its value.
qel::TJsonAttribute JsonReflect(std::shared_ptr<const TQelJSONInterceptor> AInterceptor);

namespace qel {
// The C++ spelling of a type, for messages.
template <class T> QString TypeName()
{
    const std::string_view text = __PRETTY_FUNCTION__;
    const size_t start = text.find("T = ");
    const size_t end = text.rfind(']');
    if (start == std::string_view::npos || end == std::string_view::npos || end < start + 4)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(text.data() + start + 4, static_cast<qsizetype>(end - start - 4));
}

// Value conversions of the mapper, shared by the typed accessors.
namespace json {
[[noreturn]] void RaiseObjectExpected(const TJsonField &AField, const TJson &AValue);
[[noreturn]] void RaiseArrayExpected(const TJsonField &AField, const TJson &AValue);
[[noreturn]] void RaiseStringExpected(size_t APosition, const TJson &AArray);
[[noreturn]] void RaiseElementObjectExpected(size_t APosition, const TJson &AArray);
[[noreturn]] void RaiseUnsupported(const QString &ATypeName);
[[noreturn]] void RaiseInvalidInteger(const QString &AText);
[[noreturn]] void RaiseNoFactory(const TJsonField &AField);

TJson WriteString(const QString &AValue);
TJson WriteDateTime(const QDateTime &AValue, const TMarshalUnmarshalBase &AOptions);
TJson WriteBytes(const QByteArray &AValue, const TMarshalUnmarshalBase &AOptions);
TJson WriteVariant(const QVariant &AValue, const TMarshalUnmarshalBase &AOptions);
QString FloatToText(double AValue);

QString ReadString(const TJson &AValue, const TJsonField &AField);
bool ReadBoolean(const TJson &AValue, const TJsonField &AField);
qint64 ReadInt64(const TJson &AValue, const TJsonField &AField);
quint64 ReadUInt64(const TJson &AValue, const TJsonField &AField);
double ReadFloat(const TJson &AValue, const TJsonField &AField);
QDateTime ReadDateTime(const TJson &AValue, const TJsonField &AField,
                       const TMarshalUnmarshalBase &AOptions);
QByteArray ReadBytes(const TJson &AValue, const TJsonField &AField);
QVariant ReadVariant(const TJson &AValue);

qint64 TextToInt64(const QString &AText);
quint64 TextToUInt64(const QString &AText);
double TextToFloat(const QString &AText);
} // namespace json

template <class T>
inline constexpr bool
    IsSimpleListItem = std::same_as<T, QString> ||
                       (std::integral<T> && !std::same_as<T, bool>) || std::floating_point<T>;

template <class T> std::unique_ptr<T> NewElement(const TJsonField &AField)
{
    if (AField.ElementFactory) {
        std::unique_ptr<TJsonReflected> made = AField.ElementFactory();
        if (auto *typed = dynamic_cast<T *>(made.get())) {
            made.release();
            return std::unique_ptr<T>(typed);
        }
        json::RaiseNoFactory(AField);
    }
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
        json::RaiseNoFactory(AField);
    else
        return std::make_unique<T>();
}

// How each C++ member type is written and read. Types without traits are unsupported.
template <class M> struct TJsonTraits
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Unsupported;
};

template <class M>
requires std::is_pointer_v<M>
struct TJsonTraits<M>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Skipped;
};
template <class T> struct TJsonTraits<std::shared_ptr<T>>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Skipped;
};
template <class T> struct TJsonTraits<std::weak_ptr<T>>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Skipped;
};
template <class F> struct TJsonTraits<std::function<F>>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Skipped;
};

template <> struct TJsonTraits<QString>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::String;
    static bool IsEmpty(const QString &AValue) { return AValue.isEmpty(); }
    static TJson Write(const QString &AValue, TJSONMarshal &) { return json::WriteString(AValue); }
    static void Read(QString &AValue, const TJson &AJson, TJSONUnMarshal &,
                     const TJsonField &AField)
    {
        AValue = json::ReadString(AJson, AField);
    }
    static QString ToText(const QString &AValue) { return AValue; }
    static QString FromText(const QString &AText) { return AText; }
};

template <> struct TJsonTraits<bool>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Boolean;
    static TJson Write(bool AValue, TJSONMarshal &) { return AValue; }
    static void Read(bool &AValue, const TJson &AJson, TJSONUnMarshal &, const TJsonField &AField)
    {
        AValue = json::ReadBoolean(AJson, AField);
    }
};

template <class M>
requires(std::integral<M> && !std::same_as<M, bool>) struct TJsonTraits<M>
{
    static constexpr bool Signed = std::is_signed_v<M>;
    static constexpr TJsonFieldKind Kind = sizeof(M) < 8 ? TJsonFieldKind::Integer
                                           : Signed      ? TJsonFieldKind::Int64
                                                         : TJsonFieldKind::UInt64;
    static TJson Write(M AValue, TJSONMarshal &)
    {
        if constexpr (Signed)
            return static_cast<std::int64_t>(AValue);
        else
            return static_cast<std::uint64_t>(AValue);
    }
    static M Checked(const auto AValue, const QString &AText)
    {
        if (!std::in_range<M>(AValue))
            json::RaiseInvalidInteger(AText);
        return static_cast<M>(AValue);
    }
    static void Read(M &AValue, const TJson &AJson, TJSONUnMarshal &, const TJsonField &AField)
    {
        if constexpr (Signed) {
            const qint64 value = json::ReadInt64(AJson, AField);
            AValue = Checked(value, QString::number(value));
        } else {
            const quint64 value = json::ReadUInt64(AJson, AField);
            AValue = Checked(value, QString::number(value));
        }
    }
    static QString ToText(M AValue) { return QString::number(AValue); }
    static M FromText(const QString &AText)
    {
        if constexpr (Signed)
            return Checked(json::TextToInt64(AText), AText);
        else
            return Checked(json::TextToUInt64(AText), AText);
    }
};

template <class M>
requires std::floating_point<M>
struct TJsonTraits<M>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Float;
    static TJson Write(M AValue, TJSONMarshal &) { return static_cast<double>(AValue); }
    static void Read(M &AValue, const TJson &AJson, TJSONUnMarshal &, const TJsonField &AField)
    {
        AValue = static_cast<M>(json::ReadFloat(AJson, AField));
    }
    static QString ToText(M AValue) { return json::FloatToText(static_cast<double>(AValue)); }
    static M FromText(const QString &AText) { return static_cast<M>(json::TextToFloat(AText)); }
};

template <> struct TJsonTraits<QDateTime>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::DateTime;
    static TJson Write(const QDateTime &AValue, TJSONMarshal &AMarshal);
    static void Read(QDateTime &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                     const TJsonField &AField);
};

template <> struct TJsonTraits<QByteArray>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Bytes;
    static bool IsEmpty(const QByteArray &AValue) { return AValue.isEmpty(); }
    static TJson Write(const QByteArray &AValue, TJSONMarshal &AMarshal);
    static void Read(QByteArray &AValue, const TJson &AJson, TJSONUnMarshal &,
                     const TJsonField &AField)
    {
        AValue = json::ReadBytes(AJson, AField);
    }
};

template <> struct TJsonTraits<QVariant>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Variant;
    static TJson Write(const QVariant &AValue, TJSONMarshal &AMarshal);
    static void Read(QVariant &AValue, const TJson &AJson, TJSONUnMarshal &, const TJsonField &)
    {
        AValue = json::ReadVariant(AJson);
    }
};

// Nested object held by the field; created by the reader when the field holds none.
template <class T>
requires std::derived_from<T, TJsonReflected>
struct TJsonTraits<std::unique_ptr<T>>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Object;
    static bool IsEmptyObject(const std::unique_ptr<T> &AValue)
    {
        if (!AValue)
            return true;
        try {
            return AValue->IsEmpty();
        } catch (...) {
            return false;
        }
    }
    static TJson Write(const std::unique_ptr<T> &AValue, TJSONMarshal &AMarshal);
    static void Read(std::unique_ptr<T> &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                     const TJsonField &AField);
};

// Nested object owned by value: always there; a JSON null leaves it as it is.
template <class T>
requires std::derived_from<T, TJsonReflected>
struct TJsonTraits<T>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Object;
    static bool IsEmptyObject(const T &AValue)
    {
        try {
            return AValue.IsEmpty();
        } catch (...) {
            return false;
        }
    }
    static TJson Write(const T &AValue, TJSONMarshal &AMarshal);
    static void Read(T &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                     const TJsonField &AField);
};

template <class T> struct TJsonTraits<Nullable<T>>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Nullable;
    static bool HasValue(const Nullable<T> &AValue) { return AValue.HasValue(); }
    static TJson WriteValue(const Nullable<T> &AValue, TJSONMarshal &AMarshal)
    {
        return TJsonTraits<T>::Write(AValue.Value(), AMarshal);
    }
    // The general record rule: the flag and the value.
    static TJson Write(const Nullable<T> &AValue, TJSONMarshal &AMarshal)
    {
        return TJson::array(
            {AValue.HasValue(), TJsonTraits<T>::Write(AValue.RawValue(), AMarshal)});
    }
    static void Read(Nullable<T> &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                     const TJsonField &AField)
    {
        if (AJson.is_null()) {
            AValue.Clear();
            return;
        }
        if (AJson.is_array() && AJson.size() == 2 && AJson[0].is_boolean()) {
            // The record form that the general rules write.
            T value{};
            TJsonTraits<T>::Read(value, AJson[1], AUnMarshal, AField);
            if (AJson[0].template get<bool>())
                AValue = value;
            else
                AValue.Clear();
            return;
        }
        T value{};
        TJsonTraits<T>::Read(value, AJson, AUnMarshal, AField);
        AValue = value;
    }
};

// Dynamic arrays: each element by the general rules.
template <class TArray, class T> struct TJsonArrayTraits
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::Array;
    static bool IsEmpty(const TArray &AValue) { return AValue.empty(); }
    static TJson Write(const TArray &AValue, TJSONMarshal &AMarshal)
    {
        TJson result = TJson::array();
        for (const auto &item : AValue)
            result.push_back(TJsonTraits<T>::Write(item, AMarshal));
        return result;
    }
    static void Read(TArray &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                     const TJsonField &AField)
    {
        AValue.clear();
        if (AJson.is_null())
            return;
        if (!AJson.is_array())
            json::RaiseArrayExpected(AField, AJson);
        for (const TJson &element : AJson) {
            T item{};
            TJsonTraits<T>::Read(item, element, AUnMarshal, AField);
            AValue.push_back(std::move(item));
        }
    }
};

template <class T> struct TJsonTraits<QList<T>> : TJsonArrayTraits<QList<T>, T>
{
};
template <class T> struct TJsonTraits<std::vector<T>> : TJsonArrayTraits<std::vector<T>, T>
{
};

template <class T>
requires IsSimpleListItem<T>
struct TJsonTraits<TList<T>>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::List;
    static constexpr bool IsNumbersType = !std::same_as<T, QString>;
    static bool IsEmptyObject(const TList<T> &AValue) { return AValue.isEmpty(); }
    static TJson Write(const TList<T> &AValue, TJSONMarshal &AMarshal);
    static void Read(TList<T> &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                     const TJsonField &AField)
    {
        if (AJson.is_null())
            return;
        if (!AJson.is_array())
            json::RaiseArrayExpected(AField, AJson);
        for (size_t i = 0; i < AJson.size(); ++i) {
            const TJson &element = AJson[i];
            if (element.is_string())
                AValue.Add(TJsonTraits<T>::FromText(
                    QString::fromStdString(element.template get<std::string>())));
            else if (IsNumbersType && element.is_number()) {
                T item{};
                TJsonTraits<T>::Read(item, element, AUnMarshal, AField);
                AValue.Add(item);
            } else
                json::RaiseStringExpected(i, AJson);
        }
    }
};

template <class T>
requires std::derived_from<T, TJsonReflected>
struct TJsonTraits<TObjectList<T>>
{
    static constexpr TJsonFieldKind Kind = TJsonFieldKind::ObjectList;
    static bool IsEmptyObject(const TObjectList<T> &AValue) { return AValue.empty(); }
    static TJson Write(const TObjectList<T> &AValue, TJSONMarshal &AMarshal);
    static void Read(TObjectList<T> &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                     const TJsonField &AField);
};

// The accessor of one data member.
template <class C, class M> class TMemberAccess final : public TJsonFieldAccess
{
    using Traits = TJsonTraits<M>;
    static constexpr TJsonFieldKind FKind = Traits::Kind;
    static constexpr bool FInert =
        FKind == TJsonFieldKind::Skipped || FKind == TJsonFieldKind::Unsupported;

public:
    explicit TMemberAccess(M C::*AMember) : FMember(AMember) {}

    TJsonFieldKind Kind() const override { return FKind; }
    QString TypeName() const override { return qel::TypeName<M>(); }

    TJson Write(const TJsonReflected &AOwner, TJSONMarshal &AMarshal) const override
    {
        if constexpr (FInert) {
            (void)AOwner;
            (void)AMarshal;
            json::RaiseUnsupported(TypeName());
        } else
            return Traits::Write(Get(AOwner), AMarshal);
    }
    void Read(TJsonReflected &AOwner, const TJson &AValue, TJSONUnMarshal &AUnMarshal,
              const TJsonField &AField) const override
    {
        if constexpr (FKind == TJsonFieldKind::Skipped)
            return;
        else if constexpr (FKind == TJsonFieldKind::Unsupported) {
            (void)AOwner;
            (void)AValue;
            (void)AUnMarshal;
            (void)AField;
            json::RaiseUnsupported(TypeName());
        } else
            Traits::Read(Get(AOwner), AValue, AUnMarshal, AField);
    }
    bool IsEmptyValue(const TJsonReflected &AOwner) const override
    {
        if constexpr (FKind == TJsonFieldKind::String || FKind == TJsonFieldKind::Array ||
                      FKind == TJsonFieldKind::Bytes)
            return Traits::IsEmpty(Get(AOwner));
        else
            return false;
    }
    bool IsEmptyObject(const TJsonReflected &AOwner) const override
    {
        if constexpr (FKind == TJsonFieldKind::Object || FKind == TJsonFieldKind::List ||
                      FKind == TJsonFieldKind::ObjectList)
            return Traits::IsEmptyObject(Get(AOwner));
        else
            return false;
    }
    bool HasValue(const TJsonReflected &AOwner) const override
    {
        if constexpr (FKind == TJsonFieldKind::Nullable)
            return Traits::HasValue(Get(AOwner));
        else
            return true;
    }
    TJson WriteValue(const TJsonReflected &AOwner, TJSONMarshal &AMarshal) const override
    {
        if constexpr (FKind == TJsonFieldKind::Nullable)
            return Traits::WriteValue(Get(AOwner), AMarshal);
        else
            return Write(AOwner, AMarshal);
    }
    bool BoolValue(const TJsonReflected &AOwner, bool &AValue) const override
    {
        if constexpr (FKind == TJsonFieldKind::Boolean) {
            AValue = Get(AOwner);
            return true;
        } else
            return false;
    }
    QString Text(const TJsonReflected &AOwner) const override
    {
        if constexpr (FKind == TJsonFieldKind::String)
            return Get(AOwner);
        else
            return {};
    }
    void SetText(TJsonReflected &AOwner, const QString &AText) const override
    {
        if constexpr (FKind == TJsonFieldKind::String)
            Get(AOwner) = AText;
    }

private:
    const M &Get(const TJsonReflected &AOwner) const
    {
        return static_cast<const C &>(AOwner).*FMember;
    }
    M &Get(TJsonReflected &AOwner) const { return static_cast<C &>(AOwner).*FMember; }

    M C::*FMember;
};

// A Boolean getter that write conditions may name; it is not a field of the JSON.
template <class C> class TPropertyAccess final : public TJsonFieldAccess
{
public:
    explicit TPropertyAccess(bool (C::*AGetter)() const) : FGetter(AGetter) {}

    TJsonFieldKind Kind() const override { return TJsonFieldKind::Property; }
    QString TypeName() const override { return QStringLiteral("bool()"); }
    TJson Write(const TJsonReflected &, TJSONMarshal &) const override { return nullptr; }
    void Read(TJsonReflected &, const TJson &, TJSONUnMarshal &, const TJsonField &) const override
    {
    }
    bool BoolValue(const TJsonReflected &AOwner, bool &AValue) const override
    {
        AValue = (static_cast<const C &>(AOwner).*FGetter)();
        return true;
    }

private:
    bool (C::*FGetter)() const;
};

template <class C, class M, class... TAttributes>
TJsonField JsonField(const char *AName, M C::*AMember, const TAttributes &...AAttributes)
{
    static_assert(!std::is_function_v<M>, "use QEL_PROPERTY for getters");
    TJsonField field(QString::fromUtf8(AName), std::make_shared<TMemberAccess<C, M>>(AMember));
    (AAttributes.Apply(field), ...);
    return field;
}

template <class C> TJsonField JsonProperty(const char *AName, bool (C::*AGetter)() const)
{
    TJsonField field(QString::fromUtf8(AName), std::make_shared<TPropertyAccess<C>>(AGetter));
    field.HasMarshalled = true;
    field.Marshalled = false;
    return field;
}
} // namespace qel

// Declares the field table of AClass (derived from ABase), placed after the fields:
//   QEL_JSON_FIELDS(TShopifySeo, TShopifyApiObject,
//       QEL_FIELD(FTitle),
//       QEL_FIELD(FDescription, JSONName("description")))
// It leaves the class in its public section.
#define QEL_JSON_FIELDS(AClass, ABase, ...)                                                        \
public:                                                                                            \
    using TJsonSelf = AClass;                                                                      \
    static const ::qel::TJsonFieldTable &JsonFields()                                              \
    {                                                                                              \
        static const ::qel::TJsonFieldTable table(ABase::JsonFields(), {__VA_ARGS__});             \
        return table;                                                                              \
    }                                                                                              \
    const ::qel::TJsonFieldTable &JsonFieldTable() const override                                  \
    {                                                                                              \
        return JsonFields();                                                                       \
    }

// One field entry: the member (its name with F) and any attributes.
#define QEL_FIELD(AField, ...)                                                                     \
    ::qel::JsonField(#AField, &TJsonSelf::AField __VA_OPT__(, ) __VA_ARGS__)

// A Boolean getter `bool Name() const` that a JsonIsArray condition can name.
#define QEL_PROPERTY(AGetter) ::qel::JsonProperty(#AGetter, &TJsonSelf::AGetter)

// Bodies that need the marshaller classes.
namespace qel {
template <class T>
requires std::derived_from<T, TJsonReflected> TJson
TJsonTraits<std::unique_ptr<T>>::Write(const std::unique_ptr<T> &AValue, TJSONMarshal &AMarshal)
{
    return AMarshal.Marshal(AValue.get());
}

template <class T>
requires std::derived_from<T, TJsonReflected>
void TJsonTraits<std::unique_ptr<T>>::Read(std::unique_ptr<T> &AValue, const TJson &AJson,
                                           TJSONUnMarshal &AUnMarshal, const TJsonField &AField)
{
    if (AJson.is_null()) {
        AValue.reset();
        return;
    }
    if (!AJson.is_object())
        json::RaiseObjectExpected(AField, AJson);
    if (!AValue)
        AValue = NewElement<T>(AField);
    AUnMarshal.Populate(*AValue, AJson);
}

template <class T>
requires std::derived_from<T, TJsonReflected> TJson TJsonTraits<T>::Write(const T &AValue,
                                                                          TJSONMarshal &AMarshal)
{
    return AMarshal.Marshal(&AValue);
}

template <class T>
requires std::derived_from<T, TJsonReflected>
void TJsonTraits<T>::Read(T &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                          const TJsonField &AField)
{
    if (AJson.is_null())
        return;
    if (!AJson.is_object())
        json::RaiseObjectExpected(AField, AJson);
    AUnMarshal.Populate(AValue, AJson);
}

template <class T>
requires IsSimpleListItem<T> TJson TJsonTraits<TList<T>>::Write(const TList<T> &AValue,
                                                                TJSONMarshal &AMarshal)
{
    TJson result = TJson::array();
    const bool numbers = IsNumbersType && AMarshal.ListItemsAsNumbers();
    for (const T &item : AValue) {
        if (numbers)
            result.push_back(TJsonTraits<T>::Write(item, AMarshal));
        else
            result.push_back(json::WriteString(TJsonTraits<T>::ToText(item)));
    }
    return result;
}

template <class T>
requires std::derived_from<T, TJsonReflected>
    TJson TJsonTraits<TObjectList<T>>::Write(const TObjectList<T> &AValue, TJSONMarshal &AMarshal)
{
    TJson result = TJson::array();
    for (const auto &item : AValue)
        result.push_back(AMarshal.Marshal(item.get()));
    return result;
}

template <class T>
requires std::derived_from<T, TJsonReflected>
void TJsonTraits<TObjectList<T>>::Read(TObjectList<T> &AValue, const TJson &AJson,
                                       TJSONUnMarshal &AUnMarshal, const TJsonField &AField)
{
    if (AJson.is_null())
        return;
    if (!AJson.is_array())
        json::RaiseArrayExpected(AField, AJson);
    for (size_t i = 0; i < AJson.size(); ++i) {
        const TJson &element = AJson[i];
        if (element.is_null())
            AValue.Add(nullptr);
        else if (element.is_object()) {
            std::unique_ptr<T> item = NewElement<T>(AField);
            AUnMarshal.Populate(*item, element);
            AValue.Add(std::move(item));
        } else
            json::RaiseElementObjectExpected(i, AJson);
    }
}
} // namespace qel
