// Files imported into a table on the real engines never give a value that the file
// does not hold: bytes that are no character, a file cut inside a character or
// inside quotes, and a file that grows shorter while it is read end the import with
// an error naming the line. Every delimited file the program writes reads back: its
// names are taken as names even when they look like numbers, and a data definition's
// separator and quote are used as given, the preset record formats fixing their own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QStringEncoder>

#include "batchmove/batchmove.h"
#include "support/test_names.h"
#include "support/test_targets.h"
#include "transfer/transfer_test_support.h"

namespace {

using zelqo_test::Cells;
using zelqo_test::Engine;
using RF = TSQLTaskDataTransporterDataDefinitionRecordFormat;
using TF = TSQLTaskDataTransporterFormat;

QByteArray Utf16(const char *aText) {
  return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(QString::fromUtf8(aText));
}

class FileImport : public transfer_test::EngineTransferTest {
 protected:
  void SetUp() override {
    OpenEngine("import.fdb");
    if (HasFatalFailure() || IsSkipped()) return;
    table_ = "im_" + std::to_string(QCoreApplication::applicationPid());
    DropQuietly({table_});
    Run("create table " + table_ + " (id integer not null primary key, v varchar(200))");
  }
  void TearDown() override {
    if (conn_ && conn_->connected()) DropQuietly({table_, copy_});
  }

  QString Write(const char *aName, const QByteArray &aBytes) {
    const QString file = QString::fromStdString(dir_.file(aName));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
    return file;
  }
  std::int64_t Rows(const std::string &aTable) {
    return Select("select count(*) from " + aTable).as_int64(0, 0);
  }
  // An identifier that needs quotes, in the engine's own quotes.
  std::string Quoted(const char *aName) const {
    return GetParam().engine == Engine::MySQL ? std::string("`") + aName + "`" : std::string("\"") + aName + "\"";
  }

  std::string table_, copy_;
};

struct BadFile {
  const char *what;
  TF format;
  QByteArray bytes;
  const char *error;  // what the message says, with the line
};

TEST_P(FileImport, AFileThatIsNoTextOfItsEncodingEndsTheImportNamingTheLine) {
  const BadFile cases[] = {
      {"CSV in Latin-1", TF::tfFileCSV, "id,v\r\n1,plain\r\n2,Gr\xFC\xDF" "e\r\n3,after\r\n",
       "Line 3 of \"%1\" holds bytes that are not valid UTF-8 (at offset 19 in the file)"},
      {"CSV cut inside a character", TF::tfFileCSV, "id,v\n1,plain\n2,Gr\xC3",
       "Line 3 of \"%1\" ends inside a UTF-8 character: the file is cut short"},
      {"CSV ending in a lone lead byte", TF::tfFileCSV, "id,v\n1,plain\n\xE2",
       "Line 3 of \"%1\" ends inside a UTF-8 character"},
      {"CSV ending in half a UTF-16 unit", TF::tfFileCSV, Utf16("id,v\n1,plain\n") + "2",
       "Line 3 of \"%1\" ends inside a UTF-16 character"},
      {"CSV with a lone UTF-16 surrogate", TF::tfFileCSV, Utf16("id,v\n1,plain\n2,") + QByteArray("\x3D\xD8" "a\0", 4),
       "Line 3 of \"%1\" holds bytes that are not valid UTF-16"},
      {"CSV ending inside quotes", TF::tfFileCSV, "id,v\n1,plain\n2,\"value\nnumber 42",
       "The quoted value that begins in line 3 of \"%1\" has no closing quote"},
      {"fixed width in Latin-1", TF::tfFileFixed, "id  v\n1   Gr\xFC\xDF" "e\n",
       "Line 2 of \"%1\" holds bytes that are not valid UTF-8"},
      {"fixed width ending in a lone lead byte", TF::tfFileFixed, "id  v\n1   plain\n\xF0",
       "Line 3 of \"%1\" ends inside a UTF-8 character"},
      {"fixed width ending in half a UTF-16 unit", TF::tfFileFixed, Utf16("id  v\n1   plain\n") + "2",
       "Line 3 of \"%1\" ends inside a UTF-16 character"},
      {"JSON in Latin-1", TF::tfFileJSON, "[{\"id\": 1, \"v\": \"plain\"},\n{\"id\": 2, \"v\": \"Gr\xFC\xDF" "e\"}]\n",
       "Line 2 of \"%1\" holds bytes that are not valid UTF-8"},
      {"JSON ending in a lone lead byte", TF::tfFileJSON, "[{\"id\": 1, \"v\": \"plain\"}]\n\xC3",
       "Line 2 of \"%1\" ends inside a UTF-8 character"},
      {"JSON ending in half a UTF-16 unit", TF::tfFileJSON, Utf16("[{\"id\": 1, \"v\": \"plain\"}]") + "\n",
       "Line 1 of \"%1\" ends inside a UTF-16 character"},
  };
  for (const BadFile &c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = Write("bad.txt", c.bytes);
    auto in = transfer_test::RunTransfer(FileSide(c.format, file), TableSide(table_));
    EXPECT_FALSE(in->Success);
    EXPECT_TRUE(in->ErrMsg.contains(QString::fromUtf8(c.error).arg(file))) << in->ErrMsg.toStdString();
    EXPECT_EQ(Rows(table_), 0);
  }
  // Latin-1 read as Latin-1 is text like any other.
  const QString file = Write("latin1.csv", "id,v\n1,Gr\xFC\xDF" "e\n");
  bm::TextLayout layout;
  layout.encoding = bm::Encoding::ANSI;
  bm::TextReader reader(file, layout);
  reader.Open();
  const dbc::Dataset *rows = reader.NextRows(10);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->as_string(0, 1), "Grüße");
}

// The file is cut to half its length after the first rows are read, in the middle of
// a line: the rest of it is never taken for the whole.
TEST_P(FileImport, AFileThatShrinksWhileItIsReadEndsInAnError) {
  struct Layout {
    const char *what;
    bm::RecordFormat format;
    const char *header;
    const char *line;  // id, then the value
  };
  const Layout layouts[] = {
      {"delimited", bm::RecordFormat::Custom, "id,v\n", "%1,value number %1 %2\n"},
      {"quoted", bm::RecordFormat::Custom, "id,v\n", "%1,\"value number %1\n%2\"\n"},
      {"fixed width", bm::RecordFormat::FixedLength, "id        v\n", "%1 value number %1 %2\n"},
  };
  const QString padding(80, QLatin1Char('x'));
  for (const Layout &l : layouts) {
    SCOPED_TRACE(l.what);
    QByteArray text = l.header;
    for (int i = 1; text.size() < 3 * (1 << 20); ++i)
      text += QString::fromLatin1(l.line).arg(QString::number(i).leftJustified(l.format == bm::RecordFormat::FixedLength ? 9 : 0), padding).toUtf8();
    const QString file = Write("shrinks.txt", text);
    bm::TextLayout layout;
    layout.format = l.format;
    bm::BatchMove move;
    move.reader = std::make_unique<bm::TextReader>(file, layout);
    move.writer = std::make_unique<bm::TableWriter>(*conn_, QString::fromStdString(table_));
    move.CommitCount = 0;
    bool cut = false;
    move.OnProgress = [&](bm::Phase aPhase) {
      if (aPhase != bm::Phase::Progress || move.ReadCount() == 0 || cut) return;
      cut = true;
      ASSERT_TRUE(QFile::resize(file, text.size() / 2 + 7));
    };
    try {
      move.Execute();
      ADD_FAILURE() << "the import of a file cut while it was read ended as done";
    } catch (const std::exception &e) {
      EXPECT_TRUE(bm::ErrorMessage(e).contains(QStringLiteral("\"%1\" grew shorter while it was read").arg(file)))
          << bm::ErrorMessage(e).toStdString();
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(Rows(table_), 0);
  }
}

// A table whose column names look like values, or hold more of another separator
// than of the file's own, exports to CSV and reads back into an empty copy, with and
// without a data definition.
TEST_P(FileImport, NamesThatLookLikeValuesReadBackAsNames) {
  const std::string shapes[] = {
      " (id integer not null primary key, " + Quoted("2024") + " varchar(20), " + Quoted("1.5") + " integer, " +
          Quoted("2024-01-31") + " varchar(20))",
      " (id integer not null primary key, " + Quoted("a|b|c|d|e") + " varchar(20), " + Quoted("x;y;z") +
          " integer, " + Quoted("'q'") + " varchar(20))",
  };
  TSQLTaskDataTransporterDataDefinition semicolons;
  semicolons.RecordFormat = RF::ddrfSemicolonDoubleQuote;
  const TSQLTaskDataTransporterDataDefinition *const definitions[] = {nullptr, &semicolons};
  copy_ = table_ + "_copy";
  for (const std::string &shape : shapes) {
    SCOPED_TRACE(shape);
    DropQuietly({table_, copy_});
    Run("create table " + table_ + shape);
    Run("create table " + copy_ + shape);
    Run("insert into " + table_ + " values (1, '2023', 7, 'x')");
    Run("insert into " + table_ + " values (2, 'a,b', null, '')");
    for (const TSQLTaskDataTransporterDataDefinition *definition : definitions) {
      SCOPED_TRACE(definition ? "with a definition" : "without a definition");
      Run("delete from " + copy_);
      const QString file = QString::fromStdString(dir_.file("names.csv"));
      auto target = FileSide(TF::tfFileCSV, file);
      target->DataDefinition = definition;
      auto out = transfer_test::RunTransfer(TableSide(table_), std::move(target));
      ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
      auto source = FileSide(TF::tfFileCSV, file);
      source->DataDefinition = definition;
      auto in = transfer_test::RunTransfer(std::move(source), TableSide(copy_));
      ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
      EXPECT_EQ(Cells(Select("select * from " + copy_ + " order by id")),
                Cells(Select("select * from " + table_ + " order by id")));
    }
  }
}

// Each preset record format writes its own separator and quote, whatever the
// definition's separator and quote fields hold; the custom format takes those. Every
// such file reads back, also where the guess would split its lines otherwise.
TEST_P(FileImport, EachRecordFormatWritesItsOwnSeparatorAndReadsBack) {
  struct Format {
    RF format;
    QChar separator, delimiter;  // the definition's fields
    const char *header, *row;    // the file's first two lines
  };
  const Format formats[] = {
      {RF::ddrfCommaDoubleQuote, ';', '\'', "ID,V", "1,\"a,b;c|d\""},
      {RF::ddrfSemicolonDoubleQuote, ',', '\'', "ID;V", "1;\"a,b;c|d\""},
      {RF::ddrfTabDoubleQuote, '|', QChar(), "ID\tV", "1\t\"a,b;c|d\""},
      {RF::ddrfCustom, '|', '\'', "ID|V", "1|'a,b;c|d'"},
      {RF::ddrfCustom, ',', QChar(), "ID,V", nullptr},  // no quote: the value cannot be written
  };
  Run("insert into " + table_ + " values (1, 'a,b;c|d')");
  Run("insert into " + table_ + " values (2, 'x,y')");
  Run("insert into " + table_ + " values (3, null)");
  copy_ = table_ + "_copy";
  DropQuietly({copy_});
  Run("create table " + copy_ + " (id integer not null primary key, v varchar(200))");
  for (const Format &f : formats) {
    SCOPED_TRACE(static_cast<int>(f.format));
    TSQLTaskDataTransporterDataDefinition definition;
    definition.RecordFormat = f.format;
    definition.Separator = f.separator;
    definition.Delimiter = f.delimiter;
    definition.EndOfLine = TSQLTaskDataTransporterDataDefinitionEndOfLine::ddelLF;
    const QString file = QString::fromStdString(dir_.file("formats.csv"));
    auto target = FileSide(TF::tfFileCSV, file);
    target->DataDefinition = &definition;
    auto out = transfer_test::RunTransfer(QuerySide("select id, v from " + table_ + " order by id"), std::move(target));
    if (!f.row) {
      EXPECT_FALSE(out->Success);
      EXPECT_TRUE(out->ErrMsg.contains(QStringLiteral("Row 1, column "))) << out->ErrMsg.toStdString();
      continue;
    }
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].toUpper(), QByteArray(f.header));
    EXPECT_EQ(lines[1], QByteArray(f.row));

    Run("delete from " + copy_);
    auto source = FileSide(TF::tfFileCSV, file);
    source->DataDefinition = &definition;
    auto in = transfer_test::RunTransfer(std::move(source), TableSide(copy_));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select("select * from " + copy_ + " order by id")),
              Cells(Select("select * from " + table_ + " order by id")));
  }
}

// A record with fewer values than the file has names, and anything after a JSON
// file's array, is damage (a file cut short, a value lost, two files run together):
// the import ends in an error naming where it lies, with nothing written and nothing
// reported as done. Blank lines, a blank end of the file and white space after the
// array are no such damage.
TEST_P(FileImport, ShortRecordsAndTextAfterTheArrayEndTheImportWithNothingDone) {
  copy_ = table_ + "_wide";
  DropQuietly({copy_});
  Run("create table " + copy_ + " (id integer not null primary key, n double precision, t varchar(50), ts varchar(30), b integer)");
  const BadFile bad[] = {
      {"a CSV missing a value on one line", TF::tfFileCSV,
       "id,n,t,ts,b\n1,1.5,abc,2024-01-01 10:00:00,1\n2,1.5,abc\n3,2.5,x,2024-01-02 00:00:00,0\n",
       "Line 3 of \"%1\" holds 3 values, fewer than the 5 names of its header"},
      {"a CSV cut inside its last value", TF::tfFileCSV,
       "id,n,t,ts,b\r\n1,1.5,\"two\r\nlines\",x,1\r\n158386,195448.324,plai",
       "Line 4 of \"%1\" holds 3 values, fewer than the 5 names of its header"},
      {"a fixed-width file cut in its last line", TF::tfFileFixed,
       "id     n      t    ts   b\n1      1.5    abc  x    1\n2      2.5    pl",
       "Line 3 of \"%1\" ends before its column \"ts\" begins at character 20: it holds 3 values, fewer than the 5 "
       "names of its header"},
      {"a JSON file with a second array", TF::tfFileJSON,
       "[{\"id\": 1, \"t\": \"a\"}]\n[{\"id\": 2, \"t\": \"b\"}]\n",
       "Invalid JSON at offset 22 (line 2): the file goes on after the end of its array"},
      {"a JSON file with text after its array", TF::tfFileJSON, "[{\"id\": 1}] done",
       "Invalid JSON at offset 12 (line 1): the file goes on after the end of its array"},
  };
  transfer_test::ProgressQueue progress;
  for (const BadFile &c : bad) {
    SCOPED_TRACE(c.what);
    const QString file = Write("short.txt", c.bytes);
    auto in = transfer_test::RunTransfer(FileSide(c.format, file), TableSide(copy_), progress.id());
    EXPECT_FALSE(in->Success);
    EXPECT_TRUE(in->ErrMsg.contains(QString::fromUtf8(c.error).arg(file))) << in->ErrMsg.toStdString();
    const auto payloads = progress.Take();
    ASSERT_FALSE(payloads.empty());
    for (const auto &p : payloads) EXPECT_NE(p->Status, TSQLTaskDataTransporterStatus::Done);
    EXPECT_EQ(payloads.back()->StatusStr, QStringLiteral("Error"));
    EXPECT_EQ(Rows(copy_), 0);
  }

  struct GoodFile {
    const char *what;
    TF format;
    QByteArray bytes;
  };
  const GoodFile good[] = {
      {"a CSV with blank lines and a blank end", TF::tfFileCSV, "id,n,t,ts,b\r\n1,1.5,a,x,1\r\n\r\n2,,,,\r\n\r\n  "},
      {"a fixed-width file with blank values and no blanks after its lines", TF::tfFileFixed,
       "id     n      t    ts   b\n1      1.5    abc  x    1\n2      2.5              0"},
      {"a JSON file with white space after its array", TF::tfFileJSON,
       "[{\"id\": 1, \"n\": 1.5}, {\"id\": 2, \"b\": 0}]\r\n \t\n"},
  };
  for (const GoodFile &c : good) {
    SCOPED_TRACE(c.what);
    Run("delete from " + copy_);
    const QString file = Write("good.txt", c.bytes);
    auto in = transfer_test::RunTransfer(FileSide(c.format, file), TableSide(copy_), progress.id());
    EXPECT_TRUE(in->Success) << in->ErrMsg.toStdString();
    const auto payloads = progress.Take();
    ASSERT_FALSE(payloads.empty());
    EXPECT_EQ(payloads.back()->StatusStr, QStringLiteral("Done"));
    EXPECT_EQ(payloads.back()->RecordCount, 2);
    EXPECT_EQ(Rows(copy_), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, FileImport, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace

namespace {

// The file is read a megabyte at a time: a U+FEFF that begins a piece is a character
// of the text like any other, and a character cut by the piece's end is whole.
TEST(TextReaderPieces, TheCharactersOnAPiecesBorderAreKept) {
  constexpr int kPiece = 1 << 20;
  zelqo_test::TempDir dir;
  const QString file = QString::fromStdString(dir.file("border.csv"));
  for (const int before : {0, 1, 2}) {
    SCOPED_TRACE(before);
    // "v", then one value that runs up to the border (less `before` bytes), then
    // U+FEFF and "☃" that the border falls at or inside.
    QByteArray text = "v\n" + QByteArray(kPiece - 2 - before, 'x') + "\xEF\xBB\xBF\xE2\x98\x83\n";
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(text);
    }
    bm::TextLayout layout;
    layout.quote = QChar();
    bm::TextReader reader(file, layout);
    reader.Open();
    const dbc::Dataset *rows = reader.NextRows(10);
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->row_count(), 1);
    EXPECT_EQ(rows->as_string(0, 0), text.sliced(2, text.size() - 3).toStdString());
  }
}

}  // namespace
