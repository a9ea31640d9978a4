#pragma once
// The one look of every window: the Fusion style with a fixed light palette and
// smooth, pixel-wise scrolling in every item view, set for the whole application as
// soon as the module exists (before the first window).
#include <QObject>
#include <QString>

#include <cstdint>

enum TScrollbarMode : std::uint8_t { sbmDefault, sbmClassic, sbmTouch, sbmHybrid };
enum TScrollMode : std::uint8_t { scmDefault, scmClassic, scmSmooth };

// The settings of a skin as forms and look-and-feels name them.
struct TSkinSettings {
  bool NativeStyle = false;
  TScrollbarMode ScrollbarMode = sbmClassic;
  TScrollMode ScrollMode = scmSmooth;
  QString SkinName = QStringLiteral("TheBezier");
};

class TdmSkinController : public QObject {
  Q_OBJECT
 public:
  explicit TdmSkinController(QObject *aOwner = nullptr);
  ~TdmSkinController() override;

  const TSkinSettings SkinController;

  // Installs the skin's style and palette on the running application.
  static void ApplySkin(const TSkinSettings &aSkin);
};

extern TdmSkinController *dmSkinController;
