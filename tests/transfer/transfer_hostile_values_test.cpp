// Values that break naive text files, through every layout and both pairings of
// writer and reader: the transfer engine's file sides (with a data definition) and
// the SQL worker's own CSV writer and reader. Each layout gives every value back as
// it was, or refuses the export with the row and column before the old file is
// replaced.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <optional>

#include "support/test_targets.h"
#include "transfer/transfer_test_support.h"
#include "transporter/SQL.Tasks.DataTransporter.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/rdbms.batchmove.h"

namespace {

using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;
using RF = TSQLTaskDataTransporterDataDefinitionRecordFormat;
using Value = std::optional<std::string>;

const std::vector<Value> kValues = {
    "plain",          "\u00A0lead no-break space", "trail no-break space\u00A0", "\vvertical tab",
    "form feed\f",    "",                          std::nullopt,                  "a,b",
    "a;b",            "a\tb",                      "say \"hi\"",                  "'single'",
    "cr\rx",          "lf\nx",                     "crlf\r\nx",                   "  two blanks  ",
    "\t tab blank",   "Grüße ☃ 日本",             "\"",                          "|pipe|",
    " ",
};

// What a layout without a quote character cannot hold: the separator, a line break
// or blanks at either end.
bool HoldsWithoutQuotes(const Value &v, char aSeparator) {
  if (!v) return true;
  const QString q = QString::fromStdString(*v);
  return !v->empty() ? q.trimmed() == q && v->find_first_of(std::string("\r\n") + aSeparator) == std::string::npos
                     : true;
}

struct Layout {
  const char *name;
  TF format;
  RF record;
  char separator;
  char quote;        // 0: none
  bool refuses;      // some value cannot be held: the export stops
  bool emptyIsNull;  // no way to tell an empty text from NULL
};

const Layout kLayouts[] = {
    {"comma, double quote", TF::tfFileCSV, RF::ddrfCommaDoubleQuote, ',', '"', false, false},
    {"semicolon, double quote", TF::tfFileCSV, RF::ddrfSemicolonDoubleQuote, ';', '"', false, false},
    {"tab, double quote", TF::tfFileCSV, RF::ddrfTabDoubleQuote, '\t', '"', false, false},
    {"pipe, single quote", TF::tfFileCSV, RF::ddrfCustom, '|', '\'', false, false},
    {"semicolon, no quote", TF::tfFileCSV, RF::ddrfCustom, ';', 0, true, true},
    {"fixed width", TF::tfFileFixed, RF::ddrfFixedLength, '\n', 0, true, true},
    {"JSON", TF::tfFileJSON, RF::ddrfCommaDoubleQuote, ',', '"', false, false},
};

class HostileValues : public zelqo_test::LiveConnectionTest {
 protected:
  void SetUp() override {
    Open("PG", zelqo_test::PostgresParams());
    if (HasFatalFailure() || IsSkipped()) return;
    const std::string pid = std::to_string(QCoreApplication::applicationPid());
    src_ = "hv_src_" + pid;
    dst_ = "hv_dst_" + pid;
    for (const std::string &t : {src_, dst_}) {
      Run("drop table if exists " + t);
      Run("create table " + t + " (id integer primary key, v text)");
    }
    for (std::size_t i = 0; i < kValues.size(); ++i) {
      dbc::Query q(*conn_);
      q.set_sql("insert into " + src_ + " values (:p1, :p2)");
      q.params()[0].set_int(static_cast<std::int64_t>(i + 1));
      if (kValues[i]) q.params()[1].set(*kValues[i]);
      else q.params()[1].clear();
      q.execute();
    }
  }
  void TearDown() override {
    if (conn_ && conn_->connected())
      for (const std::string &t : {src_, dst_}) Run("drop table if exists " + t);
  }

  static std::vector<Value> Column(const dbc::Dataset &d, int aColumn) {
    std::vector<Value> out;
    for (std::int64_t r = 0; r < d.row_count(); ++r)
      out.push_back(d.is_null(r, aColumn) ? Value() : Value(std::string(d.as_text(r, aColumn))));
    return out;
  }
  std::string Query(const std::string &aWhere) const { return "select * from " + src_ + " " + aWhere + " order by id"; }

  std::unique_ptr<TSQLTaskDataTransporterParameters> FileSide(const Layout &aLayout, const QString &aFile) {
    auto side = std::make_unique<TSQLTaskDataTransporterParameters>();
    side->TransporterType = TT::ttFile;
    side->Format = aLayout.format;
    side->Filename = aFile;
    definition_.RecordFormat = aLayout.record;
    definition_.Separator = QChar(aLayout.separator);
    definition_.Delimiter = QChar(aLayout.quote);
    side->DataDefinition = &definition_;
    return side;
  }

  // Out through the engine to the file, back from it into a dataset; the values read
  // back, or the export's error.
  std::vector<Value> EngineRoundTrip(const Layout &aLayout, const std::string &aWhere, QString &aError) {
    const QString file = QString::fromStdString(dir_.file("values"));
    auto source = std::make_unique<TSQLTaskDataTransporterParameters>();
    source->TransporterType = TT::ttRawSQL;
    zelqo_test::FillTestTarget("PG", *source->Server, *source->Database);
    source->SQL = QString::fromStdString(Query(aWhere));
    auto out = transfer_test::RunTransfer(std::move(source), FileSide(aLayout, file));
    if (!out->Success) {
      aError = out->ErrMsg;
      return {};
    }
    auto target = std::make_unique<TSQLTaskDataTransporterParameters>();
    target->TransporterType = TT::ttDataset;
    auto in = transfer_test::RunTransfer(FileSide(aLayout, file), std::move(target));
    EXPECT_TRUE(in->Success) << in->ErrMsg.toStdString();
    if (!in->Success || !in->Request->Target->Dataset) return {};
    return Column(*in->Request->Target->Dataset, 1);
  }

  // Out with the SQL worker's CSV writer, back with its CSV reader into a table.
  std::vector<Value> WorkerRoundTrip() {
    const QString file = QString::fromStdString(dir_.file("worker.csv"));
    TrdbmsConnectionParams_Server server;
    TrdbmsConnectionParams_Database database;
    zelqo_test::FillTestTarget("PG", server, database);
    auto run = [&](std::unique_ptr<TrdbmsBatchMoveDriver> aReader, std::unique_ptr<TrdbmsBatchMoveDriver> aWriter) {
      TrdbmsSQLIPCBatchMove task;
      task.fReader = std::move(aReader);
      task.fWriter = std::move(aWriter);
      TrdbmsBatchMove move;
      move.Assign(task);
      QString error;
      EXPECT_TRUE(move.Execute(error)) << error.toStdString();
    };
    auto query = std::make_unique<TrdbmsBatchMoveSQLReader>();
    query->SetConnectionSettings(server, database);
    query->fSQL = QString::fromStdString(Query(""));
    auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
    writer->fFileName = file;
    run(std::move(query), std::move(writer));
    auto reader = std::make_unique<TrdbmsBatchMoveCSVReader>();
    reader->fFileName = file;
    auto table = std::make_unique<TrdbmsBatchMoveTableReader>();
    table->SetConnectionSettings(server, database);
    table->fTablename = QString::fromStdString(dst_);
    run(std::move(reader), std::move(table));
    return Column(Select("select * from " + dst_ + " order by id"), 1);
  }

  zelqo_test::TempDir dir_;
  std::string src_, dst_;
  TSQLTaskDataTransporterDataDefinition definition_;
};

TEST_F(HostileValues, EveryLayoutGivesTheValuesBackOrRefusesBeforeTheFileIsReplaced) {
  for (const Layout &layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    QFile old(QString::fromStdString(dir_.file("values")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QString error;
    const std::vector<Value> back = EngineRoundTrip(layout, "", error);
    if (layout.refuses) {
      EXPECT_TRUE(error.contains(QRegularExpression(QStringLiteral("Row \\d+, column v: ")))) << error.toStdString();
      ASSERT_TRUE(old.open(QIODevice::ReadOnly));
      EXPECT_EQ(old.readAll(), "old") << "the old file was replaced";
      old.close();
      // What the layout can hold goes out and comes back.
      QStringList held;
      std::vector<Value> expected;
      for (std::size_t i = 0; i < kValues.size(); ++i) {
        if (!HoldsWithoutQuotes(kValues[i], layout.separator)) continue;
        held << QString::number(i + 1);
        expected.push_back(layout.emptyIsNull && kValues[i] && kValues[i]->empty() ? Value() : kValues[i]);
      }
      EXPECT_EQ(EngineRoundTrip(layout, "where id in (" + held.join(QLatin1Char(',')).toStdString() + ")", error),
                expected)
          << error.toStdString();
    } else {
      EXPECT_TRUE(error.isEmpty()) << error.toStdString();
      EXPECT_EQ(back, kValues);
    }
  }
  SCOPED_TRACE("the SQL worker's CSV writer and reader");
  EXPECT_EQ(WorkerRoundTrip(), kValues);
}

}  // namespace
