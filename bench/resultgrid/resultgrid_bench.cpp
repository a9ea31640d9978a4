// How the query editor's result grid copes with a large result: reading one screen of
// cells at any place of a 1,000,000-row result, scrolling a real table view page by
// page over it (offscreen, painted into an image), and filtering and sorting it; and
// with one large value: painting and best fit of a grid holding a 10 MiB or a 100 MiB
// text.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "results/dm.EditRepository.h"
#include "results/results.messages.h"
#include "results/results.model.h"
#include "results/results.pane.h"
#include "results/results.rowfilter.h"

namespace {

constexpr std::int64_t kRows = 1000000;

const dbc::Dataset &Result() {
  static const dbc::Dataset dataset = [] {
    dbc::Dataset ds({{"id", dbc::FieldType::ftLargeint, 0, 0, 0, true, "int8"},
                     {"name", dbc::FieldType::ftWideString, 40, 0, 0, false, "varchar"},
                     {"amount", dbc::FieldType::ftFMTBcd, 0, 12, 2, false, "numeric"},
                     {"ratio", dbc::FieldType::ftFloat, 0, 0, 0, false, "float8"},
                     {"created", dbc::FieldType::ftTimeStamp, 0, 0, 0, false, "timestamp"},
                     {"active", dbc::FieldType::ftBoolean, 0, 0, 0, false, "bool"}});
    ds.reserve(kRows);
    for (std::int64_t i = 0; i < kRows; ++i) {
      ds.append_int(0, i);
      ds.append_text(1, "customer " + std::to_string(i));
      ds.append_text(2, std::to_string(i % 100000) + ".25");
      ds.append_double(3, double(i) / 7.0);
      ds.append_timestamp(4, 1700000000000000LL + i * 1000000LL);
      ds.append_bool(5, i % 2 == 0);
      ds.commit_row();
    }
    return ds;
  }();
  return dataset;
}

void BM_ModelScreenOfCells(benchmark::State &state) {
  TResultDatasetModel model(&Result(), nullptr);
  std::mt19937 random(42);
  std::uniform_int_distribution<int> top(0, int(kRows) - 50);
  for (auto _ : state) {
    const int first = top(random);
    for (int r = first; r < first + 50; ++r)
      for (int c = 0; c < 6; ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
  }
  state.SetItemsProcessed(state.iterations() * 50 * 6);
}
BENCHMARK(BM_ModelScreenOfCells);

void BM_ViewScrollPage(benchmark::State &state) {
  TResultDatasetModel model(&Result(), nullptr);
  QTableView view;
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.setModel(&model);
  view.resize(1000, 800);
  view.show();
  QImage image(view.size(), QImage::Format_ARGB32);
  QScrollBar *bar = view.verticalScrollBar();
  int value = 0;
  for (auto _ : state) {
    value = (value + bar->pageStep()) % std::max(1, bar->maximum());
    bar->setValue(value);
    QPainter painter(&image);
    view.render(&painter);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ViewScrollPage)->Unit(benchmark::kMillisecond);

// Filtering then sorting the whole result the way the column headers do: a condition
// on one column, then a sort by another (text, then a decimal column), on 1,000,000 rows.
void BM_FilterAndSort(benchmark::State &state) {
  TResultDatasetModel model(&Result(), nullptr);
  TResultRowsProxy proxy(&Result());
  proxy.setSourceModel(&model);
  for (auto _ : state) {
    proxy.ClearFilters();
    proxy.sort(-1);
    proxy.SetColumnFilter(5, TColumnFilter::Condition(TFilterOperator::foEquals, QStringLiteral("1")));
    proxy.sort(int(state.range(0)), Qt::DescendingOrder);
    benchmark::DoNotOptimize(proxy.DatasetRow(0));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FilterAndSort)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The distinct values a column's filter list reads (off the GUI thread in the program).
void BM_DistinctValues(benchmark::State &state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(DistinctColumnValues(Result(), int(state.range(0)), TColumnFilterPopup::kValueCap));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DistinctValues)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// A result of two rows whose first row holds one large text, both as a memo (the
// BLOB editor's column) and as a plain text column, in the grid the results pane
// makes for it, shown at a usual size.
class BigValueGrid {
 public:
  explicit BigValueGrid(std::int64_t aMiB) : messages_(nullptr), pane_(nullptr, &messages_) {
    auto ds = std::make_unique<dbc::Dataset>(std::vector<dbc::FieldDef>{
        {"id", dbc::FieldType::ftInteger, 0, 0, 0, true, "int4"},
        {"memo", dbc::FieldType::ftWideMemo, 0, 0, 0, false, "text"},
        {"name", dbc::FieldType::ftWideString, 0, 0, 0, false, "varchar"}});
    std::string big;
    big.reserve(std::size_t(aMiB) << 20);
    while (big.size() < (std::size_t(aMiB) << 20)) big += "a big value, ";
    ds->append_int(0, 1);
    ds->append_text(1, big);
    ds->append_text(2, big);
    ds->commit_row();
    ds->append_int(0, 2);
    ds->append_text(1, "short");
    ds->append_text(2, "short");
    ds->commit_row();
    TrdbmsSQLIPCQueryExecution request;
    request.Success = true;
    request.Execution->AddInfo(std::move(ds), true, 2, 1, QString());
    pane_.ShowQueryResults(request);
    pane_.resize(1000, 800);
    pane_.show();
    QApplication::processEvents();
  }
  QTableView *View() const { return pane_.View(0); }

 private:
  TMessagesView messages_;
  TResultsPane pane_;
};

void BM_BigValueRepaint(benchmark::State &state) {
  BigValueGrid grid(state.range(0));
  QTableView *view = grid.View();
  QImage image(view->size(), QImage::Format_ARGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    view->render(&painter);
  }
  state.SetLabel(std::to_string(state.range(0)) + " MiB cell");
}
BENCHMARK(BM_BigValueRepaint)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_BigValueBestFit(benchmark::State &state) {
  BigValueGrid grid(state.range(0));
  for (auto _ : state) TResultsPane::BestFitColumns(grid.View());
  state.SetLabel(std::to_string(state.range(0)) + " MiB cell");
}
BENCHMARK(BM_BigValueBestFit)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TdmEditRepository repository;  // the BLOB editor of memo columns
  benchmark::Initialize(&argc, argv);
  Result();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
