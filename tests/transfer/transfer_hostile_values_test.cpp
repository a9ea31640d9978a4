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
#include "sqlgen/rdbms.SQLGenerator.h"

namespace {

using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;
using RF = TSQLTaskDataTransporterDataDefinitionRecordFormat;
using Value = std::optional<std::string>;

// Entry i becomes row id i+1 in SetUp; both "" and NULL are listed, so a layout that merges them
// shows a difference.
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
  // NULL and the empty text always count as held. Any other value must survive QString::trimmed
  // unchanged and contain no CR, LF or separator: with ';', "a,b" is held while "a;b", "lf\nx" and
  // "  two blanks  " are not.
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
  // A quote of 0 reaches the definition as QChar(0).
  char quote;        // 0: none
  bool refuses;      // some value cannot be held: the export stops
  bool emptyIsNull;  // no way to tell an empty text from NULL
};

// Fixed width carries '\n' as its separator, so HoldsWithoutQuotes tests it only for line breaks
// and blanks at either end; JSON and fixed width still pass record and separator values into the
// definition.
const Layout kLayouts[] = {
    {"comma, double quote", TF::tfFileCSV, RF::ddrfCommaDoubleQuote, ',', '"', false, false},
    {"semicolon, double quote", TF::tfFileCSV, RF::ddrfSemicolonDoubleQuote, ';', '"', false, false},
    {"tab, double quote", TF::tfFileCSV, RF::ddrfTabDoubleQuote, '\t', '"', false, false},
    {"pipe, single quote", TF::tfFileCSV, RF::ddrfCustom, '|', '\'', false, false},
    {"semicolon, no quote", TF::tfFileCSV, RF::ddrfCustom, ';', 0, true, true},
    {"fixed width", TF::tfFileFixed, RF::ddrfFixedLength, '\n', 0, true, true},
    {"JSON", TF::tfFileJSON, RF::ddrfCommaDoubleQuote, ',', '"', false, false},
};

// Runs against PostgreSQL; the source and target table names carry the process id, so concurrent
// runs use different tables.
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
    // Bound parameters carry quotes, line breaks and NULL into the row with no SQL escaping.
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

  // A NULL cell becomes an empty optional, so NULL and "" compare unequal to each other.
  static std::vector<Value> Column(const dbc::Dataset &d, int aColumn) {
    std::vector<Value> out;
    for (std::int64_t r = 0; r < d.row_count(); ++r)
      out.push_back(d.is_null(r, aColumn) ? Value() : Value(std::string(d.as_text(r, aColumn))));
    return out;
  }
  // aWhere goes before the ordering; an empty string selects every row.
  std::string Query(const std::string &aWhere) const { return "select * from " + src_ + " " + aWhere + " order by id"; }

  // Each call overwrites the single definition_ member and points the side at it, so an export and
  // its read-back use the same settings.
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

  // The rows of aSelect out through the engine into a file of the layout.
  std::unique_ptr<TSQLTaskDataTransporterResponse> Export(const Layout &aLayout, const QString &aFile,
                                                          const std::string &aSelect) {
    auto source = std::make_unique<TSQLTaskDataTransporterParameters>();
    source->TransporterType = TT::ttRawSQL;
    zelqo_test::FillTestTarget("PG", *source->Server, *source->Database);
    source->SQL = QString::fromStdString(aSelect);
    return transfer_test::RunTransfer(std::move(source), FileSide(aLayout, aFile));
  }
  // A file of the layout read back through the engine into a dataset.
  std::unique_ptr<TSQLTaskDataTransporterResponse> ReadBack(const Layout &aLayout, const QString &aFile) {
    auto target = std::make_unique<TSQLTaskDataTransporterParameters>();
    target->TransporterType = TT::ttDataset;
    return transfer_test::RunTransfer(FileSide(aLayout, aFile), std::move(target));
  }

  // Out through the engine to the file, back from it into a dataset; the values read
  // back, or the export's error.
  std::vector<Value> EngineRoundTrip(const Layout &aLayout, const std::string &aWhere, QString &aError) {
    // Every round trip writes the same file, the one the test pre-fills with "old".
    const QString file = QString::fromStdString(dir_.file("values"));
    auto out = Export(aLayout, file, Query(aWhere));
    // A refused export returns no values and hands the message to the caller, which tells a
    // refusal apart by aError.
    if (!out->Success) {
      aError = out->ErrMsg;
      return {};
    }
    auto in = ReadBack(aLayout, file);
    EXPECT_TRUE(in->Success) << in->ErrMsg.toStdString();
    // A failed read-back is already recorded as a failure by the EXPECT above; the empty result
    // only keeps the caller going.
    if (!in->Success || !in->Request->Target->Dataset) return {};
    // Column 1 is v; column 0 is id.
    return Column(*in->Request->Target->Dataset, 1);
  }

  // The rows of aSelect out with the SQL worker's CSV writer, back with its CSV reader
  // into the target table.
  void WorkerCopy(const std::string &aSelect) {
    const QString file = QString::fromStdString(dir_.file("worker.csv"));
    TrdbmsConnectionParams_Server server;
    TrdbmsConnectionParams_Database database;
    zelqo_test::FillTestTarget("PG", server, database);
    // Each copy is a separate batch move, built by assigning a task that owns the reader driver
    // and the writer driver.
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
    query->fSQL = QString::fromStdString(aSelect);
    auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
    writer->fFileName = file;
    run(std::move(query), std::move(writer));
    // The second move reads the CSV and has the table driver for dst_ as its writing side.
    auto reader = std::make_unique<TrdbmsBatchMoveCSVReader>();
    reader->fFileName = file;
    auto table = std::make_unique<TrdbmsBatchMoveTableReader>();
    table->SetConnectionSettings(server, database);
    table->fTablename = QString::fromStdString(dst_);
    run(std::move(reader), std::move(table));
  }

  zelqo_test::TempDir dir_;
  std::string src_, dst_;
  TSQLTaskDataTransporterDataDefinition definition_;
};

// Before each layout, "old" is written into the file, so a refusal can be checked for leaving the
// file untouched.
TEST_F(HostileValues, EveryLayoutGivesTheValuesBackOrRefusesBeforeTheFileIsReplaced) {
  for (const Layout &layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    QFile old(QString::fromStdString(dir_.file("values")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QString error;
    const std::vector<Value> back = EngineRoundTrip(layout, "", error);
    // Layouts without a quote must name a row and column v, keep "old", and then carry every row
    // they can hold. For "semicolon, no quote", id 9 ("a;b") is left out, id 8 ("a,b") is kept,
    // and id 6 ("") is expected back as NULL.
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
      // The ids built from held restrict the second export to the values that layout can hold.
      EXPECT_EQ(EngineRoundTrip(layout, "where id in (" + held.join(QLatin1Char(',')).toStdString() + ")", error),
                expected)
          << error.toStdString();
    } else {
      // Layouts with a quote must return every value exactly, NULL and "" included.
      EXPECT_TRUE(error.isEmpty()) << error.toStdString();
      EXPECT_EQ(back, kValues);
    }
  }
  SCOPED_TRACE("the SQL worker's CSV writer and reader");
  WorkerCopy(Query(""));
  // The worker pair gets no exemptions: dst_ must hold kValues exactly.
  EXPECT_EQ(Column(Select("select * from " + dst_ + " order by id"), 1), kValues);
}


// ---- shapes of rows that the fixture above never has: NULL in every column, one
// column only, names with blanks (and a character beyond 16 bits before later columns
// of a fixed-width file, whose widths are counted in characters)

struct Shape {
  // Each entry of rows is an SQL value list inserted after the ord value.
  const char *name;
  const char *columns;  // after the ordering column "ord"
  std::vector<const char *> rows;  // values after ord
  bool holdsEmptyText;  // a row holds an empty text (a NULL where the layout cannot tell)
};

// Only the first shape inserts an empty text (''), so only there can a layout without a quote turn
// a value into NULL.
const Shape kShapes[] = {
    {"one column with NULL rows", "v text", {"null", "'x'", "null", "''", "null"}, true},
    {"a row of NULLs among several columns", "id integer, v text, n numeric",
     {"1, 'a', 1.5", "null, null, null", "3, null, 2", "null, null, null"}, false},
    {"names with blanks",
     "\"my col\" text, \"two  blanks\" integer, e varchar(3), \"a \"\"b\"\" c\" text, \"last one\" text",
     {"'x y', 1, 'ab\U0001F600', 'q', 'end'", "null, 2, null, 'r', null", "'z', null, 'abc', null, 'w'"}, false},
};

// Reuses the src_ and dst_ names, rebuilt for each shape with an ord column first.
class HostileShapes : public HostileValues {
 protected:
  void Build(const Shape &aShape) {
    for (const std::string &t : {src_, dst_}) {
      Run("drop table if exists " + t);
      Run("create table " + t + " (ord integer, " + aShape.columns + ")");
    }
    for (std::size_t i = 0; i < aShape.rows.size(); ++i)
      Run("insert into " + src_ + " values (" + std::to_string(i + 1) + ", " + aShape.rows[i] + ")");
    // The "where 1=0" query returns the field names without rows; columns_ lists every column
    // except ord, quoted by QuoteIdentifier so names with blanks or doubled quotes stay valid SQL.
    const dbc::Dataset all = Select("select * from " + src_ + " where 1=0");
    columns_.clear();
    for (int c = 1; c < all.field_count(); ++c)
      columns_ += (columns_.empty() ? "" : ", ") + TRDBMSSQLGenerator::QuoteIdentifier(11, QString::fromStdString(all.field(c).name)).toStdString();
  }
  // ord only orders the rows, so it is left out of the export and the comparison while rows keep
  // their insertion order.
  std::string Rows(const std::string &aTable) const { return "select " + columns_ + " from " + aTable + " order by ord"; }

  // Names and cells of a dataset; an empty text as NULL where the layout cannot tell.
  static std::vector<std::vector<std::string>> Table(const dbc::Dataset &d, bool aEmptyIsNull) {
    // Row 0 holds the field names, so a column read back under another name also fails the
    // comparison.
    std::vector<std::vector<std::string>> out(1);
    for (int c = 0; c < d.field_count(); ++c) out[0].push_back(d.field(c).name);
    for (auto row : zelqo_test::Cells(d)) {
      for (std::string &v : row)
        if (aEmptyIsNull && v.empty()) v = "<null>";
      out.push_back(std::move(row));
    }
    return out;
  }

  std::string columns_;
};

// Each shape must export in every layout, then read back equal to the source; after that, the
// worker's CSV pair copies it into dst_ with no exemptions.
TEST_F(HostileShapes, RowsOfNullsOneColumnAndNamesWithBlanksComeBackInEveryLayout) {
  for (const Shape &shape : kShapes) {
    SCOPED_TRACE(shape.name);
    Build(shape);
    const dbc::Dataset source = Select(Rows(src_));
    for (const Layout &layout : kLayouts) {
      SCOPED_TRACE(layout.name);
      const QString file = QString::fromStdString(dir_.file("shape"));
      auto out = Export(layout, file, Rows(src_));
      ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
      auto in = ReadBack(layout, file);
      ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
      // An empty text is expected as NULL only when the layout cannot tell the two apart and the
      // shape actually holds an empty text.
      const bool emptyIsNull = layout.emptyIsNull && shape.holdsEmptyText;
      EXPECT_EQ(Table(*in->Request->Target->Dataset, false), Table(source, emptyIsNull));
    }
    SCOPED_TRACE("the SQL worker's CSV writer and reader");
    Run("delete from " + dst_);
    WorkerCopy("select * from " + src_ + " order by ord");
    EXPECT_EQ(Table(Select(Rows(dst_)), false), Table(source, false));
  }
}

TEST_F(HostileShapes, ARecordWithMoreValuesThanNamesIsAnErrorNamingItsLine) {
  const QString file = QString::fromStdString(dir_.file("long.csv"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("a,b\r\n\"two\r\nlines\",1\r\n2,3\r\n4,5,6\r\n7,8\r\n");
  f.close();
  // kLayouts[0] is the comma with double quote layout.
  const Layout &comma = kLayouts[0];
  auto in = ReadBack(comma, file);
  EXPECT_FALSE(in->Success);
  EXPECT_TRUE(in->ErrMsg.contains(QStringLiteral("Line 5 of \"%1\" holds 3 values, more than the 2 names of its header").arg(file)))
      << in->ErrMsg.toStdString();
}

// For both quote characters, the separator is set equal to the quote: the export must fail and
// leave "old" in place, and reading that same file must fail with the same message.
TEST_F(HostileShapes, ASeparatorThatIsAlsoTheQuoteCharacterIsRefusedWhenUsed) {
  Build(kShapes[1]);
  const QString file = QString::fromStdString(dir_.file("same.csv"));
  for (const char quote : {'"', '\''}) {
    SCOPED_TRACE(std::string(1, quote));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    const Layout same{"same", TF::tfFileCSV, RF::ddrfCustom, quote, quote, false, false};
    const QString expected =
        QStringLiteral("The separator and the quote character are both %1: a file in this layout cannot be read back")
            .arg(QChar(quote));
    auto out = Export(same, file, Rows(src_));
    EXPECT_FALSE(out->Success);
    EXPECT_TRUE(out->ErrMsg.contains(expected)) << out->ErrMsg.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    f.close();

    // The file still holds only "old", so the refusal comes from the layout, not from the file's
    // content.
    auto in = ReadBack(same, file);
    EXPECT_FALSE(in->Success);
    EXPECT_TRUE(in->ErrMsg.contains(expected)) << in->ErrMsg.toStdString();
  }
}

}  // namespace
