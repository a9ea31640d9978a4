// Engine option boxes and the driver links.
#include <gtest/gtest.h>

#include <QComboBox>

#include <algorithm>

#include "connection/rdbms.connection.definition.FireDAC.h"
#include "connection/rdbms.connection.h"
#include "connection/rdbms.options.h"
#include "dbclient/dbc.connection.h"

namespace {

// One row per combo-box loader: the loader to call, the item count it must leave, the first and
// last item texts, and the text and tag of the item that must be current afterwards.
struct BoxCase {
  const char *name;
  void (*fill)(QComboBox *);
  int count;
  const char *first;
  const char *last;
  const char *selected;
  int selected_tag;
};

// selected_tag is the tag stored with the preselected item, not its row in the box. For example,
// the Firebird page sizes row expects "4096" as the current item with tag 2.
const BoxCase kBoxes[] = {
    {"Firebird character sets", &TRDBMSFirebirdOptions::LoadComboCharacterSet, 50, "ASCII", "WIN1257", "UTF8", 47},
    {"Firebird open modes", &TRDBMSFirebirdOptions::LoadComboOpenMode, 3, "Open", "OpenOrCreate", "Open", 0},
    {"Firebird page sizes", &TRDBMSFirebirdOptions::LoadComboPageSize, 6, "1024", "32768", "4096", 2},
    {"Firebird protocols", &TRDBMSFirebirdOptions::LoadComboProtocol, 4, "Local", "SPX", "TCPIP", 1},
    {"Oracle authentication", &TRDBMSOracleOptions::LoadComboAuthMode, 7, "Normal", "SysKM", "Normal", 0},
    {"Oracle character sets", &TRDBMSOracleOptions::LoadComboCharacterSet, 2, "NLS_LANG", "UTF8", "NLS_LANG", 0},
    {"MySQL character sets", &TRDBMSMySQLOptions::LoadComboCharacterSet, 34, "None", "Utf8mb4", "Utf8mb4", 33},
    {"PostgreSQL character sets", &TRDBMSPostGreSQLOptions::LoadComboCharacterSet, 36, "", "WIN1258", "UTF8", 28},
    {"NexusDB protocols", &TRDBMSNexusDBOptions::LoadComboProtocol, 5, "Local", "Http", "TCPv4", 1},
};

TEST(EngineOptions, BoxesHoldTheirListAndPreselectTheDefault) {
  for (const BoxCase &c : kBoxes) {
    SCOPED_TRACE(c.name);
    QComboBox box;
    // The stray item checks that each loader empties the box before filling it. If it stayed, the
    // count would be one higher and item 0 would read "left over".
    box.addItem("left over");
    c.fill(&box);
    ASSERT_EQ(box.count(), c.count);
    EXPECT_EQ(box.itemText(0).toStdString(), c.first);
    EXPECT_EQ(box.itemText(box.count() - 1).toStdString(), c.last);
    EXPECT_EQ(box.currentText().toStdString(), c.selected);
    // Besides its display text, the current item must carry the same text under kOptionValueRole
    // and its tag under kOptionTagRole.
    EXPECT_EQ(box.currentData(kOptionValueRole).toString().toStdString(), c.selected);
    EXPECT_EQ(box.currentData(kOptionTagRole).toInt(), c.selected_tag);
  }
}

// The sorted list must be strictly ascending under case-insensitive compare, so it also has no
// duplicate texts. Its tags must still be the original table positions.
TEST(EngineOptions, SortedFirebirdCharsetsKeepTableTags) {
  auto list = TRDBMSFirebirdOptions::LoadCharacterSetList();
  ASSERT_EQ(list->size(), 50u);
  for (size_t i = 1; i < list->size(); ++i)
    EXPECT_LT(QString::compare((*list)[i - 1].Text, (*list)[i].Text, Qt::CaseInsensitive), 0);
  std::vector<bool> seen(50, false);
  // Using at() means a tag outside 0..49 throws and fails the test instead of writing past the
  // vector. Counting fifty true entries then shows that every tag appears exactly once.
  for (const auto &item : *list) seen.at(static_cast<size_t>(item.Tag)) = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 50);
  EXPECT_EQ(list->front().Tag, 1);  // ASCII is the table's second text
}

// Exactly five links are expected. The lookup ignores case, so "ORA" and "Ora" both match. Ids
// with no link, including the empty one, must not match.
TEST(DriverLinks, KnowTheFiveEnginesIgnoringCase) {
  TrdbmsConnectionDefinitionFireDAC links;
  ASSERT_EQ(links.DriverList().size(), 5u);
  for (const char *id : {"mssql", "ORA", "Ora", "MySQL", "fb", "PG"}) EXPECT_TRUE(links.IsFireDacDriver(id)) << id;
  for (const char *id : {"ODBC", "IB", "", "NexusDB"}) EXPECT_FALSE(links.IsFireDacDriver(id)) << id;
  // Every link's Driver() must return a non-null driver whose id equals that link's
  // ActualDriverID.
  for (const auto &link : links.DriverList()) {
    auto driver = link->Driver();
    ASSERT_TRUE(driver) << link->ActualDriverID().toStdString();
    EXPECT_EQ(driver->id(), link->ActualDriverID().toStdString());
  }
}

TEST(DriverLinks, VendorLibChangeReleasesTheDriverOnlyWhenItDiffers) {
  TrdbmsConnectionDefinitionFireDAC links;
  // Index 3 is the Firebird link in DriverList order; the next assertion guards that position.
  TrdbmsDriverLink &fb = *links.DriverList()[3];
  ASSERT_EQ(fb.ActualDriverID(), "FB");
  // Driver() loads the driver, so that Loaded() and ReleaseCount() can show whether a later
  // vendor-library update releases it.
  fb.Driver();
  links.UpdateVendorLib("fb", "");  // the library it already has
  EXPECT_TRUE(fb.Loaded());
  EXPECT_EQ(fb.ReleaseCount(), 0);
  // A different path, given here with the id in upper case, must release the loaded driver exactly
  // once and store the new path.
  links.UpdateVendorLib("FB", "/opt/firebird/lib/libfbclient.so");
  EXPECT_FALSE(fb.Loaded());
  EXPECT_EQ(fb.ReleaseCount(), 1);
  EXPECT_EQ(fb.VendorLib, "/opt/firebird/lib/libfbclient.so");
  links.UpdateVendorLib("ODBC", "x.so");  // no such link: nothing
  // Every other link's VendorLib must still be empty, which shows that neither the Firebird
  // updates nor the unknown id touched them.
  for (const auto &link : links.DriverList()) {
    if (link.get() != &fb) {
      EXPECT_TRUE(link->VendorLib.isEmpty());
    }
  }
}

TEST(DriverLinks, ConnectionDefinitionsAreReplacedAndRemovedByName) {
  TrdbmsConnectionDefinitionFireDAC links;
  links.DefineConnection("db1|PG|sales", "PG", {"Database=sales"});
  // Defining a second time under the same name replaces the first definition, so the stored driver
  // becomes "MySQL".
  links.DefineConnection("db1|PG|sales", "MySQL", {"Database=sales"});
  EXPECT_TRUE(links.HasConnectionDefinition("db1|PG|sales"));
  EXPECT_EQ(links.ConnectionDefinitionDriver("db1|PG|sales"), "MySQL");
  links.UndefineConnection("db1|PG|sales");
  // Undefining a name that was never defined is expected to be harmless.
  links.UndefineConnection("never defined");
  EXPECT_FALSE(links.HasConnectionDefinition("db1|PG|sales"));
  // FireDACConnectionDefinition() must hand back the same object on every call.
  EXPECT_EQ(&FireDACConnectionDefinition(), &FireDACConnectionDefinition());

  // The overload that takes a connection builds the name from the server address, the DriverID and
  // the database name, giving "db1|MSSQL|sales".
  TrdbmsConnectionParams_Server server;
  server.Address = "db1";
  TrdbmsConnectionParams_Database database;
  database.DriverID = "MSSQL";
  database.Name = "sales";
  TrdbmsConnection live(server, &database);
  links.DefineConnection(live);
  EXPECT_TRUE(links.HasConnectionDefinition("db1|MSSQL|sales"));
  EXPECT_EQ(links.ConnectionDefinitionDriver("db1|MSSQL|sales"), "MSSQL");
}

}  // namespace
