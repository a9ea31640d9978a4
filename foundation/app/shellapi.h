#pragma once
// Showing a file in the desktop's file manager.
#include <QString>

#include <functional>

// Asks the file manager to open the folder of an existing file with the file selected;
// true when the request was handed over.
using TShowInFileManager = std::function<bool(const QString &aAbsoluteFileName)>;

// Installs the file-manager request (an empty one restores the default, which asks
// the desktop's file manager over D-Bus and falls back to opening the folder);
// returns the previous one. Tests install their own so that nothing opens.
TShowInFileManager SetShowInFileManager(TShowInFileManager aShow);

// False when the file does not exist (nothing opens); otherwise the answer of the
// file-manager request for the file's absolute name.
bool ShowFileInExplorer(const QString &aFileName);
