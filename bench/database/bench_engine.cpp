// The engine against bare SQLite, and against itself at two table sizes.
//
//   answer cycle   Edit, Set a field, Post on one row of a 100,000-row journal, against the
//                  same single-row UPDATE with bare SQLite calls at the same durability
//                  (WAL, synchronous=FULL); target at most 1.5x.
//   navigation     Next+Prior and Find last at 1,000 and at 100,000 rows; target: the larger
//                  table costs at most 2x the smaller per operation.
//
// Run: build/bench/database/bench_engine [--benchmark_repetitions=5]
#include "database/database.h"
#include "database/storage/engines.h"
#include "database/storage/files/directory_storage.h"

#include "bench/support/answer_cycle.h"
#include "bench/support/ratio_reporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

using namespace zachet::db;

namespace {

// One results journal of `rows` rows in a directory of its own, under alias "bench<rows>".
struct Journal {
    QTemporaryDir dir;
    QString alias;
    std::unique_ptr<Connection> connection;
    QString file() const { return dir.path() + QStringLiteral("/test.db"); }
};

Journal& journal(int rows) {
    static std::map<int, std::unique_ptr<Journal>> made;
    auto& j = made[rows];
    if (j) return *j;
    j = std::make_unique<Journal>();
    DirectoryStorage storage(j->dir.path());
    storage.createTable(QStringLiteral("test.db"), columnsOf(resultsJournalTable()));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(j->file()).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO test (Fam, Im, Otch, Grupp, Date, Q1, Q2, Q3) VALUES "
                       "('Иванов', 'Иван', 'Иванович', '101', '2026-12-22', 1, 2, 3)",
                       -1, &ins, nullptr);
    for (int i = 0; i < rows; ++i) {
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    j->alias = QStringLiteral("bench%1").arg(rows);
    j->connection = std::make_unique<Connection>();
    j->connection->setDatabaseName(j->alias);
    openStorage(*j->connection, directoryStorage(j->dir.path()));
    return *j;
}

std::unique_ptr<Table> openJournal(int rows) {
    return zachet::bench::openResultsJournal(journal(rows).alias);
}

void BM_AnswerCycle_Engine(benchmark::State& state) {
    auto t = openJournal(int(state.range(0)));
    zachet::bench::runAnswerCycle(state, *t);
}

void BM_AnswerCycle_BareSqlite(benchmark::State& state) {
    const Journal& j = journal(int(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(j.file()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* upd = nullptr;
    sqlite3_prepare_v2(db, "UPDATE test SET Q7 = ?1 WHERE Id = ?2", -1, &upd, nullptr);
    const sqlite3_int64 id = state.range(0);
    int i = 0;
    for (auto _ : state) {
        sqlite3_bind_double(upd, 1, (i++ & 1) ? 7.0 : 5.0);
        sqlite3_bind_int64(upd, 2, id);
        if (sqlite3_step(upd) != SQLITE_DONE) state.SkipWithError("update failed");
        sqlite3_reset(upd);
    }
    sqlite3_finalize(upd);
    sqlite3_close(db);
}

void BM_NextPrior(benchmark::State& state) {
    auto t = openJournal(int(state.range(0)));
    t->last();
    for (int i = 0; i < state.range(0) / 2; ++i) t->prior();  // the middle of the table
    for (auto _ : state) {
        t->next();
        t->prior();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_FindLast(benchmark::State& state) {
    auto t = openJournal(int(state.range(0)));
    for (auto _ : state) t->last();
}

}  // namespace

BENCHMARK(BM_AnswerCycle_Engine)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswerCycle_BareSqlite)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextPrior)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindLast)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A disk's sync time wanders from one second to the next: compare medians of runs that
    // take turns, not two runs one after the other. Flags given on the command line win.
    std::vector<char*> args = zachet::bench::withDefaultFlags(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    zachet::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    bool ok = reporter.ratio("answer cycle: engine / bare SQLite", "BM_AnswerCycle_Engine/100000",
                             "BM_AnswerCycle_BareSqlite/100000", 1.5);
    ok &= reporter.ratio("Next+Prior: 100,000 rows / 1,000 rows", "BM_NextPrior/100000",
                         "BM_NextPrior/1000", 2.0);
    ok &= reporter.ratio("Find last: 100,000 rows / 1,000 rows", "BM_FindLast/100000",
                         "BM_FindLast/1000", 2.0);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
