/*
 * Turns query-file bytes into editor text plus the encoding they came in, and back again, so an
 * unedited file saves to the same bytes. DecodeQueryFile checks byte-order marks and refuses
 * UTF-32, as well as UTF-16 that would not round-trip. It then tries strict UTF-8 and falls back
 * to one character per byte. EncodeQueryFile writes the matching mark and encoding, and
 * CanEncodeQueryFile tells whether Latin1 can hold edited text.
 */
#include "editor/query.file.h"

#include <QFile>
#include <QStringView>

#include <algorithm>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LEBom("\xFF\xFE");
const QByteArray kUtf16BEBom("\xFE\xFF");
const QByteArray kUtf32LEBom("\xFF\xFE\x00\x00", 4);
const QByteArray kUtf32BEBom("\x00\x00\xFE\xFF", 4);

// Byte pairs to UTF-16 code units as they are, so that nothing is replaced on the way.
QString Utf16Units(QByteArrayView aBytes, bool aBigEndian) {
  // Gives half the byte count, one unit per pair, and the loop stops before an odd last byte. For
  // example, little-endian bytes 41 00 give the unit 0x0041.
  QString text(aBytes.size() / 2, Qt::Uninitialized);
  QChar *out = text.data();
  for (qsizetype i = 0; i + 1 < aBytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(aBytes[i]);
    const auto second = static_cast<unsigned char>(aBytes[i + 1]);
    *out++ = QChar(aBigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
  }
  return text;
}

QByteArray Utf16Bytes(const QString &aText, bool aBigEndian) {
  // The exact inverse of Utf16Units: each code unit, surrogates included, becomes two bytes in the
  // chosen order.
  QByteArray bytes(aText.size() * 2, Qt::Uninitialized);
  char *out = bytes.data();
  for (const QChar c : aText) {
    const auto high = static_cast<char>(c.unicode() >> 8);
    const auto low = static_cast<char>(c.unicode() & 0xFF);
    *out++ = aBigEndian ? high : low;
    *out++ = aBigEndian ? low : high;
  }
  return bytes;
}

// A refusal has empty text and the default encoding; a non-empty Refusal is what marks it.
TQueryFileText Refused(const QString &aReason) { return {QString(), TQueryFileEncoding::Utf8, aReason}; }

TQueryFileText DecodeUtf16(const QByteArray &aBytes, TQueryFileEncoding aEncoding) {
  // Either fault would change the file when it is written back as UTF-16, and read as
  // single bytes it would fill the editor with every other character a NUL.
  if (aBytes.size() % 2 != 0)
    return Refused(QStringLiteral("It is marked as UTF-16 text but has an odd number of bytes, so it cannot be "
                                  "saved back unchanged."));
  // sliced(2) drops the two-byte mark, so it never reaches the text.
  const QString text = Utf16Units(QByteArrayView(aBytes).sliced(2), aEncoding == TQueryFileEncoding::Utf16BE);
  // Lone surrogates pass through Utf16Units untouched, so validity is checked on the result.
  if (!QStringView(text).isValidUtf16())
    return Refused(QStringLiteral("It is marked as UTF-16 text but holds a broken character (an unpaired "
                                  "surrogate), so it cannot be saved back unchanged."));
  return {text, aEncoding, QString()};
}

// Valid UTF-8 is exactly what reads back to the same bytes.
bool DecodeUtf8(const QByteArray &aBytes, QString &aText) {
  // fromUtf8 turns invalid sequences into replacement characters, which encode back to different
  // bytes, so a mismatch means the input was not valid UTF-8.
  aText = QString::fromUtf8(aBytes);
  return aText.toUtf8() == aBytes;
}

}  // namespace

QStringList QueryTextLines(const QString &aText) {
  QString text = aText;
  // CRLF is handled before lone CR, since the other order would turn each CRLF into two breaks.
  // For example, "a\r\nb\n" becomes "a\nb\n", then the lines "a" and "b".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  // Empty text has no lines, while a lone line break gives one empty line.
  if (text.isEmpty()) return {};
  if (text.endsWith(QChar('\n'))) text.chop(1);
  return text.split(QChar('\n'));
}

TQueryFileEncoding QueryFileEncodingOf(const QString &aFileName) {
  QFile file(aFileName);
  if (aFileName.isEmpty() || !file.open(QIODevice::ReadOnly)) return TQueryFileEncoding::Utf8;
  const TQueryFileText content = DecodeQueryFile(file.readAll());
  // A file that would be refused reports UTF-8, as does a file that cannot be opened.
  return content.Refusal.isEmpty() ? content.Encoding : TQueryFileEncoding::Utf8;
}

TQueryFileText DecodeQueryFile(const QByteArray &aBytes) {
  // A UTF-32 mark first: its little-endian form begins like UTF-16's.
  if (aBytes.startsWith(kUtf32LEBom) || aBytes.startsWith(kUtf32BEBom))
    return Refused(QStringLiteral("It is UTF-32 text, which the editor cannot hold unchanged; only UTF-8, "
                                  "UTF-16 and single-byte text files can be opened."));
  if (aBytes.startsWith(kUtf16LEBom)) return DecodeUtf16(aBytes, TQueryFileEncoding::Utf16LE);
  if (aBytes.startsWith(kUtf16BEBom)) return DecodeUtf16(aBytes, TQueryFileEncoding::Utf16BE);
  QString text;
  if (aBytes.startsWith(kUtf8Bom)) {
    // A marked file whose remaining bytes are not valid UTF-8 falls through to Latin1, with the
    // mark bytes kept as characters.
    if (DecodeUtf8(aBytes.mid(kUtf8Bom.size()), text))
      return {text, TQueryFileEncoding::Utf8Bom, QString()};
  } else if (DecodeUtf8(aBytes, text)) {
    return {text, TQueryFileEncoding::Utf8, QString()};
  }
  // Single bytes, each its own character: every file reads this way and writes back
  // the same.
  return {QString::fromLatin1(aBytes), TQueryFileEncoding::Latin1, QString()};
}

bool CanEncodeQueryFile(const QString &aText, TQueryFileEncoding aEncoding) {
  if (aEncoding != TQueryFileEncoding::Latin1) return true;
  // Checks code units, so any character outside the basic plane, stored as two surrogates, also
  // fails.
  return std::all_of(aText.cbegin(), aText.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

QByteArray EncodeQueryFile(const QString &aText, TQueryFileEncoding aEncoding) {
  switch (aEncoding) {
    case TQueryFileEncoding::Utf8Bom: return kUtf8Bom + aText.toUtf8();
    case TQueryFileEncoding::Utf16LE: return kUtf16LEBom + Utf16Bytes(aText, false);
    case TQueryFileEncoding::Utf16BE: return kUtf16BEBom + Utf16Bytes(aText, true);
    case TQueryFileEncoding::Latin1: return aText.toLatin1();
    case TQueryFileEncoding::Utf8: break;
  }
  // Utf8 is written without a mark.
  return aText.toUtf8();
}
