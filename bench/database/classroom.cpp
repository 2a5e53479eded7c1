/*
 * Runs a class of candidate processes against a fresh database and measures them from outside. The
 * parent and its children talk in lines over pipes: a child prints "ready", gets "go", prints its
 * timings and "done", and ends when its input closes. That order lets the whole class be connected
 * before anyone begins, and keeps every candidate's journal open until the examiner has stopped.
 * The printed lines are then parsed into one ClassResult, which also adds up over rounds, and the
 * database is read back against what the candidates reported as stored. For statement counts the
 * same run is repeated with the server's log switched on and the log is filtered by the
 * candidates' process numbers.
 */
#include "bench/database/classroom.h"

#include "database/tables.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace zachet::bench {

using testing::TempDatabase;

namespace {

// What each candidate wrote: the weight it stored for each question; -1 where its answer failed.
using Expected = std::vector<std::vector<int>>;

// Counts the answers a candidate reported as stored that its row does not show. Candidates are
// told apart by surname alone, so the surname must match the one classroom_candidate.cpp writes.
int lostAnswers(const TempDatabase& db, const Expected& expected) {
    int lost = 0;
    for (size_t c = 0; c < expected.size(); ++c) {
        const QString where =
            QStringLiteral(" FROM test WHERE Fam = 'Кандидат %1'").arg(qulonglong(c));
        // No row and a duplicate row are treated alike: neither can be compared question by
        // question, so everything this candidate stored counts as lost.
        if (db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*)") + where)
                .toInt() != 1) {
            lost += int(std::count_if(expected[c].begin(), expected[c].end(),
                                      [](int w) { return w >= 0; }));
            continue;
        }
        for (int n = 1; n <= db::kQuestionCount; ++n) {
            const int want = expected[c][size_t(n - 1)];
            if (want < 0) continue;
            const QVariant got =
                db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Q%1").arg(n) + where);
            // An empty cell reads as 0, which matches no expected weight, since those run from 1
            // to 3.
            lost += !got.isValid() || got.toInt() != want;
        }
    }
    return lost;
}

// Reads what one candidate printed into `r` and `expected` (its row of it).
void collect(const QByteArray& said, int number, ClassResult& r, std::vector<int>& expected,
             qint64& first, qint64& last) {
    // An E line does not say which step failed, so the order of the lines has to tell: the first R
    // or E is the registration, each later A or E is the next question.
    bool registered = false;
    int n = 0;
    for (const QByteArray& line : said.split('\n')) {
        const char tag = line.isEmpty() ? 0 : line.at(0);
        if (tag == 'R') {
            r.registrations.push_back(line.split(' ').value(1).toDouble() / 1000);
            registered = true;
        } else if (tag == 'A') {
            r.answers.push_back(line.split(' ').value(1).toDouble() / 1000);
            // On an empty list value(0) is 0, so the first answer is taken as the worst so far.
            // The list keeps the total at index 0 and the parts after it.
            if (r.answers.back() >= r.worst.value(0)) {
                r.worst.clear();
                for (const QByteArray& part : line.mid(2).split(' '))
                    r.worst << part.toDouble() / 1000;
            }
            ++n;
            // The same formula as the candidate's answerOf(); the two must change together.
            // Candidate 4 on question 1 stores (4 + 1) % 3 + 1 = 3.
            expected[size_t(n - 1)] = (number + n) % 3 + 1;
            ++r.answered;
        } else if (tag == 'E') {
            // Every failure is counted, but only while the total is five or less is the message
            // shown, so a broken run does not flood the terminal.
            if (++r.errors <= 5) std::fprintf(stderr, "  %s\n", line.constData());
            if (registered)
                ++n;  // an answer that failed: nothing is expected of it
            else
                registered = true;  // the registration that failed
        } else if (tag == 'P') {
            r.roundTrips += line.split(' ').value(1).toLongLong();
            r.statements += line.split(' ').value(2).toLongLong();
        } else if (tag == 'T') {
            const QList<QByteArray> t = line.split(' ');
            const qint64 a = t.value(1).toLongLong(), b = t.value(2).toLongLong();
            // Widens the class's span to the earliest start and the latest end; 0 means no start
            // seen yet. Spans 100..900 and 150..950 give 100..950. This relies on the steady clock
            // being common to all processes of the machine.
            first = first ? std::min(first, a) : a;
            last = std::max(last, b);
        }
    }
}

// `config`, when given, is the engine configuration the process works with.
std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& config = QString()) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!config.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), config);
        p->setProcessEnvironment(env);
    }
    p->start(QStringLiteral(CANDIDATE_PATH), arguments);
    return p;
}

// A login of its own in `role` on the server of `db`, and an engine configuration whose alias
// db goes through it, in `dir`; returns the configuration's path.
QString ownLogin(TempDatabase& db, const QTemporaryDir& dir, const QString& role) {
    // Static, so that the number keeps rising over rounds and classes; with the process number it
    // keeps login names distinct within and between running benchmarks.
    static int made = 0;
    const QString login =
        QStringLiteral("zb_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    const QString service = db.loginService(login, role, false);
    const QString path = dir.filePath(login + QStringLiteral(".ini"));
    QFile ini(path);
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[db]\ndriver=postgresql\nservice=%1\n").arg(service).toUtf8());
    return path;
}

// Reads `p`'s output into `said` until it has printed the line `until` (or has ended).
bool readUntil(QProcess& p, QByteArray& said, const QByteArray& until) {
    // The whole text so far is searched because a line may arrive split over two reads. The
    // newline on both sides keeps the word from matching inside a longer line.
    const QByteArray line = until + '\n';
    while (!said.startsWith(line) && !said.contains('\n' + line)) {
        // The limit applies to each wait for output, not to the whole read. A candidate flushes
        // only at "ready" and after "done", so one wait may have to cover its whole test: with
        // pauses up to 400 ms, fifty answers can pause for 20 s.
        if (!p.waitForReadyRead(120000)) return false;
        said += p.readAllStandardOutput();
    }
    return true;
}

// Closes `p`'s input (its sign to end) and adds the rest of its output to `said`; false when
// it did not end normally.
bool finish(QProcess& p, QByteArray& said) {
    p.closeWriteChannel();
    p.waitForFinished(30000);
    said += p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The server's client sessions (every program's connection) in the database's cluster.
int clientSessions(const TempDatabase& db) {
    if (!db.onServer()) return 0;
    return testing::PgCluster::instance()
        .column(db.service(), QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                             "WHERE backend_type = 'client backend'"))
        .value(0)
        .toInt();
}

void stopExaminer(QProcess& examiner, ClassResult& r) {
    QByteArray said;
    // The examiner prints its counts only once its input has closed, so they are in what finish()
    // reads.
    if (!finish(examiner, said)) ++r.errors;
    // "X <refused> <emptied>": an emptying that went through deleted a class's answers.
    for (const QByteArray& line : said.split('\n')) {
        if (!line.startsWith("X ")) continue;
        r.emptyingRefused += line.split(' ').value(1).toInt();
        const int emptied = line.split(' ').value(2).toInt();
        if (emptied) std::fprintf(stderr, "  the journal was emptied %d times\n", emptied);
        r.errors += emptied;
    }
}

// Runs one class on its own database and adds its figures to `r`. Failures are counted and the run
// goes on, so the other candidates' figures are still gathered.
void runOne(const ClassSpec& setup, unsigned seed, ClassResult& r) {
    TempDatabase db;
    db.addQuestions(db::kQuestionCount);
    QTemporaryDir configs;
    const bool ownLogins = setup.ownLogins && db.onServer();
    if (ownLogins) db.setUpServer();
    // Where a candidate finds its tables besides the alias: the directory, or the service.
    const QString where = db.onServer() ? db.service() : db.path();
    // Declared after the database and the configuration directory, so the processes are destroyed
    // before the files they work with.
    std::vector<std::unique_ptr<QProcess>> candidates;
    for (int c = 0; c < setup.count; ++c) {
        candidates.push_back(start(
            {QString::fromLatin1(setup.mode), QString::number(c), QString::number(seed),
             QString::number(setup.pauseMs), where},
            ownLogins ? ownLogin(db, configs, QStringLiteral("zachet_candidate")) : QString()));
        r.pids << candidates.back()->processId();
    }
    std::unique_ptr<QProcess> examiner;
    if (setup.examinerEveryMs > 0)
        examiner =
            start({QStringLiteral("examiner"), QStringLiteral("0"), QString::number(seed),
                   QString::number(setup.examinerEveryMs), where},
                  ownLogins ? ownLogin(db, configs, QStringLiteral("zachet_examiner")) : QString());
    std::vector<QByteArray> said(candidates.size());
    for (size_t c = 0; c < candidates.size(); ++c)
        if (!readUntil(*candidates[c], said[c], "ready")) {
            std::fprintf(stderr, "a candidate did not start: %s\n", said[c].constData());
            // A candidate that exits with an error before "ready" is counted here and again when
            // finish() sees its exit code.
            ++r.errors;
        }
    QByteArray examinerSaid;
    if (examiner && !readUntil(*examiner, examinerSaid, "ready")) {
        std::fprintf(stderr, "the examiner did not start: %s\n", examinerSaid.constData());
        ++r.errors;
    }
    r.connections = std::max(r.connections, clientSessions(db));
    for (auto& p : candidates) {
        p->write("go\n");
        // No event loop is running here, so the wait is what pushes the buffered line into the
        // pipe.
        p->waitForBytesWritten(1000);
    }
    if (examiner) {
        examiner->write("go\n");
        examiner->waitForBytesWritten(1000);
    }
    for (size_t c = 0; c < candidates.size(); ++c) readUntil(*candidates[c], said[c], "done");
    // The examiner stops before any candidate ends: once none has the journal open, emptying
    // it is allowed.
    if (examiner) stopExaminer(*examiner, r);
    Expected expected(size_t(setup.count), std::vector<int>(db::kQuestionCount, -1));
    qint64 first = 0, last = 0;
    for (size_t c = 0; c < candidates.size(); ++c) {
        if (!finish(*candidates[c], said[c])) ++r.errors;
        collect(said[c], int(c), r, expected[c], first, last);
    }
    // Rounds add their own spans, leaving out the time between them, so answers per second stays
    // total answers over total answering time.
    r.answerSeconds += double(last - first) / 1e9;
    r.lost += lostAnswers(db, expected);
}

}  // namespace

ClassResult runClass(const ClassSpec& setup) {
    ClassResult r;
    // The rounds' timings are pooled. One round of 50 answers puts p99 at rank 50, the maximum
    // itself; three rounds give 150 and rank 149, the second worst. Each round shifts the seed, so
    // the pauses differ.
    for (int round = 0; round < setup.rounds; ++round)
        runOne(setup, setup.seed + unsigned(round), r);
    return r;
}

namespace {

// Waits until a new session of the server's has `setting` at `value` (a reload reaches the
// server a moment after it is asked for).
void awaitSetting(const QString& service, const QString& setting, const QString& value) {
    // Gives up after 200 tries, 10 ms apart, and returns without a sign of it.
    for (int i = 0; i < 200; ++i) {
        if (testing::PgCluster::instance()
                .column(service, QStringLiteral("SHOW %1").arg(setting))
                .value(0)
                .toString() == value)
            return;
        QThread::msleep(10);
    }
}

}  // namespace

StatementCount countStatements(const ClassSpec& setup) {
    testing::PgCluster& cluster = testing::PgCluster::instance();
    QFile log(cluster.logFile());
    // Taken before logging is switched on, so that reading from here skips what earlier runs left
    // in the log.
    const qint64 from = log.size();
    cluster.logStatements(true);
    // Without this wait the candidates could connect before the setting holds, and their first
    // statements would be missing from the count.
    awaitSetting(QStringLiteral("zachet_owner"), QStringLiteral("log_min_duration_statement"),
                 QStringLiteral("0"));
    StatementCount count;
    count.run = runClass(setup);
    cluster.logStatements(false);
    count.answered = count.run.answered;
    QSet<QByteArray> ours;  // the line prefix of each candidate's session (application_name)
    for (qint64 pid : count.run.pids)
        ours << "zachet classroom_candidate " + QByteArray::number(pid) + '|';
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from)) return count;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        const int bar = line.indexOf('|');
        // Drops other sessions, the examiner's included, and the continuation lines of statements
        // logged over several lines, so each statement is counted by its first line.
        if (bar <= 0 || !ours.contains(line.left(bar + 1))) continue;
        if (line.contains(" ms  execute ")) {
            ++count.executed;
        } else if (line.contains(" ms  statement: ")) {
            // A text sent whole is parsed and run in one go, so it counts as both. One such text
            // and one prepared statement run 50 times make 51 executed and 2 parsed; bind lines
            // count as neither.
            ++count.executed;
            ++count.parsed;
        } else if (line.contains(" ms  parse ")) {
            ++count.parsed;
        }
    }
    return count;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(p * double(v.size())));
    // The clamp keeps p = 0, whose rank would be 0, on the smallest value.
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

void printHeader() {
    std::printf("%-13s %3s   %-27s   %-26s   %8s\n", "", "N", "registration ms p50 p99 max",
                "answer ms p50 p99 max", "answers");
}

void print(const char* label, int count, const ClassResult& r) {
    std::printf(
        "%-13s %3d   reg %7.2f %7.2f %7.2f   answer %6.2f %6.2f %6.2f   %6.0f/s   "
        "errors %d  lost %d\n",
        label, count, percentile(r.registrations, 0.5), percentile(r.registrations, 0.99),
        percentile(r.registrations, 1.0), percentile(r.answers, 0.5), percentile(r.answers, 0.99),
        percentile(r.answers, 1.0), r.answersPerSecond(), r.errors, r.lost);
    std::printf("%-13s       worst answer's parts ms:", "");
    // Starts at 1 because index 0 is the total, already printed as the maximum.
    for (int i = 1; i < r.worst.size(); ++i) std::printf(" %.2f", r.worst[i]);
    std::printf("\n");
    std::fflush(stdout);
}

bool target(const QByteArray& what, double value, double limit, const char* unit) {
    // The limit itself passes, so 0 errors meets a limit of 0. A ratio of two empty sets is 0 / 0,
    // and NaN compares false, so it is reported as missed.
    const bool ok = value <= limit;
    std::printf("%-50s %8.2f %-2s (target <= %.2f) %s\n", what.constData(), value, unit, limit,
                ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace zachet::bench
