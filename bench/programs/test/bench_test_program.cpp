// The test program against its baselines, measured in one run.
//
//   one answer   from the click on an answer button to the next question shown (its query
//                run, the page painted) with the row on disk, against the engine's own Edit,
//                Set a field and Post on the same journal; target at most 2x. And against the
//                floor of stock Qt widgets doing the same page change over the same engine
//                work (stock_floor.h); target at most 1.1x.
//   engine part  the engine's part of an answer in the program (Edit, Set, Post on Table1
//                with the header bound to it, the page's query closed and the next one run
//                with its page bound to it, nothing painted) against the engine's own cycle;
//                target at most 1.15x. Also shown against the engine's cycle with the same
//                next question run as a bare Query (engine cycle with the question).
//   start-up     a whole process that builds the four windows and the data module and shows
//                the registration window until its first paint (startup_probe), against a
//                whole process that shows one empty Qt window until its first paint
//                (bare_window); target at most 1.4x.
//
// And, without targets, what one answer is made of, each against the same engine cycle: the
// question page painted again as it stands (its ground, four texts, three buttons, the prompt),
// the tab strip painted again, and the next question loaded (its query closed, prepared and
// opened, with the page's bound controls following it).
//
// Run: build/bench/programs/test/bench_test_program [--benchmark_repetitions=5]
// Windows are built on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "bench/programs/test/registered_program.h"
#include "bench/programs/test/stock_floor.h"
#include "bench/support/answer_cycle.h"
#include "bench/support/ratio_reporter.h"
#include "database/database.h"
#include "programs/test/unit1.h"
#include "programs/test/unit2.h"
#include "tests/support/temp_database.h"
#include "ui/classic_style.h"

#include <QApplication>
#include <QProcess>
#include <array>
#include <benchmark/benchmark.h>
#include <memory>

using namespace zachet;
using namespace zachet::testprogram;

namespace {

testing::TempDatabase& database() {
    static testing::TempDatabase db;
    return db;
}

void BM_Answer_TestWindow(benchmark::State& state) {
    auto program = std::make_unique<bench::RegisteredProgram>();
    int n = 1;
    for (auto _ : state) {
        if (n == db::kQuestionCount) {  // the last answer ends the test: start a new one
            state.PauseTiming();
            program.reset();
            program = std::make_unique<bench::RegisteredProgram>();
            n = 1;
            state.ResumeTiming();
        }
        bench::answer(n++);
    }
}

void BM_Answer_StockFloor(benchmark::State& state) {
    auto journal = bench::openResultsJournal(QStringLiteral("db"));
    journal->insert();
    journal->post();
    bench::StockFloor floor(*journal);
    int n = 1;
    for (auto _ : state) {
        if (n == db::kQuestionCount) {
            state.PauseTiming();
            floor.restart();
            n = 1;
            state.ResumeTiming();
        }
        floor.answer(n++);
    }
}

// Alternates between questions 1 and 2, so that the page change is left out, and between
// their first two answers, so that every Post writes a change, as the engine cycle's does.
void BM_Answer_EnginePart(benchmark::State& state) {
    bench::RegisteredProgram program;
    int i = 0;
    for (auto _ : state) {
        const int n = 1 + (i & 1), a = 1 + ((i >> 1) & 1);
        ++i;
        Form2->storeAnswer(answerControlNumber(n, a));
        DM1->closeQuestion(n);
        DM1->runQuestion(3 - n);
    }
}

void BM_Answer_EngineCycle(benchmark::State& state) {
    auto journal = bench::openResultsJournal(QStringLiteral("db"));
    bench::runAnswerCycle(state, *journal);
}

// The engine's own cycle with the same next question as the engine part: Edit, Set and Post on
// the journal's last row, then one of two question queries closed and the other run, each a bare
// Query of the program's text with nothing bound to it.
void BM_Answer_EngineCycleWithQuestion(benchmark::State& state) {
    auto journal = bench::openResultsJournal(QStringLiteral("db"));
    std::array<db::Query, 2> questions;
    for (int n = 1; n <= 2; ++n) {
        questions[size_t(n - 1)].setDatabaseName(QStringLiteral("db"));
        questions[size_t(n - 1)].setSql(questionSql(n));
    }
    runQuery(questions[0]);
    bench::runAnswerCycle(state, *journal, [&](int i) {
        const int n = 1 + (i & 1);
        questions[size_t(n - 1)].close();
        runQuery(questions[size_t(2 - n)]);
    });
}

// The parts of an answer, on a program at question 1.
void BM_Part_PagePaint(benchmark::State& state) {
    bench::RegisteredProgram program;
    QWidget* page = Form2->TabSheet(1);
    for (auto _ : state) page->repaint();
}

void BM_Part_StripPaint(benchmark::State& state) {
    bench::RegisteredProgram program;
    QWidget* strip = Form2->PageControl1->tabBar();
    for (auto _ : state) strip->repaint();
}

void BM_Part_NextQuestion(benchmark::State& state) {
    bench::RegisteredProgram program;
    int n = 1;
    for (auto _ : state) {
        DM1->closeQuestion(n);
        n = n % 2 + 1;
        DM1->runQuestion(n);
    }
}

void runProcess(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        QProcess process;
        process.start(path, {});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError("the process failed");
            return;
        }
    }
}

void BM_StartUp_TestProgram(benchmark::State& state) {
    runProcess(state, QStringLiteral(STARTUP_PROBE_PATH));
}
void BM_StartUp_BareWindow(benchmark::State& state) {
    runProcess(state, QStringLiteral(BARE_WINDOW_PATH));
}

}  // namespace

BENCHMARK(BM_Answer_TestWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Answer_StockFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Answer_EnginePart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Answer_EngineCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Answer_EngineCycleWithQuestion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part_PagePaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part_StripPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Part_NextQuestion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartUp_TestProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUp_BareWindow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    zachet::ui::chooseClassicStyle();
    QApplication app(argc, argv);
    database().addQuestions(db::kQuestionCount);
    // The children inherit the alias db of the benchmark's database.
    std::vector<char*> args = zachet::bench::withDefaultFlags(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    // Every click counts: the benchmark clicks faster than a double click.
    QApplication::setDoubleClickInterval(0);
    zachet::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    bool ok = reporter.ratio("one answer: test window / engine cycle", "BM_Answer_TestWindow",
                             "BM_Answer_EngineCycle", 2.0);
    ok &= reporter.ratio("one answer: test window / stock Qt floor", "BM_Answer_TestWindow",
                         "BM_Answer_StockFloor", 1.1);
    ok &= reporter.ratio("engine part of an answer / engine cycle", "BM_Answer_EnginePart",
                         "BM_Answer_EngineCycle", 1.15);
    // The same part against the bare engine doing all of its work, the next question included:
    // what the program's own layers (the view's calculated score, the bound controls) add.
    reporter.ratio("engine part / engine cycle with the question", "BM_Answer_EnginePart",
                   "BM_Answer_EngineCycleWithQuestion", 1.15);
    ok &= reporter.ratio("start-up: test program / bare window", "BM_StartUp_TestProgram",
                         "BM_StartUp_BareWindow", 1.4);
    std::printf("\nparts of one answer, against the engine cycle:\n");
    const double cycle = reporter.time("BM_Answer_EngineCycle");
    for (const char* part : {"BM_Part_PagePaint", "BM_Part_StripPaint", "BM_Part_NextQuestion"})
        if (const double t = reporter.time(part); t > 0 && cycle > 0)
            std::printf("  %-24s %10.3f / %10.3f = %5.2fx\n", part + 3, t, cycle, t / cycle);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
