// Transfers on the real engines: a table holding every common type and the values
// that break naive files (NULLs, quotes, separators and line breaks inside values,
// non-ASCII text, binary) goes out to a file and back into a new table unchanged.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <thread>

#include "dbclient/dbc.script.h"
#include "support/test_names.h"
#include "support/test_targets.h"
#include "transporter/SQL.Tasks.DataTransporter.h"

namespace {

using zelqo_test::Engine;
using zelqo_test::EngineCase;
using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;

std::string Suffix() { return std::to_string(QCoreApplication::applicationPid()); }

std::string Ddl(Engine e, const std::string &table) {
  switch (e) {
    case Engine::PG:
      return "create table " + table +
             " (id integer primary key, i2 smallint, i8 bigint, num numeric(12,3), f8 double precision, b boolean,"
             " d date, t time, ts timestamp, vc varchar(60), tx text, bin bytea)";
    case Engine::MySQL:
      return "create table " + table +
             " (id int primary key, i2 smallint, i8 bigint, num decimal(12,3), f8 double, b boolean, d date,"
             " t time, ts datetime(6), vc varchar(60), tx text, bin blob) character set utf8mb4";
    case Engine::FB:
      return "create table " + table +
             " (id integer not null primary key, i2 smallint, i8 bigint, num numeric(12,3), f8 double precision,"
             " b boolean, d date, t time, ts timestamp, vc varchar(60) character set utf8,"
             " tx blob sub_type text character set utf8, bin blob sub_type binary)";
  }
  return {};
}

std::string Bin(Engine e, const char *hex) {
  return e == Engine::PG ? std::string("decode('") + hex + "', 'hex')" : std::string("x'") + hex + "'";
}

// Rows 2 and 5 hold what only a delimited or JSON file can carry (line breaks,
// outer blanks, an empty text apart from NULL); the fixed-width case leaves them out.
std::vector<std::string> Rows(Engine e, const std::string &table) {
  const std::string ins = "insert into " + table + " values ";
  return {
      ins + "(1, -32768, 9007199254740993, 12345.678, 3.141592653589793, true, '2024-02-29', '13:05:09',"
            " '2024-07-28 13:05:09.5', 'plain', 'some text', " + Bin(e, "00ff10") + ")",
      ins + "(2, 7, -1, -0.5, -1e-300, false, '1999-12-31', '00:00:01', '2000-01-01 00:00:00',"
            " ' a,b;c\"d''e\t ', 'line1\nline2\r\nline3 \"q\" ;,', " + Bin(e, "0d0a2c223b00") + ")",
      ins + "(3, 0, 0, 0, 0, false, '2024-01-01', '23:59:59', '2024-01-01 23:59:59', 'Grüße ☃ 日本', 'Ωmega',"
            " " + Bin(e, "c3a9") + ")",
      ins + "(4, null, null, null, null, null, null, null, null, null, null, null)",
      ins + "(5, 1, 1, 1, 1, true, '2024-01-01', '12:00:00', '2024-01-01 12:00:00', '', 'x', " + Bin(e, "") + ")",
  };
}

// Every cell as its display text, "<null>" for NULL, row by row.
std::vector<std::vector<std::string>> Cells(const dbc::Dataset &d) {
  std::vector<std::vector<std::string>> out;
  for (std::int64_t r = 0; r < d.row_count(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < d.field_count(); ++c) row.push_back(d.is_null(r, c) ? "<null>" : d.as_string(r, c));
    out.push_back(std::move(row));
  }
  return out;
}

class TransferEngines : public zelqo_test::LiveConnectionTest, public ::testing::WithParamInterface<EngineCase> {
 protected:
  void SetUp() override {
    const Engine e = GetParam().engine;
    if (e == Engine::FB) fbFile_ = dir_.file("transfer.fdb");
    Open(GetParam().name, e == Engine::PG      ? zelqo_test::PostgresParams()
                          : e == Engine::MySQL ? zelqo_test::MariaParams()
                                               : zelqo_test::EmbeddedFirebirdParams(fbFile_));
    if (HasFatalFailure() || IsSkipped()) return;
    src_ = "tr_src_" + Suffix();
    dst_ = "tr_dst_" + Suffix();
    for (const std::string &t : {src_, dst_}) {
      try {
        Run("drop table " + t);
      } catch (const dbc::Error &) {
      }
    }
    Run(Ddl(e, src_));
    Run(Ddl(e, dst_));
    for (const std::string &row : Rows(e, src_)) Run(row);
  }

  void TearDown() override {
    if (!conn_ || !conn_->connected()) return;
    for (const std::string &t : {src_, dst_}) {
      try {
        Run("drop table " + t);
      } catch (const dbc::Error &) {
      }
    }
  }

  // The table's name as the catalog spells it (Firebird keeps unquoted names upper-case).
  QString CatalogName(const std::string &t) const {
    const QString n = QString::fromStdString(t);
    return GetParam().engine == Engine::FB ? n.toUpper() : n;
  }

  std::unique_ptr<TSQLTaskDataTransporterParameters> Side(TT aKind, TF aFormat) {
    auto p = std::make_unique<TSQLTaskDataTransporterParameters>();
    p->TransporterType = aKind;
    p->Format = aFormat;
    if (aKind == TT::ttConnection || aKind == TT::ttRawSQL)
      zelqo_test::FillTestTarget(GetParam().name, *p->Server, *p->Database, fbFile_);
    return p;
  }

  std::unique_ptr<TSQLTaskDataTransporterResponse> Transfer(std::unique_ptr<TSQLTaskDataTransporterParameters> aSource,
                                                            std::unique_ptr<TSQLTaskDataTransporterParameters> aTarget) {
    auto response = std::make_unique<TSQLTaskDataTransporterResponse>();
    response->Request = std::make_unique<TSQLTaskDataTransporterRequest>();
    response->Request->Source = std::move(aSource);
    response->Request->Target = std::move(aTarget);
    TSQLTaskDataTransporter engine;
    engine.Execute(*response->Request, *response);
    return response;
  }

  std::string Ordered(const std::string &t, const char *where = "") {
    return "select * from " + t + " " + where + " order by id";
  }

  zelqo_test::TempDir dir_;
  std::string fbFile_, src_, dst_;
};

struct FileCase {
  TF format;
  const char *file;
  const char *where;  // rows of the source that the format can hold
};

TEST_P(TransferEngines, FilesRoundTripIntoANewTable) {
  const FileCase cases[] = {
      {TF::tfFileCSV, "rows.csv", ""},
      {TF::tfFileJSON, "rows.json", ""},
      {TF::tfFileFixed, "rows.txt", "where id not in (2, 5)"},
  };
  for (const FileCase &c : cases) {
    SCOPED_TRACE(c.file);
    Run("delete from " + dst_);
    const QString file = QString::fromStdString(dir_.file(c.file));
    auto source = Side(TT::ttRawSQL, TF::tfConnectionQuery);
    source->SQL = QString::fromStdString(Ordered(src_, c.where));
    auto target = Side(TT::ttFile, c.format);
    target->Filename = file;
    auto out = Transfer(std::move(source), std::move(target));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();

    auto back = Side(TT::ttFile, c.format);
    back->Filename = file;
    auto into = Side(TT::ttConnection, TF::tfConnectionTable);
    into->Tablename = CatalogName(dst_);
    auto in = Transfer(std::move(back), std::move(into));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select(Ordered(dst_))), Cells(Select(Ordered(src_, c.where))));
  }
}

TEST_P(TransferEngines, TableToTableAndInsertStatementsRebuildTheRows) {
  auto source = Side(TT::ttConnection, TF::tfConnectionTable);
  // A table of the object browser comes with its schema: the tree's names, quoted
  // part by part ("*" is the one schema of an engine without schemas).
  source->SchemaName = GetParam().engine == Engine::PG      ? QStringLiteral("public")
                       : GetParam().engine == Engine::MySQL ? QString::fromStdString(zelqo_test::MariaServer().database)
                                                            : QStringLiteral("*");
  source->Tablename = CatalogName(src_);
  auto target = Side(TT::ttConnection, TF::tfConnectionTable);
  target->Tablename = CatalogName(dst_);
  auto moved = Transfer(std::move(source), std::move(target));
  ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
  EXPECT_EQ(Cells(Select(Ordered(dst_))), Cells(Select(Ordered(src_))));

  Run("delete from " + dst_);
  const QString file = QString::fromStdString(dir_.file("rows.sql"));
  auto query = Side(TT::ttRawSQL, TF::tfConnectionQuery);
  query->SQL = QString::fromStdString(Ordered(src_));
  auto statements = Side(TT::ttFile, TF::tfSQLInsert);
  statements->Filename = file;
  statements->Tablename = CatalogName(dst_);
  auto written = Transfer(std::move(query), std::move(statements));
  ASSERT_TRUE(written->Success) << written->ErrMsg.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  ASSERT_TRUE(text.startsWith("\xEF\xBB\xBF"));
  text.remove(0, 3);
  dbc::Script script(*conn_);
  std::string errors;
  script.callbacks().error = [&](const dbc::Error &e) { errors += e.message() + "\n"; };
  EXPECT_TRUE(script.execute(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) << errors;
  EXPECT_EQ(Cells(Select(Ordered(dst_))), Cells(Select(Ordered(src_))));
}

INSTANTIATE_TEST_SUITE_P(Engines, TransferEngines, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
