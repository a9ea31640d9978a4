#pragma once
// The application's title and the version texts the about box shows, worked out once.
#include <QString>

// The application's title: the main window's caption starts with it.
inline const QString ApplicationTitle = QStringLiteral("zyq Zelqo Explorer");

class TSQLTaskVersionInfo {
 public:
  QString fVersion;  // "v" and the program's version text
  QString fBitness;  // "64bit" for a 64-bit build
  QString fWindows;  // the running system's name and version
  void Update();
};

// The program's one instance, filled on first use.
const TSQLTaskVersionInfo &SQLTaskVersionInfo();
