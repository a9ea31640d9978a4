/*
 * Fills the version, bitness and system texts. SQLTaskVersionInfo builds them once, on the first
 * call, in a function-local static that later calls share.
 */
#include "records/SQL.Tasks.VersionInfo.h"

#include <QSysInfo>

#include "app/application.version.h"

void TSQLTaskVersionInfo::Update() {
  fVersion = QStringLiteral("v") + GetApplicationVersionText();
  fBitness = QStringLiteral("%1bit").arg(QSysInfo::WordSize);
  fWindows = QSysInfo::prettyProductName();
}

const TSQLTaskVersionInfo &SQLTaskVersionInfo() {
  static const TSQLTaskVersionInfo info = [] {
    TSQLTaskVersionInfo i;
    i.Update();
    return i;
  }();
  return info;
}
