#pragma once
// Query files as bytes: the text of a file with the encoding it came in, so that
// opening and saving a file without an edit writes the same bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// How a query file was encoded, so that saving keeps it. Latin1 holds any bytes that
// are not valid in the encoding their start suggests: each byte is one character.
enum class TQueryFileEncoding : std::uint8_t { Utf8, Utf8Bom, Utf16LE, Utf16BE, Latin1 };

struct TQueryFileText {
  QString Text;
  TQueryFileEncoding Encoding = TQueryFileEncoding::Utf8;
  // Why the file cannot be held unchanged (a sentence for the user); empty when it can.
  QString Refusal;
};

// A UTF-8 or UTF-16 byte-order mark is honoured, anything else is read as UTF-8; text
// that is not valid in that encoding is read as Latin-1. UTF-32, and UTF-16 that
// cannot be decoded exactly, are refused rather than shown as something else.
TQueryFileText DecodeQueryFile(const QByteArray &aBytes);
// The encoding the file holds now (UTF-8 when it cannot be read or would be refused):
// for text that comes back from elsewhere, such as the desktop, and is saved to it.
TQueryFileEncoding QueryFileEncodingOf(const QString &aFileName);
// False when the text holds characters the encoding cannot write (only Latin1 can).
bool CanEncodeQueryFile(const QString &aText, TQueryFileEncoding aEncoding);
QByteArray EncodeQueryFile(const QString &aText, TQueryFileEncoding aEncoding);
// The lines of a text as a string list reads them: a final line break ends the
// last line rather than starting an empty one.
QStringList QueryTextLines(const QString &aText);
