// What the transfer engine refuses before any of a request runs, on the real engines: a
// query source that holds a second statement (on every road that reads one; the second
// statement never runs, however its text hides it), and a file side without a name (the
// source query never runs, so it draws nothing from a sequence). A source of one
// statement, with a closing ";" or comment, still exports its rows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "batchmove/batchmove.h"
#include "messaging/msg.h"
#include "transfer/transfer_test_support.h"

namespace {

using zelqo_test::Engine;
using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;

std::string Suffix() { return std::to_string(QCoreApplication::applicationPid()); }

class SourceStatements : public transfer_test::EngineTransferTest {
 protected:
  void SetUp() override {
    OpenEngine("source.fdb");
    if (HasFatalFailure() || IsSkipped()) return;
    victim_ = "zq_audit_" + Suffix();
    copy_ = "zq_audit_copy_" + Suffix();
    DropQuietly({victim_, copy_});
    Run("create table " + victim_ + " (id integer, note varchar(20))");
    Run("create table " + copy_ + " (id integer, note varchar(20))");
    for (const char *row : {"(1, 'a')", "(2, 'b;c')", "(3, 'd')"})
      Run("insert into " + victim_ + " values " + row);
  }
  void TearDown() override {
    if (conn_ && conn_->connected()) DropQuietly({victim_, copy_});
  }

  std::int64_t Count(const std::string &aTable) {
    return std::stoll(Select("select count(*) from " + aTable).as_string(0, 0));
  }

  // The texts that carry a second statement past a reading that does not know the
  // dialect's quotes; "%v" stands for the victim table.
  std::vector<std::string> Attacks() const {
    std::vector<std::string> texts = {
        "select * from %v; delete from %v",
        "select * from %v;\ndelete from %v;",
        "select * from %v where note <> 'x;'; delete from %v -- '",
        "select * from %v /* ; */ ; delete from %v",
    };
    if (GetParam().engine == Engine::PG) {
      texts.push_back("select * from %v where note <> $$'$$; delete from %v; --'");
      texts.push_back("select * from %v where note <> E'\\''; delete from %v; --'");
    }
    if (GetParam().engine == Engine::MySQL) {
      texts.push_back("select * from %v where note <> 'x\\''; delete from %v; -- '");
      texts.push_back("select * from %v # ;\n; delete from %v");
    }
    return texts;
  }

  std::string Text(std::string aText) const {
    for (std::size_t at; (at = aText.find("%v")) != std::string::npos;) aText.replace(at, 2, victim_);
    return aText;
  }

  // Each road that gives the engine a query: into a file of each writer, into named
  // files, and from a connection's query into a table.
  struct Road {
    const char *name;
    TT sourceKind;
    TF targetFormat;
  };
  static constexpr Road kRoads[] = {
      {"CSV", TT::ttRawSQL, TF::tfFileCSV},
      {"JSON", TT::ttRawSQL, TF::tfFileJSON},
      {"INSERT statements", TT::ttRawSQL, TF::tfSQLInsert},
      {"named BLOBs", TT::ttRawSQL, TF::tfFileNamedBlob},
      {"query into a table", TT::ttConnection, TF::tfConnectionTable},
  };

  std::unique_ptr<TSQLTaskDataTransporterResponse> Export(const Road &aRoad, const std::string &aSQL,
                                                          const QString &aFile, std::uint32_t aProgress = 0) {
    auto source = Side(aRoad.sourceKind, TF::tfConnectionQuery);
    source->SQL = QString::fromStdString(aSQL);
    std::unique_ptr<TSQLTaskDataTransporterParameters> target;
    if (aRoad.targetFormat == TF::tfConnectionTable) target = TableSide(copy_);
    else target = FileSide(aRoad.targetFormat, aRoad.targetFormat == TF::tfFileNamedBlob ? QString() : aFile);
    return transfer_test::RunTransfer(std::move(source), std::move(target), aProgress);
  }

  std::string victim_, copy_;
};

TEST_P(SourceStatements, ASecondStatementIsRefusedOnEveryRoadAndNeverRuns) {
  const QString file = QString::fromStdString(dir_.file("out.txt"));
  auto queue = std::make_shared<msg::MessageQueue>();
  const msg::ThreadId progress = msg::register_thread(queue);
  for (const Road &road : kRoads) {
    for (const std::string &attack : Attacks()) {
      SCOPED_TRACE(std::string(road.name) + ": " + Text(attack));
      auto refused = Export(road, Text(attack), file, progress);
      EXPECT_FALSE(refused->Success);
      EXPECT_TRUE(refused->ErrMsg.contains(QLatin1String("more than one statement"))) << refused->ErrMsg.toStdString();
      EXPECT_EQ(Count(victim_), 3) << "the second statement ran";
      EXPECT_EQ(Count(copy_), 0);
      EXPECT_FALSE(QFile::exists(file));
      // The monitor sees the transfer end as an error that says why.
      std::unique_ptr<TSQLTaskDataTransporterDataExchange> last;
      for (msg::Message m; queue->pop(m);)
        if (m.lParam == 3) last = m.take<TSQLTaskDataTransporterDataExchange>();
      ASSERT_TRUE(last);
      EXPECT_EQ(last->Status, TSQLTaskDataTransporterStatus::Error);
      EXPECT_EQ(last->ErrMsg, refused->ErrMsg);
    }
  }
  msg::unregister_thread(progress);
}

TEST_P(SourceStatements, AOneStatementSourceStillExports) {
  const std::string fromDual = GetParam().fromDual;
  const std::string texts[] = {
      "select id, note from %v",
      "select id, note from %v;",
      "select id, note from %v ; \n-- a closing comment",
      "select id, note from %v where note <> 'x;y' -- ends in a comment",
      "select id, note from %v /* ; */",
  };
  for (const Road &road : kRoads) {
    if (road.targetFormat == TF::tfFileNamedBlob) continue;  // rows of two columns, a file name and bytes
    for (const std::string &text : texts) {
      SCOPED_TRACE(std::string(road.name) + ": " + Text(text));
      const QString file = QString::fromStdString(dir_.file("one.txt"));
      Run("delete from " + copy_);
      auto moved = Export(road, Text(text), file);
      ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
      EXPECT_EQ(Count(victim_), 3);
      if (road.targetFormat == TF::tfConnectionTable) {
        EXPECT_EQ(Count(copy_), 3);
        continue;
      }
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::ReadOnly));
      const QByteArray written = out.readAll();
      EXPECT_TRUE(written.contains("b;c")) << written.toStdString();
      EXPECT_TRUE(written.contains("d")) << written.toStdString();
      out.remove();
    }
  }
  // Named BLOBs: one file per row.
  const std::string named = dir_.file("named.bin");
  auto blobs = Export(kRoads[3], "select '" + named + "', 'bytes'" + fromDual + ";", QString());
  ASSERT_TRUE(blobs->Success) << blobs->ErrMsg.toStdString();
  EXPECT_TRUE(QFile::exists(QString::fromStdString(named)));
}

// Underneath the refusal, the reader sends its text so that the server itself runs one
// statement at most: a text that somehow still held two fails there, and the second
// never runs.
TEST_P(SourceStatements, TheReaderSendsItsTextAsOneStatement) {
  bm::BatchMove move;
  move.reader = std::make_unique<bm::QueryReader>(*conn_, Text("select * from %v; delete from %v"), 100);
  dbc::Dataset into;
  move.writer = std::make_unique<bm::DatasetWriter>(into);
  EXPECT_ANY_THROW(move.Execute());
  EXPECT_EQ(Count(victim_), 3);
}

// An empty or blank file name is refused before the source query runs: a sequence the
// query draws from gives its next value to the next caller, as an untouched twin does.
TEST_P(SourceStatements, AFileSideWithoutANameIsRefusedBeforeTheSourceRuns) {
  const Engine e = GetParam().engine;
  const std::string seq = "zq_seq_" + Suffix(), twin = "zq_twin_" + Suffix();
  DropQuietly({seq, twin}, "sequence");
  Run("create sequence " + seq);
  Run("create sequence " + twin);
  const auto next = [e](const std::string &s) {
    return e == Engine::PG      ? "select nextval('" + s + "') as n"
           : e == Engine::MySQL ? "select nextval(" + s + ") as n"
                                : "select next value for " + s + " as n";
  };
  const std::string drawing = next(seq) + ", id from " + victim_;
  for (const QString &name : {QString(), QStringLiteral("   ")}) {
    for (const TF format : {TF::tfFileCSV, TF::tfFileFixed, TF::tfFileJSON, TF::tfSQLInsert}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " \"" + name.toStdString() + "\"");
      auto source = QuerySide(drawing);
      auto refused = transfer_test::RunTransfer(std::move(source), FileSide(format, name));
      EXPECT_FALSE(refused->Success);
      EXPECT_TRUE(refused->ErrMsg.contains(QLatin1String("No file name"))) << refused->ErrMsg.toStdString();
    }
    // A file to import from needs a name just as much.
    auto import = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, name), TableSide(copy_));
    EXPECT_FALSE(import->Success);
    EXPECT_TRUE(import->ErrMsg.contains(QLatin1String("No file name"))) << import->ErrMsg.toStdString();
  }
  const std::string fromDual = GetParam().fromDual;
  const std::string drawn = Select(next(seq) + fromDual).as_string(0, 0);
  EXPECT_EQ(drawn, Select(next(twin) + fromDual).as_string(0, 0)) << "the source query ran";
  DropQuietly({seq, twin}, "sequence");
}

INSTANTIATE_TEST_SUITE_P(Engines, SourceStatements, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
