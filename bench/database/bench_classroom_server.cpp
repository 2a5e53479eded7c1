// A classroom on a PostgreSQL server: candidate processes (classroom_candidate.cpp) against one
// private cluster on a Unix socket (the tests' throwaway cluster, tests/support/pg_cluster.h),
// while an examiner process tries to empty the journal every second and is refused each time.
// Each candidate registers and gives fifty answers (Edit, Set a field, Post) on its own row,
// pausing a random 0..400 ms before each.
//
// At 1, 40 and 200 candidates (the single one three times over, for a p99 of its own), three
// ways, in the same run:
//
//   lab      the server set up for a classroom: every candidate through a login of its own,
//            which works through the server's functions (the path of a lab's computers), the
//            examiner through zachet_examiner
//   direct   the same engine as the tables' owner: the plain statements the engine sent every
//            login before the server kept the key (advisory locks, SELECT, UPDATE)
//   libpq    one bare UPDATE per answer through libpq, the least a program can send; no
//            examiner, since nothing would keep it from emptying the journal
//
// Reported: registration and answer p50, p99 and max, errors, lost answers (every row read back
// and compared with what its candidate wrote), the examiner's refusals, the server's client
// sessions with the whole class started, the statements (round trips) an answer sends, and the
// lab's answer p50 and p99 against direct's and libpq's. Targets: no error and no lost answer
// in the engine's runs; the lab's answer p99 at 40 candidates at most 3x its p99 at 1; an answer
// of the lab no more round trips than one of direct.
//
// Run: build/bench/database/bench_classroom_server [SEED]   (about three minutes; exit code 1
// when a target is missed)
#include "bench/database/classroom.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zachet::bench;

namespace {

struct Runs {
    int count = 0;
    ClassResult lab, direct, bare;
};

void compare(const char* what, const ClassResult& lab, const ClassResult& other) {
    for (double p : {0.5, 0.99})
        std::printf("  answer p%-2.0f lab / %-6s %6.2f / %6.2f ms = %5.2f\n", p * 100, what,
                    percentile(lab.answers, p), percentile(other.answers, p),
                    percentile(lab.answers, p) / percentile(other.answers, p));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const unsigned seed = argc > 1 ? unsigned(std::atoi(argv[1])) : 13u;
    constexpr int kPauseMs = 400, kExaminerEveryMs = 1000;
    constexpr int kClasses[] = {1, 40, 200};
    qputenv("ZACHET_TEST_DRIVER", "postgresql");
    printHeader();

    std::vector<Runs> runs;
    for (int count : kClasses) {
        const int rounds = count == 1 ? 3 : 1;
        Runs r{count, {}, {}, {}};
        r.lab = runClass({"engine", count, kPauseMs, seed, rounds, kExaminerEveryMs, true});
        print("lab", count, r.lab);
        r.direct = runClass({"engine", count, kPauseMs, seed, rounds, kExaminerEveryMs, false});
        print("direct", count, r.direct);
        r.bare = runClass({"libpq", count, kPauseMs, seed, rounds, 0, false});
        print("libpq", count, r.bare);
        std::printf(
            "%-13s       examiner refused %d / %d times; %d / %d client sessions; "
            "%.2f / %.2f round trips an answer (lab / direct)\n",
            "", r.lab.emptyingRefused, r.direct.emptyingRefused, r.lab.connections,
            r.direct.connections, r.lab.roundTripsPerAnswer(), r.direct.roundTripsPerAnswer());
        runs.push_back(r);
    }
    std::printf("\n");
    int errors = 0, lost = 0;
    for (const Runs& r : runs) {
        std::printf("%d candidates:\n", r.count);
        compare("direct", r.lab, r.direct);
        compare("libpq", r.lab, r.bare);
        errors += r.lab.errors + r.direct.errors + r.bare.errors;
        lost += r.lab.lost + r.direct.lost + r.bare.lost;
    }
    bool ok = target("errors, every run", errors, 0, "");
    ok &= target("lost answers, every run", lost, 0, "");
    ok &= target("lab: answer p99 at 40 / p99 at 1",
                 percentile(runs[1].lab.answers, 0.99) / percentile(runs[0].lab.answers, 0.99), 3,
                 "x");
    ok &= target("lab / direct: round trips an answer",
                 runs[0].lab.roundTripsPerAnswer() / runs[0].direct.roundTripsPerAnswer(), 1, "x");
    return ok ? 0 : 1;
}
