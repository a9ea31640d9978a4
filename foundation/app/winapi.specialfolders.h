#pragma once
// The per-user data folder of the maker's products.
#include <QString>

// <user data folder>/zyq/<aName>, where the user data folder is $XDG_DATA_HOME
// (default ~/.local/share). When no user data folder is known the result is the
// relative path zyq/<aName>. The folder is not created here. A name holding "/" or a
// NUL character throws std::invalid_argument.
QString GetUserAppDataFolder(const QString &aName);
