/*
 * Maps a form, a focused control and an engine kind to a help text for the connection-settings
 * dialog, and stores each control's help context as a widget property. AssignContextHelpID tags
 * controls, HelpContextOf reads the tag back, and GetHelpUsingDriver dispatches on the driver kind
 * to one of the per-engine text functions. Several engines share CommonText and differ only in
 * their driver line. ContextHelpToHtml turns the "[B]" markup and CRLF breaks into label rich
 * text.
 */
#include "dialogs/app.ContextHelp.h"

#include <QVariant>
#include <QWidget>

namespace {

// Control contexts of the connection-settings dialog.
enum : int {
  // Contexts with no entry here, such as 1008 to 1011, fall to the default branches and get an
  // empty text.
  hcDriver = 1000,
  hcOSAuthentication = 1001,
  hcServerPort = 1004,
  hcVendorLib = 1005,
  hcProtocol = 1006,
  hcRoleName = 1007,
  hcDefaultSchema = 1013,
  hcDatabase = 1012,
};

// Joins the lines of the long texts; ContextHelpToHtml later turns each into a <br>.
const QString kCRLF = QStringLiteral("\r\n");

QString OracleVendorLibText() {
  return QStringLiteral("Leave this field empty and the default Oracle Client configuration will be use. ") + kCRLF +
         QStringLiteral("This field is usefull if you need to access Oracle using another client version.") + kCRLF +
         QStringLiteral("In this case point the vendor lib to the folder containing the OCI.DLL you wish to use.") +
         kCRLF + QStringLiteral("Zedera bitness [B]must match[/B] your Oracle Client bitness.");
}

QString OracleDatabaseText() {
  return QStringLiteral("Valid values:") + kCRLF + QStringLiteral("[B]TNS Names:[/B] OraSrv") + kCRLF +
         QStringLiteral("[B]TNS Connection Descriptor:[/B] (DESCRIPTION = (ADDRESS_LIST = ....") + kCRLF +
         QStringLiteral("[B]Connection string:[/B] scott/pelsk@OraSrv, system/tendrum@OraSrv as sysdba") + kCRLF +
         QStringLiteral("[B]Easy connection:[/B] OraSrv:1521/orcl");
}

// The texts that SQL Server, MySQL, InterBase, Firebird and PostgreSQL share.
QString CommonText(int control) {
  switch (control) {
    case hcOSAuthentication: return QStringLiteral("Use OS Authentication");
    case hcServerPort: return QStringLiteral("Enter a server port or set to 0 (zero) to use default");
    case hcDatabase: return QStringLiteral("Enter (or select) the database to connect to");
    case hcDefaultSchema: return QStringLiteral("Define default schema");
    default: return {};
  }
}

QString NoDriverText(int control) {
  if (control == hcDriver) return QStringLiteral("Select the SQL Engine you want to connect");
  // With no driver chosen, every tagged control from 1001 to 1013 gets the same prompt; for
  // example, the database field (1012) shows "Select the SQL Engine first!".
  if (control > hcDriver && control <= hcDefaultSchema) return QStringLiteral("Select the SQL Engine first!");
  return {};
}

QString OracleText(int control) {
  switch (control) {
    case hcDriver: return QStringLiteral("Connect to an Oracle Database");
    case hcVendorLib: return OracleVendorLibText();
    // Protocol and role fall through to share one text.
    case hcProtocol:
    case hcRoleName: return QStringLiteral("Not required for Oracle");
    case hcDatabase: return OracleDatabaseText();
    default: return {};
  }
}

QString NexusDBText(int control) {
  switch (control) {
    case hcDriver: return QStringLiteral("Connect to a NexusDB Database");
    case hcDatabase: return QStringLiteral("Select database alias");
    default: return {};
  }
}

// Engines on the common texts, each with its own driver line (and SQL Server's own
// default-schema line).
QString CommonEngineText(int control, const QString &driverText, const QString &defaultSchemaText = QString()) {
  // The driver line is checked first. SQL Server alone passes a default-schema text, which wins
  // over CommonText; MySQL with 1013 gets "Define default schema".
  if (control == hcDriver) return driverText;
  if (control == hcDefaultSchema && !defaultSchemaText.isEmpty()) return defaultSchemaText;
  return CommonText(control);
}

}  // namespace

void TAppContextHelp::AssignContextHelpID(const std::vector<QWidget *> &aControls,
                                          const std::vector<int> &aContextIDs) const {
  // The sizes are checked before the loop, so a mismatch throws with no control tagged.
  if (aControls.size() != aContextIDs.size())
    throw EAppContextHelpError("Controls and ContextID array size mismatch");
  for (std::size_t i = 0; i < aControls.size(); ++i)
    if (aControls[i]) aControls[i]->setProperty(HelpContextProperty, aContextIDs[i]);
}

int TAppContextHelp::HelpContextOf(const QWidget *aControl) {
  if (!aControl) return 0;
  const QVariant value = aControl->property(HelpContextProperty);
  // An untagged widget has an invalid property and reads as 0, which UpdateHelp uses to walk up to
  // a tagged parent.
  return value.isValid() ? value.toInt() : 0;
}

QString TAppContextHelp::GetHelpUsingDriver(int aFormHelpContext, int aControlHelpContext, int aDriverKind) const {
  // Only form context 100 has texts.
  if (aFormHelpContext != ConnectionSettingsHelpContext) return {};
  // Kind 0 means no driver selected; 3, 5 to 7, 10 and any kind above 12 have no texts and return
  // empty.
  switch (aDriverKind) {
    case 0: return NoDriverText(aControlHelpContext);
    case 1: return OracleText(aControlHelpContext);
    case 2:
      return CommonEngineText(aControlHelpContext, QStringLiteral("Connect to a Microsoft SQL Server Database"),
                              QStringLiteral("Select the default database schema. Ex: dbo."));
    case 4: return CommonEngineText(aControlHelpContext, QStringLiteral("Connect to a MySQL Database"));
    case 8: return CommonEngineText(aControlHelpContext, QStringLiteral("Connect to a Interbase Database"));
    case 9: return CommonEngineText(aControlHelpContext, QStringLiteral("Connect to a Firebird Database"));
    case 11: return CommonEngineText(aControlHelpContext, QStringLiteral("Connect to a PostGreSQL Database"));
    case 12: return NexusDBText(aControlHelpContext);
    default: return {};
  }
}

TAppContextHelp &AppContextHelp() {
  // Function-local static, built on the first call and shared by every caller after.
  static TAppContextHelp instance;
  return instance;
}

QString ContextHelpToHtml(const QString &aText) {
  // Escaping comes first, so a "<" or "&" in the text shows literally, while the tags inserted
  // after it stay markup; "[B]" has nothing to escape and survives.
  QString html = aText.toHtmlEscaped();
  html.replace(QStringLiteral("[B]"), QStringLiteral("<b>"), Qt::CaseInsensitive);
  html.replace(QStringLiteral("[/B]"), QStringLiteral("</b>"), Qt::CaseInsensitive);
  // CRLF pairs are replaced before lone LFs; the other order would leave a stray "\r" before each
  // <br>.
  html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return html;
}
