#include "metadata/rdbms.metadata.Intf.h"

#include <QRegularExpression>

void SetListText(QStringList &aList, const QString &aText) {
  aList.clear();
  if (aText.isEmpty()) return;
  static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));
  aList = aText.split(kLineBreak);
  // A final line break ends the last line; it does not start another one.
  if (aList.size() > 1 && aList.last().isEmpty()) aList.removeLast();
}
