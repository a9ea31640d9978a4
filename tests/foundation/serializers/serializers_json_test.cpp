/*
 * Tests the JSON serializer in both directions. Objects are written from their Qt properties and
 * parsed back through a meta-object or a meta-type. It covers nothing to write, scalar and nested
 * properties, lists and value classes, and JSON that does not match the target type. A TzyqDataset
 * is round-tripped with one field of every listed type plus a row of nulls, and unlisted types or
 * values that do not fit must fail. Reading returns an owning pointer, so each test reaches the
 * object through get() and qobject_cast.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include "foundation/serializers/serializer_fixtures.h"

using dbc::FieldType;
using zyq::serializers::ParseJSON;

namespace {

// One field of every type the dataset form has, two rows of values and a row of nulls.
dbc::Dataset EveryType() {
  struct F {
    const char *name;
    FieldType type;
  } fields[] = {
      {"s", FieldType::ftString},       {"fc", FieldType::ftFixedChar},     {"ws", FieldType::ftWideString},
      {"fw", FieldType::ftFixedWideChar}, {"g", FieldType::ftGuid},         {"i16", FieldType::ftSmallint},
      {"i32", FieldType::ftInteger},    {"w", FieldType::ftWord},           {"ai", FieldType::ftAutoInc},
      {"i64", FieldType::ftLargeint},   {"lw", FieldType::ftLongWord},      {"i8", FieldType::ftShortint},
      {"u8", FieldType::ftByte},        {"b", FieldType::ftBoolean},        {"f", FieldType::ftFloat},
      {"cur", FieldType::ftCurrency},   {"ext", FieldType::ftExtended},     {"sg", FieldType::ftSingle},
      {"d", FieldType::ftDate},         {"t", FieldType::ftTime},           {"dt", FieldType::ftDateTime},
      {"ts", FieldType::ftTimeStamp},   {"by", FieldType::ftBytes},         {"vb", FieldType::ftVarBytes},
      {"bl", FieldType::ftBlob},        {"m", FieldType::ftMemo},           {"wm", FieldType::ftWideMemo},
      {"ob", FieldType::ftOraBlob},
  };
  std::vector<dbc::FieldDef> defs;
  for (const F &f : fields) defs.push_back(dbc::FieldDef{f.name, f.type, 10, 0, 0, false, {}});
  dbc::Dataset ds(defs);
  // Each row holds 28 texts, one per field and in field order.
  const char *rows[][28] = {
      {"abc", "x", "\xC3\xA9t\xC3\xA9", "y", "{0F8FAD5B-D9CB-469F-A165-70867728950E}", "-32768", "2147483647",
       "65535", "1", "-9223372036854775808", "4294967295", "-128", "255", "true", "0.1", "12.5", "1e300", "0.25",
       "2024-07-28", "10:20:30.123", "2024-07-28 10:20:30.123", "1969-12-31 23:59:59.999", "\x01\x02", "",
       "\x00\xFF", "memo\ntext", "w", "ob"},
      {"", "", "", "", "", "0", "0", "0", "0", "0", "0", "0", "0", "false", "-2", "0", "0", "0", "0001-01-01",
       "00:00:00", "9999-12-31 23:59:59.999", "infinity", "b", "c", "d", "e", "f", "g"},
  };
  for (auto &row : rows) {
    for (int c = 0; c < 28; ++c) {
      // Column 24 is the blob field. Its first-row literal starts with a zero byte, so read as a C
      // string it would be empty; the explicit length of 2 keeps both bytes.
      const std::string_view v = (c == 24 && row[c][0] == 0) ? std::string_view("\x00\xFF", 2) : row[c];
      // append_from_text parses each text according to its column's field type.
      ds.append_from_text(c, v);
    }
    ds.commit_row();
  }
  for (int c = 0; c < 28; ++c) ds.append_null(c);
  ds.commit_row();
  return ds;
}

}  // namespace

TEST(SerializersJSON, NoObjectIsNoValue) {
  TzyqSerializersJSON s;
  // A null object, an empty QVariant and a QVariant holding a null Holder pointer each give an
  // empty result.
  EXPECT_FALSE(s.ObjectToJSON(static_cast<const QObject *>(nullptr)));
  EXPECT_FALSE(s.ObjectToJSON(QVariant()));
  EXPECT_FALSE(s.ObjectToJSON(QVariant::fromValue(static_cast<Holder *>(nullptr))));
  EXPECT_TRUE(s.ObjectToJSString(QVariant()).isEmpty());
}

TEST(SerializersJSON, WritesPropertiesByTheirJsonTypesAndReadsThemBack) {
  TzyqSerializersJSON s;
  Holder h;
  h.Title = "top";
  h.Active = true;
  h.Colour = fixture::Colour::Blue;
  h.Price = TzyqCurrency::FromValue(12.5);
  h.Id = QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}");
  // With UTC the written time ends in Z and keeps its milliseconds.
  h.When = QDateTime(QDate(2024, 7, 28), QTime(10, 20, 30, 123), Qt::UTC);
  // This value is one below -2^53, which is -9007199254740992, so a double could not hold it. The
  // exact digits in the text show it was written as an integer.
  h.Total = -9007199254740993;
  h.Tags = {"a", "b"};
  h.Child = new Holder(&h);
  h.Child->Title = "child";
  const QByteArray text = s.ObjectToJSString(&h);
  // Keys appear in the order the properties are declared, and the enum is written as its number.
  EXPECT_TRUE(text.startsWith(R"({"Title":"top","Active":true,"Colour":2,"Price":12.5,)"
                              R"("Id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}","When":"2024-07-28T10:20:30.123Z",)"
                              R"("Total":-9007199254740993,"Tags":["a","b"],"Child":{"Title":"child",)"))
      << text.toStdString();

  auto back = s.JSONToObject(ParseJSON(text), Holder::staticMetaObject);
  auto *b = qobject_cast<Holder *>(back.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Title, h.Title);
  EXPECT_TRUE(b->Active);
  EXPECT_EQ(b->Colour, h.Colour);
  EXPECT_EQ(b->Price, h.Price);
  EXPECT_EQ(b->Id, h.Id);
  EXPECT_EQ(b->When, h.When);
  EXPECT_EQ(b->Total, h.Total);
  EXPECT_EQ(b->Tags, h.Tags);
  ASSERT_NE(b->Child, nullptr);
  EXPECT_EQ(b->Child->Title, "child");
  EXPECT_EQ(b->Items, nullptr);  // written as null, read as nothing
}

TEST(SerializersJSON, ListsAndValueClasses) {
  TzyqSerializersJSON s;
  // A QStringList is written as a plain JSON array.
  EXPECT_EQ(zyq::WriteJson(*s.ObjectToJSON(QVariant(QStringList{"x", "y"}))), R"(["x","y"])");
  EXPECT_EQ(zyq::WriteJson(s.ArrayToJSON(QVariant::fromValue(QList<Inner>{Inner{}}))),
            R"([{"Level":7,"Tag":"inner"}])");
  EXPECT_EQ(s.JSONToObject(ParseJSON(R"(["p","q"])"), QMetaType::fromType<QStringList>()).toStringList(),
            (QStringList{"p", "q"}));
  auto list = s.JSONToObject(ParseJSON("[5,6]"), IntList::staticMetaObject);
  EXPECT_EQ(qobject_cast<IntList *>(list.get())->items, (QList<int>{5, 6}));
  // A scalar has no array form, so it raises a serializer error.
  EXPECT_THROW(s.ArrayToJSON(QVariant(5)), EzyqSerializerError);
}

TEST(SerializersJSON, WrongJsonIsAClearError) {
  TzyqSerializersJSON s;
  // Each case gives a property the wrong JSON type or form, for example Colour as a name rather
  // than a number, Total with a fraction, or an array where an object is expected.
  const char *bad[] = {
      R"({"Title":5})",           R"({"Active":"yes"})",        R"({"Total":1.5})",
      R"({"Colour":"Blue"})",     R"({"When":"2024-07-28"})",   R"({"Id":"not a guid"})",
      R"({"Tags":"a"})",          R"({"Price":"12.5"})",        R"({"Child":5})",
      R"({"Items":{"a":1}})",     R"({"Data":{"f":[],"d":1}})", R"([1])",
  };
  for (const char *json : bad) {
    SCOPED_TRACE(json);
    EXPECT_ANY_THROW(s.JSONToObject(ParseJSON(json), Holder::staticMetaObject));
    // Catching only std::runtime_error lets any exception of another type escape and fail the
    // test.
    try {
      s.JSONToObject(ParseJSON(json), Holder::staticMetaObject);
    } catch (const std::runtime_error &) {  // the project's error family, nothing else
    }
  }
}

TEST(SerializersJSON, DatasetRoundTripKeepsEveryValueAndNull) {
  TzyqSerializersJSON s;
  TzyqDataset source;
  source.LoadFromDataset(EveryType());
  // The cursor is moved off the first record, so the check below shows that writing puts it back.
  source.Next();
  const QByteArray text = s.ObjectToJSString(&source);
  EXPECT_EQ(source.RecNo(), 0);  // back on the first record
  // The field cur is at index 15, yet it is written with FieldNo 16, so field numbers in the text
  // count from 1.
  EXPECT_TRUE(text.contains(R"({"FieldNo":16,"Name":"cur","DisplayName":"cur","DataType":7,"Size":10,)"));
  EXPECT_TRUE(text.contains(R"("DataType":15,"Size":10,"Precision":0,"Required":false},{"FieldNo":27)"));
  // The currency value appears as 12.5, and 1e300 is written as 1e+300.
  EXPECT_TRUE(text.contains(R"(,12.5,1e+300,)")) << text.toStdString();
  // A date-only value is written at midnight UTC, and a time-only value is written on a fixed base
  // day.
  EXPECT_TRUE(text.contains(R"("2024-07-28T00:00:00.000Z","1899-12-30T10:20:30.123Z","2024-07-28T10:20:30.123Z")"));

  auto back = s.JSONToObject(ParseJSON(text), TzyqDataset::staticMetaObject);
  auto *ds = qobject_cast<TzyqDataset *>(back.get());
  ASSERT_NE(ds, nullptr);
  ASSERT_EQ(ds->field_count(), source.field_count());
  ASSERT_EQ(ds->row_count(), 3);
  for (int c = 0; c < ds->field_count(); ++c) {
    SCOPED_TRACE(source.field(c).name);
    EXPECT_EQ(ds->field(c).name, source.field(c).name);
    // The blob field, which holds text-stored data in the source, comes back stored as bytes.
    // Every other field keeps its storage kind.
    EXPECT_EQ(ds->storage(c), source.storage(c) == dbc::StorageKind::Text && ds->field(c).data_type == FieldType::ftBlob
                                  ? dbc::StorageKind::Bytes
                                  : source.storage(c));
    // The three rows include the row of nulls, so null flags and values are both compared.
    for (std::int64_t r = 0; r < 3; ++r) {
      EXPECT_EQ(ds->is_null(r, c), source.is_null(r, c));
      EXPECT_EQ(ds->as_string(r, c), source.as_string(r, c));
    }
  }
}

TEST(SerializersJSON, UnlistedFieldTypesFailWithTheFieldName) {
  TzyqSerializersJSON s;
  TzyqDataset ds;
  ds.CreateField(FieldType::ftInteger, "id");
  ds.CreateField(FieldType::ftBCD, "amount", 10);
  // CreateField keeps the size it is given, even for a type the serializer does not list.
  EXPECT_EQ(ds.field(1).size, 10);
  try {
    s.ObjectToJSON(&ds);
    FAIL() << "no error";
  } catch (const EzyqSerializerError &e) {
    // The message names the field, not just its type.
    EXPECT_STREQ(e.what(), "Unsuported type amount");
  }
  const auto read = [&](const char *json) { return s.JSONToObject(ParseJSON(json), TzyqDataset::staticMetaObject); };
  // A DataType code that is not listed is refused as a serializer error while reading.
  EXPECT_THROW(read(R"({"f":[{"Name":"when","DataType":49}],"d":[]})"), EzyqSerializerError);
  // A value the field type cannot hold raises a conversion error rather than a serializer error.
  EXPECT_THROW(read(R"({"f":[{"Name":"n","DataType":2}],"d":[[40000]]})"), TzyqUtilsStrings::EConvertError);
  // A row with more values than there are fields is a serializer error.
  EXPECT_THROW(read(R"({"f":[{"Name":"n","DataType":2}],"d":[[1,2]]})"), EzyqSerializerError);
  EXPECT_THROW(read(R"({"f":[{"Name":"b","DataType":15}],"d":[["**"]]})"), TzyqUtilsStrings::EConvertError);

  // A dataset property that is empty gets a new dataset of its owner.
  auto h = s.JSONToObject(ParseJSON(R"({"Data":{"f":[{"Name":"n","DataType":3}],"d":[[1],[null]]}})"),
                          Holder::staticMetaObject);
  auto *data = qobject_cast<Holder *>(h.get())->Data;
  ASSERT_NE(data, nullptr);
  // The created dataset gets the Holder as parent, so it is freed along with it.
  EXPECT_EQ(data->parent(), h.get());
  EXPECT_EQ(data->row_count(), 2);
  EXPECT_TRUE(data->is_null(1, 0));
  // EmptyDataset drops the rows but keeps the field definitions.
  data->EmptyDataset();
  EXPECT_EQ(data->row_count(), 0);
  EXPECT_EQ(data->field_count(), 1);
}
