/*
 * Supplies gadget and QObject types whose Qt properties give the serializer tests one of each kind
 * of value: scalars, an enum, date-times, lists, nested gadgets, child objects, a list class and a
 * dataset. Non-zero defaults such as Count 5 and Ratio 0.5 let a test tell a value that was read
 * from one that was left alone.
 */
#pragma once
// Small classes whose properties the serializer tests read and write.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include "serializers/dataset.h"
#include "serializers/serializers.JSON.h"

namespace fixture {
// Q_NAMESPACE and Q_ENUM_NS give Colour meta-enum data. Its values count from 0, so Blue is
// written as 2.
Q_NAMESPACE
enum class Colour : quint8 { Red, Green, Blue };
Q_ENUM_NS(Colour)
}  // namespace fixture

struct Inner {
  // Q_GADGET gives this value type a staticMetaObject without QObject, so it can be copied into
  // QList<Inner>.
  Q_GADGET
  Q_PROPERTY(int Level MEMBER Level)
  Q_PROPERTY(QString Tag MEMBER Tag)
 public:
  int Level = 7;
  QString Tag = QStringLiteral("inner");
  // The defaulted comparison lets tests compare Inner values and lists of them.
  bool operator==(const Inner &) const = default;
};
// This lets Inner be held in a QVariant, which is how gadget properties are read and written.
Q_DECLARE_METATYPE(Inner)

struct Record {
  Q_GADGET
  Q_PROPERTY(int Count MEMBER Count)
  Q_PROPERTY(quint64 Big MEMBER Big)
  Q_PROPERTY(fixture::Colour Colour MEMBER Colour)
  Q_PROPERTY(bool Flag MEMBER Flag)
  Q_PROPERTY(QDateTime When MEMBER When)
  Q_PROPERTY(double Ratio MEMBER Ratio)
  Q_PROPERTY(QString Name MEMBER Name)
  Q_PROPERTY(QStringList Lines MEMBER Lines)
  Q_PROPERTY(QList<int> Numbers MEMBER Numbers)
  Q_PROPERTY(QList<qint64> Wide MEMBER Wide)
  Q_PROPERTY(QList<double> Reals MEMBER Reals)
  Q_PROPERTY(QList<Inner> Inners MEMBER Inners)
  Q_PROPERTY(Inner Nested MEMBER Nested)
  Q_PROPERTY(int ReadOnly READ readOnly)
 public:
  int Count = 5;
  quint64 Big = 0;
  fixture::Colour Colour = fixture::Colour::Red;
  bool Flag = false;
  QDateTime When;
  double Ratio = 0.5;
  QString Name = QStringLiteral("start");
  QStringList Lines;
  QList<int> Numbers;
  QList<qint64> Wide;
  QList<double> Reals;
  QList<Inner> Inners;
  Inner Nested;
  // The ReadOnly property has no WRITE, and always reads as 99.
  int readOnly() const { return 99; }
};

// A list class: filled through LoadArray, written from List and Count.
class IntList : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<int> List READ list WRITE setList)
  Q_PROPERTY(int Count READ count WRITE setCount)
 public:
  // An invokable constructor lets the serializer build the object from IntList::staticMetaObject
  // alone.
  Q_INVOKABLE explicit IntList(QObject *parent = nullptr) : QObject(parent) {}
  // A JSON array read into this class arrives here; for example [5,6] leaves items equal to {5,
  // 6}.
  Q_INVOKABLE void LoadArray(const QList<int> &values) { items = values; }
  Q_INVOKABLE void Add(int value) { items.append(value); }
  QList<int> list() const { return items; }
  void setList(const QList<int> &l) { items = l; }
  int count() const { return int(items.size()); }
  // The written count is ignored, so Count always follows the size of items.
  void setCount(int) {}
  QList<int> items;
};

class Holder : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Title MEMBER Title)
  Q_PROPERTY(bool Active MEMBER Active)
  Q_PROPERTY(fixture::Colour Colour MEMBER Colour)
  Q_PROPERTY(TzyqCurrency Price MEMBER Price)
  Q_PROPERTY(QUuid Id MEMBER Id)
  Q_PROPERTY(QDateTime When MEMBER When)
  Q_PROPERTY(qint64 Total MEMBER Total)
  Q_PROPERTY(QStringList Tags MEMBER Tags)
  Q_PROPERTY(Holder *Child MEMBER Child)
  Q_PROPERTY(IntList *Items MEMBER Items)
  Q_PROPERTY(TzyqDataset *Data MEMBER Data)
 public:
  // Invokable so that JSONToObject can create a Holder, and child Holders, from the meta-object.
  Q_INVOKABLE explicit Holder(QObject *parent = nullptr) : QObject(parent) {}
  QString Title;
  bool Active = false;
  fixture::Colour Colour = fixture::Colour::Red;
  TzyqCurrency Price;
  QUuid Id;
  QDateTime When;
  qint64 Total = 0;
  QStringList Tags;
  // Null by default; a null Items is written as null, and a null Data is filled with a new dataset
  // owned by the holder when read.
  Holder *Child = nullptr;
  IntList *Items = nullptr;
  TzyqDataset *Data = nullptr;
};
