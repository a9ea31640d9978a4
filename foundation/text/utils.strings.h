#pragma once
// Text, hexadecimal and number helpers. Positions in texts count from 1.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QPair>
#include <QVariantList>

#include <cstdint>
#include <stdexcept>

class TzyqUtilsStrings {
public:
  TzyqUtilsStrings() = delete;

  // A text that does not convert to the number, time or digits asked for.
  class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
  };

  // Takes the first part from aStartMarker to the next aEndMarker out of
  // aExpression (both markers are removed from it); aExtractedString gets the
  // part with or without its markers. False, and nothing changed, when there is
  // no such part or it is empty.
  static bool ExtractStringBetween(QString &aExpression, QChar aStartMarker, QChar aEndMarker,
                                   QString &aExtractedString, bool aExcludeMarkers);
  // Upper-case hexadecimal digits, two per byte, optionally after "0x".
  static void ByteArrayToHexString(const QByteArray &aByteArray, QString &aHexString, bool aIncludePrefix);

  // Writes the two lower-case digits of aByte at aPosition and aPosition + 1 of
  // aHex; std::out_of_range when aHex is not that long.
  static void ByteToHex(std::uint8_t aByte, QByteArray &aHex, int aPosition);

  static QString ExtractDelimitedString(QString &aExpr, QChar aDelimiter);
  // hhmmss: throws EConvertError on bad digits or an impossible time.
  static QTime ExtractDelimitedTime(QString &aExpr, QChar aDelimiter);
  static int ExtractDelimitedInteger(QString &aExpr, QChar aDelimiter);
  static int ExtractDelimitedInteger(QString &aExpr, QChar aDelimiter, int aDefault);
  static std::int64_t ExtractDelimitedInt64(QString &aExpr, QChar aDelimiter);
  static std::int64_t ExtractDelimitedInt64(QString &aExpr, QChar aDelimiter, std::int64_t aDefault);
  static double ExtractDelimitedDouble(QString &aExpr, QChar aDelimiter);
  static double ExtractDelimitedDouble(QString &aExpr, QChar aDelimiter, double aDefault);
  static bool ExtractFixedString(QString &aExpr, int aLen, QString &aResult);
  static QString ExtractNumeric(QString &aExpr);

  static QString GetStringBetween(const QString &aExpression, QChar aStartMarker, QChar aEndMarker,
                                  bool aExcludeMarkers);
  static QString GetStringBetween(const QString &aExpression, const QString &aStartMarker,
                                  const QString &aEndMarker, bool aExcludeMarkers);

  static QString Coalesce(const QStringList &aArray);
  static QString ConcatStrings(QChar aDelimiter, const QStringList &aStringArray);
  static void CopyStr(const char16_t *aSource, QString &aDest);
  // Replaces the list by the elements, each with its index as the item's object;
  // the list is rebuilt aside and swapped in, so nobody sees it half filled.
  static void ArrayToList(const QStringList &aArray, QList<QPair<QString, int>> &aList);
  // One text value per element, ready to be handed out as a list of format arguments.
  static QVariantList ArrayToOpenArray(const QStringList &aArray);
  static QString lPad(const QString &aStr, QChar aCh, int aLen);
  static QString lPadInt(std::int64_t aInt, QChar aCh, int aLen);
  static QString MD5(const QString &aString);
  static QStringList SplitString(const QString &aStr, QChar atChar);
  static bool StartWith(const QString &aText, const QString &aFind);
  static bool StringHasChars(const QString &aExpr, const QString &aCharsToLookFor);
  // Accented letters become their plain letters; other characters outside
  // US-ASCII become "?".
  static QString StripAccents(const QString &aStr);
  // aInValidChars lists the 8-bit characters to drop.
  static QString StripChars(const QString &aStr, const QByteArray &aInValidChars);
  static QByteArray StripChars(const QByteArray &aStr, const QByteArray &aInValidChars);
  // Two digits per byte, after an optional "0x"; EConvertError on anything else
  // (a character that is no hexadecimal digit, an odd number of digits).
  static void HexStringToByteArray(const QString &aHexString, QByteArray &aByteArray);
  static bool IsInteger(const QString &aStr);
  static bool IsInteger(const QByteArray &aStr);
  static bool IsInteger(const QString &aStr, int &aValue);
  static QString NormalizeSpacesInString(const QString &aStr);
  static bool IsValidHex(const QString &aHexValue);
  static QString HexToBin(const QString &HexValue);
  static bool IsValidBin(const QString &aBinValue);
  static QString BinToHex(const QString &aBinValue);
  static QString BytesToKBytes(std::uint64_t aBytes);
  static QString BytesToKBytesN(std::uint64_t aBytes);
  static QString ConvertDecimalToString(double aDouble);
  static QString ListOfStringToCSV(const QStringList &aList, const QString &aPrefix, const QString &aSuffix);

  // The text without the spaces and control characters (code points up to 32) at
  // both ends; unlike QString::trimmed, other Unicode spaces are kept.
  static QString TrimControls(const QString &aText);
};
