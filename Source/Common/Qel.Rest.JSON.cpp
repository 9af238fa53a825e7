/*
 * Maps reflected objects to JSON and back under a set of options, and lays out JSON text with
 * indentation. For writing, the options become settings of a fresh marshaller, whose ShouldMarshal
 * decides whether a field is written and whose MarshalField may still leave it out by returning
 * false. For reading, empty members are first stripped if asked, then an unmarshaller fills the
 * object. No state is shared between calls, but the non-const JsonToObject may change the caller's
 * document.
 */
#include "Qel.Rest.JSON.h"

#include <QStringList>

#include "Qel.JsonWriter.h"

// Conflicting bits are settled by the order of the tests: a mask of 40 holds joDateFormatUnix (8)
// and joDateFormatMongo (32) and gives Unix. joDateFormatISO8601 is not tested, since ISO8601 is
// the result when none of the other three is set.
qel::TJsonDateFormat TJsonOptions::DateFormat() const
{
    if (Contains(joDateFormatUnix))
        return qel::TJsonDateFormat::Unix;
    if (Contains(joDateFormatMongo))
        return qel::TJsonDateFormat::Mongo;
    if (Contains(joDateFormatParse))
        return qel::TJsonDateFormat::Parse;
    return qel::TJsonDateFormat::ISO8601;
}

qel::TJsonBytesFormat TJsonOptions::BytesFormat() const
{
    return Contains(joBytesFormatBase64) ? qel::TJsonBytesFormat::Base64
                                         : qel::TJsonBytesFormat::Array;
}

// Lower wins over Upper and Upper over Preserve, so mask 3072 (1024 + 2048) gives Lower. Camel is
// the fallback, with or without its own bit.
qel::TJsonNameCase TJsonOptions::NameCase() const
{
    if (Contains(joIndentCaseLower))
        return qel::TJsonNameCase::Lower;
    if (Contains(joIndentCaseUpper))
        return qel::TJsonNameCase::Upper;
    if (Contains(joIndentCasePreserve))
        return qel::TJsonNameCase::Preserve;
    return qel::TJsonNameCase::Camel;
}

bool TQelJSONMarshal::IsEmptyObject(const qel::TJsonReflected &AOwner,
                                    const qel::TJsonField &AField)
{
    // The check may run the object's own code, so whatever it throws is caught here and the field
    // counts as not empty.
    try {
        return AField.Access->IsEmptyObject(AOwner);
    } catch (...) {
        return false;
    }
}

bool TQelJSONMarshal::ShouldMarshal(const qel::TJsonReflected &AObject,
                                    const qel::TJsonField &AField)
{
    bool result = TJSONMarshal::ShouldMarshal(AObject, AField);
    if (AField.HasIsArray && !AField.IsArrayProperty.isEmpty()) {
        // The object's table holds its actual class's fields and getters, base ones included.
        const qel::TJsonField *condition =
            AObject.JsonFieldTable().FindCondition(AField.IsArrayProperty);
        bool value = false;
        // The condition replaces the general answer in both directions: true writes a field the
        // base method would have skipped. If the named member is not found or yields no Boolean,
        // the general answer stands.
        if (condition && condition->Access->BoolValue(AObject, value))
            result = value;
    }
    return result;
}

bool TQelJSONMarshal::MarshalField(const qel::TJsonReflected &AObject,
                                   const qel::TJsonField &AField, qel::TJson &ATarget)
{
    switch (AField.Kind()) {
    case qel::TJsonFieldKind::String:
        // A field with an interceptor is exempt, because its empty text goes on to the base
        // method, where the general rules handle it.
        if (FIgnoreEmptyStrings && !AField.Interceptor && AField.Access->IsEmptyValue(AObject))
            return false;
        break;
    case qel::TJsonFieldKind::Array:
    case qel::TJsonFieldKind::Bytes:
        if (FIgnoreEmptyArrays && AField.Access->IsEmptyValue(AObject))
            return false;
        break;
    case qel::TJsonFieldKind::Nullable:
        // A nullable without a value is left out whatever the options say. One with a value is
        // written here as the bare value and does not reach the base method, whose general form is
        // a pair.
        if (!AField.Access->HasValue(AObject))
            return false;
        ATarget[Converter().ConvertFieldNameToJson(AField).toStdString()] =
            AField.Access->WriteValue(AObject, *this);
        return true;
    default:
        break;
    }
    return TJSONMarshal::MarshalField(AObject, AField, ATarget);
}

namespace {
// Used by both writers and by Fill, so that the same mask writes and reads dates and bytes in the
// same form. Name case is not set here: it goes through NewConverter, which serves the writers
// alone.
void ApplyOptions(TMarshalUnmarshalBase &AMarshal, TJsonOptions AOptions)
{
    AMarshal.SetDateTimeIsUTC(AOptions.DateIsUTC());
    AMarshal.SetDateFormat(AOptions.DateFormat());
    AMarshal.SetBytesFormat(AOptions.BytesFormat());
}

std::unique_ptr<TJSONConverter> NewConverter(TJsonOptions AOptions)
{
    auto converter = std::make_unique<TJSONConverter>();
    converter->SetNameCase(AOptions.NameCase());
    return converter;
}

void Fill(qel::TJsonReflected &AObject, const qel::TJson &AJsonObject, TJsonOptions AOptions)
{
    TJSONUnMarshal unmarshal;
    ApplyOptions(unmarshal, AOptions);
    unmarshal.Populate(AObject, AJsonObject);
}

bool IsEmptyMember(const qel::TJson &AValue, bool AStrings, bool AArrays)
{
    return (AStrings && AValue.is_string() && AValue.get_ref<const std::string &>().empty()) ||
           (AArrays && AValue.is_array() && AValue.empty());
}

QString Spaces(int ACount)
{
    return QString(ACount, QLatin1Char(' '));
}

// The last line gets its line break too; an empty list gives an empty text.
QString LinesText(const QStringList &ALines)
{
    QString text;
    for (const QString &line : ALines)
        text += line + QLatin1String("\r\n");
    return text;
}

// Appends the lines of one value to ALines and calls itself for nested values, passing an indent
// two wider each time.
void FormatValue(const qel::TJson &AValue, int AIndent, QStringList &ALines)
{
    if (AValue.is_object()) {
        ALines << Spaces(AIndent) + QLatin1Char('{');
        size_t index = 0;
        for (auto it = AValue.begin(); it != AValue.end(); ++it, ++index) {
            // The member's value is laid out in a list of its own, so that its first line can be
            // joined to the name. Trimming drops that line's indent and the final line break,
            // while the inner lines keep theirs; spaces within a text value are held by its
            // quotes.
            QStringList member;
            FormatValue(it.value(), AIndent + 2, member);
            QByteArray name;
            qel::AppendJsonString(name, it.key());
            QString entry = Spaces(AIndent + 2) + QString::fromLatin1(name) + QLatin1Char(':') +
                            LinesText(member).trimmed();
            if (index + 1 < AValue.size())
                entry += QLatin1Char(',');
            ALines << entry;
        }
        ALines << Spaces(AIndent) + QLatin1Char('}');
    } else if (AValue.is_array()) {
        ALines << Spaces(AIndent + 2) + QLatin1Char('[');
        for (size_t i = 0; i < AValue.size(); ++i) {
            FormatValue(AValue[i], AIndent + 2, ALines);
            // The comma belongs after the whole element, so it goes on the last line added, which
            // for a nested object is its closing brace.
            if (i + 1 < AValue.size())
                ALines.last() += QLatin1Char(',');
        }
        ALines << Spaces(AIndent) + QLatin1Char(']');
    } else
        ALines << Spaces(AIndent) + qel::JsonToString(AValue);
}
} // namespace

qel::TJson TQelJson::ObjectToJsonValue(const qel::TJsonReflected *AObject, TJsonOptions AOptions)
{
    TQelJSONMarshal marshal(NewConverter(AOptions));
    ApplyOptions(marshal, AOptions);
    // The settings have to be in place before Marshal runs. The static IsEmptyObject is passed as
    // a plain function, so it needs nothing from this marshaller.
    if (AOptions.Contains(joIgnoreEmptyObjects))
        marshal.SetOnIsEmptyObject(&TQelJSONMarshal::IsEmptyObject);
    marshal.SetIgnoreEmptyStrings(AOptions.Contains(joIgnoreEmptyStrings));
    marshal.SetIgnoreEmptyArrays(AOptions.Contains(joIgnoreEmptyArrays));
    return marshal.Marshal(AObject);
}

// Uses the base marshaller directly, so the three joIgnoreEmpty options have no effect here.
qel::TJson TQelJson::ObjectToJsonValueByGeneralRules(const qel::TJsonReflected *AObject,
                                                     TJsonOptions AOptions)
{
    TJSONMarshal marshal(NewConverter(AOptions));
    ApplyOptions(marshal, AOptions);
    return marshal.Marshal(AObject);
}

std::optional<qel::TJson> TQelJson::ObjectToJsonObject(const qel::TJsonReflected *AObject,
                                                       TJsonOptions AOptions)
{
    qel::TJson value = ObjectToJsonValue(AObject, AOptions);
    if (value.is_null())
        return std::nullopt;
    return value;
}

// No object gives a null QString, not the text "null".
QString TQelJson::ObjectToJsonString(const qel::TJsonReflected *AObject, TJsonOptions AOptions)
{
    const std::optional<qel::TJson> value = ObjectToJsonObject(AObject, AOptions);
    return value ? qel::JsonToString(*value) : QString();
}

void TQelJson::JsonToObject(qel::TJsonReflected &AObject, qel::TJson &AJsonObject,
                            TJsonOptions AOptions)
{
    const bool strings = AOptions.Contains(joIgnoreEmptyStrings);
    const bool arrays = AOptions.Contains(joIgnoreEmptyArrays);
    if (strings || arrays)
        qel::RemoveEmptyMembers(AJsonObject, strings, arrays);
    Fill(AObject, AJsonObject, AOptions);
}

void TQelJson::JsonToObject(qel::TJsonReflected &AObject, const qel::TJson &AJsonObject,
                            TJsonOptions AOptions)
{
    if (AOptions.Contains(joIgnoreEmptyStrings) || AOptions.Contains(joIgnoreEmptyArrays)) {
        // Stripping needs a document it may change. The copy is not const, so the call below picks
        // the other overload instead of recursing; without the two options no copy is made.
        qel::TJson copy = AJsonObject;
        JsonToObject(AObject, copy, AOptions);
        return;
    }
    Fill(AObject, AJsonObject, AOptions);
}

void qel::RemoveEmptyMembers(TJson &AValue, bool AStrings, bool AArrays)
{
    if (AValue.is_object()) {
        // The names are gathered first because erasing a member while iterating over the object
        // would invalidate the iterator.
        std::vector<std::string> keys;
        for (auto it = AValue.begin(); it != AValue.end(); ++it)
            keys.push_back(it.key());
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            TJson &member = AValue[*key];
            // The test comes before the descent and is not repeated after it. With both flags,
            // {"a":"","b":{"c":[]}} becomes {"b":{}}: an object emptied on the way stays.
            if (IsEmptyMember(member, AStrings, AArrays))
                AValue.erase(*key);
            else
                RemoveEmptyMembers(member, AStrings, AArrays);
        }
    } else if (AValue.is_array()) {
        // Elements themselves are not removed, which keeps the positions in the array:
        // ["",{"x":""}] becomes ["",{}] when texts are stripped.
        for (TJson &element : AValue)
            RemoveEmptyMembers(element, AStrings, AArrays);
    }
}

QString FormatJsonText(const QString &AText)
{
    const QByteArray text = AText.toUtf8();
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // instead of throwing.
    const qel::TJson value = qel::TJson::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        return {};
    QStringList lines;
    FormatValue(value, 2, lines);
    return LinesText(lines);
}

qel::TJsonAttribute JsonIgnore()
{
    return JSONMarshalled(false);
}

// The name is copied into a QString that the returned attribute captures, so AHasValueProperty
// need not outlive the call. ShouldMarshal looks the name up when the object is written.
qel::TJsonAttribute JsonIsArray(const char *AHasValueProperty)
{
    const QString name = QString::fromUtf8(AHasValueProperty);
    return {[name](qel::TJsonField &AField) {
        AField.HasIsArray = true;
        AField.IsArrayProperty = name;
    }};
}

qel::TJsonAttribute JsonIsNullable()
{
    return {[](qel::TJsonField &AField) { AField.IsNullable = true; }};
}

// Changes nothing in the field, and neither does the plain JsonObjectListReflect; the template
// overload of that name is the one that sets an element factory.
qel::TJsonAttribute JsonListReflect()
{
    return {[](qel::TJsonField &) {}};
}

qel::TJsonAttribute JsonObjectListReflect()
{
    return {[](qel::TJsonField &) {}};
}
