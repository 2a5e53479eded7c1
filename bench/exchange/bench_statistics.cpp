// The question statistics against the results export and the results sheet, in one run.
//
// Targets:
//  - the statistics of 50,000 completed tests (read the journal, the bank and the scale, work
//    out every figure, write the CSV) take at most 1.5x the time of export-results of the same
//    journal (read it in the results sheet's order, write the CSV): both read the whole
//    journal once;
//  - the statistics' preview of 50 questions opens (read, lay out, the first page painted in
//    its window) as fast as the results sheet's preview of 50 rows (at most 1.2x, for the
//    noise of a shared machine).
// Each pair runs interleaved in the same program and is compared only with itself.
//
// Run: build/bench/exchange/bench_statistics [--benchmark_repetitions=5]
#include "bench/support/ratio_reporter.h"
#include "database/database.h"
#include "exchange/question_stats_files.h"
#include "exchange/question_stats_report.h"
#include "exchange/results_export.h"
#include "report/dataset_rows.h"
#include "report/preview_window.h"
#include "tests/report/results_sheet_fixture.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <memory>

using namespace zachet;

namespace {

// A classroom directory with the demo-like bank (weights 9, 4, 0), a scale for 0..450 and
// `tests` completed tests of candidates of varied ability.
class Classroom {
public:
    explicit Classroom(int tests) {
        m_database = db::Database::openDirectory(m_dir.path());
        for (const db::TableDefinition& t : db::allTables()) m_database->createTable(t);
        QList<QVariantList> bank;
        for (int n = 1; n <= db::kQuestionCount; ++n)
            bank << QVariantList{qint64(n),
                                 double(n),
                                 QStringLiteral("Вопрос %1").arg(n),
                                 QStringLiteral("Верный"),
                                 QStringLiteral("9"),
                                 QStringLiteral("Близкий"),
                                 QStringLiteral("4"),
                                 QStringLiteral("Неверный"),
                                 QStringLiteral("0")};
        m_database->appendRows(db::questionBankTable(), bank);
        QList<QVariantList> scale;
        for (int n = 0; n <= 450; ++n)
            scale << QVariantList{double(n), double(n),
                                  n < 225 ? QStringLiteral("неуд") : QStringLiteral("зачтено"),
                                  n < 225 ? 2.0 : 5.0};
        m_database->appendRows(db::gradeScaleTable(), scale);

        QRandomGenerator random(50000);
        QList<QVariantList> journal;
        for (int id = 1; id <= tests; ++id) {
            const double ability = random.generateDouble() * 2 - 1;
            QVariantList row{qint64(id),
                             QStringLiteral("Фамилия%1").arg(random.bounded(100000)),
                             QStringLiteral("Имя"),
                             QStringLiteral("Отчество"),
                             QStringLiteral("%1").arg(100 + id % 12),
                             QDate(2024, 5, 20)};
            double score = 0;
            for (int n = 0; n < db::kQuestionCount; ++n) {
                const double p = 1 / (1 + std::exp(-3 * (ability - (n - 25) / 25.0)));
                const double w = random.generateDouble() < p ? 9 : (random.bounded(2) ? 4 : 0);
                row << w;
                score += w;
            }
            row << score << (score < 225 ? 2.0 : 5.0) << QStringLiteral("зачтено");
            journal << row;
        }
        m_database->appendRows(db::resultsJournalTable(), journal);
    }
    const QString& name() const { return m_database->databaseName(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_database;
};

const Classroom& classroomOf(int tests) {
    static std::map<int, std::unique_ptr<Classroom>> made;
    auto& c = made[tests];
    if (!c) c = std::make_unique<Classroom>(tests);
    return *c;
}

void BM_ExportResults(benchmark::State& state) {
    const Classroom& room = classroomOf(int(state.range(0)));
    const QString path = room.file(QStringLiteral("results.csv"));
    for (auto _ : state)
        exchange::writeResults(path, exchange::readResultsSheet(room.name()),
                               exchange::SheetFormat::Csv);
}

void BM_QuestionStatistics(benchmark::State& state) {
    const Classroom& room = classroomOf(int(state.range(0)));
    const QString path = room.file(QStringLiteral("stats.csv"));
    for (auto _ : state)
        exchange::writeQuestionStatistics(path, exchange::readQuestionStatistics(room.name()),
                                          exchange::StatisticsFormat::Csv);
}

// The preview up and its first page painted, as the window's first show paints it.
void paintFirstPage(report::PreviewWindow& window) {
    window.show();
    benchmark::DoNotOptimize(window.grab());
    window.close();
}

void BM_ResultsSheetPreview(benchmark::State& state) {
    const Classroom& room = classroomOf(int(state.range(0)));
    const report::ReportDefinition def = testing::resultsSheetDefinition();
    for (auto _ : state) {
        db::Query q46;  // the results sheet's query, as the examiner runs it
        q46.setDatabaseName(room.name());
        q46.setSql({QStringLiteral("SELECT Test.Fam, Test.Im, Test.Otch, Test.Grupp, "
                                   "Test.\"Date\", Test.Summ, Test.Itog, Test.Prim"),
                    QStringLiteral("FROM \"test.DB\" Test"), QStringLiteral("ORDER BY Test.Fam")});
        q46.prepare();
        q46.open();
        report::PreviewWindow window;
        window.setReport(def, std::make_shared<report::TableRows>(
                                  report::readDatasetRows(q46, def.fieldNames())));
        paintFirstPage(window);
    }
}

void BM_StatisticsPreview(benchmark::State& state) {
    const Classroom& room = classroomOf(int(state.range(0)));
    for (auto _ : state) {
        const exchange::QuestionStatistics stats = exchange::readQuestionStatistics(room.name());
        report::PreviewWindow window;
        window.setWindowTitle(QStringLiteral("Статистика вопросов"));
        window.setReport(exchange::statisticsReport(stats), exchange::statisticsRows(stats));
        window.setRowCommand(QStringLiteral("actionGoToQuestion"), QStringLiteral("К вопросу"),
                             [](int) {});
        paintFirstPage(window);
    }
}

BENCHMARK(BM_ExportResults)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuestionStatistics)->Arg(50000)->Unit(benchmark::kMillisecond);
// A few milliseconds each, against the noise of a shared machine: longer runs, more of them.
BENCHMARK(BM_ResultsSheetPreview)
    ->Arg(50)
    ->MinTime(1)
    ->Repetitions(9)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsPreview)->Arg(50)->MinTime(1)->Repetitions(9)->Unit(benchmark::kMillisecond);

QtMessageHandler g_qtMessages = nullptr;

// The offscreen platform's note at every window shown, which would drown the figures.
void withoutSizeHintNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!text.contains(QLatin1String("propagateSizeHints"))) g_qtMessages(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtMessages = qInstallMessageHandler(withoutSizeHintNotes);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    classroomOf(50000);  // made before the clock runs
    classroomOf(50);

    std::vector<char*> args = bench::withDefaultFlags(argc, argv);
    int benchArgc = int(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nMilliseconds, the statistics against their baseline:\n");
    bool ok = reporter.ratio("statistics of 50,000 tests / export-results",
                             "BM_QuestionStatistics/50000", "BM_ExportResults/50000", 1.5);
    ok = reporter.ratio("statistics preview, 50 questions / results sheet, 50 rows",
                        "BM_StatisticsPreview/50/min_time:1.000/repeats:9",
                        "BM_ResultsSheetPreview/50/min_time:1.000/repeats:9", 1.2) &&
         ok;
    return ok ? 0 : 1;
}
