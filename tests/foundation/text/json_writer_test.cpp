/*
 * Checks the JSON writer in two ways. AppendJsonString must turn any text into a quoted,
 * ASCII-only JSON string that Qt's own parser reads back as the same text. A JsonValue object must
 * keep its keys in the order they were first set, replace a key that is set again in its place,
 * and be written with no whitespace.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "text/json.writer.h"

TEST(JsonWriter, EscapesToPureAscii) {
  struct Case {
    QString text;
    const char *written;
  } cases[] = {
      {QStringLiteral("plain text 123"), R"("plain text 123")"},
      {QStringLiteral("a\"b\\c/d"), R"("a\"b\\c\/d")"},
      {QStringLiteral("\b\t\n\f\r"), R"("\b\t\n\f\r")"},
      {QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F), "\"\\u0001\\u001F\x7F\""},  // 127 stays as it is
      {QStringLiteral("caf\u00e9"), R"("caf\u00E9")"},
      {QStringLiteral("\u00ff\u0100\u20ac"), R"("\u00FF\u0100\u20AC")"},
      {QString::fromUtf8("\xF0\x9F\x94\x91"), R"("\uD83D\uDD11")"},  // outside the BMP: two escapes
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.written);
    QByteArray out;
    zyq::AppendJsonString(out, c.text);
    EXPECT_EQ(out, QByteArray(c.written));
    // Whatever is written reads back as the same text.
    const QJsonDocument doc = QJsonDocument::fromJson("{\"k\":" + out + "}");
    EXPECT_EQ(doc.object().value("k").toString(), c.text);
  }
}

TEST(JsonWriter, KeepsKeyOrderAndWritesCompactly) {
  zyq::JsonValue o = zyq::JsonValue::Object();
  o.Set("zeta", 1);
  o.Set("alpha", true);
  zyq::JsonValue a = zyq::JsonValue::Array();
  a.Append("x");
  a.Append(zyq::JsonValue());
  // -9007199254740993 is one beyond what a double holds exactly, so the expected text shows this
  // value is written from its 64-bit integer form.
  a.Append(std::int64_t(-9007199254740993));
  a.Append(0.1);
  o.Set("list", std::move(a));
  o.Set("empty", zyq::JsonValue::Object());
  o.Set("zeta", false);  // replaced in place
  EXPECT_EQ(zyq::WriteJson(o), QByteArray(R"({"zeta":false,"alpha":true,"list":["x",null,-9007199254740993,0.1],"empty":{}})"));
}
