#pragma once
// An in-memory dataset that takes part in the property-based serializers: the
// program's Dataset with a QObject face, so that a class can hold one as a property
// and the JSON reader can create one when it meets an empty dataset property.
#include <QObject>
#include <QString>

#include "dbclient/dbc.dataset.h"

class TzyqDataset : public QObject, public dbc::Dataset {
  Q_OBJECT
 public:
  Q_INVOKABLE explicit TzyqDataset(QObject *owner = nullptr) : QObject(owner) {}

  // Adds a field at the end: its type, its name and, when aFieldSize is not -1, its
  // size. Fields can be added only while the dataset holds no rows (EzyqSerializerError
  // otherwise).
  void CreateField(dbc::FieldType aFieldType, const QString &aFieldName, int aFieldSize = -1);
  // Removes all records; the fields stay.
  void EmptyDataset();
  // Takes the structure and the records of aDataset.
  void LoadFromDataset(const dbc::Dataset &aDataset);
};
