#pragma once

#include <initializer_list>
#include <optional>

#include <QString>

#include "Qel.REST.JsonReflect.h"

enum TJsonOption
{
    joIgnoreEmptyStrings,
    joIgnoreEmptyArrays,
    joDateIsUTC,
    joDateFormatUnix,
    joDateFormatISO8601,
    joDateFormatMongo,
    joDateFormatParse,
    joBytesFormatArray,
    joBytesFormatBase64,
    joIndentCaseCamel,
    joIndentCaseLower,
    joIndentCaseUpper,
    joIndentCasePreserve,
    joIgnoreEmptyObjects,
};

// A set of TJsonOption, also given as a bit mask (bit n for the option of ordinal n).
class TJsonOptions
{
public:
    constexpr TJsonOptions() = default;
    constexpr TJsonOptions(quint32 AMask) : FMask(AMask) {}
    constexpr TJsonOptions(std::initializer_list<TJsonOption> AOptions)
    {
        for (const TJsonOption option : AOptions)
            FMask |= 1u << option;
    }

    constexpr quint32 Mask() const { return FMask; }
    constexpr bool Contains(TJsonOption AOption) const { return (FMask >> AOption) & 1u; }

    // The settings the mask stands for, in their precedence.
    qel::TJsonDateFormat DateFormat() const;
    qel::TJsonBytesFormat BytesFormat() const;
    qel::TJsonNameCase NameCase() const;
    bool DateIsUTC() const { return Contains(joDateIsUTC); }

private:
    quint32 FMask = 0;
};

// The writer with the library's rules on top of the general ones: empty texts and arrays,
// nullables, write conditions, empty objects.
class TQelJSONMarshal final : public TJSONMarshal
{
public:
    using TJSONMarshal::TJSONMarshal;

    bool IgnoreEmptyStrings() const { return FIgnoreEmptyStrings; }
    void SetIgnoreEmptyStrings(bool AValue) { FIgnoreEmptyStrings = AValue; }
    bool IgnoreEmptyArrays() const { return FIgnoreEmptyArrays; }
    void SetIgnoreEmptyArrays(bool AValue) { FIgnoreEmptyArrays = AValue; }

    bool ShouldMarshal(const qel::TJsonReflected &AObject, const qel::TJsonField &AField) override;
    bool MarshalField(const qel::TJsonReflected &AObject, const qel::TJsonField &AField,
                      qel::TJson &ATarget) override;
    bool ListItemsAsNumbers() const override { return true; }

    // No object, an object whose IsEmpty says so, a list without items; never raises.
    static bool IsEmptyObject(const qel::TJsonReflected &AOwner, const qel::TJsonField &AField);

private:
    bool FIgnoreEmptyStrings = false;
    bool FIgnoreEmptyArrays = false;
};

// Entry of the object mapper. Each call makes its own marshaller, so calls run on any thread.
class TQelJson final
{
public:
    // The object as a JSON object; nothing for no object.
    static std::optional<qel::TJson> ObjectToJsonObject(const qel::TJsonReflected *AObject,
                                                        TJsonOptions AOptions);
    // The same document as text, every character below 32 and above 127 as a \u escape.
    static QString ObjectToJsonString(const qel::TJsonReflected *AObject, TJsonOptions AOptions);
    // A JSON object, or JSON null for no object.
    static qel::TJson ObjectToJsonValue(const qel::TJsonReflected *AObject, TJsonOptions AOptions);
    // The general rules only: nullables as [has value, value], no write conditions, empty
    // objects kept, list items as texts. Date, bytes and name settings come from the mask.
    static qel::TJson ObjectToJsonValueByGeneralRules(const qel::TJsonReflected *AObject,
                                                      TJsonOptions AOptions);

    // Fills AObject from AJsonObject. With bit 0 or 1 the empty texts or arrays are first
    // removed from the caller's document.
    static void JsonToObject(qel::TJsonReflected &AObject, qel::TJson &AJsonObject,
                             TJsonOptions AOptions);
    static void JsonToObject(qel::TJsonReflected &AObject, const qel::TJson &AJsonObject,
                             TJsonOptions AOptions);
};

// The indented form of a JSON text, one line per value; empty for a text that is not JSON.
QString FormatJsonText(const QString &AText);

// Attributes of the library.
qel::TJsonAttribute JsonIgnore();
// Written exactly while the Boolean field or QEL_PROPERTY of that name is true; an empty name
// sets no condition.
qel::TJsonAttribute JsonIsArray(const char *AHasValueProperty = "");
qel::TJsonAttribute JsonIsNullable();
// Markers of list fields; the field's type (qel::TList, qel::TObjectList) already says so.
qel::TJsonAttribute JsonListReflect();
qel::TJsonAttribute JsonObjectListReflect();

// An object list whose elements are made as TElement (a class derived from the list's own).
template <class TElement> qel::TJsonAttribute JsonObjectListReflect()
{
    return {[](qel::TJsonField &AField) {
        AField.ElementFactory = [] { return std::make_unique<TElement>(); };
    }};
}

namespace qel {
// Removes, walking each object's members from last to first and descending into nested objects
// and into objects inside arrays, every member whose value is an empty text (AStrings) or an
// empty array (AArrays).
void RemoveEmptyMembers(TJson &AValue, bool AStrings, bool AArrays);
} // namespace qel
