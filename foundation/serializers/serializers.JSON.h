#pragma once
// A general converter between objects and JSON through their properties, with one
// form for datasets: {"f": field definitions, "d": rows}. Unlike the update files'
// reader (serializers.h) it writes Booleans as true/false and reads values by their
// JSON type. Output keeps the order of the properties and fields.
#include <QHash>
#include <QJsonValue>
#include <QMetaObject>
#include <QMetaType>
#include <QVariant>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "dbclient/dbc.dataset.h"
#include "serializers/serializers.h"
#include "text/json.writer.h"

// A fixed-point amount with four decimals, stored as its value times 10,000.
struct TzyqCurrency {
  std::int64_t scaled = 0;
  double value() const { return static_cast<double>(scaled) / 10000.0; }
  static TzyqCurrency FromValue(double v) { return {static_cast<std::int64_t>(std::llround(v * 10000.0))}; }
  bool operator==(const TzyqCurrency &) const = default;
};
Q_DECLARE_METATYPE(TzyqCurrency)

class TzyqDataset;

class TzyqSerializersJSON {
 public:
  using TzyqSerializersConvertionFunction = std::function<zyq::JsonValue(const QVariant &)>;

  // Fills the conversion table: string, Integer, Int64, Currency, Double, date-time,
  // Boolean.
  TzyqSerializersJSON();

  // The JSON of an object: a list of texts as an array, a list (any sequence) as an
  // array of its elements, a dataset as {"f","d"}, any other object or gadget as an
  // object of its properties. No value for no object (an invalid variant or a null
  // pointer). EzyqSerializerError for a dataset field of a type without a JSON form.
  std::optional<zyq::JsonValue> ObjectToJSON(const QVariant &aObject) const;
  std::optional<zyq::JsonValue> ObjectToJSON(const QObject *aObject) const;
  // The compact text of ObjectToJSON; empty for no object.
  QByteArray ObjectToJSString(const QVariant &aObject) const;
  QByteArray ObjectToJSString(const QObject *aObject) const;
  // An array of the elements of a list value.
  zyq::JsonValue ArrayToJSON(const QVariant &aValue) const;

  // A new object of aReturnType (which needs a Q_INVOKABLE parameterless constructor)
  // filled from aJson; the caller owns it. EzyqSerializerError when the class cannot
  // be created or the JSON does not fit it, TzyqUtilsStrings::EConvertError for a
  // value that does not convert.
  std::unique_ptr<QObject> JSONToObject(const QJsonValue &aJson, const QMetaObject &aReturnType) const;
  // The same for value classes: a list of texts, a list, or a gadget.
  QVariant JSONToObject(const QJsonValue &aJson, QMetaType aReturnType) const;

  // Dataset forms on their own.
  zyq::JsonValue DatasetToJSON(dbc::Dataset &aDataset) const;
  void JSONToDataset(const QJsonValue &aJson, dbc::Dataset &aDataset) const;

 private:
  zyq::JsonValue ValueToJSON(const QVariant &value, int depth) const;
  zyq::JsonValue PropertiesToJSON(const QMetaObject &meta, const void *instance, int depth) const;
  QVariant JSONToValue(const QJsonValue &json, QMetaType type, const QVariant &current, QObject *owner,
                       int depth) const;
  void FillObject(const QJsonValue &json, const QMetaObject &meta, void *instance, int depth) const;

  QHash<int, TzyqSerializersConvertionFunction> fSerializerConvertionMapper;
};
