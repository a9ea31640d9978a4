#pragma once
// Version words of a program file and the two forms the program shows and compares.
#include <QString>

#include <cstdint>

struct TzyqVersion {
  std::uint16_t major = 0, minor = 0, release = 0, build = 0;
};

// The version words embedded in a program file built by this project; 0.0.0.0 for a
// file without them (or no file at all).
void GetFileVersion(const QString &fileName, std::uint16_t &major, std::uint16_t &minor, std::uint16_t &release,
                    std::uint16_t &build);
// The running program's own version (from the build).
void GetApplicationVersion(std::uint16_t &major, std::uint16_t &minor, std::uint16_t &release,
                           std::uint16_t &build);
// "1.05c": major, two-digit minor, release as a letter.
QString VersionText(std::uint16_t major, std::uint16_t minor, std::uint16_t release);
QString GetApplicationVersionText();
std::int64_t VersionToInt64(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build);
