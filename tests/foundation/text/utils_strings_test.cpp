// Text, hexadecimal and number helpers.
#include "text/utils.strings.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

using S = TzyqUtilsStrings;

// With exclusion on, each call returns the inner text and removes the whole bracketed part,
// brackets included. The loop stops once no pair is left. Removing "[b]" and "[d]" keeps the
// spaces around them, hence the doubled spaces.
TEST(UtilsStrings, ExtractStringBetweenCollectsEveryBracketedPartInOrder) {
  QString text = QStringLiteral("a [b] c [d] e");
  QString part;
  QStringList parts;
  while (S::ExtractStringBetween(text, QLatin1Char('['), QLatin1Char(']'), part, true)) parts << part;
  EXPECT_EQ(parts, (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
  EXPECT_EQ(text, QStringLiteral("a  c  e"));
}

TEST(UtilsStrings, ExtractStringBetweenLeavesEverythingWhenItFails) {
  struct Case {
    const char *text;
    bool exclude;
    bool result;
    const char *part;  // what aExtractedString holds afterwards
    const char *rest;
  };
  // A closing mark before the opening one, an empty pair with exclusion on, or a lone opening mark
  // makes the call fail and leave both strings untouched. "[]" with exclusion off succeeds,
  // because the part then keeps the marks and is not empty.
  const Case cases[] = {
      {"x] y [z", true, false, "unchanged", "x] y [z"},
      {"[]", true, false, "unchanged", "[]"},
      {"[]", false, true, "[]", ""},
      {"no markers", true, false, "unchanged", "no markers"},
      {"[open only", false, false, "unchanged", "[open only"},
      {"p [q] r", false, true, "[q]", "p  r"},
  };
  for (const Case &c : cases) {
    QString text = QString::fromLatin1(c.text);
    // Preset, so a failed call that leaves the output alone can be told apart from one that writes
    // an empty string.
    QString part = QStringLiteral("unchanged");
    EXPECT_EQ(S::ExtractStringBetween(text, QLatin1Char('['), QLatin1Char(']'), part, c.exclude), c.result) << c.text;
    EXPECT_EQ(part, QString::fromLatin1(c.part)) << c.text;
    EXPECT_EQ(text, QString::fromLatin1(c.rest)) << c.text;
  }
}

TEST(UtilsStrings, HexTexts) {
  QString hex = QStringLiteral("stale");
  // The output is overwritten, not appended to. Digits are uppercase, and the "0x" prefix appears
  // whenever it is asked for, so empty input gives "0x".
  S::ByteArrayToHexString(QByteArray("\x00\xAB\xFF", 3), hex, true);
  EXPECT_EQ(hex, QStringLiteral("0x00ABFF"));
  S::ByteArrayToHexString(QByteArray("\x00\xAB\xFF", 3), hex, false);
  EXPECT_EQ(hex, QStringLiteral("00ABFF"));
  S::ByteArrayToHexString(QByteArray(), hex, true);
  EXPECT_EQ(hex, QStringLiteral("0x"));
  S::ByteArrayToHexString(QByteArray(), hex, false);
  EXPECT_EQ(hex, QString());

  QByteArray lower("..xx");
  // The position is one-based: 3 writes two lowercase digits into indexes 2 and 3. Position 4
  // would need index 4, past the end of the four bytes, so it throws.
  S::ByteToHex(0xAB, lower, 3);
  EXPECT_EQ(lower, QByteArray("..ab"));
  EXPECT_THROW(S::ByteToHex(1, lower, 4), std::out_of_range);

  QByteArray bytes;
  // Accepts a "0x" prefix and either case of letters.
  S::HexStringToByteArray(QStringLiteral("0x00abFF"), bytes);
  EXPECT_EQ(bytes, QByteArray("\x00\xAB\xFF", 3));
  EXPECT_THROW(S::HexStringToByteArray(QStringLiteral("0g"), bytes), S::EConvertError);
  EXPECT_THROW(S::HexStringToByteArray(QStringLiteral("abc"), bytes), S::EConvertError);
  // The throwing calls left the earlier result in place.
  EXPECT_EQ(bytes, QByteArray("\x00\xAB\xFF", 3));

  // Each hex digit becomes four bits: A is 1010 and 1 is 0001. Nine bits group from the right as
  // 1, 0000, 0001, giving "101" without a leading zero.
  EXPECT_EQ(S::HexToBin(QStringLiteral("A1")), QStringLiteral("10100001"));
  EXPECT_EQ(S::BinToHex(QStringLiteral("100000001")), QStringLiteral("101"));
  try {
    S::HexToBin(QStringLiteral("xy"));
    FAIL();
  } catch (const S::EConvertError &e) {
    EXPECT_STREQ(e.what(), "Invalid hex : xy");
  }
  try {
    S::BinToHex(QStringLiteral("102"));
    FAIL();
  } catch (const S::EConvertError &e) {
    EXPECT_STREQ(e.what(), "Invalid bin : 102");
  }
  // An empty string counts as neither valid hex nor valid binary.
  EXPECT_FALSE(S::IsValidHex(QString()));
  EXPECT_FALSE(S::IsValidBin(QString()));
}

TEST(UtilsStrings, SplittingAndJoining) {
  // Empty fields are kept, including a trailing one, and an empty input yields one empty field.
  EXPECT_EQ(S::SplitString(QStringLiteral("a,,b,"), QLatin1Char(',')),
            (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
  EXPECT_EQ(S::SplitString(QString(), QLatin1Char(',')).size(), 1);
  EXPECT_EQ(S::ListOfStringToCSV({QStringLiteral("a")}, QStringLiteral("("), QStringLiteral(")")),
            QStringLiteral("(a)"));
  // The prefix and suffix wrap the whole joined text, with items separated by ", ". An empty list
  // gives an empty string, not "()".
  EXPECT_EQ(S::ListOfStringToCSV({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("("),
                                 QStringLiteral(")")),
            QStringLiteral("(a, b)"));
  EXPECT_EQ(S::ListOfStringToCSV({}, QStringLiteral("("), QStringLiteral(")")), QString());
  // Returns the first entry that is not blank after trimming, in its trimmed form: "  " and the
  // null string are skipped, and " x " gives "x".
  EXPECT_EQ(S::Coalesce({QStringLiteral("  "), QString(), QStringLiteral(" x "), QStringLiteral("y")}),
            QStringLiteral("x"));
  // Only runs of spaces collapse. The tab stays, so "b \t  c" becomes "b \t c".
  EXPECT_EQ(S::NormalizeSpacesInString(QStringLiteral("a   b \t  c")), QStringLiteral("a b \t c"));
  EXPECT_EQ(S::lPad(QStringLiteral("7"), QLatin1Char('0'), 3), QStringLiteral("007"));
  // Pads only. Text already longer than the width comes back whole.
  EXPECT_EQ(S::lPad(QStringLiteral("1234"), QLatin1Char('0'), 3), QStringLiteral("1234"));
}

TEST(UtilsStrings, ArraysBecomeIndexedListsAndTextArguments) {
  const QStringList array{QStringLiteral("b"), QString(), QStringLiteral("a")};
  QList<QPair<QString, int>> list{{QStringLiteral("old"), 9}};
  // Replaces the list's contents, pairing each string, empty ones included, with its index.
  S::ArrayToList(array, list);  // what was there goes
  EXPECT_EQ(list, (QList<QPair<QString, int>>{{QStringLiteral("b"), 0}, {QString(), 1}, {QStringLiteral("a"), 2}}));
  S::ArrayToList({}, list);
  EXPECT_TRUE(list.isEmpty());

  const QVariantList args = S::ArrayToOpenArray({QStringLiteral("%2"), QStringLiteral("7")});
  ASSERT_EQ(args.size(), 2);
  // Numeric-looking text such as "7" is still stored as a QString.
  for (const QVariant &v : args) EXPECT_EQ(v.metaType(), QMetaType::fromType<QString>());  // texts, also "7"
  // The multi-argument arg fills all markers in one pass, so the "%2" passed in as a value is not
  // replaced again.
  EXPECT_EQ(QStringLiteral("[%1|%2]").arg(args[0].toString(), args[1].toString()), QStringLiteral("[%2|7]"));
  EXPECT_TRUE(S::ArrayToOpenArray({}).isEmpty());
}

TEST(UtilsStrings, ExtractingDelimitedParts) {
  // Fields are taken from the front, one per call. " 42 " is trimmed to 42. "x" fails and returns
  // the given default -1 but is consumed. "123456" reads as 12:34:56. "9999999999" needs 64 bits.
  // "bad", with no default given, throws and is consumed, leaving the text empty.
  QString expr = QStringLiteral(" 42 ;x;123456;2.5;9999999999;bad");
  EXPECT_EQ(S::ExtractDelimitedInteger(expr, QLatin1Char(';')), 42);
  EXPECT_EQ(S::ExtractDelimitedInteger(expr, QLatin1Char(';'), -1), -1);
  EXPECT_EQ(S::ExtractDelimitedTime(expr, QLatin1Char(';')), QTime(12, 34, 56));
  EXPECT_DOUBLE_EQ(S::ExtractDelimitedDouble(expr, QLatin1Char(';')), 2.5);
  EXPECT_EQ(S::ExtractDelimitedInt64(expr, QLatin1Char(';')), 9999999999LL);
  EXPECT_THROW(S::ExtractDelimitedInteger(expr, QLatin1Char(';')), S::EConvertError);
  EXPECT_TRUE(expr.isEmpty());

  QString time = QStringLiteral("126000");
  // Minute 60 makes "126000" an invalid time.
  EXPECT_THROW(S::ExtractDelimitedTime(time, QLatin1Char(';')), S::EConvertError);

  QString digits = QStringLiteral("ab12cd34");
  // Takes the first run of digits and removes everything up to and including it. With no digits,
  // the text stays as it was.
  EXPECT_EQ(S::ExtractNumeric(digits), QStringLiteral("12"));
  EXPECT_EQ(digits, QStringLiteral("cd34"));
  QString none = QStringLiteral("abc");
  EXPECT_EQ(S::ExtractNumeric(none), QString());
  EXPECT_EQ(none, QStringLiteral("abc"));

  QString fixed = QStringLiteral("abcdef");
  QString head;
  EXPECT_TRUE(S::ExtractFixedString(fixed, 4, head));
  EXPECT_EQ(head, QStringLiteral("abcd"));
  // Only two characters remain, so asking for three fails, clears the output, and leaves the text
  // as it was.
  EXPECT_FALSE(S::ExtractFixedString(fixed, 3, head));
  EXPECT_EQ(head, QString());
  EXPECT_EQ(fixed, QStringLiteral("ef"));
}

TEST(UtilsStrings, GetStringBetweenLeavesTheText) {
  const QString text = QStringLiteral("x <a> <b>");
  // Only the first pair is returned, and the text is not changed.
  EXPECT_EQ(S::GetStringBetween(text, QLatin1Char('<'), QLatin1Char('>'), true), QStringLiteral("a"));
  EXPECT_EQ(S::GetStringBetween(text, QLatin1Char('<'), QLatin1Char('>'), false), QStringLiteral("<a>"));
  EXPECT_EQ(S::GetStringBetween(QStringLiteral("<<x>>"), QStringLiteral("<<"), QStringLiteral(">>"), true),
            QStringLiteral("x"));
  // A closing marker before the opening one gives an empty result.
  EXPECT_EQ(S::GetStringBetween(QStringLiteral(">>x<<"), QStringLiteral("<<"), QStringLiteral(">>"), true),
            QString());
}

TEST(UtilsStrings, TrimControlsDropsSpacesAndControlsButNoOtherSpaces) {
  // Strips characters at or below space from both ends. Inner spaces stay, and U+00A0, which lies
  // above that range, is kept.
  EXPECT_EQ(S::TrimControls(QString::fromUtf8("\t\x01 a b\r\n\x1f")), QStringLiteral("a b"));
  EXPECT_EQ(S::TrimControls(QString::fromUtf8("\u00a0a\u00a0")), QString::fromUtf8("\u00a0a\u00a0"));
  EXPECT_EQ(S::TrimControls(QStringLiteral(" \n ")), QString());
}

TEST(UtilsStrings, SmallPredicatesAndConversions) {
  // The one-argument form accepts digits only, with no sign, and an empty input is false. The form
  // with an output accepts a sign and writes the value.
  EXPECT_TRUE(S::IsInteger(QStringLiteral("0123")));
  EXPECT_FALSE(S::IsInteger(QStringLiteral("-1")));
  EXPECT_FALSE(S::IsInteger(QByteArray()));
  int value = 5;
  EXPECT_TRUE(S::IsInteger(QStringLiteral("-17"), value));
  EXPECT_EQ(value, -17);
  EXPECT_FALSE(S::IsInteger(QStringLiteral("9x"), value));
  // An empty prefix always matches, and the comparison is case-sensitive.
  EXPECT_TRUE(S::StartWith(QStringLiteral("abc"), QString()));
  EXPECT_FALSE(S::StartWith(QStringLiteral("abc"), QStringLiteral("A")));
  EXPECT_TRUE(S::StringHasChars(QStringLiteral("a;b"), QStringLiteral(",;")));
  // Removes only the listed characters; the character outside Latin-1 stays.
  EXPECT_EQ(S::StripChars(QStringLiteral("a-b_c\u0100"), QByteArray("-_")), QStringLiteral("abc\u0100"));
  EXPECT_EQ(S::StripAccents(QStringLiteral("Conexão é útil")), QStringLiteral("Conexao e util"));
  EXPECT_EQ(S::MD5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_EQ(S::ConvertDecimalToString(-1.5), QStringLiteral("-1.500000"));

  // The byte texts follow the default locale, so it is set to C first and restored at the end for
  // later tests.
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(S::BytesToKBytes(500), QStringLiteral("500.000 Bytes"));
  EXPECT_EQ(S::BytesToKBytes(3 * 1024 * 1024), QStringLiteral(" 3.000 MBytes"));
  // UINT64_MAX is just under 2^64, and 2^64 / 2^60 is 16 in exabyte units.
  EXPECT_EQ(S::BytesToKBytes(UINT64_MAX), QStringLiteral("16.000 EByte"));
  EXPECT_EQ(S::BytesToKBytesN(2500), QStringLiteral("2 KBytes"));
  EXPECT_EQ(S::BytesToKBytesN(3500), QStringLiteral("4 KBytes"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Under the German locale, the decimal separator becomes a comma.
  EXPECT_EQ(S::BytesToKBytes(2048), QStringLiteral(" 2,000 KBytes"));
  QLocale::setDefault(QLocale::c());
}

}  // namespace
