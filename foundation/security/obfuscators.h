#pragma once
// The update service's texts in its hexadecimal XOR form. This hides a name from a
// casual look and nothing more: it gives no secrecy and no integrity, so nothing that
// must be trusted may rest on it (packages are trusted by their signature alone).
#include <QString>

namespace zyq::settings {
// The 16-byte XOR table as 32 hexadecimal digits.
inline constexpr const char *ObfuscationTable = "Update/ObfuscationTable";
}  // namespace zyq::settings

// The plain text of an obfuscated one: each pair of hexadecimal digits XOR the next
// table byte (the table starts again after sixteen bytes) is one character code
// (0 to 255). A last unpaired digit is ignored. TzyqUtilsStrings::EConvertError for a
// pair that is not hexadecimal.
QString DeobfuscateHexText(const QString &aText);
// The inverse, for whoever publishes control files: lower-case digits.
QString ObfuscateHexText(const QString &aText);
