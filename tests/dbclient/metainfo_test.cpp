// Catalog (meta-info) queries: statement texts for every engine, and every kind run
// against PostgreSQL, MariaDB and embedded Firebird.
#include <gtest/gtest.h>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.metainfo.h"
#include "support/test_engines.h"
#include "support/test_names.h"
#include "support/test_servers.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <set>

namespace {

using dbc::MetaInfoKind;
using MK = dbc::MetaInfoKind;

// The ten meta-info kinds. Each text test below runs every one of them.
const MK kAllKinds[] = {MK::mkSchemas,   MK::mkTables,           MK::mkTableFields, MK::mkIndexes,
                        MK::mkIndexFields, MK::mkPrimaryKey,     MK::mkPrimaryKeyFields,
                        MK::mkGenerators, MK::mkPackages,        MK::mkProcs};

TEST(MetaInfoText, NamesAreBoundNeverSplicedOnEveryEngine) {
  // Holds a quote, semicolon, comment marker, double quote, backtick and bracket: the quote
  // characters of several engines. Only binding keeps it intact.
  const std::string hostile = "x'; drop table y; --\"`]";
  for (int engine : {1, 2, 4, 9, 11}) {
    for (MK kind : kAllKinds) {
      // No scope, the user's scope only, and the system scope only.
      for (dbc::ObjectScopes scopes : {dbc::ObjectScopes{}, dbc::ObjectScopes{dbc::ObjectScope::osMy},
                                       dbc::ObjectScopes{dbc::ObjectScope::osSystem}}) {
        dbc::MetaInfoRequest r;
        r.kind = kind;
        r.scopes = scopes;
        // Each name field gets its own suffix, so the checks below can tell which field a bound
        // value came from.
        r.schema = hostile + "s";
        r.base_object = hostile + "t";
        r.object = hostile + "o";
        r.known_objects = std::vector<std::string>{hostile + "k"};
        const dbc::CatalogStatement st = dbc::meta_info_statement(engine, r);
        SCOPED_TRACE("engine " + std::to_string(engine) + " kind " + std::to_string(int(kind)));
        EXPECT_EQ(st.sql.find("drop table y"), std::string::npos);
        // Known object names are used on the client side, so they must appear neither in the text
        // nor spliced into it.
        EXPECT_EQ(st.sql.find(hostile + "k"), std::string::npos) << "known names stay on the client";
        // Every bound value needs a ":name" marker in the text, and every bound value must be one
        // of the hostile names.
        for (const auto &[name, value] : st.params) {
          EXPECT_NE(st.sql.find(":" + name), std::string::npos) << name;
          EXPECT_EQ(value.substr(0, hostile.size()), hostile);
        }
        // For index fields and primary-key fields, the table named by base_object must be among
        // the bound values whenever a statement is produced.
        if (!st.sql.empty() && (kind == MK::mkIndexFields || kind == MK::mkPrimaryKeyFields)) {
          bool table_bound = false;
          for (const auto &p : st.params) table_bound |= p.second == hostile + "t";
          EXPECT_TRUE(table_bound) << "the base object names the table";
        }
      }
    }
  }
  // Engines without schemas or packages answer without a round trip.
  dbc::MetaInfoRequest schemas;
  schemas.kind = MK::mkSchemas;
  // An empty text means no round trip: the empty result is made on the client. Engine 12 is
  // rejected outright.
  EXPECT_TRUE(dbc::meta_info_statement(4, schemas).sql.empty());
  EXPECT_TRUE(dbc::meta_info_statement(9, schemas).sql.empty());
  EXPECT_FALSE(dbc::meta_info_statement(11, schemas).sql.empty());
  EXPECT_THROW(dbc::meta_info_statement(12, schemas), dbc::NotSupported);
}

TEST(MetaInfoText, SourceStatementsBindTheirNames) {
  const std::string hostile = "p'; drop table y; --";
  for (int engine : {1, 2, 4, 9, 11})
    for (dbc::SourceKind kind : {dbc::SourceKind::View, dbc::SourceKind::Procedure, dbc::SourceKind::Function}) {
      // The object name must be bound under the parameter "Name", never spliced into the text.
      const dbc::CatalogStatement st = dbc::source_statement(engine, kind, "s", hostile);
      EXPECT_EQ(st.sql.find("drop table y"), std::string::npos) << engine;
      bool bound = false;
      for (const auto &p : st.params) bound |= p.first == "Name" && p.second == hostile;
      EXPECT_TRUE(bound) << engine;
    }
  EXPECT_NE(dbc::source_statement(9, dbc::SourceKind::Function, "", "F").sql.find("rdb$functions"),
            std::string::npos)
      << "a Firebird function's source lives with the functions";
  EXPECT_NE(dbc::source_statement(2, dbc::SourceKind::Procedure, "dbo", "p").sql.find("QUOTENAME(:Name)"),
            std::string::npos)
      << "SQL Server resolves the object in the given schema";
  EXPECT_THROW(dbc::source_statement(12, dbc::SourceKind::View, "", "v"), dbc::NotSupported);

  // Three values are offered, but only two are kept, matching the two markers the column_defaults
  // text holds.
  const dbc::CatalogStatement def =
      dbc::catalog_statement(2, "column_defaults", {{"SchemaName", "s"}, {"TableName", hostile}, {"ColumnName", "c"}});
  EXPECT_EQ(def.sql.find("drop table y"), std::string::npos);
  EXPECT_EQ(def.params.size(), 2u) << "only the values whose markers the statement holds";
  EXPECT_THROW(dbc::catalog_statement(11, "no_such_statement", {}), dbc::NotSupported);
}

// Every option a request can carry picks whole lines of an engine's statement file:
// each combination must give one well-formed statement (no switch left unknown, no
// dangling clause), also on engines no test server runs.
TEST(MetaInfoText, EveryOptionCombinationGivesOneWellFormedStatement) {
  using TK = dbc::TableKind;
  // Five sets of table kinds and four sets of scopes.
  const dbc::TableKinds kinds[] = {{}, {TK::tkTable}, {TK::tkView}, {TK::tkTable, TK::tkView}, {TK::tkSynonym}};
  const dbc::ObjectScopes scopes[] = {{}, {dbc::ObjectScope::osMy}, {dbc::ObjectScope::osSystem},
                                      {dbc::ObjectScope::osMy, dbc::ObjectScope::osSystem}};
  // 5 engines × 10 kinds × 5 table-kind sets × 4 scope sets × 2 object names × 2 known-list
  // choices = 4000 requests.
  for (int engine : {1, 2, 4, 9, 11})
    for (MK kind : kAllKinds)
      for (const dbc::TableKinds &k : kinds)
        for (const dbc::ObjectScopes &s : scopes)
          for (const char *object : {"", "o"})
            for (const bool known : {false, true}) {
              dbc::MetaInfoRequest r;
              r.kind = kind;
              r.table_kinds = k;
              r.scopes = s;
              r.object = object;
              r.base_object = "t";
              if (known) r.known_objects = std::vector<std::string>{"o"};
              SCOPED_TRACE("engine " + std::to_string(engine) + " kind " + std::to_string(int(kind)) +
                           (known ? " known" : ""));
              const dbc::CatalogStatement st = dbc::meta_info_statement(engine, r);
              // No text means this engine answers the kind without a round trip.
              if (st.sql.empty()) continue;
              // No comment marker may survive from a statement file into the text.
              EXPECT_EQ(st.sql.find("--"), std::string::npos) << st.sql;
              int depth = 0;
              bool quoted = false;
              for (char c : st.sql) {
                // Each apostrophe toggles the quoted state, so a doubled '' inside a literal flips
                // twice and stays balanced. Parentheses inside quotes are not counted.
                quoted ^= c == '\'';
                if (!quoted) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
              }
              EXPECT_EQ(depth, 0) << st.sql;
              EXPECT_FALSE(quoted) << st.sql;
              // The alternatives of a where clause: exactly one is kept.
              for (std::size_t at = st.sql.find("\nwhere "); at != std::string::npos; at = st.sql.find("\nwhere ", at + 1)) {
                const std::size_t next = st.sql.find('\n', at + 1);
                EXPECT_NE(st.sql.compare(next == std::string::npos ? st.sql.size() : next, 7, "\nwhere "), 0) << st.sql;
              }
              // "union all" may not stand directly before a closing parenthesis or directly after
              // an opening one, as happens when one of its branches is dropped.
              EXPECT_EQ(st.sql.find("\nunion all\n)"), std::string::npos) << st.sql;
              EXPECT_EQ(st.sql.find("(\nunion all"), std::string::npos) << st.sql;
            }
}

TEST(MetaInfoText, TypeNamesMapToDataTypes) {
  using D = dbc::DataType;
  struct Case {
    int engine;
    const char *type;
    int length;
    const char *full;
    D expected;
  } cases[] = {
      {11, "int4", 0, "", D::dtInt32},          {11, "varchar", 50, "", D::dtWideString},
      {11, "varchar", 0, "", D::dtWideMemo},    {11, "float8", 0, "", D::dtDouble},
      {11, "numeric", 0, "", D::dtFmtBCD},      {11, "bytea", 0, "", D::dtBlob},
      {11, "_int4", 0, "", D::dtUnknown},       {4, "tinyint", 0, "tinyint(1)", D::dtBoolean},
      {4, "int", 0, "int(10) unsigned", D::dtUInt32}, {4, "enum('a','b')", 1, "enum('a','b')", D::dtWideString},
      {4, "double", 0, "double", D::dtDouble},  {4, "longtext", 0, "", D::dtWideMemo},
      {4, "varbinary", 16, "", D::dtByteString}, {9, "DOUBLE PRECISION", 0, "", D::dtDouble},
      {9, "BLOB SUB_TYPE TEXT", 0, "", D::dtWideMemo}, {9, "VARCHAR", 20, "", D::dtWideString},
      {2, "nvarchar", 0, "", D::dtWideMemo},    {2, "varchar", 10, "", D::dtAnsiString},
      {2, "money", 0, "", D::dtCurrency},       {1, "NUMBER", 0, "", D::dtFmtBCD},
  };
  // The length decides some cases: varchar of length 50 gives dtWideString and length 0 gives
  // dtWideMemo. The full type text decides others, as tinyint(1) gives dtBoolean and "unsigned"
  // gives dtUInt32.
  for (const Case &c : cases)
    EXPECT_EQ(dbc::data_type_of(c.engine, c.type, c.length, 0, 0, c.full), c.expected) << c.engine << " " << c.type;
  // The same NUMBER type gives dtInt32 with 9 as the fourth argument, where 0 gave dtFmtBCD above.
  EXPECT_EQ(dbc::data_type_of(1, "NUMBER", 0, 9, 0), D::dtInt32);
}

// Builds field definitions with only a name and a type set, enough for the hand-made datasets
// below.
std::vector<dbc::FieldDef> Defs(std::initializer_list<std::pair<const char *, dbc::FieldType>> aFields) {
  std::vector<dbc::FieldDef> defs;
  for (const auto &[name, type] : aFields) {
    dbc::FieldDef d;
    d.name = name;
    d.data_type = type;
    defs.push_back(d);
  }
  return defs;
}

TEST(MetaInfoShape, FieldRowsGetTypeCodesAttributesAndRowNumbers) {
  dbc::Dataset raw(Defs({{"TABLE_NAME", dbc::FieldType::ftWideString}, {"COLUMN_NAME", dbc::FieldType::ftWideString},
                         {"COLUMN_POSITION", dbc::FieldType::ftInteger}, {"COLUMN_TYPENAME", dbc::FieldType::ftWideString},
                         {"COLUMN_LENGTH", dbc::FieldType::ftInteger}, {"IS_NULLABLE", dbc::FieldType::ftInteger},
                         {"HAS_DEFAULT", dbc::FieldType::ftInteger}, {"IS_AUTOINC", dbc::FieldType::ftInteger}}));
  // Appends one value to each of the eight raw columns in order, then commits them as one row.
  const auto row = [&](const char *col, const char *type, int len, int nullable, int def, int inc) {
    raw.append_text(0, "t");
    raw.append_text(1, col);
    raw.append_int(2, 1);
    raw.append_text(3, type);
    raw.append_int(4, len);
    raw.append_int(5, nullable);
    raw.append_int(6, def);
    raw.append_int(7, inc);
    raw.commit_row();
  };
  row("id", "int4", 0, 0, 1, 1);
  row("doc", "text", 0, 1, 0, 0);
  // Turns the raw rows into the standard layout for table fields. Columns missing from the raw
  // rows come out null.
  const dbc::Dataset out = dbc::shape_meta_info(11, MK::mkTableFields, raw);
  ASSERT_EQ(out.row_count(), 2);
  std::vector<std::string> names;
  for (const auto &f : out.fields()) names.push_back(f.name);
  EXPECT_EQ(names, dbc::meta_info_columns(MK::mkTableFields));
  // RECNO counts from 1, so the second row is 2.
  EXPECT_EQ(out.as_int64(1, 0), 2) << "RECNO";
  EXPECT_TRUE(out.is_null(0, out.field_index("SCHEMA_NAME")));
  const int attrs = out.field_index("COLUMN_ATTRIBUTES");
  using A = dbc::ColumnAttribute;
  // Row 0 is not nullable, has a default, and is auto-incremented. It therefore gets searchable,
  // auto-increment and default, but not allow-null.
  EXPECT_EQ(out.as_int64(0, attrs), dbc::attribute_bit(A::caSearchable) | dbc::attribute_bit(A::caAutoInc) |
                                        dbc::attribute_bit(A::caDefault));
  // Row 1 is a nullable "text" column. It gets allow-null and blob data, but not searchable.
  EXPECT_EQ(out.as_int64(1, attrs), dbc::attribute_bit(A::caAllowNull) | dbc::attribute_bit(A::caBlobData));
  EXPECT_EQ(out.as_int64(1, out.field_index("COLUMN_DATATYPE")), int(dbc::DataType::dtWideMemo));
}

TEST(MetaInfoShape, RowsSortByIndexFieldNames) {
  dbc::Dataset ds(Defs({{"S", dbc::FieldType::ftWideString}, {"N", dbc::FieldType::ftInteger}}));
  const auto row = [&](const char *s, std::optional<int> n) {
    s ? ds.append_text(0, s) : ds.append_null(0);
    n ? ds.append_int(1, *n) : ds.append_null(1);
    ds.commit_row();
  };
  // Rows are appended in no sorted order. One has a null S, and two differ only in letter case.
  row("b", 10), row("a", 9), row("b", 2), row(nullptr, 1), row("B", 3);
  dbc::sort_rows(ds, "S;N");
  std::vector<std::string> order;
  for (std::int64_t r = 0; r < ds.row_count(); ++r) order.push_back(ds.as_string(r, 0) + ds.as_string(r, 1));
  // A null S sorts first. "B" comes before "a" by byte value (66 < 97). Ties on S fall to N
  // numerically, so b2 comes before b10.
  EXPECT_EQ(order, (std::vector<std::string>{"1", "B3", "a9", "b2", "b10"}));
  // A key naming a field the dataset lacks throws.
  EXPECT_THROW(dbc::sort_rows(ds, "S;MISSING"), dbc::Exception);
}

// ---------------------------------------------------------------- live

std::set<std::string> Column(const dbc::Dataset &ds, const char *field) {
  // Collects a column's values as a set, so duplicates and row order are lost.
  std::set<std::string> values;
  const int c = ds.field_index(field);
  for (std::int64_t r = 0; r < ds.row_count(); ++r) values.insert(ds.as_string(r, c));
  return values;
}

// Runs once per engine: a PostgreSQL server, a MariaDB server, and an embedded Firebird file of
// the test's own.
class MetaInfoLive : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // The process id and a counter make names unique across parallel test processes sharing a
    // server, and across tests in one process.
    tag_ = std::to_string(getpid()) + "_" + std::to_string(++counter);
    const std::string engine = GetParam();
    if (engine == "FB") {
      conn_ = std::make_unique<dbc::Connection>(zelqo_test::EmbeddedFirebirdParams(dir_.file("m.fdb")));
    } else {
      conn_ = std::make_unique<dbc::Connection>(engine == "PG" ? zelqo_test::ServerParams("PG", zelqo_test::PostgresServer())
                                                               : zelqo_test::ServerParams("MySQL", zelqo_test::MariaServer()));
    }
    // A failed open is recorded instead of failing SetUp. Each test then reports the server as
    // unreachable.
    try {
      conn_->open();
    } catch (const dbc::Exception &e) {
      reachable_ = false;
      why_ = e.what();
    }
  }
  void TearDown() override {
    // Drops run even after a failure. Their errors are ignored so they cannot hide the test's own
    // result.
    for (const std::string &sql : drops_) {
      try {
        Exec(sql);
      } catch (const std::exception &) {
      }
    }
  }
  void Exec(const std::string &sql) {
    dbc::Query q(*conn_);
    q.set_sql(sql);
    q.execute();
  }
  // Every request uses the fixture's schema_. Each answer is checked against the standard column
  // layout of its kind.
  dbc::Dataset Meta(MK kind, const std::string &object = {}, const std::string &base = {},
                    dbc::TableKinds kinds = {}) {
    dbc::MetaInfoRequest r;
    r.kind = kind;
    r.schema = schema_;
    r.object = object;
    r.base_object = base;
    r.table_kinds = kinds;
    dbc::Dataset ds = dbc::meta_info(*conn_, r);
    std::vector<std::string> names;
    for (const auto &f : ds.fields()) names.push_back(f.name);
    EXPECT_EQ(names, dbc::meta_info_columns(kind));
    return ds;
  }

  zelqo_test::TempDir dir_;
  std::unique_ptr<dbc::Connection> conn_;
  bool reachable_ = true;
  std::string why_, tag_, schema_;
  std::vector<std::string> drops_;
};

TEST_P(MetaInfoLive, EveryKindAnswersInItsLayoutWithQuotedNamesBound) {
  if (!reachable_) ZELQO_SERVER_UNREACHABLE(GetParam(), why_);
  const std::string engine = GetParam();
  // A table whose name holds a quote and a blank, so that only binding can find it.
  std::string table, quoted;
  // PostgreSQL gets a schema of the test's own, dropped with everything in it. MariaDB shares one
  // database, so the table name carries the tag. The Firebird file is private, so its name is
  // fixed.
  if (engine == "PG") {
    schema_ = "zq_mi_" + tag_;
    drops_ = {"drop schema if exists " + schema_ + " cascade"};
    Exec("create schema " + schema_);
    table = "it's Mixed";
    quoted = schema_ + ".\"it's Mixed\"";
  } else if (engine == "MySQL") {
    table = "zq_mi_" + tag_ + " it's";
    quoted = "`" + table + "`";
    drops_ = {"drop table if exists " + quoted};
  } else {
    table = "it's Mixed";
    quoted = "\"it's Mixed\"";
  }
  // A two-column primary key (a, c) and a unique index on b, so the table has two indexes.
  Exec("create table " + quoted + " (a integer not null, b varchar(10), c integer not null, primary key (a, c))");
  Exec("create unique index ux_b on " + quoted + " (b)");

  // Filtered on the exact name with its quote and blank. Column 3 holds the table name.
  const dbc::Dataset tables = Meta(MK::mkTables, table, {}, {dbc::TableKind::tkTable});
  ASSERT_EQ(tables.row_count(), 1);
  EXPECT_EQ(tables.as_string(0, 3), table);
  EXPECT_EQ(tables.as_int64(0, tables.field_index("TABLE_TYPE")), 1);
  EXPECT_EQ(Meta(MK::mkTables, table, {}, {dbc::TableKind::tkView}).row_count(), 0);

  const dbc::Dataset fields = Meta(MK::mkTableFields, table);
  const std::set<std::string> expected =
      engine == "FB" ? std::set<std::string>{"A", "B", "C"} : std::set<std::string>{"a", "b", "c"};
  EXPECT_EQ(Column(fields, "COLUMN_NAME"), expected);
  // Row 1 is column b, varchar(10), which relies on rows being in column position order.
  EXPECT_EQ(fields.as_int64(1, fields.field_index("COLUMN_LENGTH")), 10);

  const dbc::Dataset indexes = Meta(MK::mkIndexes, table);
  ASSERT_EQ(indexes.row_count(), 2);
  std::set<std::int64_t> kinds;
  for (std::int64_t r = 0; r < 2; ++r) kinds.insert(indexes.as_int64(r, indexes.field_index("INDEX_TYPE")));
  // The primary key and the unique index must report different INDEX_TYPE values, 1 and 2.
  EXPECT_EQ(kinds, (std::set<std::int64_t>{1, 2}));
  const dbc::Dataset pk = Meta(MK::mkPrimaryKey, table);
  ASSERT_EQ(pk.row_count(), 1);
  const std::string pk_index = pk.as_string(0, pk.field_index("INDEX_NAME"));
  // No object name, only the table as base object. The second key column is at position 2.
  const dbc::Dataset pk_fields = Meta(MK::mkPrimaryKeyFields, {}, table);
  ASSERT_EQ(pk_fields.row_count(), 2);
  EXPECT_EQ(pk_fields.as_int64(1, pk_fields.field_index("COLUMN_POSITION")), 2);
  const dbc::Dataset ix_fields = Meta(MK::mkIndexFields, engine == "FB" ? "UX_B" : "ux_b", table);
  ASSERT_EQ(ix_fields.row_count(), 1);
  EXPECT_EQ(ix_fields.as_string(0, ix_fields.field_index("SORT_ORDER")), "A");
  // The primary key's index, named as the catalog reported it, lists both key columns.
  EXPECT_EQ(Meta(MK::mkIndexFields, pk_index, table).row_count(), 2);

  // Kinds the fixture has none of still answer in their layout.
  Meta(MK::mkGenerators);
  Meta(MK::mkPackages);
  Meta(MK::mkProcs);
  // Only PostgreSQL lists schemas. The fixture's schema must be among them.
  const dbc::Dataset schemas = Meta(MK::mkSchemas);
  if (engine == "PG") {
    EXPECT_TRUE(Column(schemas, "SCHEMA_NAME").count(schema_));
  } else {
    EXPECT_EQ(schemas.row_count(), 0);
  }
}

// The column list of a whole schema: the table kinds asked for and nothing else, in
// table then position order, with the attributes each engine's catalog implies.
TEST_P(MetaInfoLive, ColumnListOfASchemaKeepsKindsOrderAndAttributes) {
  if (!reachable_) ZELQO_SERVER_UNREACHABLE(GetParam(), why_);
  const std::string engine = GetParam();
  const bool fb = engine == "FB";
  // Names that sort the same in every engine's catalog order: "b" tables after "a".
  const std::string a = fb ? "ZQ_A" : "zq_cl_" + tag_ + "_a", b = fb ? "ZQ_B" : "zq_cl_" + tag_ + "_b";
  const std::string v = fb ? "ZQ_V" : "zq_cl_" + tag_ + "_v";
  std::string q;  // the schema qualifier
  // Firebird's auto-increment column. PostgreSQL and MariaDB replace it below with their own
  // forms.
  std::string autoinc = "id integer generated by default as identity primary key";
  std::string extra;  // PostgreSQL: a default that calls nextval without being one, an identity
  if (engine == "PG") {
    schema_ = "zq_cl_" + tag_;
    q = schema_ + ".";
    drops_ = {"drop schema if exists " + schema_ + " cascade"};
    Exec("create schema " + schema_);
    Exec("create sequence " + q + "s");
    autoinc = "id serial primary key";
    // Column e has a default that calls nextval but is not an auto-increment. Column g is an
    // identity that has no default.
    extra = ", e bigint default (nextval('" + q + "s') + 1), g integer generated always as identity";
  } else if (engine == "MySQL") {
    autoinc = "id integer auto_increment primary key";
    // The view goes before the tables it reads.
    drops_ = {"drop view if exists " + v, "drop table if exists " + a + ", " + b};
  }
  Exec("create table " + q + b + " (" + autoinc + ", k integer default 5, n numeric(12,2) not null, c char(3)" +
       extra + ")");
  Exec("create table " + q + a + " (x varchar(20))");
  Exec("create view " + q + v + " as select id, k from " + q + b);

  // Rows of the fixture's objects only: the MariaDB database is shared.
  const auto listed = [&](dbc::TableKinds kinds) {
    // Column list for the whole schema of the given table kinds. Only rows of the fixture's three
    // objects are kept.
    const dbc::Dataset ds = Meta(MK::mkTableFields, {}, {}, kinds);
    const int table = ds.field_index("TABLE_NAME"), column = ds.field_index("COLUMN_NAME");
    const int attrs = ds.field_index("COLUMN_ATTRIBUTES");
    std::vector<std::pair<std::string, std::int64_t>> rows;
    for (std::int64_t r = 0; r < ds.row_count(); ++r) {
      const std::string name = ds.as_string(r, table);
      std::string field = ds.as_string(r, column);
      // Column names are lowered so Firebird's upper-case names match the expected lists.
      for (char &ch : field) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (name == a || name == b || name == v) rows.emplace_back(name + "." + field, ds.as_int64(r, attrs));
    }
    return rows;
  };
  using A = dbc::ColumnAttribute;
  const std::int64_t searchable = dbc::attribute_bit(A::caSearchable), null = dbc::attribute_bit(A::caAllowNull);
  const std::int64_t def = dbc::attribute_bit(A::caDefault), fixed = dbc::attribute_bit(A::caFixedLen);
  const std::int64_t inc = dbc::attribute_bit(A::caAutoInc);
  // Only a serial column has a default (its sequence's nextval).
  const std::int64_t id = searchable | inc | (engine == "PG" ? def : 0);
  // Table a comes first, then b's columns in position order. n is not null and has no default, so
  // it is searchable only. c is char(3), so it also has a fixed length.
  std::vector<std::pair<std::string, std::int64_t>> tables{
      {a + ".x", searchable | null},         {b + ".id", id},
      {b + ".k", searchable | null | def},   {b + ".n", searchable},
      {b + ".c", searchable | null | fixed}};
  if (engine == "PG") {
    tables.emplace_back(b + ".e", searchable | null | def);
    tables.emplace_back(b + ".g", searchable | inc);
  }
  EXPECT_EQ(listed({dbc::TableKind::tkTable}), tables);
  std::vector<std::string> views;
  for (const auto &[name, attributes] : listed({dbc::TableKind::tkView})) views.push_back(name);
  // Asking for views yields the view's two columns and no table column.
  EXPECT_EQ(views, (std::vector<std::string>{v + ".id", v + ".k"}));

  // The engine without schemas tells its own relations from the user's by scope.
  if (fb) {
    dbc::MetaInfoRequest r;
    r.kind = MK::mkTableFields;
    r.table_kinds = {dbc::TableKind::tkTable};
    for (const auto scope : {dbc::ObjectScope::osMy, dbc::ObjectScope::osSystem}) {
      r.scopes = {scope};
      const dbc::Dataset ds = dbc::meta_info(*conn_, r);
      const int table = ds.field_index("TABLE_NAME");
      std::int64_t engines = 0, users = 0;
      for (std::int64_t row = 0; row < ds.row_count(); ++row) {
        const std::string name = ds.as_string(row, table);
        // Names starting with RDB$ are the engine's own relations.
        engines += name.rfind("RDB$", 0) == 0;
        users += name == a || name == b;
      }
      const bool mine = scope == dbc::ObjectScope::osMy;
      EXPECT_EQ(engines > 0, !mine) << "the engine's own tables are of the system scope";
      EXPECT_EQ(users > 0, mine) << "the user's tables are of the user's scope";
    }
  }
}

// The column list asked with the caller's own list of tables (or views) gives the
// rows the catalog alone gives, in the same order: names that sort differently by
// bytes and by letters, a quote, a semicolon, a comment marker, non-ASCII letters; and
// a view's columns never join the tables' nor the other way round.
TEST_P(MetaInfoLive, ColumnListWithTheCallersObjectsMatchesTheCatalogs) {
  if (!reachable_) ZELQO_SERVER_UNREACHABLE(GetParam(), why_);
  const std::string engine = GetParam();
  const bool my = engine == "MySQL";
  // Firebird's file is the test's own and its names are short; the MariaDB database is shared.
  const std::string prefix = engine == "FB" ? "" : "zq_k" + tag_ + "_";
  std::string q;
  if (engine == "PG") {
    schema_ = "zq_k_" + tag_;
    q = schema_ + ".";
    drops_ = {"drop schema if exists " + schema_ + " cascade"};
    Exec("create schema " + schema_);
  }
  const auto quoted = [&](const std::string &name) {
    return my ? "`" + name + "`" : "\"" + name + "\"";
  };
  // Made in neither name order, so that an order the catalog's storage happens to keep shows.
  const std::vector<std::string> tables{prefix + "it's Mixed", prefix + "\xc3\x84rger", prefix + "alpha",
                                        prefix + "Zeta", prefix + "b;--"};
  const std::string view = prefix + "View";
  if (my) {
    drops_.push_back("drop view if exists " + quoted(view));
    for (const std::string &t : tables) drops_.push_back("drop table if exists " + quoted(t));
  }
  // Each table has four columns: id, a mixed-case name, the keyword "select", and note. All of
  // them need quoting.
  for (const std::string &t : tables)
    Exec("create table " + q + quoted(t) + " (id integer not null primary key, " + quoted("MiXed") +
         " varchar(12) default 'x', " + quoted("select") + " numeric(9,3), note char(4))");
  // The view reads tables[2], the one named "alpha", and has two columns.
  Exec("create view " + q + quoted(view) + " as select id, " + quoted("MiXed") + " from " + q + quoted(tables[2]));

  std::set<std::string> fixture(tables.begin(), tables.end());
  fixture.insert(view);
  // Every value of the fixture's rows but RECNO (the MariaDB database holds other tests'
  // tables too, Firebird's catalog its own).
  const auto rows_of = [&](dbc::TableKinds kinds, bool with_list) {
    // With a list: first the table list of the kinds is fetched, with names from column 3. The
    // column list is then asked with those names as known objects.
    if (with_list) {
      const dbc::Dataset listed = Meta(MK::mkTables, {}, {}, kinds);
      std::vector<std::string> names;
      for (std::int64_t r = 0; r < listed.row_count(); ++r) names.push_back(listed.as_string(r, 3));
      dbc::MetaInfoRequest request;
      request.kind = MK::mkTableFields;
      request.schema = schema_;
      request.table_kinds = kinds;
      request.known_objects = names;
      return dbc::meta_info(*conn_, request);
    }
    return Meta(MK::mkTableFields, {}, {}, kinds);
  };
  // Each row is joined from column 1 on, leaving out RECNO, which depends on other objects' rows.
  // Nulls are written as "<null>" so they differ from empty text.
  const auto fixture_rows = [&](const dbc::Dataset &ds) {
    std::vector<std::string> out;
    const int table = ds.field_index("TABLE_NAME");
    for (std::int64_t r = 0; r < ds.row_count(); ++r) {
      const std::string name = ds.as_string(r, table);
      if (!fixture.count(name)) continue;
      std::string line;
      for (int c = 1; c < ds.field_count(); ++c) line += (ds.is_null(r, c) ? "<null>" : ds.as_string(r, c)) + "|";
      out.push_back(line);
    }
    return out;
  };
  const std::vector<std::string> catalog_tables = fixture_rows(rows_of({dbc::TableKind::tkTable}, false));
  // Five tables of four columns each give 20 rows.
  ASSERT_EQ(catalog_tables.size(), tables.size() * 4);
  EXPECT_EQ(fixture_rows(rows_of({dbc::TableKind::tkTable}, true)), catalog_tables);
  const std::vector<std::string> catalog_views = fixture_rows(rows_of({dbc::TableKind::tkView}, false));
  ASSERT_EQ(catalog_views.size(), 2u);
  EXPECT_EQ(fixture_rows(rows_of({dbc::TableKind::tkView}, true)), catalog_views);

  // Tables in name order (MariaDB's catalog compares letters without case or accents,
  // the others compare bytes), columns in position order.
  const dbc::Dataset listed = rows_of({dbc::TableKind::tkTable}, true);
  std::vector<std::string> order;
  std::vector<std::int64_t> positions;
  const int table = listed.field_index("TABLE_NAME"), position = listed.field_index("COLUMN_POSITION");
  for (std::int64_t r = 0; r < listed.row_count(); ++r) {
    const std::string name = listed.as_string(r, table);
    if (!fixture.count(name)) continue;
    // Each table name is recorded once, without its prefix, as its rows appear.
    if (order.empty() || order.back() != name.substr(prefix.size())) order.push_back(name.substr(prefix.size()));
    positions.push_back(listed.as_int64(r, position));
  }
  // MariaDB ignores case and accents, so Ärger comes after alpha. The others compare bytes: 'Z'
  // (0x5A) before 'a', and the UTF-8 lead byte 0xC3 last.
  const std::vector<std::string> expected =
      my ? std::vector<std::string>{"alpha", "\xc3\x84rger", "b;--", "it's Mixed", "Zeta"}
         : std::vector<std::string>{"Zeta", "alpha", "b;--", "it's Mixed", "\xc3\x84rger"};
  EXPECT_EQ(order, expected);
  // Columns restart at 1 for each table. For example row index 5 is position 5 % 4 + 1 = 2.
  for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], std::int64_t(i % 4) + 1) << i;

  // Every column row names the catalog and schema as the table list does, also for a
  // schema asked in other letter case (PostgreSQL finds it ignoring case).
  const dbc::Dataset table_list = Meta(MK::mkTables, {}, {}, {dbc::TableKind::tkTable});
  ASSERT_GT(table_list.row_count(), 0);
  // Catalog and schema as the table list reports them, taken from its first row.
  const std::string catalog = table_list.as_string(0, 1), schema = table_list.as_string(0, 2);
  if (engine == "PG") {
    EXPECT_EQ(schema, schema_);
    // The schema is asked in upper case, which PostgreSQL must still find.
    for (char &ch : schema_) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  const dbc::Dataset named = Meta(MK::mkTableFields, {}, {}, {dbc::TableKind::tkTable});
  EXPECT_GE(named.row_count(), static_cast<std::int64_t>(tables.size() * 4));
  for (std::int64_t r = 0; r < named.row_count(); ++r) {
    EXPECT_EQ(named.as_string(r, 1), catalog) << r;
    EXPECT_EQ(named.as_string(r, 2), schema) << r;
    EXPECT_FALSE(named.is_null(r, 3)) << "no row without a table";
  }
  // Gives back the schema as the catalog spelled it, which equals the original, for the request
  // below.
  if (engine == "PG") schema_ = schema;

  // A list that leaves tables out leaves their columns out.
  dbc::MetaInfoRequest some;
  some.kind = MK::mkTableFields;
  some.schema = schema_;
  some.table_kinds = {dbc::TableKind::tkTable};
  // Lists only tables[4], whose name holds a semicolon and a comment marker. Only that table's
  // columns may come back.
  some.known_objects = std::vector<std::string>{tables[4]};
  EXPECT_EQ(Column(dbc::meta_info(*conn_, some), "TABLE_NAME"), std::set<std::string>{tables[4]});
}

// Three engine values, with test names built by EngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, MetaInfoLive, ::testing::Values("PG", "MySQL", "FB"), zelqo_test::EngineParamName());

}  // namespace
