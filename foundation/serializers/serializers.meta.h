#pragma once
// Run-time type questions both serializers ask of the meta-object system.
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QSequentialIterable>
#include <QVariant>

namespace zyq::serializers::meta {

inline bool IsQObjectClass(const QMetaObject &meta) { return meta.inherits(&QObject::staticMetaObject); }

// QObject's own properties (objectName) are no part of a class's data.
inline int FirstProperty(const QMetaObject &meta) {
  return IsQObjectClass(meta) ? QObject::staticMetaObject.propertyCount() : 0;
}

inline QVariant ReadProperty(const QMetaProperty &p, const void *instance, bool isObject) {
  return isObject ? p.read(static_cast<const QObject *>(instance)) : p.readOnGadget(instance);
}

inline bool WriteProperty(const QMetaProperty &p, void *instance, bool isObject, const QVariant &value) {
  return isObject ? p.write(static_cast<QObject *>(instance), value) : p.writeOnGadget(instance, value);
}

inline bool IsSequence(QMetaType type) {
  return QMetaType::canConvert(type, QMetaType::fromType<QSequentialIterable>());
}

// An invokable one-argument method of the class by name; an invalid method when it has none.
inline QMetaMethod FindMethod(const QMetaObject &meta, const char *name) {
  for (int i = 0; i < meta.methodCount(); ++i) {
    const QMetaMethod m = meta.method(i);
    if (m.name() == name && m.parameterCount() == 1) return m;
  }
  return {};
}

}  // namespace zyq::serializers::meta
