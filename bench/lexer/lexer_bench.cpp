// Throughput of the SQL lexer, the completion parser and the script splitter over
// large scripts.
#include "dbclient/dbc.script.h"
#include "sqlgen/rdbms.SQLParser.h"
#include "text/lexer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 8 MB of varied SQL: queries with joins, DML, comments, strings, numbers.
const QByteArray &Script() {
  static const QByteArray script = [] {
    const char *statements[] = {
        "select o.id, o.created_at, c.name, sum(l.amount * 1.25) as total\n"
        "  from sales.orders o\n"
        "  inner join sales.customers c on c.id = o.customer_id\n"
        "  left outer join sales.order_lines l on l.order_id = o.id and l.kind <> 'void'\n"
        " where o.created_at >= '2024-01-01' and c.country in ('PT', 'BR', 'US')\n"
        " group by o.id, o.created_at, c.name\n"
        " having sum(l.amount) > 100.50\n"
        " order by 4 desc;\n",
        "/* monthly report: keep in sync with the dashboard */\n"
        "update inventory.stock s set quantity = quantity - 3, \"LastChanged\" = current_timestamp\n"
        " where s.product_id in (select p.id from inventory.products p cross join inventory.bins b);\n",
        "-- cleanup of old rows\n"
        "delete from audit.log_entries where logged_at < now() - interval '90 days';\n",
        "insert into reporting.daily (day, amount, note) values ('2024-02-29', 12345.678, 'it''s fine');\n",
        "select * from a x natural join b y, c z full join d w on z.k = w.k where x.v = 42;\n",
    };
    QByteArray s;
    s.reserve(8 << 20);
    for (int i = 0; s.size() < (8 << 20); ++i) s += statements[i % 5];
    return s;
  }();
  return script;
}

void BM_Lex(benchmark::State &state) {
  const QByteArray &script = Script();
  TZYQ_Lexer lexer({new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("."), 10),
                    new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral(","), 11),
                    new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("("), 12),
                    new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral(")"), 13),
                    new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("\""), QStringLiteral("\""), 3),
                    new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("'"), QStringLiteral("'"), 4),
                    new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral("/*"), QStringLiteral("*/"), 1),
                    new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral("--"), 2)},
                   true, state.range(0) != 0);
  std::int64_t tokens = 0;
  for (auto _ : state) {
    QBuffer buffer(const_cast<QByteArray *>(&script));
    buffer.open(QIODevice::ReadOnly);
    lexer.ScanFromStream(&buffer, TZYQ_FormatSettings());
    while (lexer.NextToken()) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(state.iterations() * script.size());
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lex)->Arg(0)->Arg(1)->ArgName("skipBlanks")->Unit(benchmark::kMillisecond);

void BM_ParseSQL(benchmark::State &state) {
  const QByteArray &script = Script();
  TRDBMSSQLParser parser;
  std::int64_t found = 0;
  parser.SetOnTableFound([&](TRDBMSSQLParser *, const QString &, const QString &, const QString &,
                             const QString &) { ++found; });
  for (auto _ : state) {
    QBuffer buffer(const_cast<QByteArray *>(&script));
    buffer.open(QIODevice::ReadOnly);
    parser.ParseSQL(&buffer);
  }
  state.SetBytesProcessed(state.iterations() * script.size());
  state.counters["tables"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseSQL)->Unit(benchmark::kMillisecond);

void BM_AnalyseExpression(benchmark::State &state) {
  // The whole script before the caret, ending in a qualified name; the analysis
  // stops at the nearest keyword, so this measures the backward reader's start
  // on a large text rather than a full backward pass.
  const QString text = QString::fromUtf8(Script()) + QStringLiteral("select o.");
  TRDBMSSQLParser parser;
  for (auto _ : state) {
    QString name;
    TRDBMSSQLParserObjectType type;
    parser.AnalyseExpression(text, name, type);
    benchmark::DoNotOptimize(name);
  }
}
BENCHMARK(BM_AnalyseExpression)->Unit(benchmark::kMicrosecond);

void BM_ReadTokensBackwards(benchmark::State &state) {
  // A full backward pass over the script, token by token.
  const QString text = QString::fromUtf8(Script());
  for (auto _ : state) {
    qsizetype pos = text.size();
    QString token;
    TZYQ_TokenType kind;
    std::int64_t n = 0;
    while (pos > 0) {
      if (!TRDBMSSQLParser::ReadTokenBackwards(text, pos, token, kind)) --pos;
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * Script().size());
}
BENCHMARK(BM_ReadTokensBackwards)->Unit(benchmark::kMillisecond);

// The splitter over MySQL text whose statements stand on one long line: a cost that
// grows with the line's length at every statement start would make this quadratic.
// Arg: the text's size in KiB; "perLine" puts each statement on a line of its own.
std::string Statements(const char *aStatement, std::size_t aBytes, bool aPerLine) {
  std::string text;
  text.reserve(aBytes + 64);
  while (text.size() < aBytes) {
    text += aStatement;
    if (aPerLine) text += '\n';
  }
  return text;
}

void BM_SplitMySQLLineOfSemicolons(benchmark::State &state) {
  const std::string text = Statements(";", static_cast<std::size_t>(state.range(0)) << 10, false);
  for (auto _ : state) benchmark::DoNotOptimize(dbc::split_statements(text, dbc::ScriptDialect::MySQL));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SplitMySQLLineOfSemicolons)->Arg(1024)->Arg(2048)->ArgName("KiB")->Unit(benchmark::kMillisecond);

void BM_SplitMySQLScriptLine(benchmark::State &state) {
  const std::string text = Statements("select 1;", static_cast<std::size_t>(state.range(0)) << 10, false);
  for (auto _ : state) benchmark::DoNotOptimize(dbc::split_script(text, dbc::ScriptDialect::MySQL));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SplitMySQLScriptLine)->Arg(1024)->Arg(2048)->ArgName("KiB")->Unit(benchmark::kMillisecond);

// 60,000 "select 1;" on one line and one a line: the same work.
void BM_SplitMySQLStatements(benchmark::State &state) {
  const std::string text = Statements("select 1;", 60000 * 9, state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(dbc::split_statements(text, dbc::ScriptDialect::MySQL));
  state.SetItemsProcessed(state.iterations() * 60000);
}
BENCHMARK(BM_SplitMySQLStatements)->Arg(0)->Arg(1)->ArgName("perLine")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
