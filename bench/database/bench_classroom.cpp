// A classroom at once: N candidate processes (classroom_candidate.cpp) on one database, started
// together, each registering and then answering the fifty questions on its own row.
//
//   paced   a random pause of 0..400 ms before each answer, as a group works; 1, 10 and 40
//           processes (the single process three times over, for a p99 of its own);
//   burst   no pause at all, the worst a lab can produce; 1, 10 and 40 processes.
// Each through the engine and, as the floor the disk and SQLite set, through bare SQLite with
// the same durability and the same wait for the write lock: the bare candidates take the
// engine's write turns and use its busy handler (write_wait.h), so what differs is only the
// engine's own work around each write, not the order in which the writers get the lock.
//
// Reported: registration and answer p50, p99 and max, errors, lost answers (every row read back
// at the end and compared with what each candidate wrote) and answers per second. Targets: no
// error and no lost answer anywhere; paced at 40, the worst answer at most 20 ms and the answer
// p99 at most 3x the p99 at 1; burst at 40, the worst registration at most 250 ms.
//
// Run: build/bench/database/bench_classroom [SEED]   (about 110 s; exit code 1 when a target is
// missed)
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
    constexpr int kPauseMs = 400;
    constexpr int kClasses[] = {1, 10, 40};
    printHeader();

    std::vector<ClassResult> paced, pacedBare, burst, bare;
    for (int count : kClasses) {
        const int rounds = count == 1 ? 3 : 1;
        paced.push_back(runClass({"engine", count, kPauseMs, seed, rounds}));
        print("paced engine", count, paced.back());
        pacedBare.push_back(runClass({"bare", count, kPauseMs, seed, rounds}));
        print("paced bare", count, pacedBare.back());
    }
    for (int count : kClasses) {
        burst.push_back(runClass({"engine", count, 0, seed}));
        print("burst engine", count, burst.back());
        bare.push_back(runClass({"bare", count, 0, seed}));
        print("burst bare", count, bare.back());
    }
    std::printf("\n");
    int errors = 0, lost = 0;
    for (const auto* set : {&paced, &pacedBare, &burst, &bare})
        for (const ClassResult& r : *set) errors += r.errors, lost += r.lost;
    bool ok = target("errors, every run", errors, 0, "");
    ok &= target("lost answers, every run", lost, 0, "");
    ok &= target("paced, 40 processes: worst answer", percentile(paced[2].answers, 1.0), 20, "ms");
    ok &= target("paced: answer p99 at 40 / p99 at 1",
                 percentile(paced[2].answers, 0.99) / percentile(paced[0].answers, 0.99), 3, "x");
    ok &= target("burst, 40 processes: worst registration", percentile(burst[2].registrations, 1.0),
                 250, "ms");
    for (size_t i = 0; i < std::size(kClasses); ++i)
        std::printf("burst, %2d processes: answers/s engine / bare SQLite %6.0f / %6.0f = %.2f\n",
                    kClasses[i], burst[i].answersPerSecond(), bare[i].answersPerSecond(),
                    burst[i].answersPerSecond() / bare[i].answersPerSecond());
    return ok ? 0 : 1;
}
