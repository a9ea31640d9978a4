#pragma once
// Files that hold secrets or the user's own text (the connection list, the user
// desktop): readable by the user only, and replaced atomically so that a crash at
// any moment leaves the old file or the new one.
#include <QByteArray>
#include <QString>

namespace zyq {

// Writes aData into a temporary file beside aFileName (mode 0600), flushes it to the
// disk and renames it over aFileName. False with the reason in aWhy on any error; the
// old file is then left as it was.
bool WritePrivateFile(const QString &aFileName, const QByteArray &aData, QString &aWhy);

// Removes the temporary files that interrupted saves of aFileName left beside it.
// The name part of aFileName may be a wildcard pattern ("dskdata_*.tmp") to clear
// those of a family of files at once.
void RemoveStaleSaveFiles(const QString &aFileName);

// Makes aPath with its missing parents and leaves aPath itself open to the user
// only (0700). False when it cannot.
bool MakePrivateFolder(const QString &aPath);

}  // namespace zyq
