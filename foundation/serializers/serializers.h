#pragma once
// Objects to JSON and back by their properties. A class takes part by declaring its
// properties with Q_PROPERTY (Q_GADGET or Q_OBJECT); the JSON keys are the property
// names. The reader is lenient in the way the update service's files need it:
// integer, enumeration and set targets take the value's text, so "12" and 12 both
// read as 12, while an enumeration's name does not convert, and an enumeration takes
// only its declared values. Values that do not
// convert raise TzyqUtilsStrings::EConvertError; JSON of the wrong shape raises
// EzyqSerializerError. Neither ever leaves an object half-built behind: the object
// being filled belongs to the caller (or, for JSONToObject, is freed on the error).
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QMetaEnum>
#include <QMetaObject>
#include <QMetaType>
#include <QVariant>

#include <memory>
#include <stdexcept>
#include <type_traits>

#include "text/json.writer.h"
#include "text/utils.strings.h"

class EzyqSerializerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace zyq::serializers {

// Parses JSON text; EzyqSerializerError with the parser's message and offset when it
// is no JSON (nesting deeper than the parser allows included). An integer outside the
// signed 64-bit range comes back as the text of its digits (a JSON value holds no
// such number exactly), which integer targets read exactly and number targets as a
// number; IsBigIntegerText tells such a value.
QJsonValue ParseJSON(const QByteArray &text);
bool IsBigIntegerText(const QJsonValue &v);

// "2024-07-28T10:20:30.123Z" -> that moment (UTC, no zone conversion). The text is
// split at "-", "T", ":", "." and "Z" and every part but the last is read, so a text
// without the final "Z" loses its milliseconds. EConvertError when a part is no
// number or the numbers form no date and time.
QDateTime JSONTextToDateTime(const QString &text);
// The inverse: "yyyy-MM-ddTHH:mm:ss.zzzZ" of the value's own date and time.
QString DateTimeToJSONText(const QDateTime &value);

// Fills the writable properties of `instance` (an object or gadget of class `meta`)
// from the keys of the JSON object `json`; missing keys leave values as they are,
// unknown keys are ignored. A JSON value that is no object fills nothing.
void DeserializeObject(const QMetaObject &meta, const QJsonValue &json, void *instance);
// `current` converted by `json` into a value of `type`: see the unit's rules above.
// `enumLike` treats an integer-backed type as an enumeration or set (raw bits).
QVariant DeserializeValue(QMetaType type, const QJsonValue &json, const QVariant &current, bool enumLike = false);
// A list of `type` from a JSON array; an empty array gives `current` back.
QVariant DeserializeArray(QMetaType type, const QJsonArray &json, const QVariant &current);

// Creates a T with its default constructor and fills it from `json`, which must be a
// JSON object (EzyqSerializerError otherwise). The caller owns the result.
template <class T>
std::unique_ptr<T> JSONToObject(const QJsonValue &json) {
  if (!json.isObject()) throw EzyqSerializerError("A JSON object was expected");
  if constexpr (std::is_default_constructible_v<T>) {
    auto object = std::make_unique<T>();
    DeserializeObject(T::staticMetaObject, json, object.get());
    return object;
  } else {
    return nullptr;
  }
}

// One ordered JSON object with a pair per readable and writable property.
JsonValue SerializeObject(const QMetaObject &meta, const void *instance);
// The JSON of one value: numbers, texts, date-time texts, arrays of lists, objects
// of gadgets and objects; null for what has no JSON form.
JsonValue SerializeValue(const QVariant &value);
// The compact ASCII text of SerializeObject.
QByteArray SerializeObjectText(const QMetaObject &meta, const void *instance);

// Lists of numbers read element by element as a 32-bit integer, a 64-bit integer or
// a double and stored as T.
template <class T>
struct TArrayLoader {
  static QList<T> LoadInt(const QJsonArray &aJsonArray) { return Load(aJsonArray, &ToInt); }
  static QList<T> LoadInt64(const QJsonArray &aJsonArray) { return Load(aJsonArray, &ToInt64); }
  static QList<T> LoadDouble(const QJsonArray &aJsonArray) { return Load(aJsonArray, &ToDouble); }

 private:
  template <class F>
  static QList<T> Load(const QJsonArray &array, F read) {
    QList<T> result;
    result.reserve(array.size());
    for (const QJsonValue &v : array) result.append(static_cast<T>(read(v)));
    return result;
  }
  static std::int32_t ToInt(const QJsonValue &v);
  static std::int64_t ToInt64(const QJsonValue &v);
  static double ToDouble(const QJsonValue &v);
};

// The text of a JSON value as the lenient readers see it: a string as it is, a
// number in its shortest form (integers without a point), true/false, "" for null.
QString JSONValueText(const QJsonValue &v);
std::int32_t StrToInt(const QString &text);
std::int64_t StrToInt64(const QString &text);
// Decimal digits without a sign, up to 18446744073709551615, or "$" and up to 16
// hexadecimal digits; EConvertError for anything else, a negative value included.
std::uint64_t StrToUInt64(const QString &text);
// A number, or an integer beyond the signed 64-bit range that ParseJSON kept as text.
double JSONNumber(const QJsonValue &v);
// Values of integer-backed types (enumerations, sets) from and to their raw bits.
QVariant RawInteger(QMetaType type, std::int64_t bits);
std::int64_t RawBits(const QVariant &value);
// The enumeration an enumeration type declares (Q_ENUM, Q_ENUM_NS); invalid for an
// enumeration the meta-object system does not describe.
QMetaEnum DeclaredEnumeration(QMetaType type);
// The value of `type` numbered `n`: a set (a flag enumeration) takes the raw bits;
// an enumeration only one of its declared values, or, where none are declared, a
// number the type can hold. EConvertError otherwise, so nothing is stored cut short
// or as a value the type does not have.
QVariant EnumerationValue(QMetaType type, const QMetaEnum &declared, std::int64_t n);

template <class T>
std::int32_t TArrayLoader<T>::ToInt(const QJsonValue &v) {
  return StrToInt(JSONValueText(v));
}
template <class T>
std::int64_t TArrayLoader<T>::ToInt64(const QJsonValue &v) {
  return StrToInt64(JSONValueText(v));
}
template <class T>
double TArrayLoader<T>::ToDouble(const QJsonValue &v) {
  if (!v.isDouble()) throw TzyqUtilsStrings::EConvertError("'" + JSONValueText(v).toStdString() + "' is not a number");
  return v.toDouble();
}

// Serializable classes say so with this: AsJSON gives their ordered JSON object,
// ToJSstring its text.
#define ZYQ_SERIALIZABLE(Class)                                                                             \
  zyq::JsonValue AsJSON() const { return zyq::serializers::SerializeObject(Class::staticMetaObject, this); } \
  QByteArray ToJSstring() const { return zyq::serializers::SerializeObjectText(Class::staticMetaObject, this); }

}  // namespace zyq::serializers
