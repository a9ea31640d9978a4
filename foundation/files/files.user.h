#pragma once
// Files of the user's own choosing (query files, the data definitions, exports) are
// replaced whole or not at all: the new bytes reach the disk under a temporary name
// before they replace the file, and a write that fails (a full disk) is an error with
// the old file left as it was.
#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace zyq {

// Commits aFile, a QSaveFile open for writing, only when every byte written to it
// reached the disk. QSaveFile::commit() writes what its buffer still holds without
// looking at the result and replaces the file all the same (a full disk then leaves
// an empty or cut file, reported as done). False with the reason in aWhy, and then the
// temporary file is dropped and the old file stays.
bool CommitSaveFile(QSaveFile &aFile, QString &aWhy);

// Writes aData over aFileName through a QSaveFile and CommitSaveFile. The file keeps
// the permissions it had (a new one takes those the umask leaves), a link is followed
// to the file it points at, and a file the user may not write is refused. False with
// the reason in aWhy; the old file is then left as it was.
bool WriteUserFile(const QString &aFileName, const QByteArray &aData, QString &aWhy);

}  // namespace zyq
