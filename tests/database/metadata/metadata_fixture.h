#pragma once
// One catalog fixture per engine for the metadata tests: a live connection on the
// native client and the objects the tests expect, created by the test and dropped
// again by the fixture. Names are unique per fixture, so test processes that run at
// the same time against the same servers never see each other's objects.
//
// PostgreSQL: two schemas of their own. MariaDB: the shared test database, every
// name with a prefix of its own. Firebird: an embedded database file of its own.
#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "connection/rdbms.connection.fireDac.h"
#include "dbclient/dbc.connection.h"
#include "support/test_servers.h"
#include "support/test_targets.h"

namespace zelqo_test {

inline std::string UniqueTag() {
  static std::atomic<int> counter{0};
  return std::to_string(getpid()) + "_" + std::to_string(++counter);
}

struct MetadataFixture {
  std::string engine;  // "PG", "MySQL", "FB"
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
  std::unique_ptr<TrdbmsConnectionFireDac> connection;
  std::unique_ptr<TempDir> dir;  // Firebird's file
  std::vector<std::string> drops;

  // Object names as the catalog spells them.
  QString schemaA, schemaB;  // PG: two schemas; the others: "*" (no schemas)
  QString customers, orderLines, view, sequence, procedure, function, otherTable, otherView;
  QString uniqueIndex, plainIndex;
  std::string prefix;  // MariaDB: every name starts with it

  ~MetadataFixture() {
    if (!connection) return;
    for (const std::string &sql : drops) {
      try {
        Exec(sql);
      } catch (const std::exception &) {
        // Dropping what is not there is fine.
      }
    }
    QString ignored;
    connection->Disconnect(ignored);
  }

  dbc::Connection &Client() const { return *connection->GetConnection(); }

  void Exec(const std::string &sql) const {
    dbc::Query q(Client());
    q.set_sql(sql);
    q.execute();
  }

  void ExecAll(const std::vector<std::string> &statements) const {
    for (const std::string &sql : statements) Exec(sql);
  }

  // Drops the fixture's view, for tests that script the tables alone.
  void DropView() const {
    Exec(engine == "PG"      ? "drop view " + schemaA.toStdString() + "." + view.toStdString()
         : engine == "MySQL" ? "drop view `" + view.toStdString() + "`"
                             : "drop view " + view.toStdString());
  }

  // Connects; false with `why` when the server cannot be reached.
  bool Connect(std::string &why) {
    connection = std::make_unique<TrdbmsConnectionFireDac>(server, &database);
    QString error;
    if (!connection->Connect(server, &database, error)) {
      why = error.toStdString();
      return false;
    }
    return true;
  }
};

inline std::unique_ptr<MetadataFixture> MakeConnection(const std::string &engine, std::string &why) {
  auto f = std::make_unique<MetadataFixture>();
  f->engine = engine;
  if (engine == "FB") f->dir = std::make_unique<TempDir>();
  FillTestTarget(engine, f->server, f->database, f->dir ? f->dir->file("meta.fdb") : std::string());
  if (!f->Connect(why)) return nullptr;
  return f;
}

// The full fixture: two tables (one with a composite key and a name that needs
// quoting), unique and non-unique indexes, defaults, nullable and not-null columns,
// a view, a sequence, a procedure and a function, plus a table and a view in a
// second schema where the engine has schemas.
inline std::unique_ptr<MetadataFixture> MakeMetadataFixture(const std::string &engine, std::string &why) {
  auto f = MakeConnection(engine, why);
  if (!f) return nullptr;
  const std::string tag = UniqueTag();
  if (engine == "PG") {
    const std::string a = "zq_md_" + tag + "_a", b = "zq_md_" + tag + "_b";
    f->drops = {"drop schema if exists " + a + " cascade", "drop schema if exists " + b + " cascade"};
    f->ExecAll({
        "create schema " + a,
        "create schema " + b,
        "create table " + a + ".customers (id integer not null, name varchar(50) not null, email varchar(120),"
        " created date default current_date, score numeric(9,2), ratio double precision,"
        " constraint customers_pk primary key (id))",
        "create table " + a + ".\"Order Lines\" (order_id integer not null, line_no integer not null,"
        " \"Qty\" integer not null default 1, note text, primary key (order_id, line_no))",
        "create unique index ux_customers_email on " + a + ".customers (email)",
        "create index ix_customers_name on " + a + ".customers (name desc)",
        "create view " + a + ".v_customers as select id, name from " + a + ".customers",
        "create sequence " + a + ".seq_orders",
        "create procedure " + a + ".p_touch(a integer) language plpgsql as $$ begin perform a + 1; end $$",
        "create function " + a + ".f_double(a integer) returns integer language sql as $$ select a * 2 $$",
        "create table " + b + ".other_t (k integer primary key)",
        "create view " + b + ".other_v as select k from " + b + ".other_t",
    });
    f->schemaA = QString::fromStdString(a);
    f->schemaB = QString::fromStdString(b);
    f->customers = "customers";
    f->orderLines = "Order Lines";
    f->view = "v_customers";
    f->sequence = "seq_orders";
    f->procedure = "p_touch";
    f->function = "f_double";
    f->otherTable = "other_t";
    f->otherView = "other_v";
    f->uniqueIndex = "ux_customers_email";
    f->plainIndex = "ix_customers_name";
  } else if (engine == "MySQL") {
    const std::string p = "zq_md_" + tag + "_";
    f->prefix = p;
    f->drops = {"drop view if exists `" + p + "v_customers`", "drop table if exists `" + p + "customers`",
                "drop table if exists `" + p + "Order Lines`", "drop sequence if exists `" + p + "seq_orders`",
                "drop procedure if exists `" + p + "p_touch`", "drop function if exists `" + p + "f_double`"};
    f->ExecAll({
        "create table `" + p + "customers` (id int not null, name varchar(50) not null, email varchar(120) null,"
        " created date default '2024-01-01', score decimal(9,2), ratio double(15,2),"
        " primary key (id), unique key ux_customers_email (email), key ix_customers_name (name desc))",
        "create table `" + p + "Order Lines` (order_id int not null, line_no int not null,"
        " Qty int not null default 1, note text, primary key (order_id, line_no))",
        "create view `" + p + "v_customers` as select id, name from `" + p + "customers`",
        "create sequence `" + p + "seq_orders`",
        "create procedure `" + p + "p_touch`(a int) begin select a + 1; end",
        "create function `" + p + "f_double`(a int) returns int deterministic return a * 2",
    });
    f->schemaA = "*";
    const QString q = QString::fromStdString(p);
    f->customers = q + "customers";
    f->orderLines = q + "Order Lines";
    f->view = q + "v_customers";
    f->sequence = q + "seq_orders";
    f->procedure = q + "p_touch";
    f->function = q + "f_double";
    f->uniqueIndex = "ux_customers_email";
    f->plainIndex = "ix_customers_name";
  } else {
    f->ExecAll({
        "create table customers (id integer not null, name varchar(50) not null, email varchar(120),"
        " created date default current_date, score numeric(9,2), ratio double precision,"
        " constraint customers_pk primary key (id))",
        "create table \"Order Lines\" (order_id integer not null, line_no integer not null,"
        " \"Qty\" integer default 1 not null, note blob sub_type text, primary key (order_id, line_no))",
        "create unique index ux_customers_email on customers (email)",
        "create descending index ix_customers_name on customers (name)",
        "create view v_customers as select id, name from customers",
        "create sequence seq_orders",
        "create procedure p_touch (a integer) as declare b integer; begin b = a + 1; end",
        "create function f_double (a integer) returns integer as begin return a * 2; end",
    });
    f->schemaA = "*";
    f->customers = "CUSTOMERS";
    f->orderLines = "Order Lines";
    f->view = "V_CUSTOMERS";
    f->sequence = "SEQ_ORDERS";
    f->procedure = "P_TOUCH";
    f->function = "F_DOUBLE";
    f->uniqueIndex = "UX_CUSTOMERS_EMAIL";
    f->plainIndex = "IX_CUSTOMERS_NAME";
  }
  return f;
}

// Skips (or fails when servers are required) inside a test body.
#define ZELQO_METADATA_FIXTURE(var, engine)                                                   \
  std::string var##_why;                                                                     \
  auto var = ::zelqo_test::MakeMetadataFixture(engine, var##_why);                           \
  if (!var) {                                                                                \
    ZELQO_SERVER_UNREACHABLE(engine, var##_why);                                             \
  }

}  // namespace zelqo_test
