// One candidate of the classroom benchmark (bench_classroom.cpp), in a process of its own.
//
//   classroom_candidate engine|bare|libpq|examiner NUMBER SEED PAUSE_MS WHERE
//
// It opens the results journal and the question bank of the alias db as the test program does,
// making its answers' statements ready as the test program does in its first idle moment
// (engine), or the two table files of the directory WHERE with bare SQLite calls (bare), or the
// server of the libpq service WHERE with bare libpq calls (libpq), prints "ready", waits for a
// line on its standard input, then registers and answers the fifty questions, pausing a random
// 0..PAUSE_MS milliseconds (seeded by SEED and NUMBER) before each answer. It prints one line
// per step:
//
//   R <µs> <µs>     the registration: Insert, Set the five fields, Post, re-position, query 1
//                   (bare and libpq: the INSERT, the SELECT of question 1)
//   A <µs> <µs>...  one answer: Edit, Set Q<n>, Post, close query n, run query n+1; then its
//                   parts: Edit, Set and Post, the query (bare and libpq: the UPDATE, the
//                   SELECT of the next question)
//   E <message>     a step that failed (the candidate goes on)
//   P <trips> <statements>  on a server: the round trips the answers made and the statements
//                   they sent in them
//   T <ns> <ns>     the steady clock when the first answer began and the last one ended
//   done            after the last answer; it then keeps its views open until its standard
//                   input closes
//
// An examiner (examiner) instead tries to empty the journal every PAUSE_MS milliseconds from
// "go" until its standard input closes, as the examiner program's command does, and then prints
// "X <refused> <emptied>": how many times it was refused (the journal open in a candidate's
// program) and how many times the rows went.
//
// Candidate NUMBER answers question n with answer ((NUMBER + n) mod 3) + 1, whose weight in the
// benchmark's question bank is that number; its surname is "Кандидат NUMBER".
#include "database/database.h"
#include "database/storage/engines.h"
#include "database/storage/files/write_wait.h"
#include "database/storage/server/pg_session.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <libpq-fe.h>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

using namespace zachet::db;
using Clock = std::chrono::steady_clock;

namespace {

qint64 sinceEpochNs(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The moments a step marks between its parts (the end of Edit, of Post).
std::vector<Clock::time_point> marks;
void mark() { marks.push_back(Clock::now()); }

// Runs `step`, printing its time under `tag` and the times of the parts it marked, or its
// error.
template <class Step>
void timed(char tag, Step&& step) {
    marks.clear();
    const Clock::time_point start = Clock::now();
    try {
        step();
    } catch (const DatabaseError& e) {
        std::printf("E %s\n", e.what());
        return;
    } catch (const std::exception& e) {
        std::printf("E %s\n", e.what());
        return;
    }
    mark();
    const auto us = [](Clock::time_point a, Clock::time_point b) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(b - a).count());
    };
    std::printf("%c %lld", tag, us(start, marks.back()));
    for (size_t i = 0; i < marks.size(); ++i)
        std::printf(" %lld", us(i == 0 ? start : marks[i - 1], marks[i]));
    std::printf("\n");
}

int answerOf(int number, int n) { return (number + n) % 3 + 1; }

QString surname(int number) { return QStringLiteral("Кандидат %1").arg(number); }

// The test program's own views, built as its data module builds them.
class EngineCandidate {
public:
    explicit EngineCandidate(int number) : m_number(number) {
        m_db.setAliasName(QStringLiteral("db"));
        m_db.setDatabaseName(QStringLiteral("db"));
        m_db.open();
        m_journal.setObjectName(QStringLiteral("Table1"));
        m_journal.setDatabaseName(QStringLiteral("db"));
        m_journal.setTableName(QStringLiteral("test.db"));
        m_journal.setIndexFieldNames(QStringLiteral("Id"));
        m_journal.addFields(resultsJournalTable().fields);
        m_journal.addField(FieldDef{QStringLiteral("ball"), FieldType::Number, 0, false, true});
        Field* ball = &m_journal.fieldByName(QStringLiteral("ball"));
        m_journal.setOnCalcFields([this, ball](Dataset&) {
            double sum = 0;
            for (int n = 1; n <= kQuestionCount; ++n)
                sum += m_journal.field(5 + n).asFloat();  // Q1 is the journal's seventh field
            ball->setValue(sum);
        });
        for (int n = 1; n <= kQuestionCount; ++n) {
            auto& q = m_questions[size_t(n - 1)];
            q = std::make_unique<Query>();
            q->setObjectName(QStringLiteral("Q%1").arg(n));
            q->setDatabaseName(QStringLiteral("db"));
            q->setSql({QStringLiteral("SELECT Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3"),
                       QStringLiteral("FROM \"que.db\" Que"),
                       QStringLiteral("WHERE  Nom = %1").arg(n)});
        }
        m_journal.open();
        m_journal.last();
        // The test program's first idle moment (TDM1::prepareAnswers).
        for (auto& q : m_questions) q->prepareRead();
        m_journal.prepareWrites();
        const QString service = storageFor(QStringLiteral("db"))->service();
        if (!service.isEmpty()) m_session = PgSession::forService(service);
    }

    // The round trips to the server so far, and the statements sent in them; -1 on files.
    qint64 roundTrips() const { return m_session ? m_session->roundTrips() : -1; }
    qint64 statements() const { return m_session ? m_session->statements() : -1; }

    void registration() {
        m_journal.insert();
        m_journal.fieldByName(QStringLiteral("Date")).setValue(QDate::currentDate());
        m_journal.fieldByName(QStringLiteral("Fam")).setAsString(surname(m_number));
        m_journal.fieldByName(QStringLiteral("Im")).setAsString(QStringLiteral("Имя"));
        m_journal.fieldByName(QStringLiteral("Otch")).setAsString(QStringLiteral("Отчество"));
        m_journal.fieldByName(QStringLiteral("Grupp")).setAsString(QString::number(m_number));
        m_journal.post();
        m_journal.reposition();
        run(1);
    }

    void answer(int n) {
        m_journal.edit();
        mark();
        const QString weight =
            query(n).fieldByName(QStringLiteral("B%1").arg(answerOf(m_number, n))).asString();
        m_journal.fieldByName(QStringLiteral("Q%1").arg(n)).setAsString(weight);
        m_journal.post();
        mark();
        query(n).close();
        if (n < kQuestionCount) run(n + 1);
    }

private:
    Query& query(int n) { return *m_questions[size_t(n - 1)]; }
    void run(int n) {
        query(n).close();
        query(n).prepare();
        query(n).open();
    }

    int m_number;
    Connection m_db;
    Table m_journal;
    std::array<std::unique_ptr<Query>, kQuestionCount> m_questions;
    std::shared_ptr<PgSession> m_session;
};

// The same writes and reads with bare SQLite calls: the same durability (WAL,
// synchronous=FULL) and the same wait for the write lock: the engine's write turns and busy
// handler (write_wait.h), each write in its turn as the engine's are, so that the two differ
// only in what the engine does around a write.
class BareCandidate {
public:
    BareCandidate(int number, const QString& directory) : m_number(number) {
        m_journal = open(directory + QStringLiteral("/test.db"));
        m_bank = open(directory + QStringLiteral("/que.db"));
        m_wait = std::make_unique<table_file::WriteWait>(
            m_journal, directory + QStringLiteral("/test.db"), QStringLiteral("test.db"));
        m_insert = prepare(
            m_journal, "INSERT INTO test (Date, Fam, Im, Otch, Grupp) VALUES (?1, ?2, ?3, ?4, ?5)");
        for (int n = 1; n <= kQuestionCount; ++n)
            m_update[size_t(n - 1)] = prepare(
                m_journal,
                QStringLiteral("UPDATE test SET Q%1 = ?1 WHERE rowid = ?2").arg(n).toUtf8());
        m_question =
            prepare(m_bank, "SELECT Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3 FROM que WHERE Nom = ?1");
    }
    ~BareCandidate() {
        sqlite3_finalize(m_insert);
        for (sqlite3_stmt* s : m_update) sqlite3_finalize(s);
        sqlite3_finalize(m_question);
        m_wait.reset();
        sqlite3_close(m_journal);
        sqlite3_close(m_bank);
    }

    qint64 roundTrips() const { return -1; }
    qint64 statements() const { return -1; }

    void registration() {
        const QByteArray date = QDate::currentDate().toString(Qt::ISODate).toUtf8();
        const QByteArray fam = surname(m_number).toUtf8(), group = QByteArray::number(m_number);
        sqlite3_bind_text(m_insert, 1, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 2, fam.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 3, "Имя", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 4, "Отчество", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_insert, 5, group.constData(), -1, SQLITE_TRANSIENT);
        write(m_insert);
        m_row = sqlite3_last_insert_rowid(m_journal);
        readQuestion(1);
    }

    void answer(int n) {
        sqlite3_stmt* update = m_update[size_t(n - 1)];
        sqlite3_bind_double(update, 1, answerOf(m_number, n));
        sqlite3_bind_int64(update, 2, m_row);
        write(update);
        mark();
        if (n < kQuestionCount) readQuestion(n + 1);
    }

private:
    static sqlite3* open(const QString& file) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.toStdString());
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                     nullptr);
        return db;
    }
    static sqlite3_stmt* prepare(sqlite3* db, const QByteArray& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return s;
    }
    static void step(sqlite3_stmt* s, sqlite3* db) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    }
    void write(sqlite3_stmt* s) {
        table_file::WriteWait::Turn turn(*m_wait);
        step(s, m_journal);
    }
    void readQuestion(int n) {
        sqlite3_bind_int(m_question, 1, n);
        step(m_question, m_bank);
    }

    int m_number;
    sqlite3* m_journal = nullptr;
    sqlite3* m_bank = nullptr;
    std::unique_ptr<table_file::WriteWait> m_wait;
    sqlite3_stmt* m_insert = nullptr;
    std::array<sqlite3_stmt*, kQuestionCount> m_update{};
    sqlite3_stmt* m_question = nullptr;
    qint64 m_row = -1;
};

// The least a program can do on the server: per answer one autocommit UPDATE of the answer
// and the SELECT of the next question, each prepared once, with the same durability
// (synchronous_commit on) and no lock, read-back or check; the registration one INSERT and the
// first question's SELECT.
class LibpqCandidate {
public:
    LibpqCandidate(int number, const QString& service) : m_number(number) {
        const QByteArray info = "service=" + service.toUtf8();
        m_conn = PQconnectdb(info.constData());
        if (PQstatus(m_conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(m_conn));
        prepare("insert",
                "INSERT INTO test (date, fam, im, otch, grupp) VALUES ($1, $2, $3, $4, $5) "
                "RETURNING id");
        for (int n = 1; n <= kQuestionCount; ++n)
            prepare(QByteArray("q") + QByteArray::number(n),
                    QStringLiteral("UPDATE test SET q%1 = $1 WHERE id = $2").arg(n).toUtf8());
        prepare("question",
                "SELECT id, nom, q, ans1, b1, ans2, b2, ans3, b3 FROM que WHERE nom = $1 "
                "ORDER BY id");
    }
    ~LibpqCandidate() { PQfinish(m_conn); }

    void registration() {
        const QByteArray date = QDate::currentDate().toString(Qt::ISODate).toUtf8();
        const QByteArray fam = surname(m_number).toUtf8(), group = QByteArray::number(m_number);
        const char* values[] = {date.constData(), fam.constData(), "Имя", "Отчество",
                                group.constData()};
        m_row = exec("insert", values, 5);
        readQuestion(1);
    }
    void answer(int n) {
        const QByteArray weight = QByteArray::number(answerOf(m_number, n));
        const char* values[] = {weight.constData(), m_row.constData()};
        exec(QByteArray("q") + QByteArray::number(n), values, 2);
        mark();
        if (n < kQuestionCount) readQuestion(n + 1);
    }
    qint64 roundTrips() const { return -1; }
    qint64 statements() const { return -1; }

private:
    void prepare(const QByteArray& name, const QByteArray& sql) {
        PGresult* r = PQprepare(m_conn, name.constData(), sql.constData(), 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) throw std::runtime_error(PQerrorMessage(m_conn));
    }
    QByteArray exec(const QByteArray& name, const char* const* values, int count) {
        PGresult* r = PQexecPrepared(m_conn, name.constData(), count, values, nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        const QByteArray first =
            status == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : "";
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        return first;
    }
    void readQuestion(int n) {
        const QByteArray nom = QByteArray::number(n);
        const char* values[] = {nom.constData()};
        if (exec("question", values, 1).isEmpty())
            throw std::runtime_error("question " + nom.toStdString() + " is not in the bank");
    }

    int m_number;
    PGconn* m_conn = nullptr;
    QByteArray m_row;
};

template <class Candidate>
int take(Candidate& candidate, int number, unsigned seed, int pauseMs) {
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    if (!std::getline(std::cin, go)) return 3;
    std::mt19937 random(seed * 1000u + unsigned(number));
    std::uniform_int_distribution<int> pause(0, pauseMs);
    timed('R', [&] { candidate.registration(); });
    Clock::time_point first{}, end{};
    qint64 roundTrips = 0, statements = 0;
    for (int n = 1; n <= kQuestionCount; ++n) {
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        if (n == 1) first = Clock::now();
        const qint64 trips = candidate.roundTrips(), sent = candidate.statements();
        timed('A', [&] { candidate.answer(n); });
        roundTrips += candidate.roundTrips() - trips;
        statements += candidate.statements() - sent;
    }
    end = Clock::now();
    if (candidate.roundTrips() >= 0)
        std::printf("P %lld %lld\n", static_cast<long long>(roundTrips),
                    static_cast<long long>(statements));
    std::printf("T %lld %lld\ndone\n", static_cast<long long>(sinceEpochNs(first)),
                static_cast<long long>(sinceEpochNs(end)));
    std::fflush(stdout);
    while (std::getline(std::cin, go)) {}
    return 0;
}

int examine(int everyMs) {
    Table journal;
    journal.setObjectName(QStringLiteral("Table1"));
    journal.setDatabaseName(QStringLiteral("db"));
    journal.setTableName(QStringLiteral("test.db"));
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) return 3;
    std::atomic<bool> stop = false;
    std::thread input([&] {
        while (std::getline(std::cin, line)) {}
        stop = true;
    });
    int refused = 0, emptied = 0;
    while (!stop) {
        try {
            journal.emptyTable();
            ++emptied;
        } catch (const DatabaseError&) {
            ++refused;
        }
        for (int slept = 0; slept < everyMs && !stop; slept += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    input.join();
    std::printf("X %d %d\n", refused, emptied);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s engine|bare|libpq|examiner NUMBER SEED PAUSE_MS WHERE\n",
                     argv[0]);
        return 64;
    }
    const std::string mode = argv[1];
    const int number = std::atoi(argv[2]);
    const unsigned seed = unsigned(std::atoi(argv[3]));
    const int pauseMs = std::atoi(argv[4]);
    try {
        if (mode == "examiner") return examine(pauseMs);
        if (mode == "bare") {
            BareCandidate candidate(number, QString::fromLocal8Bit(argv[5]));
            return take(candidate, number, seed, pauseMs);
        }
        if (mode == "libpq") {
            LibpqCandidate candidate(number, QString::fromLocal8Bit(argv[5]));
            return take(candidate, number, seed, pauseMs);
        }
        EngineCandidate candidate(number);
        return take(candidate, number, seed, pauseMs);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        return 2;
    }
}
