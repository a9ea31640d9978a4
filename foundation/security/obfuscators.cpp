/*
 * Converts text to and from the update service's hexadecimal XOR form. Each character code is
 * XORed with one byte of a 16-byte table, and the table is read from the settings again on every
 * call, so a changed setting takes effect on the next call.
 */
#include "security/obfuscators.h"

#include <QByteArray>

#include <cctype>

#include "app/app.settings.h"
#include "serializers/serializers.h"

namespace {

constexpr const char *kDefaultTable = "5c1e9a07d3b2468f0e7a91c4b6d82f53";

QByteArray Table() {
  const QString hex =
      zyq::ReadSetting(QString::fromLatin1(zyq::settings::ObfuscationTable), QString::fromLatin1(kDefaultTable))
          .toString();
  QByteArray table = QByteArray::fromHex(hex.toLatin1());
  // A setting that does not decode to exactly 16 bytes falls back to the built-in table, the same
  // one used when the setting is absent.
  if (table.size() != 16) table = QByteArray::fromHex(kDefaultTable);  // a broken setting is no table
  return table;
}

}  // namespace

QString DeobfuscateHexText(const QString &aText) {
  const QByteArray table = Table();
  QString result;
  // The loop runs only while a full pair remains. For five digits, k takes the values 0 and 1, and
  // the fifth digit is never read.
  for (qsizetype k = 0; 2 * k + 1 < aText.size(); ++k) {
    const QString pair = aText.mid(2 * k, 2);
    for (const QChar c : pair)
      // Only ASCII reaches isxdigit: any other code is outside the range it takes.
      if (c.unicode() > 127 || !isxdigit(c.unicode()))
        throw TzyqUtilsStrings::EConvertError("'$" + pair.toStdString() + "' is not a valid integer value");
    // The pair has already been checked as two hexadecimal digits, so the conversion of "$" plus
    // the pair gives a value from 0 to 255.
    const int code = zyq::serializers::StrToInt(QStringLiteral("$") + pair);
    result.append(QChar(char16_t((code ^ static_cast<std::uint8_t>(table[k % 16])) & 0xFF)));
  }
  return result;
}

QString ObfuscateHexText(const QString &aText) {
  const QByteArray table = Table();
  QString result;
  for (qsizetype k = 0; k < aText.size(); ++k)
    result += QString::asprintf("%02x", (aText[k].unicode() ^ static_cast<std::uint8_t>(table[k % 16])) & 0xFF);
  return result;
}
