/*
 * Converts between objects and JSON through their Qt meta-properties. Reading starts at ParseJSON,
 * which puts integers too large for 64 bits in quotes before parsing; DeserializeObject then walks
 * the writable properties present in the JSON and has DeserializeValueIn turn each value's text
 * form into the property's type, recursing into QObject pointers, gadgets and sequences. Writing
 * walks readable and writable properties through SerializeObject and SerializeValue, with Booleans
 * as 1/0, enumerations as their raw bits and date-times as UTC-style text. Both directions share a
 * per-thread nesting counter kept by DepthGuard. Bad values raise EConvertError, prefixed with the
 * property name, and structural failures raise EzyqSerializerError.
 */
#include "serializers/serializers.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaProperty>
#include <QSequentialIterable>
#include <QTime>

#include <cmath>
#include <cstring>

#include "serializers/serializers.meta.h"

namespace zyq::serializers {

using EConvertError = TzyqUtilsStrings::EConvertError;

namespace {

// Classes that hold themselves through properties could otherwise recurse as deep as
// the JSON goes; the parser already stops far below this for parsed text.
constexpr int kMaxDepth = 256;
// The number of SerializeObject and DeserializeObject calls open on this thread; being
// thread_local, calls on other threads do not add to it.
thread_local int tDepth = 0;

// Scope guard around one level of nesting: the 257th nested level throws instead of recursing
// further.
struct DepthGuard {
  DepthGuard() {
    if (++tDepth > kMaxDepth) {
      // A constructor that throws never runs the destructor, so the increment is undone here or
      // the counter would stay raised for later calls on this thread.
      --tDepth;
      throw EzyqSerializerError("The JSON value is nested too deeply");
    }
  }
  ~DepthGuard() { --tDepth; }
};

using namespace meta;

// Takes the value by copy and converts that copy, so a value already of the target type is
// returned untouched and a failed conversion leaves the caller's value alone.
QVariant ConvertTo(QVariant value, QMetaType type) {
  if (value.metaType() != type && !value.convert(type))
    throw EConvertError(std::string("The value cannot be stored as ") + type.name());
  return value;
}

}  // namespace

// Builds a default value of the type and overwrites its first sizeOf bytes with the low bytes of
// bits; a UShort built from 0x12345 holds 0x2345. Types of size 0 or larger than 8 bytes throw.
QVariant RawInteger(QMetaType type, std::int64_t bits) {
  QVariant v(type);
  const qsizetype size = type.sizeOf();
  if (size < 1 || size > 8) throw EConvertError(std::string("Type ") + type.name() + " has no integer form");
  std::memcpy(v.data(), &bits, static_cast<std::size_t>(size));  // little-endian: the low bytes
  return v;
}

// The reverse of RawInteger: the value's bytes go into the low end of a zeroed 64-bit integer
// without sign extension, so a one-byte enumeration holding -1 (0xFF) gives 255. Any other size
// gives 0.
std::int64_t RawBits(const QVariant &value) {
  std::int64_t bits = 0;
  const qsizetype size = value.metaType().sizeOf();
  if (size >= 1 && size <= 8) std::memcpy(&bits, value.constData(), static_cast<std::size_t>(size));
  return bits;
}

// Looks the enumeration up by its unqualified name in its enclosing meta-object, so "Ns::Color" is
// searched as "Color"; an enumeration not registered there gives an invalid QMetaEnum.
QMetaEnum DeclaredEnumeration(QMetaType type) {
  const QMetaObject *meta = type.metaObject();  // the enclosing class or namespace
  if (!meta || !(type.flags() & QMetaType::IsEnumeration)) return {};
  QByteArray name(type.name());
  if (const qsizetype colon = name.lastIndexOf("::"); colon >= 0) name = name.mid(colon + 2);
  const int index = meta->indexOfEnumerator(name.constData());
  return index < 0 ? QMetaEnum() : meta->enumerator(index);
}

// Flag sets take any bit pattern. A declared enumeration takes only its listed values, and an
// undeclared one any value that fits its size.
QVariant EnumerationValue(QMetaType type, const QMetaEnum &declared, std::int64_t n) {
  if (declared.isValid() && declared.isFlag()) return RawInteger(type, n);
  const bool isUnsigned = type.flags() & QMetaType::IsUnsignedEnumeration;
  bool taken = false;
  if (declared.isValid()) {
    // The meta-object system keeps each value as an int: an unsigned type's values
    // above INT_MAX come back negative.
    for (int i = 0; i < declared.keyCount() && !taken; ++i) {
      const int v = declared.value(i);
      // An unsigned enumeration's 0xFFFFFFFF is kept as -1, so n = 4294967295 matches it through
      // the 32-bit reinterpretation.
      taken = n == v || (isUnsigned && v < 0 && n == static_cast<std::int64_t>(static_cast<std::uint32_t>(v)));
    }
  } else {
    const qsizetype size = type.sizeOf();
    // Worked range: size 2 gives bits = 16, so a signed type takes -32768..32767 and an unsigned
    // one 0..65535. Eight bytes cannot be shifted by 64, so that size is handled apart: signed
    // takes everything, unsigned only n >= 0.
    if (size >= 1 && size < 8) {
      const int bits = static_cast<int>(size) * 8;
      taken = isUnsigned ? n >= 0 && n < (std::int64_t(1) << bits)
                         : n >= -(std::int64_t(1) << (bits - 1)) && n < (std::int64_t(1) << (bits - 1));
    } else {
      taken = size == 8 && (!isUnsigned || n >= 0);
    }
  }
  if (!taken)
    throw EConvertError("'" + std::to_string(n) + "' is not a value of " + std::string(type.name()));
  return RawInteger(type, n);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the digits (with an optional "-") name an integer outside the signed
// 64-bit range.
bool OutsideSigned64(QByteArrayView number) {
  // toLongLong reports failure on overflow, and the callers pass only an optional "-" followed by
  // digits.
  bool ok = false;
  static_cast<void>(number.toLongLong(&ok, 10));
  return !ok;
}

// The text with every integer literal outside the signed 64-bit range put in quotes.
// QJsonDocument would round such a number to a double, so 18446744073709551615 could
// never be read back; as the text of its digits an integer target reads it exactly.
// Text without such a number is returned as it is.
QByteArray QuoteBigIntegers(const QByteArray &text) {
  // out is built only once a number is quoted; copied marks how much of text has already been
  // moved into it.
  QByteArray out;
  qsizetype copied = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const char c = text[i];
    // A backslash skips the next character, so an escaped quote inside a string does not end it
    // and digits inside strings are never quoted.
    if (c == '"') {  // a string: skip it whole, escapes included
      for (++i; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      ++i;
      continue;
    }
    if (c != '-' && !IsDigit(c)) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    if (c == '-') ++i;
    while (i < n && IsDigit(text[i])) ++i;
    // Whether the literal is an integer depends only on the character after its leading digits;
    // the next loop then consumes any fraction or exponent so those digits are not rescanned as a
    // second number.
    const bool integer = i == n || (text[i] != '.' && text[i] != 'e' && text[i] != 'E');
    while (i < n && (IsDigit(text[i]) || text[i] == '.' || text[i] == 'e' || text[i] == 'E' || text[i] == '+' ||
                     text[i] == '-'))
      ++i;
    const QByteArrayView number(text.constData() + start, i - start);
    // Fewer than 19 characters always fits in 64 bits, so parsing is skipped. Example:
    // 18446744073709551615 (20 characters) overflows and becomes "18446744073709551615" in quotes,
    // while 9223372036854775807 stays a number.
    if (!integer || number.size() < 19 || number == "-" || !OutsideSigned64(number)) continue;
    out.append(text.constData() + copied, start - copied);
    out.append('"').append(number).append('"');
    copied = i;
  }
  // copied moves past 0 only when a number is quoted, so 0 means the text needs no change.
  if (copied == 0) return text;
  out.append(text.constData() + copied, n - copied);
  return out;
}

}  // namespace

// Recognises the strings QuoteBigIntegers makes: an optional "-", at least 19 digits and no other
// characters, and a value outside the signed 64-bit range. A string such as "123" is not one, even
// though it is all digits.
bool IsBigIntegerText(const QJsonValue &v) {
  if (!v.isString()) return false;
  const QString text = v.toString();
  const QStringView digits = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
  if (digits.size() < 19) return false;
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return false;
  bool ok = false;
  text.toLongLong(&ok, 10);
  return !ok;
}

QJsonValue ParseJSON(const QByteArray &rawText) {
  const QByteArray text = QuoteBigIntegers(rawText);
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError)
    throw EzyqSerializerError("Invalid JSON at offset " + std::to_string(error.offset) + ": " +
                              error.errorString().toStdString());
  if (doc.isObject()) return doc.object();
  if (doc.isArray()) return doc.array();
  // A lone scalar: QJsonDocument accepts only objects and arrays, so wrap it.
  QJsonParseError inner{};
  // A scalar such as 42 is parsed as the array [42] and its single element is returned.
  const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text + "]", &inner);
  if (inner.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
    throw EzyqSerializerError("Invalid JSON");
  return wrapped.array().at(0);
}

// The text form that all integer, date and text reads go through. A number that Qt holds as a
// 64-bit integer keeps all its digits; other numbers get 17 significant digits so a double reads
// back exactly, e.g. 0.1 gives 0.10000000000000001. Null gives an empty text, which the integer
// readers reject.
QString JSONValueText(const QJsonValue &v) {
  switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const QVariant n = v.toVariant();  // integers that fit keep all their digits
      if (n.metaType().id() == QMetaType::LongLong) return QString::number(n.toLongLong());
      return QString::number(v.toDouble(), 'g', 17);
    }
    case QJsonValue::Array: return QStringLiteral("[array]");
    case QJsonValue::Object: return QStringLiteral("[object]");
    default: return {};
  }
}

// Besides JSON numbers this takes the quoted big integers made by ParseJSON, read as the nearest
// double; any other string throws.
double JSONNumber(const QJsonValue &v) {
  if (v.isDouble()) return v.toDouble();
  if (IsBigIntegerText(v)) return v.toString().toDouble();
  throw EConvertError("'" + JSONValueText(v).toStdString() + "' is not a number");
}

std::int64_t StrToInt64(const QString &text) {
  bool ok = false;
  std::int64_t n = 0;
  const QString t = text.trimmed();
  // "$FFFFFFFFFFFFFFFF" is read as unsigned and reinterpreted, giving -1. At most 16 digits are
  // taken, so the value always fits.
  if (t.startsWith(u'$')) {  // hexadecimal, both digit cases
    const QStringView digits = QStringView(t).mid(1);
    // Rejects "$-1" and "$+1", leaving ok false so the call throws.
    if (!digits.isEmpty() && digits.size() <= 16 && !digits.startsWith(u'-') && !digits.startsWith(u'+')) {
      const quint64 u = digits.toULongLong(&ok, 16);
      n = static_cast<std::int64_t>(u);
    }
  } else if (!t.isEmpty()) {
    n = t.toLongLong(&ok, 10);
  }
  if (!ok) throw EConvertError("'" + text.toStdString() + "' is not a valid integer value");
  return n;
}

std::uint64_t StrToUInt64(const QString &text) {
  const QString t = text.trimmed();
  bool ok = false;
  std::uint64_t n = 0;
  if (t.startsWith(u'$')) {
    // Goes through StrToInt64 and back, so "$FFFFFFFFFFFFFFFF" gives 18446744073709551615 again.
    n = static_cast<std::uint64_t>(StrToInt64(t));  // the bits of up to 16 digits
    ok = true;
  } else if (!t.isEmpty() && t[0] >= u'0' && t[0] <= u'9') {  // no sign: a negative value is no unsigned one
    n = t.toULongLong(&ok, 10);
  }
  if (!ok) throw EConvertError("'" + text.toStdString() + "' is not a valid unsigned integer value");
  return n;
}

// Hexadecimal may use all 32 bits and wraps, so "$FFFFFFFF" gives -1. Decimal must lie in the
// signed range, so "2147483648" throws.
std::int32_t StrToInt(const QString &text) {
  const std::int64_t n = StrToInt64(text);
  if (text.trimmed().startsWith(u'$')) {
    if (static_cast<quint64>(n) <= 0xFFFFFFFFu) return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
  } else if (n >= INT32_MIN && n <= INT32_MAX) {
    return static_cast<std::int32_t>(n);
  }
  throw EConvertError("'" + text.toStdString() + "' is not a valid integer value");
}

QDateTime JSONTextToDateTime(const QString &text) {
  // Split at every separator; each part but the last fills the next of the seven
  // numbers, so only the text after the final "Z" (normally empty) is left unread.
  QStringList parts;
  QString part;
  for (const QChar c : text) {
    if (c == u'-' || c == u'T' || c == u':' || c == u'.' || c == u'Z') {
      parts.append(part);
      part.clear();
    } else {
      part.append(c);
    }
  }
  parts.append(part);
  int n[7] = {0, 0, 0, 0, 0, 0, 0};
  // Every read part must be non-empty and made only of digits, so two separators in a row throw. A
  // text with no final "Z" leaves its last number unread: one ending ":45.123" gets milliseconds
  // 0.
  for (qsizetype i = 0; i + 1 < parts.size() && i < 7; ++i) {
    const QString &p = parts[i];
    bool digits = !p.isEmpty();
    for (const QChar c : p) digits = digits && c >= u'0' && c <= u'9';
    if (!digits) throw EConvertError("'" + text.toStdString() + "' is not a valid date and time");
    n[i] = StrToInt(p);
  }
  const QDate date(n[0], n[1], n[2]);
  const QTime time(n[3], n[4], n[5], n[6]);
  // Years are limited to 1..9999, and out-of-range fields such as a month 13 or an hour 24 fail
  // the QDate or QTime validity checks.
  if (n[0] < 1 || n[0] > 9999 || !date.isValid() || !time.isValid())
    throw EConvertError("'" + text.toStdString() + "' is not a valid date and time");
  // The fields are always taken as UTC.
  return QDateTime(date, time, Qt::UTC);
}

QString DateTimeToJSONText(const QDateTime &value) {
  // A date-time that was never set is the zero moment of the files' calendar.
  if (!value.isValid()) return QStringLiteral("1899-12-30T00:00:00.000Z");
  const QDate d = value.date();
  const QTime t = value.time();
  // Writes the same layout JSONTextToDateTime splits, with milliseconds padded to three digits, so
  // the text reads back to the same fields.
  return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                           t.second(), t.msec());
}

QVariant DeserializeArray(QMetaType type, const QJsonArray &json, const QVariant &current) {
  // An empty JSON array keeps the current list rather than clearing it; otherwise a fresh
  // container replaces the current one.
  if (json.isEmpty()) return current;
  QVariant result(type);
  QSequentialIterable view = result.view<QSequentialIterable>();
  const QMetaType element = view.metaContainer().valueMetaType();
  const int id = element.id();
  // Reads each element with the given reader and converts it to the container's element type
  // before appending it.
  auto each = [&](auto read) {
    for (const QJsonValue &v : json) view.addValue(ConvertTo(read(v), element));
    return result;
  };
  switch (id) {
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
      return each([](const QJsonValue &v) { return QVariant(StrToInt(JSONValueText(v))); });
    case QMetaType::LongLong:
      return each([](const QJsonValue &v) { return QVariant(qlonglong(StrToInt64(JSONValueText(v)))); });
    case QMetaType::ULongLong:
      return each([](const QJsonValue &v) { return QVariant(qulonglong(StrToUInt64(JSONValueText(v)))); });
    case QMetaType::Double:
      return each([](const QJsonValue &v) { return QVariant(JSONNumber(v)); });
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::QString:
      return current;  // the loaders cover only the listed number types
    default:
      // Lists of enumerations keep their current value; other element types are read one by one
      // through DeserializeValue.
      if (element.flags() & QMetaType::IsEnumeration) return current;
      for (const QJsonValue &v : json) view.addValue(DeserializeValue(element, v, QVariant(element)));
      return result;
  }
}

namespace {

// `declared` describes an enumeration or set property; for a bare enumeration type
// the type's own declaration is looked up.
QVariant DeserializeValueIn(QMetaType type, const QJsonValue &json, const QVariant &current, bool enumLike,
                            QObject *owner, const QMetaEnum &declared = QMetaEnum()) {
  const int id = type.id();
  // Computed once up front because nearly every branch reads the value from its text form.
  const QString text = JSONValueText(json);
  if (type.flags() & QMetaType::IsEnumeration)
    return EnumerationValue(type, declared.isValid() ? declared : DeclaredEnumeration(type), StrToInt(text));
  // Properties declared as enumerations or flag sets are stored as raw integers of the property's
  // type, without the range check a bare enumeration type gets.
  if (enumLike) return RawInteger(type, StrToInt(text));
  switch (id) {
    // Booleans are read as integer text, so the 1 and 0 written by SerializeValue read back as
    // true and false.
    case QMetaType::Bool: return QVariant(StrToInt(text) != 0);
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::QChar:
    case QMetaType::Char16:
    // Narrower integer and character types are read as a 32-bit integer and then converted to the
    // target type.
    case QMetaType::Char: return ConvertTo(QVariant(StrToInt(text)), type);
    case QMetaType::LongLong: return QVariant(qlonglong(StrToInt64(text)));
    case QMetaType::ULongLong: return QVariant(qulonglong(StrToUInt64(text)));  // the whole range, no sign
    case QMetaType::QDateTime: return QVariant(JSONTextToDateTime(text));
    case QMetaType::Double:
    // Takes a JSON number or a quoted big integer; any other string throws.
    case QMetaType::Float: return ConvertTo(QVariant(JSONNumber(json)), type);
    case QMetaType::QString: return QVariant(text);
    case QMetaType::QByteArray: return QVariant(text.toUtf8());
    case QMetaType::QStringList: {
      if (json.isNull()) return current;
      if (!json.isArray()) throw EConvertError("A JSON array was expected for a list of texts");
      QStringList list = current.toStringList();  // appended to, never cleared
      for (const QJsonValue &v : json.toArray()) list.append(JSONValueText(v));
      return QVariant(list);
    }
    default: break;
  }
  // A QObject pointer is filled in place. When its class has a LoadArray method, the JSON array is
  // converted to the type of that method's first parameter and passed in, and the property keeps
  // its pointer.
  if (type.flags() & QMetaType::PointerToQObject) {
    const QMetaObject *meta = type.metaObject();
    QObject *object = current.value<QObject *>();
    if (!meta) return current;
    const QMetaMethod loader = FindMethod(*meta, "LoadArray");
    if (loader.isValid()) {
      if (json.isNull() || !object) return current;
      if (!json.isArray()) throw EConvertError("A JSON array was expected for a list");
      const QMetaType parameter = loader.parameterMetaType(0);
      const QVariant array = DeserializeArray(parameter, json.toArray(), QVariant(parameter));
      // DirectConnection runs LoadArray at once on this thread, while the converted array is still
      // alive.
      loader.invoke(object, Qt::DirectConnection, QGenericArgument(parameter.name(), array.constData()));
      return current;
    }
    if (json.isNull()) return current;
    if (!object) {
      if (!owner) return current;  // nobody would own a new object
      object = meta->newInstance();
      if (!object) return current;  // no parameterless constructor
      // Parenting the new object to the object being filled hands its ownership over, so it is
      // deleted along with it.
      object->setParent(owner);
    }
    DeserializeObject(*meta, json, object);
    // Built with the property's own pointer type rather than QObject *, so the value matches the
    // property when it is written.
    return QVariant(type, &object);  // the property's own pointer type
  }
  if (type.flags() & QMetaType::IsGadget) {
    // Fills a copy of the current value, so properties absent from the JSON keep what they held.
    QVariant value = current.isValid() ? current : QVariant(type);
    DeserializeObject(*type.metaObject(), json, value.data());
    return value;
  }
  if (IsSequence(type)) {
    if (json.isNull()) return current;
    if (!json.isArray()) throw EConvertError("A JSON array was expected for a list");
    return DeserializeArray(type, json.toArray(), current);
  }
  return current;
}

}  // namespace

// Passes no owner, so a null QObject pointer reached from here is never created.
QVariant DeserializeValue(QMetaType type, const QJsonValue &json, const QVariant &current, bool enumLike) {
  return DeserializeValueIn(type, json, current, enumLike, nullptr);
}

// Anything but a JSON object is ignored. Keys are matched to property names exactly, keys with no
// writable property are skipped, and properties missing from the JSON keep their values. Each
// current value is read first so nested objects and lists are updated rather than rebuilt.
void DeserializeObject(const QMetaObject &meta, const QJsonValue &json, void *instance) {
  if (!json.isObject()) return;
  DepthGuard depth;
  const QJsonObject object = json.toObject();
  const bool isObject = IsQObjectClass(meta);
  QObject *owner = isObject ? static_cast<QObject *>(instance) : nullptr;
  for (int i = FirstProperty(meta); i < meta.propertyCount(); ++i) {
    const QMetaProperty p = meta.property(i);
    if (!p.isWritable()) continue;
    const auto found = object.constFind(QLatin1StringView(p.name()));
    if (found == object.constEnd()) continue;
    QVariant value;
    try {
      value = DeserializeValueIn(p.metaType(), *found, ReadProperty(p, instance, isObject),
                                 p.isEnumType() || p.isFlagType(), owner, p.enumerator());
    } catch (const EConvertError &e) {
      // Nested failures collect one prefix per level, e.g. "Property A: Property B: 'x' is not a
      // valid integer value".
      throw EConvertError(std::string("Property ") + p.name() + ": " + e.what());
    }
    if (!WriteProperty(p, instance, isObject, value))
      throw EzyqSerializerError(std::string("Property ") + p.name() + " cannot be set");
  }
}

JsonValue SerializeValue(const QVariant &value) {
  const QMetaType type = value.metaType();
  if (!value.isValid()) return {};
  // Enumerations are written as their raw bits, zero-extended, matching RawBits.
  if (type.flags() & QMetaType::IsEnumeration) return JsonValue(RawBits(value));
  switch (type.id()) {
    // Booleans go out as 1 and 0, the integer form DeserializeValueIn reads back.
    case QMetaType::Bool: return JsonValue(value.toBool() ? 1 : 0);
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char: return JsonValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: return JsonValue(value.toULongLong());  // all digits, above 2^63 too
    // A character is written as the number of its UTF-16 code unit.
    case QMetaType::QChar: return JsonValue(int(value.value<QChar>().unicode()));
    case QMetaType::Char16: return JsonValue(int(value.value<char16_t>()));
    case QMetaType::QDateTime: return JsonValue(DateTimeToJSONText(value.toDateTime()));
    case QMetaType::Double:
    case QMetaType::Float: return JsonValue(value.toDouble());
    case QMetaType::QString: return JsonValue(value.toString());
    case QMetaType::QByteArray: return JsonValue(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QStringList: {
      JsonValue array = JsonValue::Array();
      for (const QString &s : value.toStringList()) array.Append(JsonValue(s));
      return array;
    }
    default: break;
  }
  if (type.flags() & QMetaType::PointerToQObject) {
    const QObject *object = value.value<QObject *>();
    // A null pointer gives an empty JsonValue, as does an invalid variant or an unhandled type.
    if (!object) return {};
    const QMetaObject &meta = *object->metaObject();
    // A list class: its "List" property up to "Count" elements.
    const int listIndex = meta.indexOfProperty("List");
    const int countIndex = meta.indexOfProperty("Count");
    if (listIndex >= 0 && countIndex >= 0) {
      const QVariant list = meta.property(listIndex).read(object);
      const qsizetype count = meta.property(countIndex).read(object).toLongLong();
      if (IsSequence(list.metaType())) {
        JsonValue array = JsonValue::Array();
        const QSequentialIterable items = list.value<QSequentialIterable>();
        // The element count is the smaller of Count and the list's size: Count 3 with five items
        // writes 3, Count 5 with three items writes 3.
        for (qsizetype i = 0; i < count && i < items.size(); ++i) array.Append(SerializeValue(items.at(i)));
        return array;
      }
    }
    return SerializeObject(meta, object);
  }
  if (type.flags() & QMetaType::IsGadget) return SerializeObject(*type.metaObject(), value.constData());
  if (IsSequence(type)) {
    JsonValue array = JsonValue::Array();
    for (const QVariant &item : value.value<QSequentialIterable>()) array.Append(SerializeValue(item));
    return array;
  }
  return {};
}

// Only properties that can be both read and written appear, in the meta-object's property order,
// so the output holds exactly what DeserializeObject can set back.
JsonValue SerializeObject(const QMetaObject &meta, const void *instance) {
  DepthGuard depth;
  JsonValue object = JsonValue::Object();
  const bool isObject = IsQObjectClass(meta);
  for (int i = FirstProperty(meta); i < meta.propertyCount(); ++i) {
    const QMetaProperty p = meta.property(i);
    if (!p.isReadable() || !p.isWritable()) continue;
    const QVariant value = ReadProperty(p, instance, isObject);
    const QString name = QString::fromLatin1(p.name());
    // Enumeration and flag properties are written as raw bits even when their type is a plain
    // integer.
    if (p.isEnumType() || p.isFlagType())
      object.Set(name, JsonValue(RawBits(value)));
    else
      object.Set(name, SerializeValue(value));
  }
  return object;
}

// The text form of SerializeObject, produced by WriteJson.
QByteArray SerializeObjectText(const QMetaObject &meta, const void *instance) {
  return WriteJson(SerializeObject(meta, instance));
}

}  // namespace zyq::serializers
