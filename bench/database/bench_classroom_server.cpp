// A classroom on a PostgreSQL server: candidate processes (classroom_candidate.cpp) against one
// private cluster on a Unix socket (the tests' throwaway cluster, tests/support/pg_cluster.h),
// while an examiner process tries to empty the journal every second and is refused each time.
// Each candidate registers and gives fifty answers (Edit, Set a field, Post, the next question)
// on its own row, pausing a random 0..400 ms before each.
//
// At 1, 40 and 200 candidates (the single one three times over, for a p99 of its own), three
// ways, in the same run:
//
//   lab      the server set up for a classroom: every candidate through a login of its own,
//            which works through the server's functions (the path of a lab's computers), the
//            examiner through zachet_examiner
//   direct   the same engine as the tables' owner, with its plain statements (advisory locks,
//            SELECT, UPDATE)
//   bare     what a program needs at the least, through libpq alone: per answer one autocommit
//            prepared UPDATE and the next question's prepared SELECT, per registration one
//            INSERT and the first question's SELECT; no examiner, since nothing would keep it
//            from emptying the journal
//
// Reported: registration and answer p50, p99 and max, errors, lost answers (every row read back
// and compared with what its candidate wrote), the examiner's refusals, the server's client
// sessions with the whole class started, the round trips and statements an answer sends (the
// engine's own count), and the lab's and direct's figures against bare's. Then, from the
// server's log (every statement logged, log_min_duration_statement = 0), the statements one
// candidate's whole run executes and parses, from its connection to its end, lab and direct.
//
// Targets: no error and no lost answer in any run; the lab's answer p50 and p99 at most 1.25x
// bare's and its registration p99 at most 1.5x, at 1, 40 and 200 candidates; over a lab
// candidate's whole test at most 2.2 statements executed per answer and at most 5 parsed.
//
// Run: build/bench/database/bench_classroom_server [SEED]   (about five minutes; exit code 1
// when a target is missed)
#include "bench/database/classroom.h"

#include <QByteArray>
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

double ratio(const std::vector<double>& a, const std::vector<double>& b, double p) {
    return percentile(a, p) / percentile(b, p);
}

void compare(const char* what, const ClassResult& engine, const ClassResult& bare) {
    for (double p : {0.5, 0.99})
        std::printf("  answer p%-2.0f        %-6s / bare %6.2f / %6.2f ms = %5.2f\n", p * 100, what,
                    percentile(engine.answers, p), percentile(bare.answers, p),
                    ratio(engine.answers, bare.answers, p));
    std::printf("  registration p99  %-6s / bare %6.2f / %6.2f ms = %5.2f\n", what,
                percentile(engine.registrations, 0.99), percentile(bare.registrations, 0.99),
                ratio(engine.registrations, bare.registrations, 0.99));
}

void printCount(const char* label, const StatementCount& c) {
    std::printf(
        "%-8s a whole test (%d answers): %lld statements executed (%.2f an answer), %lld "
        "parsed\n",
        label, c.answered, static_cast<long long>(c.executed), c.executedPerAnswer(),
        static_cast<long long>(c.parsed));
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
        print("bare", count, r.bare);
        std::printf(
            "%-13s       examiner refused %d / %d times; %d / %d client sessions; an answer "
            "%.2f / %.2f round trips, %.2f / %.2f statements (lab / direct)\n",
            "", r.lab.emptyingRefused, r.direct.emptyingRefused, r.lab.connections,
            r.direct.connections, r.lab.roundTripsPerAnswer(), r.direct.roundTripsPerAnswer(),
            r.lab.statementsPerAnswer(), r.direct.statementsPerAnswer());
        runs.push_back(r);
    }
    std::printf("\n");
    int errors = 0, lost = 0;
    bool ok = true;
    for (const Runs& r : runs) {
        std::printf("%d candidates:\n", r.count);
        compare("lab", r.lab, r.bare);
        compare("direct", r.direct, r.bare);
        errors += r.lab.errors + r.direct.errors + r.bare.errors;
        lost += r.lab.lost + r.direct.lost + r.bare.lost;
    }
    std::printf("\n");
    const StatementCount lab = countStatements({"engine", 1, 0, seed, 1, 0, true});
    printCount("lab", lab);
    const StatementCount direct = countStatements({"engine", 1, 0, seed, 1, 0, false});
    printCount("direct", direct);
    errors += lab.run.errors + direct.run.errors;
    std::printf("\n");
    ok &= target("errors, every run", errors, 0, "");
    ok &= target("lost answers, every run", lost, 0, "");
    for (const Runs& r : runs) {
        const auto at = [&](const char* what) {
            return QByteArray("lab / bare: ") + what + " at " + QByteArray::number(r.count);
        };
        ok &= target(at("answer p50"), ratio(r.lab.answers, r.bare.answers, 0.5), 1.25, "x");
        ok &= target(at("answer p99"), ratio(r.lab.answers, r.bare.answers, 0.99), 1.25, "x");
        ok &= target(at("registration p99"), ratio(r.lab.registrations, r.bare.registrations, 0.99),
                     1.5, "x");
    }
    ok &=
        target("lab: statements executed an answer, whole test", lab.executedPerAnswer(), 2.2, "");
    ok &= target("lab: statements parsed, whole test", double(lab.parsed), 5, "");
    return ok ? 0 : 1;
}
