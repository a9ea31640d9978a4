#pragma once
// Lists the user keeps in a file (the connection list, the data definitions) are read
// whole or kept: when a load could not take all that a file holds, the next save first
// keeps the file as it stands as "<file>.bak", and the user is told so at the load.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zyq {

// Copies aFileName, as it stands, to "<aFileName>.bak" (readable by the user only,
// replaced atomically). True when the copy is made or there is no file to keep; false
// with the reason in aWhy, and then the file must not be written over.
bool KeepBackupCopy(const QString &aFileName, QString &aWhy);

// What the user is told of a load that did not take all of aFileName: aWhat names the
// list ("The connection list"), aProblems what could not be taken (the first few are
// listed), and the text ends by saying where the file is kept.
QString IncompleteLoadText(const QString &aWhat, const QString &aFileName, const QStringList &aProblems);

// Whether aFileName stands there but cannot be opened for reading (no permission to,
// or no plain file). No copy of such a file can be kept, so no save writes over it.
bool KeptFileUnreadable(const QString &aFileName);

// What the user is told of a list whose file cannot be read (aWhy): it is left as it
// is, no change is saved over it while it cannot be read, and once it can be, the next
// save keeps it as "<file>.bak" first.
QString UnreadableListText(const QString &aWhat, const QString &aFileName, const QString &aWhy);

}  // namespace zyq
