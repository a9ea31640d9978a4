// Loading the catalog of a 5,000-table schema: every table name, every column of
// every table beside the plain bulk catalog query for the same columns, and the
// binder's expansion of the schema, on PostgreSQL, MariaDB and embedded Firebird.
//
// The schema is made when the benchmark starts and dropped when it ends. Server
// addresses come from the same variables as the tests (ZELQO_PG_*, ZELQO_MY_*); an
// engine that cannot be reached is left out. Firebird's file is made in a folder of
// the benchmark's own and removed at the end.
//
//   bench_metadata [--tables=N] [--engines=PG,MariaDB,FB] [benchmark options]
//
// --engines makes only the named engines' schemas, so that a run under a profiler does
// not spend its time creating tables it will not read.
#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.metainfo.h"
#include "metadata/rdbms.metadata.firedac.h"
#include "metadata/rdbms.metadata.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Env(const char *name, const char *fallback) {
  const char *v = std::getenv(name);
  return v && *v ? v : fallback;
}

dbc::Params ServerParams(const char *driver, const char *prefix, const char *port) {
  const auto env = [prefix](const char *key, const char *fallback) {
    return Env((std::string(prefix) + key).c_str(), fallback);
  };
  dbc::Params p;
  p.set("DriverID", driver);
  p.set("Server", env("HOST", "127.0.0.1"));
  p.set("Port", env("PORT", port));
  p.set("Database", env("DATABASE", "zelqo_test"));
  p.set("User_Name", env("USER", "zelqo"));
  p.set("Password", env("PASSWORD", "zelqo-test-pw"));
  p.set("LoginTimeout", "5");
  return p;
}

struct Target {
  std::string name;
  std::unique_ptr<dbc::Connection> connection;
  std::string schema;               // PostgreSQL: a schema of its own; MariaDB, Firebird: "*"
  std::string prefix;               // MariaDB: the tables' prefix in the shared database
  std::vector<std::string> drops;
  std::string folder;               // Firebird: the folder of the database file, removed at the end
  long tables = 0;

  void Exec(const std::string &sql) const {
    dbc::Query q(*connection);
    q.set_sql(sql);
    q.execute();
  }
};

std::vector<std::unique_ptr<Target>> &Targets() {
  static std::vector<std::unique_ptr<Target>> targets;
  return targets;
}

// Ten columns, as a table of a real schema has.
const int kColumnCount = 10;
const char *const kColumns = "(id integer not null primary key, name varchar(60) not null, amount numeric(12,2),"
                             " created date, note varchar(200), flag integer default 0, code char(8),"
                             " quantity integer, price numeric(10,4), changed timestamp)";

std::unique_ptr<Target> MakePg(int tables) {
  auto t = std::make_unique<Target>();
  t->name = "PG";
  t->connection = std::make_unique<dbc::Connection>(ServerParams("PG", "ZELQO_PG_", "55432"));
  t->connection->open();
  t->schema = "zq_bench_meta_" + std::to_string(getpid());
  t->drops = {"drop schema if exists " + t->schema + " cascade"};
  t->Exec("create schema " + t->schema);
  t->Exec("do $$ begin for i in 1.." + std::to_string(tables) + " loop execute format('create table " + t->schema +
          ".t%s " + kColumns + "', i); end loop; end $$");
  t->tables = tables;
  return t;
}

std::unique_ptr<Target> MakeMaria(int tables) {
  auto t = std::make_unique<Target>();
  t->name = "MariaDB";
  t->connection = std::make_unique<dbc::Connection>(ServerParams("MySQL", "ZELQO_MY_", "53306"));
  t->connection->open();
  t->schema = "*";
  t->prefix = "zq_bench_meta_" + std::to_string(getpid()) + "_t";
  const std::string procedure = "zq_bench_make_" + std::to_string(getpid());
  t->drops = {"drop procedure if exists " + procedure};
  // Dropped in batches: one statement per table would take as long as making them.
  for (int from = 1; from <= tables; from += 500) {
    std::string drop = "drop table if exists ";
    for (int i = from; i < from + 500 && i <= tables; ++i) drop += (i > from ? ", " : "") + t->prefix + std::to_string(i);
    t->drops.push_back(drop);
  }
  t->Exec("create procedure " + procedure + "(n int) begin declare i int default 1; while i <= n do"
          " execute immediate concat('create table " + t->prefix + "', i, ' " + kColumns + " engine=Aria');"
          " set i = i + 1; end while; end");
  t->Exec("call " + procedure + "(" + std::to_string(tables) + ")");
  t->tables = tables;
  return t;
}

// The Firebird file with its tables.
void FillFirebird(Target &t, int tables) {
  dbc::Params p;
  p.set("DriverID", "FB");
  p.set("Database", t.folder + "/meta.fdb");
  p.set("OpenMode", "OpenOrCreate");
  t.connection = std::make_unique<dbc::Connection>(p);
  t.connection->open();
  // One block per few hundred tables: each statement is a commit to disk of its own.
  for (int from = 1; from <= tables; from += 250) {
    std::string block = "execute block as begin ";
    for (int i = from; i < from + 250 && i <= tables; ++i) {
      block.append("execute statement 'create table t").append(std::to_string(i)).append(" ");
      block.append(kColumns).append("'; ");
    }
    t.Exec(block + "end");
  }
  t.tables = tables;
}

// Embedded Firebird on a file of its own; its lock files go to the same private folder
// unless FIREBIRD_LOCK names one already.
std::unique_ptr<Target> MakeFirebird(int tables) {
  auto t = std::make_unique<Target>();
  t->name = "FB";
  t->schema = std::string(1, '*');
  char folder[] = "/tmp/zq_bench_meta_XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("no folder for the Firebird file");
  t->folder = folder;
  setenv("FIREBIRD_LOCK", folder, 0);
  try {
    FillFirebird(*t, tables);
  } catch (...) {
    t->connection.reset();
    std::filesystem::remove_all(t->folder);
    throw;
  }
  return t;
}

dbc::MetaInfoRequest Request(const Target &t, dbc::MetaInfoKind kind) {
  dbc::MetaInfoRequest r;
  r.kind = kind;
  r.table_kinds = {dbc::TableKind::tkTable};
  r.scopes = {dbc::ObjectScope::osMy};
  r.schema = t.schema;
  return r;
}

void TableNames(benchmark::State &state, Target *t) {
  std::int64_t rows = 0;
  for (auto _ : state) rows = dbc::meta_info(*t->connection, Request(*t, dbc::MetaInfoKind::mkTables)).row_count();
  state.counters["rows"] = static_cast<double>(rows);
  if (rows < t->tables) state.SkipWithError("not every table was listed");
}

// The columns of every table, asked as the browser asks: with the table list it has
// already read, so that no engine has to tell tables from views again.
void AllColumns(benchmark::State &state, Target *t) {
  dbc::MetaInfoRequest request = Request(*t, dbc::MetaInfoKind::mkTableFields);
  const dbc::Dataset tables = dbc::meta_info(*t->connection, Request(*t, dbc::MetaInfoKind::mkTables));
  const int name = tables.field_index("TABLE_NAME");
  request.known_objects.emplace();
  for (std::int64_t row = 0; row < tables.row_count(); ++row) request.known_objects->push_back(tables.as_string(row, name));
  std::int64_t rows = 0;
  for (auto _ : state) rows = dbc::meta_info(*t->connection, request).row_count();
  state.counters["rows"] = static_cast<double>(rows);
  if (rows < t->tables * kColumnCount) state.SkipWithError("not every column was listed");
}

// The floor for the column list: one plain query over the engine's catalog for the
// same schema, without the explorer's derived columns.
void PlainColumns(benchmark::State &state, Target *t) {
  const std::string sql =
      t->name == "FB"
          ? "select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_position, f.rdb$field_type,"
            " f.rdb$field_sub_type, f.rdb$field_length, f.rdb$field_precision, f.rdb$field_scale, rf.rdb$null_flag,"
            " rf.rdb$default_source, rf.rdb$identity_type"
            " from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name"
            " join rdb$fields f on f.rdb$field_name = rf.rdb$field_source where r.rdb$view_blr is null"
            " order by 1, 3"
      : t->name == "PG"
          ? "select c.relname, a.attname, a.attnum, a.atttypid, a.atttypmod, a.attnotnull, a.atthasdef"
            " from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid"
            " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
            " where n.nspname = '" + t->schema + "' and a.attnum > 0 and not a.attisdropped"
            " and c.relkind in ('r', 'p', 'f') order by c.relname, a.attnum"
          : "select TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH,"
            " NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA"
            " from information_schema.COLUMNS where TABLE_SCHEMA = database()"
            " order by TABLE_NAME, ORDINAL_POSITION";
  std::int64_t rows = 0;
  for (auto _ : state) {
    dbc::Query q(*t->connection);
    q.set_sql(sql);
    q.open();
    rows = q.dataset().row_count();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// What expanding the schema costs in the explorer: the binder fills the model's
// table list.
void BinderUpdateTables(benchmark::State &state, Target *t) {
  // The reader on a connection of its own to the same server.
  auto reader = std::make_shared<TSQLConnectionMetadataFiredac>();
  TRDBMSSchema model;
  TrdbmsMetaData binder;
  auto own = std::make_unique<dbc::Connection>(t->connection->params());
  reader->BindConnection(std::move(own));
  binder.BindReader(reader);
  binder.BindSchema(&model);
  const QString schema = QString::fromStdString(t->schema);
  int count = 0;
  for (auto _ : state) {
    binder.UpdateTables(schema, TRDBMSScopeKind::skMy);
    count = binder.UseSchema(schema)->My()->Tables()->Count();
  }
  state.counters["tables"] = count;
}

}  // namespace

int main(int argc, char **argv) {
  int tables = 5000;
  std::string engines = "PG,MariaDB,FB";
  std::vector<char *> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--tables=", 9) == 0) tables = std::atoi(argv[i] + 9);
    else if (std::strncmp(argv[i], "--engines=", 10) == 0) engines = argv[i] + 10;
    else rest.push_back(argv[i]);
  }
  const auto wanted = [&engines](const std::string &name) {
    return ("," + engines + ",").find("," + name + ",") != std::string::npos;
  };
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());

  const std::pair<const char *, std::unique_ptr<Target> (*)(int)> makers[] = {
      {"PG", &MakePg}, {"MariaDB", &MakeMaria}, {"FB", &MakeFirebird}};
  for (const auto &[engine, make] : makers) {
    if (!wanted(engine)) continue;
    try {
      Targets().push_back(make(tables));
    } catch (const std::exception &e) {
      std::cerr << "left out: " << e.what() << "\n";
    }
  }
  for (const auto &t : Targets()) {
    benchmark::RegisterBenchmark((t->name + "/TableNames").c_str(), TableNames, t.get())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((t->name + "/AllColumns").c_str(), AllColumns, t.get())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((t->name + "/PlainColumns").c_str(), PlainColumns, t.get())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((t->name + "/BinderUpdateTables").c_str(), BinderUpdateTables, t.get())
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (const auto &t : Targets())
    for (const std::string &sql : t->drops) {
      try {
        t->Exec(sql);
      } catch (const std::exception &e) {
        std::cerr << "cleanup: " << e.what() << "\n";
      }
    }
  std::vector<std::string> folders;
  for (const auto &t : Targets())
    if (!t->folder.empty()) folders.push_back(t->folder);
  Targets().clear();
  for (const std::string &folder : folders) std::filesystem::remove_all(folder);
  dbc::wait_for_background_work(2000);
  return 0;
}
