// The classroom benchmarks' harness: a class of candidate processes (classroom_candidate.cpp)
// on one fresh test database, started together, each registering and then answering the fifty
// questions on its own row; optionally an examiner process trying to empty the journal the
// whole time. Every row is read back at the end and compared with what its candidate wrote.
//
// The database is a TempDatabase: files, or with $ZACHET_TEST_DRIVER=postgresql a schema on
// the private test cluster (tests/support/pg_cluster.h).
#pragma once

#include <QByteArray>
#include <QList>
#include <vector>

namespace zachet::bench {

struct ClassResult {
    std::vector<double> registrations, answers;  // ms
    int errors = 0;
    int lost = 0;
    double answerSeconds = 0;  // from the first answer begun to the last one ended, per class
    int answered = 0;
    QList<double> worst;      // the worst answer and its parts, ms
    int emptyingRefused = 0;  // the examiner's attempts to empty the journal, all refused
    int connections = 0;      // the server's client sessions with the whole class started
    qint64 roundTrips = 0;    // round trips to the server the candidates made while answering
    qint64 statements = 0;    // statements they sent the server in them
    QList<qint64> pids;       // the candidates' processes
    double roundTripsPerAnswer() const { return answered > 0 ? double(roundTrips) / answered : 0; }
    double statementsPerAnswer() const { return answered > 0 ? double(statements) / answered : 0; }
    double answersPerSecond() const { return answerSeconds > 0 ? answered / answerSeconds : 0; }
};

struct ClassSpec {
    // The candidates' mode: engine, bare (SQLite calls on the files) or libpq (one UPDATE per
    // answer on the server, through libpq alone)
    const char* mode = "engine";
    int count = 1;
    int pauseMs = 0;  // the longest random pause before an answer
    unsigned seed = 13;
    int rounds = 1;           // classes one after another, each on a fresh database
    int examinerEveryMs = 0;  // an examiner empties the journal this often (0: none)
    // On a server: the server set up for a classroom, each candidate through a login of its
    // own (zachet_candidate) and the examiner through zachet_examiner, as in a lab; otherwise
    // everyone as the tables' owner, whose statements are the engine's plain ones.
    bool ownLogins = false;
};

ClassResult runClass(const ClassSpec& setup);

// What the server's log shows of the statements of one class's candidates over their whole
// run (from their connection to their end), the server logging every statement meanwhile.
struct StatementCount {
    qint64 executed = 0;  // statements run: executions of prepared ones, and texts sent whole
    qint64 parsed = 0;    // statements parsed: prepared ones (Parse), and texts sent whole
    int answered = 0;
    ClassResult run;
    double executedPerAnswer() const { return answered > 0 ? double(executed) / answered : 0; }
};
// Runs the class of `setup` (on a server) with the server logging every statement, and counts.
StatementCount countStatements(const ClassSpec& setup);

// The value at rank ceil(p * n) of the sorted values (p = 1: the largest).
double percentile(std::vector<double> values, double p);

// One line of figures under `label` and the worst answer's parts.
void print(const char* label, int count, const ClassResult& r);
// The header print() writes its columns under.
void printHeader();

// Prints the figure against its limit; true when it is within it.
bool target(const QByteArray& what, double value, double limit, const char* unit);

}  // namespace zachet::bench
