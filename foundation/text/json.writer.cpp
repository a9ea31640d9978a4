/*
 * Builds ordered JSON values and writes them as compact ASCII text. Arrays and objects share the
 * one values_ vector; an object also keeps keys_ beside it, so keys_[i] names values_[i]. Set and
 * find look keys up linearly, so key order is insertion order. WriteJson walks the tree
 * recursively through Write, which sends every string and object key through AppendJsonString.
 */
#include "text/json.writer.h"

#include <charconv>
#include <cmath>

namespace zyq {

JsonValue JsonValue::Array() {
  JsonValue v;
  v.kind_ = Kind::Array;
  return v;
}

JsonValue JsonValue::Object() {
  JsonValue v;
  v.kind_ = Kind::Object;
  return v;
}

// The returned reference points into values_ and no longer holds once a later Append makes the
// vector grow.
JsonValue &JsonValue::Append(JsonValue value) {
  values_.push_back(std::move(value));
  return values_.back();
}

// A key that is already present keeps its place: Set("a",1), Set("b",2), Set("a",3) writes
// {"a":3,"b":2}.
JsonValue &JsonValue::Set(const QString &key, JsonValue value) {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == key) {
      values_[i] = std::move(value);
      return values_[i];
    }
  }
  keys_.push_back(key);
  values_.push_back(std::move(value));
  return values_.back();
}

// The search is linear over keys_. The pointer goes into values_, so a later Set that adds a key
// can leave it pointing at freed storage.
const JsonValue *JsonValue::find(const QString &key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return &values_[i];
  return nullptr;
}

void AppendJsonString(QByteArray &out, const QString &text) {
  static const char hex[] = "0123456789ABCDEF";
  out.append('"');
  for (QChar qc : text) {
    const char16_t c = qc.unicode();
    switch (c) {
      case u'"': out.append("\\\""); break;
      case u'\\': out.append("\\\\"); break;
      case u'/': out.append("\\/"); break;
      case u'\b': out.append("\\b"); break;
      case u'\t': out.append("\\t"); break;
      case u'\n': out.append("\\n"); break;
      case u'\f': out.append("\\f"); break;
      case u'\r': out.append("\\r"); break;
      default:
        if (c < 32 || c > 127) {
          const char escape[] = {'\\', 'u', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF],
                                 hex[c & 0xF]};
          out.append(escape, sizeof escape);
        } else {
          out.append(char(c));
        }
    }
  }
  out.append('"');
}

namespace {

void Write(QByteArray &out, const JsonValue &value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null: out.append("null"); break;
    case JsonValue::Kind::Boolean: out.append(value.toBool() ? "true" : "false"); break;
    case JsonValue::Kind::Integer: out.append(QByteArray::number(static_cast<qlonglong>(value.toInteger()))); break;
    // Kind Unsigned occurs only above INT64_MAX, so qulonglong keeps the full value.
    case JsonValue::Kind::Unsigned: out.append(QByteArray::number(static_cast<qulonglong>(value.toUnsigned()))); break;
    case JsonValue::Kind::Double: {
      const double d = value.toDouble();
      if (!std::isfinite(d)) {  // JSON has no literal for these
        out.append("null");
        break;
      }
      char buffer[32];
      // Whole values lose the point (3.0 is written 3), and 0.1 is written 0.1. 32 bytes hold the
      // shortest form of any finite double.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);  // shortest round-trip form
      out.append(buffer, result.ptr - buffer);
      break;
    }
    case JsonValue::Kind::String: AppendJsonString(out, value.toString()); break;
    case JsonValue::Kind::Array: {
      out.append('[');
      bool first = true;
      for (const JsonValue &element : value.elements()) {
        if (!first) out.append(',');
        first = false;
        Write(out, element);
      }
      out.append(']');
      break;
    }
    case JsonValue::Kind::Object: {
      out.append('{');
      // A comma goes before every pair but the first. valueAt(i) is the value that belongs to
      // keys()[i].
      for (std::size_t i = 0; i < value.keys().size(); ++i) {
        if (i) out.append(',');
        AppendJsonString(out, value.keys()[i]);
        out.append(':');
        Write(out, value.valueAt(i));
      }
      out.append('}');
      break;
    }
  }
}

}  // namespace

QByteArray WriteJson(const JsonValue &value) {
  QByteArray out;
  Write(out, value);
  return out;
}

}  // namespace zyq
