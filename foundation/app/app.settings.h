#pragma once
// The program's own settings: one INI file beside the program ("<program>.ini").
// Built-in keys and addresses live here so that an installation can replace them;
// an absent file or key always means the built-in value, so a fresh installation
// needs no file at all.
//
// The file is read as INI files are read where its format comes from: section and
// key names without regard to letter case ("[security]" and "passwordcipherkey"
// name Security/PasswordCipherKey), values as the plain text after "=", trimmed and
// without surrounding quotes. A line that cannot be taken (bytes that are no UTF-8,
// no "=", a broken section line) is reported rather than skipped in silence.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace zyq {

// The program's full file name with `suffix` appended ("/opt/zelqo/zelqo-explorer"
// + ".cnn.cfg"): the program file has no extension to replace on this platform.
QString ProgramSideFileName(const QString &suffix);

// The settings file in use: the injected one, else ProgramSideFileName(".ini").
QString SettingsFileName();
// Replaces the settings file (tests); an empty name restores the default.
void SetSettingsFileName(const QString &fileName);

// What the settings file says of one key ("Group/Name").
struct TSettingLookUp {
  bool present = false;  // a line of the file sets it
  QString value;
  // The lines of the file that could not be taken (or why the file could not be
  // read): when the key is not present, one of them may have been meant to set it.
  QStringList unreadable;
};
TSettingLookUp LookUpSetting(const QString &key);

// The value of `key` ("Group/Name") as text, or `defaultValue` when the file or the
// key is absent. Safe from any thread.
QVariant ReadSetting(const QString &key, const QVariant &defaultValue);
// The file is read at the first look-up and again only when it has changed since
// (its size, times or inode moved, or, while its last change is too recent for the
// file system's time stamps to tell, its content). How often its content was read,
// for tests.
std::uint64_t SettingsFileContentReads();
// Why the settings file cannot be read whole, naming its lines that cannot be taken;
// empty when it can (or there is no file). For the start-up, which tells the user.
QString SettingsFileError();

// Setting keys shared by several units.
namespace settings {
// The password cipher's 256-bit key as 64 hexadecimal digits.
inline constexpr const char *PasswordCipherKey = "Security/PasswordCipherKey";
}  // namespace settings

}  // namespace zyq
