/*
 * Checks the connection-settings help texts. GetHelpUsingDriver maps a form, a control ID and a
 * driver kind to a fixed string, and returns "" where no help applies. ContextHelpToHtml escapes a
 * text, then turns "[B]" markers and CRLF breaks into HTML. AssignContextHelpID pairs controls
 * with IDs by position. Each call builds on a fresh AppContextHelp(), so no state carries between
 * cases.
 */
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "dialogs/app.ContextHelp.h"

namespace {

// All but the last two rows use this form; any other form value, 0 or 101 here, gives empty text
// whatever the control and kind.
constexpr int kForm = TAppContextHelp::ConnectionSettingsHelpContext;

// One table row: the form, control ID and driver kind passed in, and the expected UTF-8 text,
// where "" means no help.
struct HelpCase {
  int form;
  int control;
  int kind;
  const char *text;
};

TEST(ContextHelp, TextPerFormControlAndEngine) {
  const HelpCase cases[] = {
      // No driver: every control but the driver asks for one first (1002 and 1003 too).
      {kForm, 1000, 0, "Select the SQL Engine you want to connect"},
      {kForm, 1010, 0, "Select the SQL Engine first!"},
      {kForm, 1002, 0, "Select the SQL Engine first!"},
      {kForm, 1013, 0, "Select the SQL Engine first!"},
      {kForm, 1014, 0, ""},
      // Default schema per engine.
      {kForm, 1013, 2, "Select the default database schema. Ex: dbo."},
      {kForm, 1013, 11, "Define default schema"},
      {kForm, 1013, 4, "Define default schema"},
      {kForm, 1013, 1, ""},
      {kForm, 1013, 12, ""},
      // Common texts and the engines' own driver lines.
      {kForm, 1001, 9, "Use OS Authentication"},
      {kForm, 1004, 8, "Enter a server port or set to 0 (zero) to use default"},
      {kForm, 1012, 4, "Enter (or select) the database to connect to"},
      {kForm, 1009, 11, ""},
      {kForm, 1002, 2, ""},
      {kForm, 1000, 2, "Connect to a Microsoft SQL Server Database"},
      {kForm, 1000, 4, "Connect to a MySQL Database"},
      {kForm, 1000, 8, "Connect to a Interbase Database"},
      {kForm, 1000, 9, "Connect to a Firebird Database"},
      {kForm, 1000, 11, "Connect to a PostGreSQL Database"},
      // Oracle and NexusDB use none of the common texts.
      {kForm, 1000, 1, "Connect to an Oracle Database"},
      {kForm, 1006, 1, "Not required for Oracle"},
      {kForm, 1007, 1, "Not required for Oracle"},
      {kForm, 1004, 1, ""},
      {kForm, 1000, 12, "Connect to a NexusDB Database"},
      {kForm, 1012, 12, "Select database alias"},
      {kForm, 1004, 12, ""},
      // Kinds without texts, and any other form.
      {kForm, 1000, 3, ""},
      {kForm, 1012, 10, ""},
      {kForm, 1012, 17, ""},
      {kForm, 1012, 99, ""},
      {0, 1000, 2, ""},
      {101, 1012, 11, ""},
  };
  // The streamed form, control and kind name the failing row, which a bare EXPECT_EQ inside a loop
  // would not.
  for (const HelpCase &c : cases)
    EXPECT_EQ(AppContextHelp().GetHelpUsingDriver(c.form, c.control, c.kind), QString::fromUtf8(c.text))
        << "form " << c.form << ", control " << c.control << ", kind " << c.kind;
}

TEST(ContextHelp, OracleTextsAreMultiLineWithBoldParts) {
  const QString database = AppContextHelp().GetHelpUsingDriver(kForm, 1012, 1);
  // The lines are split on the "\r\n" pair; splitting on "\n" alone would leave a trailing "\r" on
  // each line.
  const QStringList lines = database.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QStringLiteral("Valid values:"));
  EXPECT_EQ(lines[4], QStringLiteral("[B]Easy connection:[/B] OraSrv:1521/orcl"));

  const QString html = ContextHelpToHtml(database);
  for (const char *bold : {"<b>TNS Names:</b>", "<b>TNS Connection Descriptor:</b>", "<b>Connection string:</b>",
                           "<b>Easy connection:</b>"})
    EXPECT_TRUE(html.contains(QLatin1String(bold))) << bold;
  // Four "<br>" for five lines shows that each CRLF becomes exactly one break.
  EXPECT_EQ(html.count(QStringLiteral("<br>")), 4);

  const QStringList vendor = AppContextHelp().GetHelpUsingDriver(kForm, 1005, 1).split(QStringLiteral("\r\n"));
  ASSERT_EQ(vendor.size(), 4);
  // The first line ends with a space, and it is expected exactly as stored.
  EXPECT_TRUE(vendor[0].endsWith(QStringLiteral("will be use. ")));
  EXPECT_EQ(vendor[3], QStringLiteral("Zedera bitness [B]must match[/B] your Oracle Client bitness."));
}

TEST(ContextHelp, MarkupIsEscapedBeforeBoldIsApplied) {
  // Escaping must run before the bold step: "<" and "&" are escaped, yet the "<b>" made from "[B]"
  // stays raw.
  EXPECT_EQ(ContextHelpToHtml(QStringLiteral("a < b & [B]c[/B]")), QStringLiteral("a &lt; b &amp; <b>c</b>"));
}

TEST(ContextHelp, AssignsContextsInOrderAndRefusesMismatchedLists) {
  QWidget parent;
  auto *a = new QLineEdit(&parent);
  auto *b = new QLineEdit(&parent);
  try {
    // Two controls against three IDs throws EAppContextHelpError, and the checks below show
    // neither control got an ID, so the length check runs before any assignment.
    AppContextHelp().AssignContextHelpID({a, b}, {1000, 1001, 1002});
    FAIL() << "no error for lists of different lengths";
  } catch (const EAppContextHelpError &e) {
    EXPECT_STREQ(e.what(), "Controls and ContextID array size mismatch");
  }
  EXPECT_EQ(TAppContextHelp::HelpContextOf(a), 0) << "a refused assignment set nothing";
  EXPECT_EQ(TAppContextHelp::HelpContextOf(b), 0);

  // With equal lengths, IDs are assigned by position: a gets 1012 and b gets 1013.
  AppContextHelp().AssignContextHelpID({a, b}, {1012, 1013});
  EXPECT_EQ(TAppContextHelp::HelpContextOf(a), 1012);
  EXPECT_EQ(TAppContextHelp::HelpContextOf(b), 1013);
}

}  // namespace
