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

// Writes aData into a new file aFileName (mode 0600), which must not exist yet,
// without waiting for the disk: a batch of new files is made durable at once by
// SyncFileSystem before anything that names them replaces an older file. A file
// left part-way by an error is removed. False with the reason in aWhy.
bool WriteNewPrivateFile(const QString &aFileName, const QByteArray &aData, QString &aWhy);

// Waits until everything written to the file system that holds aPath is on the disk.
bool SyncFileSystem(const QString &aPath, QString &aWhy);

// Makes aPath with its missing parents and leaves aPath itself open to the user only
// (0700). The folder itself is never taken through a symbolic link, nor taken when
// another user owns it or it lies in a folder that someone else could swap it out of
// (one that others may write to and that is not sticky): a link planted there would
// otherwise let this program change a folder of the link's choice. False, with the
// reason in aWhy when given, when it cannot; nothing outside the folder is changed.
bool MakePrivateFolder(const QString &aPath, QString *aWhy = nullptr);

}  // namespace zyq
