#include "app/application.version.h"

#include <QFile>

#include <cstring>
#include <string>

#include "version.h"

#define ZELQO_STR2(x) #x
#define ZELQO_STR(x) ZELQO_STR2(x)

namespace {

// The marker that GetFileVersion looks for in a program file. It stands in for a
// version resource: kept in the binary even though nothing references it.
__attribute__((used)) const char kVersionMarker[] =
    "ZELQO_FILE_VERSION=" ZELQO_STR(ZELQO_VERSION_MAJOR) "." ZELQO_STR(ZELQO_VERSION_MINOR) "." ZELQO_STR(
        ZELQO_VERSION_RELEASE) "." ZELQO_STR(ZELQO_VERSION_BUILD) ";";

// Parses "a.b.c.d;" at `p` (within `end`); false unless all four words are there.
bool parseWords(const char *p, const char *end, std::uint16_t words[4]) {
  for (int i = 0; i < 4; ++i) {
    unsigned long value = 0;
    const char *start = p;
    while (p < end && *p >= '0' && *p <= '9' && p - start < 5) value = value * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == start || value > 0xFFFF || p >= end) return false;
    words[i] = static_cast<std::uint16_t>(value);
    if (*p++ != (i < 3 ? '.' : ';')) return false;
  }
  return true;
}

}  // namespace

void GetFileVersion(const QString &fileName, std::uint16_t &major, std::uint16_t &minor, std::uint16_t &release,
                    std::uint16_t &build) {
  major = minor = release = build = 0;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return;
  // The key is assembled at run time; the literal copy the compiler keeps for it is
  // not followed by digits and so is never taken for the marker.
  const std::string key = std::string("ZELQO_FILE_") + "VERSION=";
  // The file is read in pieces, so a large one (an update's program) is never held
  // whole; each piece keeps the tail of the one before, long enough for a marker.
  constexpr qint64 kPiece = 1 << 20;
  const qsizetype kTail = qsizetype(key.size()) + 4 * 6;
  QByteArray data;
  for (;;) {
    const QByteArray piece = file.read(kPiece);
    const bool last = piece.isEmpty();
    data += piece;
    const char *begin = data.constData();
    const char *end = begin + data.size();
    qsizetype scanned = 0;
    for (qsizetype at = data.indexOf(key.c_str()); at >= 0; at = data.indexOf(key.c_str(), at + 1)) {
      // A marker near the end of the piece may go on in the next one.
      if (!last && data.size() - at < kTail) break;
      std::uint16_t words[4];
      if (parseWords(begin + at + key.size(), end, words)) {
        major = words[0], minor = words[1], release = words[2], build = words[3];
        return;
      }
      scanned = at + 1;
    }
    if (last) return;
    data = data.right(std::min(kTail, data.size() - scanned));
  }
}

void GetApplicationVersion(std::uint16_t &major, std::uint16_t &minor, std::uint16_t &release,
                           std::uint16_t &build) {
  (void)kVersionMarker;
  major = ZELQO_VERSION_MAJOR;
  minor = ZELQO_VERSION_MINOR;
  release = ZELQO_VERSION_RELEASE;
  build = ZELQO_VERSION_BUILD;
}

QString VersionText(std::uint16_t major, std::uint16_t minor, std::uint16_t release) {
  QString text = QString::number(major) + QLatin1Char('.') + QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0'));
  if (release >= 1 && release <= 26) {
    text += QLatin1Char(static_cast<char>('a' + release - 1));
  } else if (release > 26) {
    // Past z: upper-case letters for the number of 26s, then a lower-case one for the
    // rest (none for a remainder of 0 or 1). Past Z (702 and up) the 26s are counted
    // on as column names are, AA, AB and so on, so the text stays letters.
    QString upper;
    for (int n = release / 26; n > 0; n = (n - 1) / 26) upper.prepend(QLatin1Char(static_cast<char>('A' + (n - 1) % 26)));
    text += upper;
    const int rest = release % 26;
    if (rest >= 2) text += QLatin1Char(static_cast<char>('a' + rest - 2));
  }
  return text;
}

QString GetApplicationVersionText() {
  std::uint16_t major, minor, release, build;
  GetApplicationVersion(major, minor, release, build);
  return VersionText(major, minor, release);
}

std::int64_t VersionToInt64(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build) {
  // Hexadecimal fields of at least 2, 2, 2 and 4 digits, read back as one number: a
  // minor or release word above 255 widens its field.
  const QString hex = QStringLiteral("%1%2%3%4")
                          .arg(major, 2, 16, QLatin1Char('0'))
                          .arg(minor, 2, 16, QLatin1Char('0'))
                          .arg(release, 2, 16, QLatin1Char('0'))
                          .arg(build, 4, 16, QLatin1Char('0'));
  bool ok = false;
  const qint64 value = hex.toLongLong(&ok, 16);
  return ok ? value : 0;
}
