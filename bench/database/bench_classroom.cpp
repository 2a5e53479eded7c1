// A classroom at once: N candidate processes (classroom_candidate.cpp) on one database, started
// together, each registering and then answering the fifty questions on its own row.
//
//   paced   a random pause of 0..400 ms before each answer, as a group works; 1, 10 and 40
//           processes (the single process three times over, for a p99 of its own);
//   burst   no pause at all, the worst a lab can produce; 1, 10 and 40 processes.
// Each through the engine and, as the floor the disk and SQLite set, through bare SQLite with
// the same durability and the same wait for the write lock.
//
// Reported: registration and answer p50, p99 and max, errors, lost answers (every row read back
// at the end and compared with what each candidate wrote) and answers per second. Targets: no
// error and no lost answer anywhere; paced at 40, the worst answer at most 20 ms and the answer
// p99 at most 3x the p99 at 1; burst at 40, the worst registration at most 250 ms.
//
// Run: build/bench/database/bench_classroom [SEED]   (about 110 s; exit code 1 when a target is
// missed)
#include "database/tables.h"
#include "tests/support/temp_database.h"

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using zachet::testing::TempDatabase;

namespace {

struct Result {
    std::vector<double> registrations, answers;  // ms
    int errors = 0;
    int lost = 0;
    double answerSeconds = 0;  // from the first answer begun to the last one ended, per class
    int answered = 0;
    QList<double> worst;  // the worst answer and its parts, ms
    double answersPerSecond() const { return answerSeconds > 0 ? answered / answerSeconds : 0; }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// What each candidate wrote: the weight it stored for each question; -1 where its answer failed.
using Expected = std::vector<std::vector<int>>;

int lostAnswers(const TempDatabase& db, const Expected& expected) {
    int lost = 0;
    for (size_t c = 0; c < expected.size(); ++c) {
        const QString where =
            QStringLiteral(" FROM test WHERE Fam = 'Кандидат %1'").arg(qulonglong(c));
        if (db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*)") + where)
                .toInt() != 1) {
            lost += int(std::count_if(expected[c].begin(), expected[c].end(),
                                      [](int w) { return w >= 0; }));
            continue;
        }
        for (int n = 1; n <= zachet::db::kQuestionCount; ++n) {
            const int want = expected[c][size_t(n - 1)];
            if (want < 0) continue;
            const QVariant got =
                db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Q%1").arg(n) + where);
            lost += !got.isValid() || got.toInt() != want;
        }
    }
    return lost;
}

// Reads what one candidate printed into `r` and `expected` (its row of it).
void collect(QProcess& p, int number, Result& r, std::vector<int>& expected, qint64& first,
             qint64& last) {
    bool registered = false;
    int n = 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const char tag = line.isEmpty() ? 0 : line.at(0);
        if (tag == 'R') {
            r.registrations.push_back(line.split(' ').value(1).toDouble() / 1000);
            registered = true;
        } else if (tag == 'A') {
            r.answers.push_back(line.split(' ').value(1).toDouble() / 1000);
            if (r.answers.back() >= r.worst.value(0)) {
                r.worst.clear();
                for (const QByteArray& part : line.mid(2).split(' '))
                    r.worst << part.toDouble() / 1000;
            }
            ++n;
            expected[size_t(n - 1)] = (number + n) % 3 + 1;
            ++r.answered;
        } else if (tag == 'E') {
            if (++r.errors <= 5) std::fprintf(stderr, "  %s\n", line.constData());
            if (registered)
                ++n;  // an answer that failed: nothing is expected of it
            else
                registered = true;  // the registration that failed
        } else if (tag == 'T') {
            const QList<QByteArray> t = line.split(' ');
            const qint64 a = t.value(1).toLongLong(), b = t.value(2).toLongLong();
            first = first ? std::min(first, a) : a;
            last = std::max(last, b);
        }
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) ++r.errors;
}

// One class of `count` candidates over a fresh database; `rounds` classes one after another.
Result runClass(const QString& mode, int count, int pauseMs, unsigned seed, int rounds = 1) {
    Result r;
    for (int round = 0; round < rounds; ++round) {
        TempDatabase db;
        db.addQuestions(zachet::db::kQuestionCount);
        std::vector<std::unique_ptr<QProcess>> candidates;
        for (int c = 0; c < count; ++c) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(CANDIDATE_PATH),
                     {mode, QString::number(c), QString::number(seed + unsigned(round)),
                      QString::number(pauseMs), db.path()});
            candidates.push_back(std::move(p));
        }
        for (auto& p : candidates) {
            while (!p->canReadLine() && p->waitForReadyRead(30000)) {}
            const QByteArray said = p->readLine();
            if (!said.startsWith("ready")) {
                std::fprintf(stderr, "a candidate did not start: %s\n", said.constData());
                ++r.errors;
            }
        }
        for (auto& p : candidates) {
            p->write("go\n");
            p->waitForBytesWritten(1000);
        }
        Expected expected(size_t(count), std::vector<int>(zachet::db::kQuestionCount, -1));
        qint64 first = 0, last = 0;
        for (int c = 0; c < count; ++c) {
            QProcess& p = *candidates[size_t(c)];
            p.waitForFinished(120000);
            collect(p, c, r, expected[size_t(c)], first, last);
        }
        r.answerSeconds += double(last - first) / 1e9;
        r.lost += lostAnswers(db, expected);
    }
    return r;
}

void print(const char* label, int count, const Result& r) {
    std::printf(
        "%-13s %3d   reg %7.2f %7.2f %7.2f   answer %6.2f %6.2f %6.2f   %6.0f/s   "
        "errors %d  lost %d\n",
        label, count, percentile(r.registrations, 0.5), percentile(r.registrations, 0.99),
        percentile(r.registrations, 1.0), percentile(r.answers, 0.5), percentile(r.answers, 0.99),
        percentile(r.answers, 1.0), r.answersPerSecond(), r.errors, r.lost);
    std::printf("%-13s       worst answer's parts ms:", "");
    for (int i = 1; i < r.worst.size(); ++i) std::printf(" %.2f", r.worst[i]);
    std::printf("\n");
    std::fflush(stdout);
}

bool target(const char* what, double value, double limit, const char* unit) {
    const bool ok = value <= limit;
    std::printf("%-44s %8.2f %-2s (target <= %.2f) %s\n", what, value, unit, limit,
                ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const unsigned seed = argc > 1 ? unsigned(std::atoi(argv[1])) : 13u;
    constexpr int kPauseMs = 400;
    constexpr int kClasses[] = {1, 10, 40};
    std::printf("%-13s %3s   %-27s   %-26s   %8s\n", "", "N", "registration ms p50 p99 max",
                "answer ms p50 p99 max", "answers");

    std::vector<Result> paced, pacedBare, burst, bare;
    for (int count : kClasses) {
        const int rounds = count == 1 ? 3 : 1;
        paced.push_back(runClass(QStringLiteral("engine"), count, kPauseMs, seed, rounds));
        print("paced engine", count, paced.back());
        pacedBare.push_back(runClass(QStringLiteral("bare"), count, kPauseMs, seed, rounds));
        print("paced bare", count, pacedBare.back());
    }
    for (int count : kClasses) {
        burst.push_back(runClass(QStringLiteral("engine"), count, 0, seed));
        print("burst engine", count, burst.back());
        bare.push_back(runClass(QStringLiteral("bare"), count, 0, seed));
        print("burst bare", count, bare.back());
    }
    std::printf("\n");
    int errors = 0, lost = 0;
    for (const auto* set : {&paced, &pacedBare, &burst, &bare})
        for (const Result& r : *set) errors += r.errors, lost += r.lost;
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
