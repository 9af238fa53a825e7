/*
 * Converts between objects and JSON by means of a table of field descriptions. For writing,
 * Marshal walks the object's table, ShouldMarshal drops excluded fields, the converter names each
 * member and the field's Access produces its value. For reading, Populate walks the JSON members
 * instead, finds a field for each with FindForMember and lets Access store the value. The json
 * functions convert single values in both directions and raise EConversionError for input that
 * does not fit. Attributes such as JSONName change the field description, which the lookups and
 * both directions then follow.
 */
#include "Qel.REST.JsonReflect.h"

#include <cmath>
#include <limits>

#include "Qel.JsonWriter.h"

namespace qel {
// The lower-case name is kept beside the original so that the case-insensitive lookups need not
// convert every field's name again on each search.
TJsonField::TJsonField(const QString &AName, std::shared_ptr<const TJsonFieldAccess> AAccess)
    : Name(AName), LowerName(AName.toLower()), Access(std::move(AAccess))
{
}

TJsonFieldKind TJsonField::Kind() const
{
    return Access->Kind();
}

QString TJsonField::TypeName() const
{
    return Access->TypeName();
}

bool TJsonField::IsClassType() const
{
    // Only these three kinds are offered to the marshaller's empty-object callback; other kinds
    // are written without asking it.
    const TJsonFieldKind kind = Kind();
    return kind == TJsonFieldKind::Object || kind == TJsonFieldKind::List ||
           kind == TJsonFieldKind::ObjectList;
}

// Starts from the base's fields and merges in the class's own. An own field with exactly the same
// name takes the inherited one's place, so the output order is kept: base FId, FName with own
// FName, FSize gives FId, the own FName, FSize.
TJsonFieldTable::TJsonFieldTable(const TJsonFieldTable &ABase,
                                 std::initializer_list<TJsonField> AOwn)
    : FFields(ABase.FFields)
{
    const size_t inherited = FFields.size();
    for (const TJsonField &field : AOwn) {
        bool replaced = false;
        // Only the inherited part is searched, so own fields are never compared with each other.
        for (size_t i = 0; i < inherited; ++i) {
            if (FFields[i].Name == field.Name) {
                FFields[i] = field;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            FFields.push_back(field);
    }
}

// Ignores letter case and passes over Property entries, which hold no value to read or write here.
// The first match in table order wins.
const TJsonField *TJsonFieldTable::FindField(const QString &AName) const
{
    const QString lower = AName.toLower();
    for (const TJsonField &field : FFields)
        if (field.Kind() != TJsonFieldKind::Property && field.LowerName == lower)
            return &field;
    return nullptr;
}

// Finds the field that takes a JSON member. An explicit JSON name is compared first and exactly,
// with case; after that the field's own name is tried with and without the leading F, ignoring
// case. The member "name" thus finds FName through "Fname".
const TJsonField *TJsonFieldTable::FindForMember(const QString &AMember) const
{
    // A field excluded from marshalling ends the search when its JSON name matches, so the member
    // does not fall through to another field with a similar name.
    for (const TJsonField &field : FFields)
        if (field.HasJsonName && field.JsonName == AMember)
            return field.HasMarshalled && !field.Marshalled ? nullptr : &field;
    const TJsonField *field = FindField(QLatin1Char('F') + AMember);
    if (!field)
        field = FindField(AMember);
    // A renamed field answers only to its own name; an excluded one to none.
    if (!field || field->HasJsonName || (field->HasMarshalled && !field->Marshalled))
        return nullptr;
    return field;
}

// Looks for a Property first and then for a field, again with and without the F. "Visible" finds a
// property Visible or else a Boolean field FVisible; a field of another kind gives null.
const TJsonField *TJsonFieldTable::FindCondition(const QString &AName) const
{
    const QString lower = AName.toLower();
    for (const TJsonField &field : FFields)
        if (field.Kind() == TJsonFieldKind::Property && field.LowerName == lower)
            return &field;
    const TJsonField *field = FindField(QLatin1Char('F') + AName);
    if (!field)
        field = FindField(AName);
    return field && field->Kind() == TJsonFieldKind::Boolean ? field : nullptr;
}

const TJsonFieldTable &TJsonReflected::JsonFields()
{
    // An empty table for classes that describe no fields. The static is built once, on first use,
    // and the returned reference stays valid afterwards.
    static const TJsonFieldTable table;
    return table;
}

namespace json {
namespace {
QString Text(const TJson &AValue)
{
    return JsonToString(AValue);
}

QString Quoted(const QString &AText)
{
    return QLatin1Char('\'') + AText + QLatin1Char('\'');
}

// The value's own text for conversion messages: strings without their quotes.
QString ValueText(const TJson &AValue)
{
    if (AValue.is_string())
        return QString::fromStdString(AValue.get<std::string>());
    return Text(AValue);
}

[[noreturn]] void RaiseScalarExpected(const TJsonField &AField, const TJson &AValue)
{
    throw EConversionError(QStringLiteral("Simple value expected for field %1 in JSON %2")
                               .arg(AField.Name, Text(AValue)));
}

[[noreturn]] void RaiseInvalid(const QString &AFormat, const TJson &AValue)
{
    throw EConversionError(AFormat.arg(Quoted(ValueText(AValue))));
}
} // namespace

void RaiseObjectExpected(const TJsonField &AField, const TJson &AValue)
{
    throw EConversionError(QStringLiteral("JSON object expected for field %1 in JSON %2")
                               .arg(AField.Name, Text(AValue)));
}

void RaiseArrayExpected(const TJsonField &AField, const TJson &AValue)
{
    throw EConversionError(QStringLiteral("JSON array expected for field %1 in JSON %2")
                               .arg(AField.Name, Text(AValue)));
}

void RaiseStringExpected(size_t APosition, const TJson &AArray)
{
    // The position is filled in first and the array text last, so a "%1" inside the JSON text is
    // not taken for a placeholder.
    throw EConversionError(QStringLiteral("String expected at position %1 in JSON array %2")
                               .arg(APosition)
                               .arg(Text(AArray)));
}

void RaiseElementObjectExpected(size_t APosition, const TJson &AArray)
{
    throw EConversionError(QStringLiteral("Object expected at position %1 in JSON array %2")
                               .arg(APosition)
                               .arg(Text(AArray)));
}

void RaiseUnsupported(const QString &ATypeName)
{
    throw EConversionError(
        QStringLiteral("Internal: Type %1 is not currently supported").arg(ATypeName));
}

void RaiseInvalidInteger(const QString &AText)
{
    throw EConversionError(QStringLiteral("%1 is not a valid integer value").arg(Quoted(AText)));
}

void RaiseNoFactory(const TJsonField &AField)
{
    throw EConversionError(QStringLiteral("Cannot create an element of %1 for field %2")
                               .arg(AField.TypeName(), AField.Name));
}

TJson WriteString(const QString &AValue)
{
    return AValue.toStdString();
}

QString FloatToText(double AValue)
{
    QByteArray text;
    AppendJsonNumber(text, AValue);
    return QString::fromLatin1(text);
}

// An invalid date becomes null. For a time 1500 ms after the epoch, Unix gives 1 because the
// milliseconds are dropped, Mongo gives {"$date": 1500}, and the two text formats give an ISO
// text.
TJson WriteDateTime(const QDateTime &AValue, const TMarshalUnmarshalBase &AOptions)
{
    if (!AValue.isValid())
        return nullptr;
    switch (AOptions.DateFormat()) {
    case TJsonDateFormat::Unix:
        return static_cast<std::int64_t>(AValue.toSecsSinceEpoch());
    case TJsonDateFormat::Mongo:
        return TJson{{"$date", static_cast<std::int64_t>(AValue.toMSecsSinceEpoch())}};
    case TJsonDateFormat::ISO8601:
    case TJsonDateFormat::Parse:
        break;
    }
    if (AOptions.DateTimeIsUTC())
        return AValue.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
    // Local time with its offset, so the text names the instant.
    const QDateTime local = AValue.toLocalTime();
    // Qt writes the offset only for a time that carries one, so the local time is first changed
    // into a fixed-offset form, which ends in "+02:00", for example.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}

TJson WriteBytes(const QByteArray &AValue, const TMarshalUnmarshalBase &AOptions)
{
    if (AOptions.BytesFormat() == TJsonBytesFormat::Base64)
        return AValue.toBase64().toStdString();
    TJson result = TJson::array();
    // The cast matters where char is signed: byte 0xFF must be written as 255, not -1, since
    // ReadBytes accepts only 0 to 255.
    for (const char byte : AValue)
        result.push_back(static_cast<unsigned char>(byte));
    return result;
}

// Chooses the JSON type by the type stored in the variant. Signed and unsigned integers take
// separate paths, because a quint64 above the signed maximum would turn negative in an int64.
TJson WriteVariant(const QVariant &AValue, const TMarshalUnmarshalBase &AOptions)
{
    if (!AValue.isValid() || AValue.isNull())
        return nullptr;
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        return AValue.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
        return static_cast<std::int64_t>(AValue.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return static_cast<std::uint64_t>(AValue.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return AValue.toDouble();
    case QMetaType::QDateTime:
        return WriteDateTime(AValue.toDateTime(), AOptions);
    case QMetaType::QByteArray:
        return WriteBytes(AValue.toByteArray(), AOptions);
    default:
        return AValue.toString().toStdString();
    }
}

// Null gives an empty text, and other simple values give their JSON form: 12 reads as "12" and
// true as "true". Objects and arrays raise.
QString ReadString(const TJson &AValue, const TJsonField &AField)
{
    if (AValue.is_null())
        return {};
    if (AValue.is_object() || AValue.is_array())
        RaiseScalarExpected(AField, AValue);
    return ValueText(AValue);
}

// Accepts null as false, whole numbers as non-zero tests, and texts that hold true, false or a
// whole number, so " TRUE " and "1" are true and "0" is false. Other texts, and floating-point
// numbers such as 1.0, raise.
bool ReadBoolean(const TJson &AValue, const TJsonField &AField)
{
    if (AValue.is_null())
        return false;
    if (AValue.is_boolean())
        return AValue.get<bool>();
    if (AValue.is_number_integer())
        return AValue.get<std::int64_t>() != 0;
    if (AValue.is_string()) {
        const QString text = ValueText(AValue).trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        if (ok)
            return number != 0;
    }
    if (AValue.is_object() || AValue.is_array())
        RaiseScalarExpected(AField, AValue);
    RaiseInvalid(QStringLiteral("%1 is not a valid boolean value"), AValue);
}

qint64 ReadInt64(const TJson &AValue, const TJsonField &AField)
{
    if (AValue.is_null())
        return 0;
    // Must come before the signed test: is_number_integer is also true for unsigned values, and
    // reading one above the signed maximum as int64 would wrap to a negative number.
    if (AValue.is_number_unsigned()) {
        const auto value = AValue.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            RaiseInvalidInteger(ValueText(AValue));
        return static_cast<qint64>(value);
    }
    if (AValue.is_number_integer())
        return AValue.get<std::int64_t>();
    if (AValue.is_number_float()) {
        const double value = AValue.get<double>();
        // A floating value passes only when it is whole and in range: 3.0 gives 3 and 3.5 raises.
        // The bound is 2^63, which a double holds exactly; -2^63 fits in a qint64 but 2^63 does
        // not, so the upper test is strict. NaN fails the first comparison.
        if (std::trunc(value) == value && value >= -9.2233720368547758e18 &&
            value < 9.2233720368547758e18)
            return static_cast<qint64>(value);
        RaiseInvalidInteger(ValueText(AValue));
    }
    if (AValue.is_string())
        return TextToInt64(ValueText(AValue));
    if (AValue.is_object() || AValue.is_array())
        RaiseScalarExpected(AField, AValue);
    RaiseInvalidInteger(ValueText(AValue));
}

quint64 ReadUInt64(const TJson &AValue, const TJsonField &AField)
{
    if (AValue.is_null())
        return 0;
    if (AValue.is_number_unsigned())
        return AValue.get<std::uint64_t>();
    if (AValue.is_number_integer())
        RaiseInvalidInteger(ValueText(AValue)); // negative
    if (AValue.is_number_float()) {
        const double value = AValue.get<double>();
        // The limit is 2^64, one more than the largest quint64, so the comparison is strict. 1e3
        // gives 1000, while 0.5 and -1.0 raise.
        if (std::trunc(value) == value && value >= 0 && value < 1.8446744073709552e19)
            return static_cast<quint64>(value);
        RaiseInvalidInteger(ValueText(AValue));
    }
    if (AValue.is_string())
        return TextToUInt64(ValueText(AValue));
    if (AValue.is_object() || AValue.is_array())
        RaiseScalarExpected(AField, AValue);
    RaiseInvalidInteger(ValueText(AValue));
}

// Null reads as 0 and any JSON number is taken as a double. A text goes through TextToFloat, which
// raises its own error for one that is not a number.
double ReadFloat(const TJson &AValue, const TJsonField &AField)
{
    if (AValue.is_null())
        return 0;
    if (AValue.is_number())
        return AValue.get<double>();
    if (AValue.is_string())
        return TextToFloat(ValueText(AValue));
    if (AValue.is_object() || AValue.is_array())
        RaiseScalarExpected(AField, AValue);
    RaiseInvalid(QStringLiteral("%1 is not a valid floating point value"), AValue);
}

// Recognises the form from the JSON value itself, not from the configured format: a number is Unix
// seconds, an object with "$date" is the Mongo form, and a text is a written date. The result is
// in UTC or local time as the options say; null gives an invalid date.
QDateTime ReadDateTime(const TJson &AValue, const TJsonField &AField,
                       const TMarshalUnmarshalBase &AOptions)
{
    if (AValue.is_null())
        return {};
    const bool utc = AOptions.DateTimeIsUTC();
    const auto result = [utc](const QDateTime &AValue) {
        return utc ? AValue.toUTC() : AValue.toLocalTime();
    };
    if (AValue.is_number()) {
        const auto seconds = AValue.get<double>();
        // The fraction of a second is kept down to the millisecond: 1.5 becomes 1500 ms.
        return result(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000), Qt::UTC));
    }
    if (AValue.is_object() && AValue.contains("$date")) {
        const TJson &date = AValue["$date"];
        // A number inside "$date" counts milliseconds, unlike a bare number. Any other content
        // goes through this function again, so a text there is read like a plain date text.
        if (date.is_number())
            return result(QDateTime::fromMSecsSinceEpoch(date.get<qint64>(), Qt::UTC));
        return ReadDateTime(date, AField, AOptions);
    }
    if (!AValue.is_string()) {
        if (AValue.is_object() || AValue.is_array())
            RaiseScalarExpected(AField, AValue);
        RaiseInvalid(QStringLiteral("%1 is not a valid date and time"), AValue);
    }
    const QString text = ValueText(AValue).trimmed();
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The RFC 2822 and Qt text forms are tried only when the options ask for Parse; with the other
    // formats a text that is not ISO raises.
    if (!value.isValid() && AOptions.DateFormat() == TJsonDateFormat::Parse) {
        value = QDateTime::fromString(text, Qt::RFC2822Date);
        if (!value.isValid())
            value = QDateTime::fromString(text, Qt::TextDate);
    }
    if (!value.isValid())
        RaiseInvalid(QStringLiteral("%1 is not a valid date and time"), AValue);
    // A text without an offset is in the time the options name.
    if (value.timeSpec() == Qt::LocalTime && utc)
        value.setTimeSpec(Qt::UTC);
    return result(value);
}

// Takes either form whatever the options say: a text is Base64 and an array holds one number per
// byte. An element that is not a whole number from 0 to 255 raises; null gives no bytes.
QByteArray ReadBytes(const TJson &AValue, const TJsonField &AField)
{
    if (AValue.is_null())
        return {};
    if (AValue.is_string())
        return QByteArray::fromBase64(QByteArray::fromStdString(AValue.get<std::string>()));
    if (!AValue.is_array())
        RaiseArrayExpected(AField, AValue);
    QByteArray bytes;
    for (const TJson &element : AValue) {
        if (!element.is_number_integer() || element.get<std::int64_t>() < 0 ||
            element.get<std::int64_t>() > 255)
            RaiseInvalidInteger(ValueText(element));
        bytes.append(static_cast<char>(element.get<int>()));
    }
    return bytes;
}

// The variant's type follows the JSON type. Arrays and objects come back as their JSON text and
// null as an invalid variant; a date written by WriteVariant as text comes back as text.
QVariant ReadVariant(const TJson &AValue)
{
    switch (AValue.type()) {
    case nlohmann::detail::value_t::boolean:
        return AValue.get<bool>();
    case nlohmann::detail::value_t::number_integer:
        return static_cast<qlonglong>(AValue.get<std::int64_t>());
    case nlohmann::detail::value_t::number_unsigned:
        return static_cast<qulonglong>(AValue.get<std::uint64_t>());
    case nlohmann::detail::value_t::number_float:
        return AValue.get<double>();
    case nlohmann::detail::value_t::string:
        return ValueText(AValue);
    case nlohmann::detail::value_t::array:
    case nlohmann::detail::value_t::object:
        return Text(AValue);
    default:
        return {};
    }
}

// Blanks around the number are ignored, but the error message quotes the text as it was given. An
// empty text raises.
qint64 TextToInt64(const QString &AText)
{
    bool ok = false;
    const qint64 value = AText.trimmed().toLongLong(&ok);
    if (!ok)
        RaiseInvalidInteger(AText);
    return value;
}

quint64 TextToUInt64(const QString &AText)
{
    bool ok = false;
    const QString text = AText.trimmed();
    // With a leading minus the conversion is not called, so ok stays false and the text raises,
    // "-0" included.
    const quint64 value = text.startsWith(QLatin1Char('-')) ? 0 : text.toULongLong(&ok);
    if (!ok)
        RaiseInvalidInteger(AText);
    return value;
}

double TextToFloat(const QString &AText)
{
    bool ok = false;
    // Invariant form: the C locale's decimal point.
    const double value = AText.trimmed().toDouble(&ok);
    if (!ok)
        throw EConversionError(
            QStringLiteral("%1 is not a valid floating point value").arg(Quoted(AText)));
    return value;
}
} // namespace json

TJson TJsonTraits<QDateTime>::Write(const QDateTime &AValue, TJSONMarshal &AMarshal)
{
    // The marshaller itself is passed as the options, so its date format and UTC setting decide
    // the output.
    return json::WriteDateTime(AValue, AMarshal);
}

void TJsonTraits<QDateTime>::Read(QDateTime &AValue, const TJson &AJson, TJSONUnMarshal &AUnMarshal,
                                  const TJsonField &AField)
{
    AValue = json::ReadDateTime(AJson, AField, AUnMarshal);
}

TJson TJsonTraits<QByteArray>::Write(const QByteArray &AValue, TJSONMarshal &AMarshal)
{
    return json::WriteBytes(AValue, AMarshal);
}

TJson TJsonTraits<QVariant>::Write(const QVariant &AValue, TJSONMarshal &AMarshal)
{
    return json::WriteVariant(AValue, AMarshal);
}
} // namespace qel

// An explicit JSON name is used as it stands, without the case rule. Otherwise one leading F is
// removed and the case applied: FUserName gives userName for Camel, username for Lower, USERNAME
// for Upper and UserName for Preserve.
QString TJSONConverter::ConvertFieldNameToJson(const qel::TJsonField &AField) const
{
    if (AField.HasJsonName)
        return AField.JsonName;
    QString name = AField.Name;
    // The F goes even when it belongs to a word: Format gives "ormat" under Camel. Reading still
    // finds the field, because FindForMember puts an F in front of the member name.
    if (name.startsWith(QLatin1Char('F'), Qt::CaseInsensitive))
        name.remove(0, 1);
    switch (FNameCase) {
    case qel::TJsonNameCase::Camel:
        if (!name.isEmpty())
            name[0] = name[0].toLower();
        return name;
    case qel::TJsonNameCase::Lower:
        return name.toLower();
    case qel::TJsonNameCase::Upper:
        return name.toUpper();
    case qel::TJsonNameCase::Preserve:
        return name;
    }
    return name;
}

TJSONMarshal::TJSONMarshal(std::unique_ptr<TJSONConverter> AConverter)
    : FConverter(AConverter ? std::move(AConverter) : std::make_unique<TJSONConverter>())
{
}

TJSONMarshal::~TJSONMarshal() = default;

bool TJSONMarshal::ShouldMarshal(const qel::TJsonReflected &AObject, const qel::TJsonField &AField)
{
    if (AField.Name == QLatin1String("FRefCount"))
        return false;
    if (AField.HasMarshalled && !AField.Marshalled)
        return false;
    // The callback is asked only when it is set and the field is an object or list; its true
    // leaves the member out altogether, instead of writing an empty value.
    if (FOnIsEmptyObject && AField.IsClassType() && FOnIsEmptyObject(AObject, AField))
        return false;
    return true;
}

// Writes one field into ATarget and tells whether it did. Skipped and Property entries give false
// and leave ATarget unchanged; a name already present there is overwritten.
bool TJSONMarshal::MarshalField(const qel::TJsonReflected &AObject, const qel::TJsonField &AField,
                                qel::TJson &ATarget)
{
    const qel::TJsonFieldKind kind = AField.Kind();
    if (kind == qel::TJsonFieldKind::Skipped || kind == qel::TJsonFieldKind::Property)
        return false;
    const std::string name = FConverter->ConvertFieldNameToJson(AField).toStdString();
    // An interceptor works on text, so it is applied to String fields only; on a field of another
    // kind it is ignored here and in Populate.
    if (AField.Interceptor && kind == qel::TJsonFieldKind::String) {
        ATarget[name] = qel::json::WriteString(
            AField.Interceptor->StringConverter(AField.Access->Text(AObject)));
        return true;
    }
    ATarget[name] = AField.Access->Write(AObject, *this);
    return true;
}

qel::TJson TJSONMarshal::Marshal(const qel::TJsonReflected *AObject)
{
    if (!AObject)
        return nullptr;
    // Created as an object from the start, so an object without any written field gives {} and not
    // null, which stands for a missing object.
    qel::TJson result = qel::TJson::object();
    for (const qel::TJsonField &field : AObject->JsonFieldTable().Fields())
        if (ShouldMarshal(*AObject, field))
            MarshalField(*AObject, field, result);
    return result;
}

bool TJSONUnMarshal::ShouldMarshal(const qel::TJsonField &AField) const
{
    // FindForMember can return a Property that carries an explicit JSON name, so the kind is
    // tested here before anything is stored.
    return !(AField.HasMarshalled && !AField.Marshalled) &&
           AField.Kind() != qel::TJsonFieldKind::Property;
}

// Fills an existing object from the members that are present: a field without a member keeps its
// value, and an unknown member is ignored. When a value raises, the fields stored before it keep
// their new values.
void TJSONUnMarshal::Populate(qel::TJsonReflected &AObject, const qel::TJson &AJson)
{
    if (!AJson.is_object())
        throw EConversionError(
            QStringLiteral("JSON object expected in JSON %1").arg(qel::JsonToString(AJson)));
    const qel::TJsonFieldTable &table = AObject.JsonFieldTable();
    for (auto it = AJson.begin(); it != AJson.end(); ++it) {
        const qel::TJsonField *field = table.FindForMember(QString::fromStdString(it.key()));
        if (!field || !ShouldMarshal(*field))
            continue;
        if (field->Interceptor && field->Kind() == qel::TJsonFieldKind::String) {
            const QString text = qel::json::ReadString(it.value(), *field);
            // Null sets an empty text without calling the reverter, so an interceptor never sees a
            // null as if it were an empty string.
            field->Access->SetText(AObject, it.value().is_null()
                                                ? QString()
                                                : field->Interceptor->StringReverter(text));
            continue;
        }
        field->Access->Read(AObject, it.value(), *this, *field);
    }
}

qel::TJsonAttribute JSONName(const char *AName)
{
    return JSONName(QString::fromUtf8(AName));
}

qel::TJsonAttribute JSONName(const QString &AName)
{
    // The name is captured by value, because the attribute is applied to a field after this call
    // has returned.
    return {[AName](qel::TJsonField &AField) {
        AField.HasJsonName = true;
        AField.JsonName = AName;
    }};
}

qel::TJsonAttribute JSONMarshalled(bool AMarshalled)
{
    // Only false has an effect in the marshalling tests: it shuts the field out of both writing
    // and reading, while a field marked true is treated like an unmarked one.
    return {[AMarshalled](qel::TJsonField &AField) {
        AField.HasMarshalled = true;
        AField.Marshalled = AMarshalled;
    }};
}

qel::TJsonAttribute JsonReflect(std::shared_ptr<const TQelJSONInterceptor> AInterceptor)
{
    // The shared pointer is copied into the attribute and then into the field, so the interceptor
    // lives as long as any field that uses it.
    return {[AInterceptor](qel::TJsonField &AField) { AField.Interceptor = AInterceptor; }};
}
