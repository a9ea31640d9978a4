#pragma once
// A JSON value that keeps its object keys in insertion order, and a compact writer
// for the exact file forms of the program: keys in the order they were set, "/" as
// \/, the short escapes \b \t \n \f \r, and every other character below 32 or above
// 127 as \u with four upper-case hexadecimal digits per UTF-16 code unit, so the
// text is pure ASCII. (QJsonObject sorts its keys, so it cannot produce these forms;
// reading stays with QJsonDocument.)
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <climits>
#include <type_traits>
#include <vector>

namespace zyq {

class JsonValue {
 public:
  enum class Kind { Null, Boolean, Integer, Unsigned, Double, String, Array, Object };

  JsonValue() = default;
  JsonValue(bool value) : kind_(Kind::Boolean), boolean_(value) {}
  // Every integer is written with all its digits: an unsigned one above the signed
  // 64-bit range keeps its own value rather than wrapping to a negative one.
  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  JsonValue(T value) : kind_(Kind::Integer), integer_(static_cast<std::int64_t>(value)) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t))
      if (value > static_cast<T>(INT64_MAX)) kind_ = Kind::Unsigned, unsigned_ = value;
  }
  JsonValue(double value) : kind_(Kind::Double), double_(value) {}
  JsonValue(const QString &value) : kind_(Kind::String), string_(value) {}
  JsonValue(const char *utf8) : kind_(Kind::String), string_(QString::fromUtf8(utf8)) {}

  static JsonValue Array();
  static JsonValue Object();

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool toBool() const { return boolean_; }
  std::int64_t toInteger() const { return integer_; }
  // Kind Unsigned: a value above the signed 64-bit range.
  std::uint64_t toUnsigned() const { return unsigned_; }
  double toDouble() const {
    return kind_ == Kind::Integer ? double(integer_) : kind_ == Kind::Unsigned ? double(unsigned_) : double_;
  }
  const QString &toString() const { return string_; }

  // Arrays: the elements in order.
  JsonValue &Append(JsonValue value);
  const std::vector<JsonValue> &elements() const { return values_; }

  // Objects: Set replaces the value of a key in place or appends the key at the end.
  JsonValue &Set(const QString &key, JsonValue value);
  bool contains(const QString &key) const { return find(key) != nullptr; }
  const JsonValue *find(const QString &key) const;
  const std::vector<QString> &keys() const { return keys_; }
  const JsonValue &valueAt(std::size_t index) const { return values_[index]; }

  std::size_t size() const { return values_.size(); }

 private:
  Kind kind_ = Kind::Null;
  bool boolean_ = false;
  std::int64_t integer_ = 0;
  std::uint64_t unsigned_ = 0;
  double double_ = 0;
  QString string_;
  std::vector<QString> keys_;       // objects
  std::vector<JsonValue> values_;   // array elements, or object values beside keys_
};

// The compact ASCII text of a value.
QByteArray WriteJson(const JsonValue &value);
// One string literal with its quotes, escaped as above.
void AppendJsonString(QByteArray &out, const QString &text);

}  // namespace zyq
