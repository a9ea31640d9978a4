#pragma once
// The texts of the "Description" box of the connection-settings dialog: one text per
// form, focused control and engine kind. Texts may mark bold passages with "[B]" and
// "[/B]"; ContextHelpToHtml turns them into label rich text.
#include <QString>

#include <stdexcept>
#include <vector>

class QWidget;

// Raised by AssignContextHelpID when the two lists differ in length.
class EAppContextHelpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TAppContextHelp {
 public:
  // The help context of the connection-settings dialog, the only form with texts.
  static constexpr int ConnectionSettingsHelpContext = 100;
  // The name of the widget property that carries a control's help context.
  static constexpr const char *HelpContextProperty = "helpContext";

  // Control i gets context i. Lists of different lengths raise "Controls and
  // ContextID array size mismatch" and assign nothing.
  void AssignContextHelpID(const std::vector<QWidget *> &aControls, const std::vector<int> &aContextIDs) const;
  // The context a control was given; 0 when none.
  static int HelpContextOf(const QWidget *aControl);

  // The text for a form, a control and a driver kind (the engine's RDBMS kind number,
  // 12 for NexusDB); empty unless the form is the connection-settings dialog.
  QString GetHelpUsingDriver(int aFormHelpContext, int aControlHelpContext, int aDriverKind) const;
};

// The process-wide instance.
TAppContextHelp &AppContextHelp();

// Help text as label rich text: HTML-escaped, "[B]"/"[/B]" as bold, line breaks kept.
QString ContextHelpToHtml(const QString &aText);
