// SQL Server through ODBC and the Oracle placeholder. Neither server exists here: these
// tests cover the connection string, the failure paths and the registry entries.
#include <gtest/gtest.h>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.driver.odbc.h"
#include "dbclient/dbc.driver.ora.h"

namespace {

// Builds the SQL Server parameter set shared by the connection-string and connect tests; each test
// then overrides only the keys it checks, so these defaults shape every expected string below.
dbc::Params MssqlParams() {
  dbc::Params p;
  p.set("DriverID", "MSSQL");
  p.set("Server", "db1");
  p.set("Port", "1433");
  p.set("Database", "sales");
  p.set("User_Name", "app");
  p.set("Password", "pw");
  return p;
}

// Each value is wrapped in one pair of braces and every closing brace inside it is doubled, while
// opening braces are left alone; for example "a}b" has one '}', which becomes "}}", giving
// "{a}}b}", and "}}" becomes "}}}}" inside the braces, six closing braces in all.
TEST(MssqlConnectionString, EveryValueIsBracedWithClosingBracesDoubled) {
  struct Case {
    const char *value;
    const char *braced;
  } cases[] = {
      {"", "{}"},
      {"plain", "{plain}"},
      {"a}b", "{a}}b}"},
      {"}}", "{}}}}}"},
      {"{open", "{{open}"},
      {"x;DRIVER={/tmp/evil.so}", "{x;DRIVER={/tmp/evil.so}}}"},
  };
  // The last case shows that a semicolon and a DRIVER key inside a value end up as text within the
  // braces rather than as a new key.
  for (const Case &c : cases) EXPECT_EQ(dbc::odbc_braced(c.value), c.braced) << c.value;
}

// Each case applies its changes on top of MssqlParams and compares the whole string, so key order
// and the fixed TDS_Version and ClientCharset tail are checked too. A backslash in Server drops
// PORT even though Port is still 1433; the operating-system case, which also sets Port to 0, has
// neither PORT, UID nor PWD.
TEST(MssqlConnectionString, FromParameters) {
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, const char *>> changes;
    const char *expected;
  } cases[] = {
      {"server login", {},
       "DRIVER={FreeTDS};SERVER={db1};PORT=1433;DATABASE={sales};UID={app};PWD={pw};"
       "TDS_Version=7.4;ClientCharset=UTF-8"},
      {"named instance goes without port", {{"Server", "host1\\SQLEXPRESS"}},
       "DRIVER={FreeTDS};SERVER={host1\\SQLEXPRESS};DATABASE={sales};UID={app};PWD={pw};"
       "TDS_Version=7.4;ClientCharset=UTF-8"},
      {"operating-system login sends no user or password", {{"OSAuthent", "Yes"}, {"Port", "0"}},
       "DRIVER={FreeTDS};SERVER={db1};DATABASE={sales};Trusted_Connection=Yes;"
       "TDS_Version=7.4;ClientCharset=UTF-8"},
      {"hostile values stay values", {{"Database", "x};DRIVER={evil"}, {"Password", "p;UID=sa"}},
       "DRIVER={FreeTDS};SERVER={db1};PORT=1433;DATABASE={x}};DRIVER={evil};UID={app};PWD={p;UID=sa};"
       "TDS_Version=7.4;ClientCharset=UTF-8"},
  };
  for (const Case &c : cases) {
    dbc::Params p = MssqlParams();
    for (const auto &[name, value] : c.changes) p.set(name, value);
    EXPECT_EQ(dbc::mssql_connection_string(p), c.expected) << c.name;
  }
}

// The password is three bytes with a NUL in the middle; the length-taking std::string constructor
// keeps all three, where a plain literal would stop at the NUL. Building the string must throw
// rather than return a value cut short.
TEST(MssqlConnectionString, NulCharacterIsRefused) {
  dbc::Params p = MssqlParams();
  p.set("Password", std::string("a\0b", 3));
  EXPECT_THROW(dbc::mssql_connection_string(p), dbc::Error);
}

// Nothing listens on port 1: the driver manager loads FreeTDS (not a library named in a
// value) and the connect fails at once with the driver's diagnostics, without the password.
TEST(MssqlConnect, ClosedPortFailsCleanlyWithoutPassword) {
  // Both passwords are checked against every diagnostic record; SCOPED_TRACE names the one a
  // failure belongs to.
  const std::string passwords[] = {"Secret-pw-42", "p};DRIVER={/tmp/zq-no-such-driver.so"};
  for (const std::string &password : passwords) {
    SCOPED_TRACE(password);
    dbc::Params p = MssqlParams();
    p.set("Server", "127.0.0.1");
    p.set("Port", "1");
    p.set("Password", password);
    dbc::Connection conn(p);
    try {
      conn.open();
      FAIL() << "connected to a closed port";
    } catch (const dbc::MssqlError &e) {
      ASSERT_FALSE(e.records().empty());
      // Only the two-character SQLSTATE class is compared, so any connection-failure subcode from
      // the driver passes.
      EXPECT_EQ(e.records().front().sqlstate.substr(0, 2), "08") << e.message();
      for (const auto &r : e.records()) {
        EXPECT_EQ(r.message.find(password), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find("zq-no-such-driver"), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find("PWD"), std::string::npos) << r.message;
      }
    } catch (const dbc::Error &e) {
      FAIL() << "not a SQL Server error: " << e.message();
    }
    // After a failed open the connection must report itself closed, once for each password.
    EXPECT_FALSE(conn.connected());
  }
}

TEST(OracleDriver, ListedButConnectingSaysTheClientIsMissing) {
  dbc::Params p;
  p.set("DriverID", "ORA");
  p.set("Server", "host1");
  p.set("Password", "pw");
  dbc::Connection conn(p);
  try {
    conn.open();
    FAIL() << "connected";
  } catch (const dbc::Error &e) {
    // The ORA driver is found by id, but open throws this fixed message with kErrorNotAvailable
    // and leaves the connection closed.
    EXPECT_EQ(e.message(), "Oracle client library is not available on this platform");
    EXPECT_EQ(e.error_code(), dbc::kErrorNotAvailable);
  }
  EXPECT_FALSE(conn.connected());
}

// Lookups use mixed case ("ora", "MYSQL", "Pg") and expect the registry's own spelling back, so
// find matches ids regardless of case. "ODBC" is not an entry, even though the SQL Server driver
// goes through ODBC.
TEST(DriverRegistry, ListsEveryEngineWithItsKind) {
  struct Case {
    const char *lookup;
    const char *id;
    int kind;
  } cases[] = {{"ora", "Ora", 1}, {"mssql", "MSSQL", 2}, {"MYSQL", "MySQL", 4}, {"fb", "FB", 9}, {"Pg", "PG", 11}};
  for (const Case &c : cases) {
    auto d = dbc::DriverRegistry::instance().find(c.lookup);
    ASSERT_TRUE(d) << c.lookup;
    EXPECT_EQ(d->id(), c.id);
    EXPECT_EQ(d->rdbms_kind(), c.kind);
    EXPECT_FALSE(d->description().empty());
  }
  EXPECT_FALSE(dbc::DriverRegistry::instance().find("ODBC"));
}

}  // namespace
