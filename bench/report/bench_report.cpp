// The results sheet at two journal sizes: laying it out, and laying it out and writing the PDF.
//
// Target: a row costs at 10,000 rows at most 1.2x what it costs at 1,000 (the sheet's work
// grows linearly with its rows). Both sizes run in the same program, interleaved, and are
// compared only with each other.
//
// Run: build/bench/report/bench_report [--benchmark_repetitions=5]
#include "report/page_painter.h"
#include "tests/report/results_sheet_fixture.h"

#include "bench/support/ratio_reporter.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace zachet::report;

namespace {

const TableRows& rowsOf(int count) {
    static std::map<int, TableRows> made;
    auto it = made.find(count);
    if (it == made.end()) it = made.emplace(count, zachet::testing::journalRows(count)).first;
    return it->second;
}

const QDate kDay(2024, 5, 20);

void BM_LayOut(benchmark::State& state) {
    const ReportDefinition def = zachet::testing::resultsSheetDefinition();
    const TableRows& rows = rowsOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(layOutSheet(def, rows, kDay));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LayOutAndWritePdf(benchmark::State& state) {
    const ReportDefinition def = zachet::testing::resultsSheetDefinition();
    const TableRows& rows = rowsOf(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    for (auto _ : state) {
        if (!writePdf(layOutSheet(def, rows, kDay), path))
            state.SkipWithError("the PDF could not be written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LayOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutAndWritePdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Prints the cost of a row at 10,000 rows against that at 1,000, in microseconds: the runs are
// timed in milliseconds.
bool perRowRatio(const zachet::bench::RatioReporter& r, const char* label,
                 const std::string& name) {
    return r.ratio(label, name + "/10000", name + "/1000", 1.2, 10000 / 1000.0, 1000 / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts need a GUI application, though nothing is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    std::vector<char*> args = zachet::bench::withDefaultFlags(argc, argv);
    int benchArgc = int(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    zachet::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nCost per row in microseconds, 10,000 rows against 1,000:\n");
    bool ok = perRowRatio(reporter, "lay out", "BM_LayOut");
    ok = perRowRatio(reporter, "lay out and write the PDF", "BM_LayOutAndWritePdf") && ok;
    return ok ? 0 : 1;
}
