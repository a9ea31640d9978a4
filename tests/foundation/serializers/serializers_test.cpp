#include <gtest/gtest.h>

#include <functional>

#include <QJsonArray>
#include <QJsonObject>

#include "foundation/serializers/serializer_fixtures.h"
#include "serializers/serializers.JSON.h"
#include "serializers/serializers.h"

using namespace zyq::serializers;
using EConvertError = TzyqUtilsStrings::EConvertError;

namespace {
Record Read(const QByteArray &json) {
  Record r;
  DeserializeObject(Record::staticMetaObject, ParseJSON(json), &r);
  return r;
}
}  // namespace

TEST(Serializers, ReadsOnlyTheKeysItFindsByTheLenientRules) {
  // Keys that are missing keep the constructor's values; unknown keys are ignored.
  Record r = Read(R"({"Count":"12","Name":42,"Unknown":1,"ReadOnly":5})");
  EXPECT_EQ(r.Count, 12);  // a string of digits reads as a number
  EXPECT_EQ(r.Name, "42");  // a text target takes the number's text
  EXPECT_EQ(r.Ratio, 0.5);
  EXPECT_EQ(r.Colour, fixture::Colour::Red);

  r = Read(R"({"Colour":1,"Flag":1,"Big":9223372036854775807,"Ratio":2.25})");
  EXPECT_EQ(r.Colour, fixture::Colour::Green);  // ordinal 1 is the second value
  EXPECT_TRUE(r.Flag);
  EXPECT_EQ(r.Big, 9223372036854775807ull);
  EXPECT_EQ(r.Ratio, 2.25);

  r = Read(R"({"Nested":{"Level":3},"Lines":["a",2,null]})");
  EXPECT_EQ(r.Nested.Level, 3);
  EXPECT_EQ(r.Nested.Tag, "inner");
  EXPECT_EQ(r.Lines, (QStringList{"a", "2", ""}));
}

TEST(Serializers, ValuesThatDoNotConvertFail) {
  const char *bad[] = {
      R"({"Big":18446744073709551616})",  // above the unsigned 64-bit range
      R"({"Big":-1})",                     // no sign for an unsigned value
      R"({"Colour":"Green"})",             // an enumeration's name
      R"({"Count":1.5})",
      R"({"Count":4294967296})",
      R"({"Count":{}})",
      R"({"Count":true})",
      R"({"Ratio":"1.5"})",                // floating point takes only numbers
      R"({"When":"2024-07-28"})",          // no time part: day 0
      R"({"When":"2024-02-30T10:20:30.123Z"})",
      R"({"When":"2024-07-28T1x:20:30.123Z"})",
      R"({"Lines":"a"})",
  };
  for (const char *json : bad) {
    SCOPED_TRACE(json);
    EXPECT_THROW(Read(json), EConvertError);
  }
}

// A one-byte enumeration of three values takes only those, from both serializers: a
// negative, a too-wide or an undeclared number is refused and the error names the
// property; nothing is stored cut down to the low byte.
TEST(Serializers, EnumerationsTakeOnlyTheirDeclaredValues) {
  const TzyqSerializersJSON json;
  const auto lenient = [](const QByteArray &text) {
    Record r;
    DeserializeObject(Record::staticMetaObject, ParseJSON(text), &r);
    return r.Colour;
  };
  const auto strict = [&json](const QByteArray &text) {
    auto object = json.JSONToObject(ParseJSON(text), Holder::staticMetaObject);
    return qobject_cast<Holder *>(object.get())->Colour;
  };
  for (const auto &read : {std::function<fixture::Colour(const QByteArray &)>(lenient),
                           std::function<fixture::Colour(const QByteArray &)>(strict)}) {
    EXPECT_EQ(read(R"({"Colour":2})"), fixture::Colour::Blue);
    EXPECT_EQ(read(R"({"Colour":0})"), fixture::Colour::Red);
    for (const char *text : {R"({"Colour":-1})", R"({"Colour":256})", R"({"Colour":3})", R"({"Colour":255})",
                             R"({"Colour":4294967297})"}) {
      SCOPED_TRACE(text);
      try {
        read(text);
        ADD_FAILURE() << "taken";
      } catch (const EConvertError &e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Property Colour: ")) << e.what();
      }
    }
  }
  EXPECT_EQ(lenient(R"({"Colour":"1"})"), fixture::Colour::Green);  // the lenient reader takes digits in a text
  EXPECT_THROW(lenient(R"({"Colour":"3"})"), EConvertError);

  // Elements of a list of an enumeration, and a value read on its own.
  const QMetaType colours = QMetaType::fromType<QList<fixture::Colour>>();
  EXPECT_EQ(json.JSONToObject(ParseJSON("[2,0]"), colours).value<QList<fixture::Colour>>(),
            (QList<fixture::Colour>{fixture::Colour::Blue, fixture::Colour::Red}));
  EXPECT_THROW(json.JSONToObject(ParseJSON("[2,3]"), colours), EConvertError);
  EXPECT_THROW(DeserializeValue(QMetaType::fromType<fixture::Colour>(), QJsonValue(-1), QVariant()), EConvertError);
  EXPECT_EQ(DeserializeValue(QMetaType::fromType<fixture::Colour>(), QJsonValue(1), QVariant()).value<fixture::Colour>(),
            fixture::Colour::Green);
}

// Unsigned 64-bit values over their whole range, through both serializers: written
// with all their digits and read back exactly; a value with a sign is refused rather
// than wrapped round to a huge one.
TEST(Serializers, UnsignedSixtyFourBitValuesRoundTripWholeAndRefuseASign) {
  const TzyqSerializersJSON json;
  const auto lenient = [](const QByteArray &text) { return Read(text).Big; };
  const auto strict = [&json](const QByteArray &text) {
    return json.JSONToObject(ParseJSON(text), QMetaType::fromType<Record>()).value<Record>().Big;
  };
  for (const quint64 value : {quint64(0), quint64(INT64_MAX), quint64(INT64_MAX) + 1, quint64(UINT64_MAX)}) {
    SCOPED_TRACE(value);
    Record r;
    r.Big = value;
    const QByteArray digits = "\"Big\":" + QByteArray::number(value) + ",";
    const QByteArray written = SerializeObjectText(Record::staticMetaObject, &r);
    const QByteArray writtenByJSON = json.ObjectToJSString(QVariant::fromValue(r));
    EXPECT_TRUE(written.contains(digits)) << written.toStdString();
    EXPECT_TRUE(writtenByJSON.contains(digits)) << writtenByJSON.toStdString();
    EXPECT_EQ(lenient(written), value);
    EXPECT_EQ(strict(writtenByJSON), value);
  }
  for (const char *text : {R"({"Big":-1})", R"({"Big":"-1"})", R"({"Big":-9223372036854775808})",
                           R"({"Big":-18446744073709551615})", R"({"Big":18446744073709551616})"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(lenient(text), EConvertError);
    EXPECT_THROW(strict(text), EConvertError);
  }
  // The same large numbers still read as numbers where a number is wanted, and their
  // digits stand inside strings untouched.
  const Record r = Read(R"({"Ratio":18446744073709551615,"Name":"18446744073709551616 -1"})");
  EXPECT_EQ(r.Ratio, 18446744073709551615.0);
  EXPECT_EQ(r.Name, "18446744073709551616 -1");
}

TEST(Serializers, DateTimeTexts) {
  struct Case {
    const char *text;
    QDateTime expected;
  } cases[] = {
      {"2024-07-28T10:20:30.123Z", QDateTime(QDate(2024, 7, 28), QTime(10, 20, 30, 123), Qt::UTC)},
      {"2024-07-28T10:20:30.123", QDateTime(QDate(2024, 7, 28), QTime(10, 20, 30, 0), Qt::UTC)},  // no "Z"
      {"2024-07-28T10:20:30.123Z1-2-3", QDateTime(QDate(2024, 7, 28), QTime(10, 20, 30, 123), Qt::UTC)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JSONTextToDateTime(c.text), c.expected);
  }
  EXPECT_EQ(DateTimeToJSONText(cases[0].expected), "2024-07-28T10:20:30.123Z");
  EXPECT_EQ(DateTimeToJSONText(QDateTime()), "1899-12-30T00:00:00.000Z");
  EXPECT_THROW(JSONTextToDateTime(""), EConvertError);
}

TEST(Serializers, ArraysAndListClasses) {
  Record r = Read(R"({"Numbers":[1,"2",3],"Wide":[9007199254740993],"Reals":[0.5,2],"Inners":[{"Level":1},{}]})");
  EXPECT_EQ(r.Numbers, (QList<int>{1, 2, 3}));
  EXPECT_EQ(r.Wide, (QList<qint64>{9007199254740993}));
  EXPECT_EQ(r.Reals, (QList<double>{0.5, 2}));
  ASSERT_EQ(r.Inners.size(), 2);
  EXPECT_EQ(r.Inners[0].Level, 1);
  EXPECT_EQ(r.Inners[1].Level, 7);
  // An empty array leaves the list as it was.
  Record keep;
  keep.Numbers = {4};
  DeserializeObject(Record::staticMetaObject, ParseJSON(R"({"Numbers":[]})"), &keep);
  EXPECT_EQ(keep.Numbers, QList<int>{4});
  EXPECT_THROW(Read(R"({"Numbers":[1,"x"]})"), EConvertError);

  EXPECT_EQ(TArrayLoader<std::uint8_t>::LoadInt(QJsonArray{1, 2}), (QList<std::uint8_t>{1, 2}));
  EXPECT_EQ(TArrayLoader<std::uint64_t>::LoadInt64(QJsonArray{"5"}), QList<std::uint64_t>{5});

  // A list class is filled through LoadArray and written from List up to Count.
  Holder h;
  h.Items = new IntList(&h);
  DeserializeObject(Holder::staticMetaObject, ParseJSON(R"({"Items":[3,4]})"), &h);
  EXPECT_EQ(h.Items->items, (QList<int>{3, 4}));
  EXPECT_EQ(WriteJson(SerializeValue(QVariant::fromValue(h.Items))), "[3,4]");
}

TEST(Serializers, ObjectsCreateMissingChildrenThatTheirOwnerFrees) {
  auto h = JSONToObject<Holder>(ParseJSON(R"({"Title":"top","Child":{"Title":"child","Child":null}})"));
  ASSERT_TRUE(h);
  ASSERT_NE(h->Child, nullptr);
  EXPECT_EQ(h->Child->Title, "child");
  EXPECT_EQ(h->Child->parent(), h.get());
  EXPECT_EQ(h->Child->Child, nullptr);
}

TEST(Serializers, BadShapesGiveErrorsNotCrashes) {
  EXPECT_THROW(JSONToObject<Record>(ParseJSON("[1]")), EzyqSerializerError);
  EXPECT_THROW(JSONToObject<Record>(ParseJSON("\"text\"")), EzyqSerializerError);
  EXPECT_THROW(ParseJSON("{\"Count\":"), EzyqSerializerError);
  EXPECT_THROW(ParseJSON(""), EzyqSerializerError);
  EXPECT_THROW(ParseJSON(QByteArray(100000, '[') + QByteArray(100000, ']')), EzyqSerializerError);
  // Objects that hold themselves stop at a fixed depth.
  QByteArray deep;
  for (int i = 0; i < 400; ++i) deep += "{\"Child\":";
  deep += "{}" + QByteArray(400, '}');
  EXPECT_THROW(JSONToObject<Holder>(ParseJSON(deep)), EzyqSerializerError);
  // A 100 MB text value is read whole.
  const QByteArray huge = "{\"Name\":\"" + QByteArray(100 * 1024 * 1024, 'x') + "\"}";
  EXPECT_EQ(JSONToObject<Record>(ParseJSON(huge))->Name.size(), 100 * 1024 * 1024);
}

TEST(Serializers, WritesEveryReadableWritablePropertyInOrderAndReadsItBack) {
  Record r;
  r.Count = -3;
  r.Big = 1ull << 40;
  r.Colour = fixture::Colour::Blue;
  r.Flag = true;
  r.When = QDateTime(QDate(2024, 7, 28), QTime(10, 20, 30, 123), Qt::UTC);
  r.Name = QStringLiteral("caf\u00e9\n");
  r.Lines = {"x"};
  r.Numbers = {1, 2};
  r.Inners = {Inner{1, "a"}};
  EXPECT_EQ(SerializeObjectText(Record::staticMetaObject, &r),
            R"({"Count":-3,"Big":1099511627776,"Colour":2,"Flag":1,"When":"2024-07-28T10:20:30.123Z",)"
            R"("Ratio":0.5,"Name":"caf\u00E9\n","Lines":["x"],"Numbers":[1,2],"Wide":[],"Reals":[],)"
            R"("Inners":[{"Level":1,"Tag":"a"}],"Nested":{"Level":7,"Tag":"inner"}})");
  const Record back = Read(SerializeObjectText(Record::staticMetaObject, &r));
  EXPECT_EQ(back.Big, r.Big);
  EXPECT_EQ(back.Colour, r.Colour);
  EXPECT_EQ(back.When, r.When);
  EXPECT_EQ(back.Name, r.Name);
  EXPECT_EQ(back.Inners, r.Inners);
}
