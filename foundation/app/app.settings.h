#pragma once
// The program's own settings: one INI file beside the program ("<program>.ini").
// Built-in keys and addresses live here so that an installation can replace them;
// an absent file or key always means the built-in value, so a fresh installation
// needs no file at all.
#include <QString>
#include <QVariant>

namespace zyq {

// The program's full file name with `suffix` appended ("/opt/zelqo/zelqo-explorer"
// + ".cnn.cfg"): the program file has no extension to replace on this platform.
QString ProgramSideFileName(const QString &suffix);

// The settings file in use: the injected one, else ProgramSideFileName(".ini").
QString SettingsFileName();
// Replaces the settings file (tests); an empty name restores the default.
void SetSettingsFileName(const QString &fileName);

// The value of `key` ("Group/Name"), or `defaultValue` when the file or the key is
// absent. Safe from any thread.
QVariant ReadSetting(const QString &key, const QVariant &defaultValue);
// Whether the settings file holds `key` at all, whatever its value.
bool SettingPresent(const QString &key);

// Setting keys shared by several units.
namespace settings {
// The password cipher's 256-bit key as 64 hexadecimal digits.
inline constexpr const char *PasswordCipherKey = "Security/PasswordCipherKey";
}  // namespace settings

}  // namespace zyq
