#pragma once
// The first start of the program: when there is no connection list beside the
// program yet, the user gets one that names a small sample database on the embedded
// Firebird engine (a local file, no server), so there is something to browse and query
// at once. An existing list, even an empty or damaged one, is never touched.
#include <QString>

// The sample's file name inside the data folder.
inline const QString FirstStartSampleFileName = QStringLiteral("sample.fdb");

// When aConnectionListFile does not exist: makes the sample database in aDataFolder
// (unless the file is there already, which is then kept as it is) and writes a list
// with one server entry for the embedded engine and the sample under it. True when
// nothing was needed or everything was made; otherwise false with aError, nothing is
// left half-made, and the next start tries again.
bool PrepareFirstStart(const QString &aConnectionListFile, const QString &aDataFolder, QString &aError);

// Creates the sample database file with its tables, views, procedure and rows. The
// file must not exist. False with aError (and no file) when it cannot be made.
bool CreateSampleDatabase(const QString &aFileName, QString &aError);
