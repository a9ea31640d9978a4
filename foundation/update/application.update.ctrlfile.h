#pragma once
// The update service's control file: what the newest release is and where its
// package lies. Read with the property serializer, so the JSON keys are the property
// names below and the enumerations travel as their ordinals.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>

#include "serializers/serializers.h"

namespace zyqupdate {
Q_NAMESPACE
// Stored as the raw byte: a value outside the list is kept, and acted on as "none".
enum TzyqApplicationUpdateNetworkType : std::uint8_t { untWAN, untLAN };
Q_ENUM_NS(TzyqApplicationUpdateNetworkType)
enum TzyqApplicationUpdatePackageType : std::uint8_t { uptZLIB, uptEXE, uptSetup };
Q_ENUM_NS(TzyqApplicationUpdatePackageType)
enum TzyqApplicationUpdateType : std::uint8_t { uatSelf, uatDownloadToFolder };
Q_ENUM_NS(TzyqApplicationUpdateType)
enum TzyqApplicationUpdateMode : std::uint8_t { umOptional, umRequired };
Q_ENUM_NS(TzyqApplicationUpdateMode)
}  // namespace zyqupdate

using namespace zyqupdate;

class TzyqApplicationUpdateControlFile {
  Q_GADGET
  Q_PROPERTY(zyqupdate::TzyqApplicationUpdateNetworkType NetworkType MEMBER FNetworkType)
  Q_PROPERTY(zyqupdate::TzyqApplicationUpdatePackageType PackageType MEMBER FPackageType)
  Q_PROPERTY(zyqupdate::TzyqApplicationUpdateType UpdateType MEMBER FUpdateType)
  Q_PROPERTY(zyqupdate::TzyqApplicationUpdateMode UpdateMode MEMBER FUpdateMode)
  Q_PROPERTY(QDateTime ReleaseDate MEMBER FReleaseDate)
  Q_PROPERTY(QString UpdateAddress MEMBER FUpdateAddress)
  Q_PROPERTY(QString FileName MEMBER FFileName)
  Q_PROPERTY(QString FileVersionStr MEMBER FFileVersionStr)
  Q_PROPERTY(quint64 FileVersionInt MEMBER FFileVersionInt)
 public:
  ZYQ_SERIALIZABLE(TzyqApplicationUpdateControlFile)

  QString FFileName;  // obfuscated, without ".dat"
  quint64 FFileVersionInt = 0;
  QDateTime FReleaseDate;
  QString FFileVersionStr;
  QString FUpdateAddress;  // obfuscated base address, or of "@default"
  TzyqApplicationUpdateNetworkType FNetworkType = untWAN;
  TzyqApplicationUpdatePackageType FPackageType = uptZLIB;
  TzyqApplicationUpdateType FUpdateType = uatSelf;
  TzyqApplicationUpdateMode FUpdateMode = umOptional;
};

// The states the update thread reports to the main window.
enum TzyqApplicationUpdateState : std::uint8_t {
  ausNone,
  ausAvailable,
  ausAvailableCritical,
  ausDownloading,
  ausDownloaded,
  ausCopying,
  ausCopied,
  ausRestart,
  ausNotAvailable,
};

// Messages between the main window and the update thread.
inline constexpr std::uint32_t WM_APPUPDATE_STATE = 0x8100;            // to the window: lParam a state
inline constexpr std::uint32_t WM_APPUPDATE_CHECK = 0x8101;            // lParam 1 forces the check
inline constexpr std::uint32_t WM_APPUPDATE_DOWNLOAD = 0x8102;
inline constexpr std::uint32_t WM_APPUPDATE_INSTALL = 0x8103;
inline constexpr std::uint32_t WM_APPUPDATE_DOWNLOADINSTALL = 0x8104;
// To the window after every forced check, whatever it found (lParam 1 when the
// control file was read): the command that asked for it can be offered again.
inline constexpr std::uint32_t WM_APPUPDATE_CHECKED = 0x8105;
