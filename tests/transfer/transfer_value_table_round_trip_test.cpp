// Every kind of file an export writes reads back into an empty copy of the value table
// with equal rows, as the program and the engine's own client read them: CSV in a data
// definition's own separator, quote and formats of dates, times and numbers; fixed
// width (the columns it can hold); INSERT statements, run by the engine's own client.
// JSON and CSV without a definition go the same way in transfer_json_types_test.cpp.
#include <gtest/gtest.h>

#include <QFile>

#include "support/test_names.h"
#include "transfer/value_table.h"

namespace {

using TF = TSQLTaskDataTransporterFormat;
using zelqo_test::Engine;

class ValueTableRoundTrip : public transfer_test::ValueTableTest {
 protected:
  // Runs a file of statements the way the engine's own client runs a script.
  void RunWithClient(const QString &aFile) {
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    ASSERT_TRUE(text.startsWith("\xEF\xBB\xBF"));
    const std::string script = dir_.file("client.sql");
    switch (GetParam().engine) {
      case Engine::PG:
        zelqo_test::CommandOutput(zelqo_test::PsqlCommand(zelqo_test::PostgresServer()) +
                                  " -q -v ON_ERROR_STOP=1 -f " + aFile.toStdString());
        break;
      case Engine::MySQL: {
        const zelqo_test::ServerConfig server = zelqo_test::MariaServer();
        zelqo_test::CommandOutput(zelqo_test::MariadbCommand(server) + " " + server.database + " < " +
                                  aFile.toStdString());
        break;
      }
      case Engine::FB:
        // isql-fb takes no byte-order mark.
        zelqo_test::WriteTextFile(script, text.sliced(3).toStdString());
        IsqlFb("-i " + script);
        break;
    }
  }
};

TEST_P(ValueTableRoundTrip, EveryExportFormatReadsBackIntoAnEmptyCopy) {
  {
    SCOPED_TRACE("CSV in a data definition's layout");
    TSQLTaskDataTransporterDataDefinition definition;
    definition.RecordFormat = TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfCustom;
    definition.Separator = QChar(';');
    definition.Delimiter = QChar('\'');
    definition.EndOfLine = TSQLTaskDataTransporterDataDefinitionEndOfLine::ddelLF;
    TFormatSettings &f = definition.FormatSettings;
    f.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    f.DateSeparator = QChar('.');
    f.ShortTimeFormat = QStringLiteral("hh:mm:ss AP");
    f.DecimalSeparator = QChar(',');
    f.ThousandSeparator = QChar('.');
    const QString file = QString::fromStdString(dir_.file("rows.csv"));
    auto target = FileSide(TF::tfFileCSV, file);
    target->DataDefinition = &definition;
    auto out = transfer_test::RunTransfer(QuerySide(Ordered(src_)), std::move(target));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
    auto source = FileSide(TF::tfFileCSV, file);
    source->DataDefinition = &definition;
    auto in = transfer_test::RunTransfer(std::move(source), TableSide(dst_));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
    Compare();
  }
  {
    SCOPED_TRACE("fixed width");
    Run("delete from " + dst_);
    const QString file = QString::fromStdString(dir_.file("rows.txt"));
    auto out = transfer_test::RunTransfer(QuerySide(Ordered(src_, true)), FileSide(TF::tfFileFixed, file));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
    auto in = transfer_test::RunTransfer(FileSide(TF::tfFileFixed, file), TableSide(dst_));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
    Compare(true);
  }
  {
    SCOPED_TRACE("INSERT statements");
    Run("delete from " + dst_);
    const QString file = QString::fromStdString(dir_.file("rows.sql"));
    auto target = FileSide(TF::tfSQLInsert, file);
    target->Tablename = CatalogName(dst_);
    auto out = transfer_test::RunTransfer(QuerySide(Ordered(src_)), std::move(target));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
    RunWithClient(file);
    Compare();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ValueTableRoundTrip, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
