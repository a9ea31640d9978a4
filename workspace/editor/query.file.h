#pragma once
// Query files as bytes: the text of a file with the encoding it came in, so that
// saving writes it back the same way.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// How a query file was encoded, so that saving keeps it.
enum class TQueryFileEncoding : std::uint8_t { Utf8, Utf8Bom, Utf16LE, Utf16BE };

// A UTF-8 or UTF-16 byte-order mark is honoured, anything else is read as UTF-8.
QString DecodeQueryFile(const QByteArray &aBytes, TQueryFileEncoding &aEncoding);
QByteArray EncodeQueryFile(const QString &aText, TQueryFileEncoding aEncoding);
// The lines of a text as a string list reads them: a final line break ends the
// last line rather than starting an empty one.
QStringList QueryTextLines(const QString &aText);
