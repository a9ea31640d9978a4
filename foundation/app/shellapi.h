#pragma once
// Showing a file in the desktop's file manager.
#include <QString>
#include <QStringList>

#include <functional>

// Asks the file manager to open the folder of an existing file with the file selected;
// true when the request was handed over.
using TShowInFileManager = std::function<bool(const QString &aAbsoluteFileName)>;

// Installs the file-manager request (an empty one restores the default, which asks
// the desktop's file manager over D-Bus and falls back to opening the folder);
// returns the previous one. Tests install their own so that nothing opens.
TShowInFileManager SetShowInFileManager(TShowInFileManager aShow);

// What the default request uses, replaceable so tests can watch it without a desktop:
// the program that sends the D-Bus call (empty: "dbus-send" looked up on the PATH) and
// the fallback that opens a folder (empty: the desktop's handler for the folder's URL).
struct TFileManagerCalls {
  QString DBusSend;
  std::function<bool(const QString &aFolder)> OpenFolder;
};
TFileManagerCalls SetFileManagerCalls(TFileManagerCalls aCalls);

// The arguments of the D-Bus call that asks the file manager to select a file.
QStringList FileManagerShowItemsArguments(const QString &aAbsoluteFileName);

// False when the file does not exist (nothing opens); otherwise the answer of the
// file-manager request for the file's absolute name.
bool ShowFileInExplorer(const QString &aFileName);
