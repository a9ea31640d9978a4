#include "query.file.h"

#include <QStringDecoder>
#include <QStringEncoder>

QStringList QueryTextLines(const QString &aText) {
  QString text = aText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  if (text.isEmpty()) return {};
  if (text.endsWith(QChar('\n'))) text.chop(1);
  return text.split(QChar('\n'));
}

QString DecodeQueryFile(const QByteArray &aBytes, TQueryFileEncoding &aEncoding) {
  if (aBytes.startsWith("\xEF\xBB\xBF")) {
    aEncoding = TQueryFileEncoding::Utf8Bom;
    return QString::fromUtf8(aBytes.mid(3));
  }
  if (aBytes.startsWith("\xFF\xFE")) {
    aEncoding = TQueryFileEncoding::Utf16LE;
    QStringDecoder d(QStringConverter::Utf16LE);
    return d(aBytes.mid(2));
  }
  if (aBytes.startsWith("\xFE\xFF")) {
    aEncoding = TQueryFileEncoding::Utf16BE;
    QStringDecoder d(QStringConverter::Utf16BE);
    return d(aBytes.mid(2));
  }
  aEncoding = TQueryFileEncoding::Utf8;
  return QString::fromUtf8(aBytes);
}

QByteArray EncodeQueryFile(const QString &aText, TQueryFileEncoding aEncoding) {
  switch (aEncoding) {
    case TQueryFileEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + aText.toUtf8();
    case TQueryFileEncoding::Utf16LE: {
      QStringEncoder e(QStringConverter::Utf16LE);
      return QByteArray("\xFF\xFE") + QByteArray(e(aText));
    }
    case TQueryFileEncoding::Utf16BE: {
      QStringEncoder e(QStringConverter::Utf16BE);
      return QByteArray("\xFE\xFF") + QByteArray(e(aText));
    }
    case TQueryFileEncoding::Utf8: break;
  }
  return aText.toUtf8();
}
