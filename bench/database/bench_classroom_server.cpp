// A classroom on a PostgreSQL server: candidate processes (classroom_candidate.cpp) through the
// engine's server driver against one private cluster on a Unix socket (the tests' throwaway
// cluster, tests/support/pg_cluster.h), while an examiner process tries to empty the journal
// every second and is refused each time. Each candidate registers and gives fifty answers
// (Edit, Set a field, Post) on its own row, pausing a random 0..400 ms before each.
//
//   1, 10, 40 and 200 candidates on the server (the single one three times over, for a p99 of
//   its own), and the single candidate on the embedded engine in the same run, as the baseline.
//
// Reported: registration and answer p50, p99 and max, errors, lost answers (every row read back
// and compared with what its candidate wrote), the examiner's refusals and the server's client
// sessions with the whole class started. Targets: no error and no lost answer anywhere; the
// answer p99 at 40 candidates at most 3x the p99 at 1. The server's single-candidate answer
// against the embedded engine's, and the 200 candidates, are reported without a target.
//
// Run: build/bench/database/bench_classroom_server [SEED]   (about a minute and a half; exit
// code 1 when a target is missed)
#include "bench/database/classroom.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

using namespace zachet::bench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const unsigned seed = argc > 1 ? unsigned(std::atoi(argv[1])) : 13u;
    constexpr int kPauseMs = 400, kExaminerEveryMs = 1000;
    constexpr int kClasses[] = {1, 10, 40, 200};
    printHeader();

    const ClassResult embedded = runClass({"engine", 1, kPauseMs, seed, 3, kExaminerEveryMs});
    print("embedded", 1, embedded);
    qputenv("ZACHET_TEST_DRIVER", "postgresql");
    std::vector<ClassResult> server;
    for (int count : kClasses) {
        server.push_back(
            runClass({"engine", count, kPauseMs, seed, count == 1 ? 3 : 1, kExaminerEveryMs}));
        print("server", count, server.back());
        std::printf("%-13s       examiner refused %d times; %d client sessions\n", "",
                    server.back().emptyingRefused, server.back().connections);
    }
    std::printf("\n");
    int errors = embedded.errors, lost = embedded.lost;
    for (const ClassResult& r : server) errors += r.errors, lost += r.lost;
    bool ok = target("errors, every run", errors, 0, "");
    ok &= target("lost answers, every run", lost, 0, "");
    ok &= target("server: answer p99 at 40 / p99 at 1",
                 percentile(server[2].answers, 0.99) / percentile(server[0].answers, 0.99), 3, "x");
    for (double p : {0.5, 0.99})
        std::printf("one candidate: answer p%.0f server / embedded %6.2f / %6.2f ms = %.2f\n",
                    p * 100, percentile(server[0].answers, p), percentile(embedded.answers, p),
                    percentile(server[0].answers, p) / percentile(embedded.answers, p));
    std::printf("200 candidates: answer p99 %.2f ms = %.2fx the p99 at 1; %d client sessions\n",
                percentile(server[3].answers, 0.99),
                percentile(server[3].answers, 0.99) / percentile(server[0].answers, 0.99),
                server[3].connections);
    return ok ? 0 : 1;
}
