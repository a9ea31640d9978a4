// A data definition's currency settings, thousand separator and negative-currency
// format reach both the writer and the reader: a currency column goes out in them and
// reads back into the same values; a value they cannot hold stops the export before
// the file is replaced.
#include <gtest/gtest.h>

#include <QFile>

#include <optional>

#include "support/test_engines.h"
#include "support/test_servers.h"
#include "transfer/transfer_test_support.h"

namespace {

using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;
using zelqo_test::Cells;

// Builds a two-column dataset, with ids numbered from 1 in list order and an amount column of
// currency type, where an empty optional becomes NULL. For example, {1.5, std::nullopt} gives the
// rows (1, 1.5) and (2, NULL), and an empty list gives both fields with no rows.
dbc::Dataset Amounts(std::initializer_list<std::optional<double>> aValues) {
  dbc::FieldDef id, amount;
  id.name = "id";
  id.data_type = dbc::FieldType::ftInteger;
  amount.name = "amount";
  amount.data_type = dbc::FieldType::ftCurrency;
  dbc::Dataset d({id, amount});
  int n = 0;
  for (const std::optional<double> &v : aValues) {
    d.append_int(0, ++n);
    if (v) d.append_double(1, *v);
    else d.append_null(1);
    d.commit_row();
  }
  return d;
}

// Fills one side of a transfer: the kind, the format, the data definition pointer and the file
// name. The file name stays empty for the dataset sides.
std::unique_ptr<TSQLTaskDataTransporterParameters> Side(TT aKind, TF aFormat,
                                                        const TSQLTaskDataTransporterDataDefinition *aDefinition,
                                                        const QString &aFile = QString()) {
  auto p = std::make_unique<TSQLTaskDataTransporterParameters>();
  p->TransporterType = aKind;
  p->Format = aFormat;
  p->DataDefinition = aDefinition;
  p->Filename = aFile;
  return p;
}

// An unreadable file yields "<missing>" rather than an empty array, so a file that was never
// written cannot pass a comparison against expected text.
QByteArray FileText(const QString &aFile) {
  QFile f(aFile);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The three ints are cast straight into the uint8_t fields of FormatSettings; each text in written
// is checked as a substring, not as a whole line.
struct CurrencyCase {
  const char *what;
  TF format;
  const char *currency;
  int currencyFormat, negCurrFormat, decimals;
  char thousand, decimal;
  std::vector<const char *> written;  // texts the file must hold
};

// Each case writes the same five amounts, including a NULL, through its definition, checks the
// written texts, then reads the file into an empty Amounts dataset and expects cells equal to the
// source.
TEST(TransferFormats, CurrencySettingsWriteAndReadBackTheSameRows) {
  const CurrencyCase cases[] = {
      {"after, blank, minus first", TF::tfFileCSV, "\u20ac", 3, 8, 2, '.', ',', {"1.234.567,50 \u20ac", "-0,25 \u20ac", "0,00 \u20ac"}},
      {"before, parentheses", TF::tfFileCSV, "$", 0, 0, 2, ',', '.', {"$1,234,567.50", "($0.25)"}},
      {"before with blank, minus after", TF::tfFileCSV, "kr", 2, 11, 3, ' ', ',', {"kr 1 234 567,500", "kr 0,250-"}},
      {"fixed width, minus between", TF::tfFileFixed, "CHF", 1, 6, 2, '\'', '.', {"1'234'567.50CHF", "0.25-CHF"}},
  };
  zelqo_test::TempDir dir;
  for (const CurrencyCase &c : cases) {
    SCOPED_TRACE(c.what);
    TSQLTaskDataTransporterDataDefinition definition;
    using RF = TSQLTaskDataTransporterDataDefinitionRecordFormat;
    // A ';' separator never matches any case's thousand or decimal separator (',', '.', ' ',
    // '\''), so an amount's own separators never split a CSV record.
    definition.RecordFormat = c.format == TF::tfFileFixed ? RF::ddrfFixedLength : RF::ddrfCustom;
    definition.Separator = QChar(';');
    TFormatSettings &f = definition.FormatSettings;
    f.CurrencyString = QString::fromUtf8(c.currency);
    f.CurrencyFormat = static_cast<std::uint8_t>(c.currencyFormat);
    f.NegCurrFormat = static_cast<std::uint8_t>(c.negCurrFormat);
    f.CurrencyDecimals = static_cast<std::uint8_t>(c.decimals);
    f.ThousandSeparator = QChar(c.thousand);
    f.DecimalSeparator = QChar(c.decimal);
    const QString file = QString::fromStdString(dir.file("amounts.txt"));

    auto source = Side(TT::ttDataset, TF::tfFileCSV, nullptr);
    source->Dataset = std::make_unique<dbc::Dataset>(Amounts({1234567.5, -0.25, 0, std::nullopt, 42}));
    // Taken before the move on the next line, because RunTransfer takes ownership of source.
    const auto expected = Cells(*source->Dataset);
    auto out = transfer_test::RunTransfer(std::move(source), Side(TT::ttFile, c.format, &definition, file));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
    const QString text = QString::fromUtf8(FileText(file));
    // A substring check leaves the padding and column positions of the fixed-width file free.
    for (const char *w : c.written) EXPECT_TRUE(text.contains(QString::fromUtf8(w))) << w << " in\n" << text.toStdString();

    auto back = Side(TT::ttDataset, TF::tfFileCSV, nullptr);
    // An empty Amounts dataset gives the reader its field types, so the file's texts are parsed
    // back as integer and currency.
    back->Dataset = std::make_unique<dbc::Dataset>(Amounts({}));
    auto in = transfer_test::RunTransfer(Side(TT::ttFile, c.format, &definition, file), std::move(back));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
    ASSERT_TRUE(in->Request->Target->Dataset);
    EXPECT_EQ(Cells(*in->Request->Target->Dataset), expected);
  }
}

// 1.5 fits two currency decimals and 0.125 does not, so the error names row 2; the file is
// pre-filled with "old" beforehand.
TEST(TransferFormats, ACurrencyValueTheDefinitionCannotHoldStopsTheExport) {
  TSQLTaskDataTransporterDataDefinition definition;
  definition.FormatSettings.CurrencyString = QStringLiteral("$");
  definition.FormatSettings.CurrencyDecimals = 2;
  zelqo_test::TempDir dir;
  const QString file = QString::fromStdString(dir.file("amounts.csv"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  auto source = Side(TT::ttDataset, TF::tfFileCSV, nullptr);
  source->Dataset = std::make_unique<dbc::Dataset>(Amounts({1.5, 0.125}));
  auto out = transfer_test::RunTransfer(std::move(source), Side(TT::ttFile, TF::tfFileCSV, &definition, file));
  EXPECT_FALSE(out->Success);
  EXPECT_TRUE(out->ErrMsg.contains(QStringLiteral("Row 2, column amount: the value 0.125 cannot be written in the "
                                                  "currency format")))
      << out->ErrMsg.toStdString();
  // The file still holds "old", so the export stopped before it replaced the file.
  EXPECT_EQ(FileText(file), "old");
}

}  // namespace
