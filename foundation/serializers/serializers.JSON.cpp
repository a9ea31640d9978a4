/*
 * Converts Qt values, QObjects, gadgets and dbc datasets to and from JSON through the meta-type
 * system. Writing goes through ValueToJSON, which tries the constructor's conversion map, then
 * fixed cases, then recurses through PropertiesToJSON for objects and gadgets or DatasetToJSON for
 * a TzyqDataset. Reading goes through FillObject and JSONToValue, which mirror that dispatch, fill
 * existing child objects in place and create missing ones under their owner. A dataset is written
 * as {"f": field definitions, "d": one value array per row}. Each recursive step passes a depth
 * that CheckDepth caps, and a value of the wrong JSON kind raises EConvertError naming what was
 * expected.
 */
#include "serializers/serializers.JSON.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSequentialIterable>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

#include "serializers/dataset.h"
#include "serializers/serializers.meta.h"

using EConvertError = TzyqUtilsStrings::EConvertError;
using zyq::JsonValue;
using dbc::FieldType;

namespace {

// Limits the levels of nesting, so very deeply nested JSON or object graphs end in an
// EzyqSerializerError instead of unbounded recursion.
constexpr int kMaxDepth = 256;

void CheckDepth(int depth) {
  if (depth > kMaxDepth) throw EzyqSerializerError("The value is nested too deeply");
}

using namespace zyq::serializers::meta;

[[noreturn]] void Mismatch(const char *wanted, const QJsonValue &v) {
  throw EConvertError(std::string(wanted) + " expected, got '" + zyq::serializers::JSONValueText(v).toStdString() +
                      "'");
}

// Accepts only a JSON number held as a whole integer. Both 2.5 and the text "7" are refused. A
// whole number outside [low, high] is reported as out of range; for example, 300 against a byte
// field's 0 to 255.
std::int64_t JsonInteger(const QJsonValue &v, std::int64_t low = INT64_MIN, std::int64_t high = INT64_MAX) {
  const QVariant n = v.toVariant();
  if (!v.isDouble() || n.metaType().id() != QMetaType::LongLong) Mismatch("An integer", v);
  const qlonglong value = n.toLongLong();
  if (value < low || value > high) throw EConvertError(std::to_string(value) + " is out of range");
  return value;
}

// The whole unsigned range: what fits a signed number, or the digits ParseJSON keeps
// for a larger one. A negative value is refused, never wrapped round.
std::uint64_t JsonUnsigned(const QJsonValue &v) {
  // A number too large for a signed 64-bit value arrives as its digit text, for example
  // 18446744073709551615, and is parsed from that text.
  if (zyq::serializers::IsBigIntegerText(v)) {
    if (v.toString().startsWith(u'-')) throw EConvertError(v.toString().toStdString() + " is out of range");
    return zyq::serializers::StrToUInt64(v.toString());
  }
  // Otherwise it is read as a signed value with a lower bound of 0, which refuses negatives.
  return static_cast<std::uint64_t>(JsonInteger(v, 0));
}

double JsonNumber(const QJsonValue &v) {
  // Both plain numbers and big-integer digit text are accepted, so a float field can take a value
  // beyond the 64-bit integer range.
  if (!v.isDouble() && !zyq::serializers::IsBigIntegerText(v)) Mismatch("A number", v);
  return zyq::serializers::JSONNumber(v);
}

// A property of an enumeration or set type. A set of a plain integer type (no
// enumeration type of its own) takes the raw bits.
QVariant EnumOrSetValue(const QMetaProperty &p, std::int64_t n) {
  if (!(p.metaType().flags() & QMetaType::IsEnumeration)) return zyq::serializers::RawInteger(p.metaType(), n);
  return zyq::serializers::EnumerationValue(p.metaType(), p.enumerator(), n);
}

QString JsonString(const QJsonValue &v) {
  if (!v.isString()) Mismatch("A text", v);
  return v.toString();
}

// --- dataset values --------------------------------------------------------

bool IsBlobKind(FieldType t) {
  switch (t) {
    case FieldType::ftBlob:
    case FieldType::ftMemo:
    case FieldType::ftGraphic:
    case FieldType::ftFmtMemo:
    case FieldType::ftOraBlob:
    case FieldType::ftOraClob:
    case FieldType::ftWideMemo: return true;
    default: return false;
  }
}

enum class JsonForm { Unsupported, Text, Integer, Boolean, Float, Date, Time, Timestamp, Base64 };

// Maps each field type to the JSON form its values take. A type not listed is Unsupported, and
// both writing and reading throw on it before any value of that field is handled.
JsonForm FormOf(FieldType t) {
  switch (t) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
    case FieldType::ftFixedWideChar:
    case FieldType::ftGuid: return JsonForm::Text;
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
    case FieldType::ftLongWord:
    case FieldType::ftShortint:
    case FieldType::ftByte: return JsonForm::Integer;
    case FieldType::ftBoolean: return JsonForm::Boolean;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
    case FieldType::ftExtended:
    case FieldType::ftSingle: return JsonForm::Float;
    case FieldType::ftDate: return JsonForm::Date;
    case FieldType::ftTime: return JsonForm::Time;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp: return JsonForm::Timestamp;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes: return JsonForm::Base64;
    default: return IsBlobKind(t) ? JsonForm::Base64 : JsonForm::Unsupported;
  }
}

// Gives the range a JSON integer must fit for each integer field type. ftAutoInc and ftLargeint
// fall to the default full 64-bit range.
void IntegerRange(FieldType t, std::int64_t &low, std::int64_t &high) {
  switch (t) {
    case FieldType::ftSmallint: low = INT16_MIN, high = INT16_MAX; break;
    case FieldType::ftWord: low = 0, high = UINT16_MAX; break;
    case FieldType::ftShortint: low = INT8_MIN, high = INT8_MAX; break;
    case FieldType::ftByte: low = 0, high = UINT8_MAX; break;
    case FieldType::ftInteger: low = INT32_MIN, high = INT32_MAX; break;
    case FieldType::ftLongWord: low = 0, high = UINT32_MAX; break;
    default: low = INT64_MIN, high = INT64_MAX; break;
  }
}

[[noreturn]] void Unsupported(const std::string &fieldName) {
  // The message's spelling is the one callers have always matched on.
  throw EzyqSerializerError("Unsuported type " + fieldName);
}

// Milliseconds in one day, used to split a count of milliseconds into whole days and a time of
// day.
constexpr std::int64_t kMsPerDay = 86'400'000;
// ftTime values are stored as microseconds counted from this day, while timestamps count from day
// 0 of days_from_civil.
const std::int32_t kDayZero = dbc::days_from_civil(1899, 12, 30);  // day 0 of a time of day

// Rounds toward minus infinity, unlike C++'s /. FloorDiv(-1, 1000) is -1, so a value 1 µs before
// the base day lands on the day before at 23:59:59.999, not at a negative time of day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The date-time text of a day number and the milliseconds into it; empty when the
// year has no four-digit form.
QString DayTimeText(std::int64_t days, std::int64_t msOfDay) {
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  dbc::civil_from_days(days, year, month, day);
  // Years outside 1 to 9999 return empty, and DatasetValue then falls back to the field's display
  // text.
  if (year < 1 || year > 9999) return {};
  const int ms = static_cast<int>(msOfDay);
  // The milliseconds are split into hours, minutes, seconds and milliseconds. For example, 45 296
  // 789 ms becomes 12:34:56.789.
  return QString::asprintf("%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(year), month, day, ms / 3'600'000,
                           ms / 60'000 % 60, ms / 1000 % 60, ms % 1000);
}

QString MicrosText(std::int64_t micros, std::int32_t baseDay) {
  const std::int64_t ms = FloorDiv(micros, 1000);
  const std::int64_t days = FloorDiv(ms, kMsPerDay);
  // The time of day is the remainder after the floored day count, so it always lies from 0 to
  // kMsPerDay - 1.
  return DayTimeText(baseDay + days, ms - days * kMsPerDay);
}

bool IsJsonDateTimeText(const QString &t) {
  // Matches only the exact 24-character form that DayTimeText writes. Any other text is passed to
  // the dataset's own text parser instead.
  static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$)"));
  return form.match(t).hasMatch();
}

// Days and milliseconds of a date-time text.
void SplitDateTime(const QString &text, std::int64_t &days, std::int64_t &ms) {
  const QDateTime dt = zyq::serializers::JSONTextToDateTime(text);
  const QDate d = dt.date();
  days = dbc::days_from_civil(d.year(), unsigned(d.month()), unsigned(d.day()));
  ms = dt.time().msecsSinceStartOfDay();
}

// Turns one cell into its JSON form; a null cell becomes JSON null, whatever the field type.
JsonValue DatasetValue(const dbc::Dataset &ds, std::int64_t row, int column) {
  if (ds.is_null(row, column)) return {};
  switch (FormOf(ds.field(column).data_type)) {
    case JsonForm::Text: {
      const std::string_view t = ds.as_text(row, column);
      return JsonValue(QString::fromUtf8(t.data(), qsizetype(t.size())));
    }
    case JsonForm::Integer: return JsonValue(ds.as_int64(row, column));
    case JsonForm::Boolean: return JsonValue(ds.as_bool(row, column));
    case JsonForm::Float: return JsonValue(ds.as_double(row, column));
    case JsonForm::Base64: {
      const std::string_view t = ds.as_text(row, column);
      // The cell's bytes are taken as they are stored and turned into Base64, so binary content
      // survives JSON text.
      return JsonValue(QString::fromLatin1(QByteArray(t.data(), qsizetype(t.size())).toBase64()));
    }
    case JsonForm::Date:
    case JsonForm::Time:
    case JsonForm::Timestamp: {
      QString text;
      const FieldType t = ds.field(column).data_type;
      if (t == FieldType::ftDate) {
        const std::int32_t days = ds.as_date(row, column);
        // These marker values have no calendar date, so the text stays empty and the display text
        // is used.
        const bool sentinel = days == dbc::kDateInfinity || days == dbc::kDateMinusInfinity ||
                              days == dbc::kDateZero || days == dbc::kDateText;
        if (!sentinel) text = DayTimeText(days, 0);
      } else {
        const std::int64_t v = t == FieldType::ftTime ? ds.as_time(row, column) : ds.as_timestamp(row, column);
        const bool sentinel = v == dbc::kTimestampInfinity || v == dbc::kTimestampMinusInfinity ||
                              v == dbc::kTimestampZero || v == dbc::kTemporalText;
        // Time values count from kDayZero and timestamps from day 0, so the same microsecond count
        // gives different dates for the two field types.
        if (!sentinel) text = MicrosText(v, t == FieldType::ftTime ? kDayZero : 0);
      }
      // Values with no date-time form (infinity, zero dates, years past 9999) keep
      // their display text, which the reader parses back.
      if (text.isEmpty()) text = QString::fromStdString(ds.as_string(row, column));
      return JsonValue(text);
    }
    case JsonForm::Unsupported: break;
  }
  Unsupported(ds.field(column).name);
}

// Appends one column of the row being built. JSONToDataset commits the row once every column is
// in, or rolls it back if one of these calls throws.
void AppendDatasetValue(dbc::Dataset &ds, int column, const QJsonValue &v) {
  if (v.isNull()) {
    ds.append_null(column);
    return;
  }
  const FieldType type = ds.field(column).data_type;
  switch (FormOf(type)) {
    // A text field accepts only a JSON string; a number in its place raises EConvertError.
    case JsonForm::Text: ds.append_text(column, JsonString(v).toStdString()); return;
    case JsonForm::Integer: {
      std::int64_t low = 0, high = 0;
      IntegerRange(type, low, high);
      ds.append_int(column, JsonInteger(v, low, high));
      return;
    }
    case JsonForm::Boolean:
      if (!v.isBool()) Mismatch("true or false", v);
      ds.append_bool(column, v.toBool());
      return;
    case JsonForm::Float: ds.append_double(column, JsonNumber(v)); return;
    case JsonForm::Base64: {
      const auto decoded =
          QByteArray::fromBase64Encoding(JsonString(v).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      // Decoding stops at the first character that is not Base64, so damaged text is refused
      // instead of silently shortened.
      if (!decoded) throw EConvertError("The value of field " + ds.field(column).name + " is no Base64 text");
      ds.append_text(column, std::string_view(decoded.decoded.constData(), std::size_t(decoded.decoded.size())));
      return;
    }
    case JsonForm::Date:
    case JsonForm::Time:
    case JsonForm::Timestamp: {
      const QString text = JsonString(v);
      // Text in any other form, such as the display text written for infinity, is left for the
      // dataset to parse.
      if (!IsJsonDateTimeText(text)) {
        ds.append_from_text(column, text.toStdString());
        return;
      }
      std::int64_t days = 0, ms = 0;
      SplitDateTime(text, days, ms);
      // A date stores the day count. A time stores microseconds from kDayZero, so 12:00 on that
      // day gives (0 × kMsPerDay + 43 200 000) × 1000 = 43 200 000 000. A timestamp counts the
      // same way from day 0.
      if (type == FieldType::ftDate)
        ds.append_date(column, static_cast<std::int32_t>(days));
      else if (type == FieldType::ftTime)
        ds.append_time(column, ((days - kDayZero) * kMsPerDay + ms) * 1000);
      else
        ds.append_timestamp(column, (days * kMsPerDay + ms) * 1000);
      return;
    }
    case JsonForm::Unsupported: break;
  }
  Unsupported(ds.field(column).name);
}

}  // namespace

// ValueToJSON checks this map before anything else, so these types always take these forms.
// TzyqCurrency is written as its numeric value().
TzyqSerializersJSON::TzyqSerializersJSON() {
  auto &map = fSerializerConvertionMapper;
  map.insert(QMetaType::QString, [](const QVariant &v) { return JsonValue(v.toString()); });
  map.insert(QMetaType::Int, [](const QVariant &v) { return JsonValue(v.toInt()); });
  map.insert(QMetaType::LongLong, [](const QVariant &v) { return JsonValue(v.toLongLong()); });
  map.insert(QMetaType::fromType<TzyqCurrency>().id(),
             [](const QVariant &v) { return JsonValue(v.value<TzyqCurrency>().value()); });
  map.insert(QMetaType::Double, [](const QVariant &v) { return JsonValue(v.toDouble()); });
  map.insert(QMetaType::QDateTime,
             [](const QVariant &v) {
               const QDateTime dt = v.toDateTime();  // one never set is null, and reads back unset
               return dt.isValid() ? JsonValue(zyq::serializers::DateTimeToJSONText(dt)) : JsonValue();
             });
  map.insert(QMetaType::Bool, [](const QVariant &v) { return JsonValue(v.toBool()); });
}

// --- writing -----------------------------------------------------------------

JsonValue TzyqSerializersJSON::DatasetToJSON(dbc::Dataset &aDataset) const {
  // The field definitions are checked before any row, so an unsupported field type throws before
  // any value is converted.
  JsonValue fields = JsonValue::Array();
  for (int i = 0; i < aDataset.field_count(); ++i) {
    const dbc::FieldDef &f = aDataset.field(i);
    if (FormOf(f.data_type) == JsonForm::Unsupported) Unsupported(f.name);
    const QString name = QString::fromStdString(f.name);
    JsonValue def = JsonValue::Object();
    // FieldNo is 1-based. FieldNo, DisplayName and Precision are written for readers of the text;
    // JSONToDataset reads only Name, DataType, Size and Required.
    def.Set("FieldNo", i + 1);
    def.Set("Name", name);
    def.Set("DisplayName", name);
    // All blob kinds are written as ftBlob.
    def.Set("DataType", IsBlobKind(f.data_type) ? int(FieldType::ftBlob) : int(f.data_type));
    def.Set("Size", f.size);
    def.Set("Precision", f.precision);
    def.Set("Required", f.required);
    fields.Append(std::move(def));
  }
  JsonValue rows = JsonValue::Array();
  for (std::int64_t r = 0; r < aDataset.row_count(); ++r) {
    JsonValue row = JsonValue::Array();
    for (int c = 0; c < aDataset.field_count(); ++c) row.Append(DatasetValue(aDataset, r, c));
    rows.Append(std::move(row));
  }
  // Reading rows by index leaves the cursor alone, but the dataset is still set back to its first
  // record so callers find it there.
  aDataset.First();
  JsonValue result = JsonValue::Object();
  result.Set("f", std::move(fields));
  result.Set("d", std::move(rows));
  return result;
}

// Writes each readable property under its own name. Enumeration and flag properties become their
// raw integer bits; everything else goes through ValueToJSON one level deeper.
JsonValue TzyqSerializersJSON::PropertiesToJSON(const QMetaObject &meta, const void *instance, int depth) const {
  CheckDepth(depth);
  const bool isObject = IsQObjectClass(meta);
  JsonValue object = JsonValue::Object();
  for (int i = FirstProperty(meta); i < meta.propertyCount(); ++i) {
    const QMetaProperty p = meta.property(i);
    if (!p.isReadable()) continue;
    const QVariant value = ReadProperty(p, instance, isObject);
    const QString name = QString::fromLatin1(p.name());
    if (p.isEnumType() || p.isFlagType())
      object.Set(name, JsonValue(zyq::serializers::RawBits(value)));
    else
      object.Set(name, ValueToJSON(value, depth + 1));
  }
  return object;
}

// Dispatches in a fixed order: an invalid value, the conversion map, enumerations, the fixed
// scalar types, QObject pointers, gadgets, and finally sequences. A type matched by none of these
// becomes JSON null instead of raising an error.
JsonValue TzyqSerializersJSON::ValueToJSON(const QVariant &value, int depth) const {
  CheckDepth(depth);
  const QMetaType type = value.metaType();
  if (!value.isValid()) return {};
  if (auto convert = fSerializerConvertionMapper.constFind(type.id()); convert != fSerializerConvertionMapper.cend())
    return (*convert)(value);
  if (type.flags() & QMetaType::IsEnumeration) return JsonValue(zyq::serializers::RawBits(value));
  switch (type.id()) {
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    // These numeric types go through the shared SerializeValue. Reading maps each of them back
    // with a range check in JSONToValue.
    case QMetaType::Float: return zyq::serializers::SerializeValue(value);
    case QMetaType::QChar:
    case QMetaType::Char16:
    case QMetaType::Char: return JsonValue(value.toString());
    // Bytes are written as UTF-8 text, and JSONToValue turns that text back into UTF-8 bytes.
    case QMetaType::QByteArray: return JsonValue(QString::fromUtf8(value.toByteArray()));
    // GUIDs are written with braces in upper case; reading accepts either case, with or without
    // braces.
    case QMetaType::QUuid: return JsonValue(value.toUuid().toString(QUuid::WithBraces).toUpper());
    case QMetaType::QStringList: return zyq::serializers::SerializeValue(value);
    default: break;
  }
  if (type.flags() & QMetaType::PointerToQObject) {
    QObject *object = value.value<QObject *>();
    // A null object pointer becomes JSON null.
    if (!object) return {};
    if (auto *dataset = qobject_cast<TzyqDataset *>(object)) return DatasetToJSON(*dataset);
    return PropertiesToJSON(*object->metaObject(), object, depth + 1);
  }
  if (type.flags() & QMetaType::IsGadget) return PropertiesToJSON(*type.metaObject(), value.constData(), depth + 1);
  // Each element is converted one level deeper, so nested lists count toward the depth limit.
  if (IsSequence(type)) {
    JsonValue array = JsonValue::Array();
    for (const QVariant &item : value.value<QSequentialIterable>()) array.Append(ValueToJSON(item, depth + 1));
    return array;
  }
  return {};
}

std::optional<JsonValue> TzyqSerializersJSON::ObjectToJSON(const QVariant &aObject) const {
  // Returns nullopt, not JSON null, for an invalid variant or a null object pointer, so callers
  // can tell "nothing to write" from a null value.
  if (!aObject.isValid()) return std::nullopt;
  if ((aObject.metaType().flags() & QMetaType::PointerToQObject) && !aObject.value<QObject *>()) return std::nullopt;
  return ValueToJSON(aObject, 0);
}

std::optional<JsonValue> TzyqSerializersJSON::ObjectToJSON(const QObject *aObject) const {
  if (!aObject) return std::nullopt;
  return ObjectToJSON(QVariant::fromValue(const_cast<QObject *>(aObject)));
}

QByteArray TzyqSerializersJSON::ObjectToJSString(const QVariant &aObject) const {
  const auto json = ObjectToJSON(aObject);
  // With nothing to write, the result is an empty byte array.
  return json ? zyq::WriteJson(*json) : QByteArray();
}

QByteArray TzyqSerializersJSON::ObjectToJSString(const QObject *aObject) const {
  const auto json = ObjectToJSON(aObject);
  return json ? zyq::WriteJson(*json) : QByteArray();
}

JsonValue TzyqSerializersJSON::ArrayToJSON(const QVariant &aValue) const {
  // A value that is not a sequence is refused here, where ValueToJSON would have written an object
  // or null.
  if (!IsSequence(aValue.metaType())) throw EzyqSerializerError("The value is no list");
  return ValueToJSON(aValue, 0);
}

// --- reading -----------------------------------------------------------------

void TzyqSerializersJSON::JSONToDataset(const QJsonValue &aJson, dbc::Dataset &aDataset) const {
  // The result is built in a separate Dataset and moved into aDataset only after every row has
  // been read. On any error, aDataset keeps its old contents.
  if (!aJson.isObject()) throw EzyqSerializerError("A dataset must be a JSON object");
  const QJsonObject object = aJson.toObject();
  const QJsonValue f = object.value(QStringLiteral("f"));
  const QJsonValue d = object.value(QStringLiteral("d"));
  // "d" may be missing, and then the dataset has the fields but no rows.
  if (!f.isArray() || !(d.isArray() || d.isUndefined()))
    throw EzyqSerializerError("A dataset needs the arrays \"f\" and \"d\"");
  std::vector<dbc::FieldDef> defs;
  for (const QJsonValue &item : f.toArray()) {
    if (!item.isObject()) throw EzyqSerializerError("A field definition must be a JSON object");
    const QJsonObject def = item.toObject();
    dbc::FieldDef field;
    field.name = JsonString(def.value(QStringLiteral("Name"))).toStdString();
    // DataType must be a whole number from 0 up to ftSingle's value, and its form must be
    // supported.
    const std::int64_t type = JsonInteger(def.value(QStringLiteral("DataType")), 0, int(FieldType::ftSingle));
    field.data_type = static_cast<FieldType>(type);
    if (FormOf(field.data_type) == JsonForm::Unsupported) Unsupported(field.name);
    // Size and Required are optional. Required takes false for any value that is not a JSON
    // boolean.
    if (def.contains(QStringLiteral("Size")))
      field.size = int(JsonInteger(def.value(QStringLiteral("Size")), 0, INT32_MAX));
    if (def.contains(QStringLiteral("Required"))) field.required = def.value(QStringLiteral("Required")).toBool();
    defs.push_back(std::move(field));
  }
  dbc::Dataset result(std::move(defs));
  for (const QJsonValue &item : d.toArray()) {
    // Every row must be an array with exactly one value per field.
    if (!item.isArray() || item.toArray().size() != result.field_count())
      throw EzyqSerializerError("A dataset row must be an array of one value per field");
    const QJsonArray row = item.toArray();
    // If any column fails, the guard rolls back the partly built row before the exception leaves.
    // It is dismissed only after a successful commit.
    auto rollback = qScopeGuard([&result] { result.rollback_row(); });
    for (int c = 0; c < result.field_count(); ++c) AppendDatasetValue(result, c, row.at(c));
    result.commit_row();
    rollback.dismiss();
  }
  result.First();
  aDataset = std::move(result);
}

QVariant TzyqSerializersJSON::JSONToValue(const QJsonValue &json, QMetaType type, const QVariant &current,
                                          QObject *owner, int depth) const {
  CheckDepth(depth);
  // Null or a missing key leaves the current value unchanged, for every type.
  if (json.isNull() || json.isUndefined()) return current;
  if (type.flags() & QMetaType::IsEnumeration)
    return zyq::serializers::EnumerationValue(type, zyq::serializers::DeclaredEnumeration(type), JsonInteger(json));
  switch (type.id()) {
    case QMetaType::QString: return QVariant(JsonString(json));
    case QMetaType::QByteArray: return QVariant(JsonString(json).toUtf8());
    case QMetaType::Bool:
      if (!json.isBool()) Mismatch("true or false", json);
      return QVariant(json.toBool());
    // Each integer type is range-checked against its own width before the cast, so a value that is
    // too large raises an error instead of wrapping.
    case QMetaType::SChar: return QVariant::fromValue(static_cast<signed char>(JsonInteger(json, INT8_MIN, INT8_MAX)));
    case QMetaType::UChar: return QVariant::fromValue(static_cast<uchar>(JsonInteger(json, 0, UINT8_MAX)));
    case QMetaType::Short: return QVariant::fromValue(static_cast<short>(JsonInteger(json, INT16_MIN, INT16_MAX)));
    case QMetaType::UShort: return QVariant::fromValue(static_cast<ushort>(JsonInteger(json, 0, UINT16_MAX)));
    case QMetaType::Int: return QVariant(static_cast<int>(JsonInteger(json, INT32_MIN, INT32_MAX)));
    case QMetaType::UInt: return QVariant(static_cast<uint>(JsonInteger(json, 0, UINT32_MAX)));
    case QMetaType::LongLong: return QVariant(qlonglong(JsonInteger(json)));
    case QMetaType::ULongLong: return QVariant(qulonglong(JsonUnsigned(json)));
    case QMetaType::Double: return QVariant(JsonNumber(json));
    case QMetaType::Float: return QVariant(static_cast<float>(JsonNumber(json)));
    case QMetaType::QDateTime: return QVariant(zyq::serializers::JSONTextToDateTime(JsonString(json)));
    case QMetaType::QChar: {
      const QString s = JsonString(json);
      if (s.size() != 1) Mismatch("One character", json);
      return QVariant(s.at(0));
    }
    case QMetaType::QUuid: {
      const QString text = JsonString(json);
      const QUuid id = QUuid::fromString(text);
      // QUuid::fromString gives the null GUID both for bad text and for the nil GUID itself. A
      // null result is therefore accepted only when the text is the nil GUID, braced or unbraced,
      // in any case.
      if (id.isNull() && text.compare(QUuid().toString(QUuid::WithBraces), Qt::CaseInsensitive) != 0 &&
          text.compare(QUuid().toString(QUuid::WithoutBraces), Qt::CaseInsensitive) != 0)
        Mismatch("A GUID", json);
      return QVariant(id);
    }
    case QMetaType::QStringList: {
      if (!json.isArray()) Mismatch("An array", json);
      QStringList list;
      for (const QJsonValue &v : json.toArray()) list.append(JsonString(v));
      return QVariant(list);
    }
    default: break;
  }
  // TzyqCurrency is checked only after the switch, because its meta type is not a fixed QMetaType
  // id.
  if (type == QMetaType::fromType<TzyqCurrency>()) return QVariant::fromValue(TzyqCurrency::FromValue(JsonNumber(json)));
  if (type.flags() & QMetaType::PointerToQObject) {
    const QMetaObject *meta = type.metaObject();
    QObject *object = current.value<QObject *>();
    // An existing object is filled in place. A new one is created only when there is an owner to
    // parent it; without an owner, the current value stays.
    if (!meta) return current;
    if (!object) {
      if (!owner) return current;  // nobody would own a new object
      // The constructor that takes the owner is tried first, then the default one. Either way the
      // new object ends up as a child of owner.
      object = meta->newInstance(Q_ARG(QObject *, owner));
      if (!object) object = meta->newInstance();
      if (!object) throw EzyqSerializerError(std::string("An object of class ") + meta->className() +
                                             " cannot be created");
      if (!object->parent()) object->setParent(owner);
    }
    // A dataset property takes the whole "f"/"d" form; any other object has its properties filled
    // from the JSON object.
    if (auto *dataset = qobject_cast<TzyqDataset *>(object))
      JSONToDataset(json, *dataset);
    else
      FillObject(json, *meta, object, depth + 1);
    return QVariant(type, &object);
  }
  if (type.flags() & QMetaType::IsGadget) {
    // A gadget is filled in a copy of its current value, or in a default-constructed one, so JSON
    // keys that are missing keep the values it already had.
    QVariant value = current.isValid() ? current : QVariant(type);
    FillObject(json, *type.metaObject(), value.data(), depth + 1);
    return value;
  }
  // A list is rebuilt from the JSON array, and the current items are not kept. Each element starts
  // from the element type's default value and may create objects under owner.
  if (IsSequence(type)) {
    if (!json.isArray()) Mismatch("An array", json);
    QVariant result(type);
    QSequentialIterable view = result.view<QSequentialIterable>();
    const QMetaType element = view.metaContainer().valueMetaType();
    for (const QJsonValue &v : json.toArray()) view.addValue(JSONToValue(v, element, QVariant(element), owner, depth + 1));
    return result;
  }
  // Any other type raises an error instead of being skipped, unlike writing, which gives null.
  throw EzyqSerializerError(std::string("Values of type ") + type.name() + " cannot be read from JSON");
}

// A QObject class with a method that FindMethod finds under the name Add is read as a list. The
// JSON must then be an array, and each element is read as Add's first parameter type with the
// object as owner, then passed to Add. Otherwise the JSON must be an object, and its keys fill the
// writable properties.
void TzyqSerializersJSON::FillObject(const QJsonValue &json, const QMetaObject &meta, void *instance,
                                     int depth) const {
  CheckDepth(depth);
  const bool isObject = IsQObjectClass(meta);
  if (isObject) {
    // A list class: every array element through its "Add".
    const QMetaMethod add = FindMethod(meta, "Add");
    if (add.isValid()) {
      if (!json.isArray()) Mismatch("An array", json);
      const QMetaType parameter = add.parameterMetaType(0);
      for (const QJsonValue &v : json.toArray()) {
        const QVariant item = JSONToValue(v, parameter, QVariant(parameter), static_cast<QObject *>(instance), depth + 1);
        add.invoke(static_cast<QObject *>(instance), Qt::DirectConnection,
                   QGenericArgument(parameter.name(), item.constData()));
      }
      return;
    }
  }
  if (!json.isObject()) Mismatch("An object", json);
  const QJsonObject object = json.toObject();
  QObject *owner = isObject ? static_cast<QObject *>(instance) : nullptr;
  for (int i = FirstProperty(meta); i < meta.propertyCount(); ++i) {
    const QMetaProperty p = meta.property(i);
    // Read-only properties and keys missing from the JSON are skipped, so those properties keep
    // their values.
    if (!p.isWritable()) continue;
    const auto found = object.constFind(QLatin1StringView(p.name()));
    if (found == object.constEnd()) continue;
    // The current value is passed down so that existing child objects and gadgets are filled in
    // place instead of replaced.
    const QVariant current = isObject ? p.read(owner) : p.readOnGadget(instance);
    QVariant value;
    try {
      value = (p.isEnumType() || p.isFlagType())
                  ? (found->isNull() ? current : EnumOrSetValue(p, JsonInteger(*found)))
                  : JSONToValue(*found, p.metaType(), current, owner, depth + 1);
    } catch (const EConvertError &e) {
      // The property name is prefixed to conversion errors. A nested failure reads like "Property
      // A: Property B: 300 is out of range".
      throw EConvertError(std::string("Property ") + p.name() + ": " + e.what());
    }
    const bool written = isObject ? p.write(owner, value) : p.writeOnGadget(instance, value);
    // A property that refuses the converted value raises an error instead of being skipped.
    if (!written) throw EzyqSerializerError(std::string("Property ") + p.name() + " cannot be set");
  }
}

std::unique_ptr<QObject> TzyqSerializersJSON::JSONToObject(const QJsonValue &aJson,
                                                           const QMetaObject &aReturnType) const {
  // The class needs a constructor that newInstance can call with no arguments. The caller owns the
  // returned object.
  std::unique_ptr<QObject> object(aReturnType.newInstance());
  if (!object)
    throw EzyqSerializerError(std::string("An object of class ") + aReturnType.className() + " cannot be created");
  if (auto *dataset = qobject_cast<TzyqDataset *>(object.get()))
    JSONToDataset(aJson, *dataset);
  else
    FillObject(aJson, aReturnType, object.get(), 0);
  return object;
}

QVariant TzyqSerializersJSON::JSONToObject(const QJsonValue &aJson, QMetaType aReturnType) const {
  // Object types need the QMetaObject form. Here no owner is passed, so QObject pointers inside a
  // gadget or list that have no current object stay null.
  if (aReturnType.flags() & QMetaType::PointerToQObject)
    throw EzyqSerializerError("Objects are read with the class form of JSONToObject");
  return JSONToValue(aJson, aReturnType, QVariant(aReturnType), nullptr, 0);
}
