// Waiting for the write lock: every write of the engine waits while another program holds the
// file's write lock and goes through once it is free; writers that wait together go in the
// order they came, also when one of them dies; a wait that outlasts its limit gives up.
#include "database/database.h"
#include "database/storage/files/lock_file.h"
#include "database/storage/files/write_wait.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zachet::db;
using zachet::testing::tableView;
using zachet::testing::TempDatabase;

namespace {

// Another program's write in progress: the write lock of `file` taken, given back by release().
class Writer {
public:
    explicit Writer(const QString& file) {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Writer() {
        if (m_thread.joinable()) m_thread.join();
        sqlite3_close(m_db);
    }
    bool isHolding() const { return m_held; }
    void release() { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); }
    // Commits after `ms` milliseconds, on a thread of its own.
    void releaseAfter(int ms) {
        m_thread = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        });
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
    std::thread m_thread;
};

std::unique_ptr<Table> journal() {
    return tableView(QStringLiteral("test.db"), QStringLiteral("Table1"));
}

using table_file::WriteWait;

// Lets go of another writer's SQLite lock and of the write turn after `ms` milliseconds, or
// at once when it is destroyed.
class LetGoLater {
public:
    LetGoLater(Writer& writer, LockFile& turns, int ms)
        : m_thread([this, &writer, &turns, ms] {
              std::unique_lock<std::mutex> lock(m_mutex);
              m_over.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; });
              writer.release();
              turns.unlock(LockFile::kWriteTurnByte);
          }) {}
    ~LetGoLater() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_over.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_over;
    bool m_done = false;
    std::thread m_thread;
};

// A writer as the engine writes: its own connection with the wait installed, one statement per
// write, in its turn. write() may run on a thread of its own.
class TurnWriter {
public:
    TurnWriter(const QString& file, int limitMs) {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        m_wait = std::make_unique<WriteWait>(m_db, file, QStringLiteral("test.db"), limitMs);
    }
    ~TurnWriter() {
        if (m_thread.joinable()) m_thread.join();
        m_wait.reset();
        sqlite3_close(m_db);
    }
    // Adds a row with Fam = `fam`; returns SQLite's result.
    int write(const QString& fam) {
        const QByteArray sql =
            QStringLiteral("INSERT INTO test (Fam) VALUES ('%1')").arg(fam).toUtf8();
        WriteWait::Turn turn(*m_wait);
        return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    }
    void writeOnAThread(const QString& fam) {
        m_thread = std::thread([this, fam] { m_result = write(fam); });
    }
    int finish() {
        m_thread.join();
        return m_result;
    }

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<WriteWait> m_wait;
    std::thread m_thread;
    int m_result = -1;
};

// Another program's process that takes the write turn of `file`'s table, or waits in line for
// it; it says when it holds it or has begun to wait, and stays until it is killed.
class TurnProcess {
public:
    enum What {
        Holds,
        WaitsInLine
    };
    TurnProcess(const QString& file, What what) {
        const QByteArray lockPath = QFile::encodeName(file + QStringLiteral("-lock"));
        int said[2];
        if (::pipe(said) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {  // only async-signal-safe calls from here on
            ::close(said[0]);
            const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            struct flock turn {};
            turn.l_type = F_WRLCK;
            turn.l_whence = SEEK_SET;
            turn.l_start = off_t(LockFile::kWriteTurnByte);
            turn.l_len = 1;
            if (what == WaitsInLine) (void)!::write(said[1], "w", 1);
            if (fd >= 0 && ::fcntl(fd, F_OFD_SETLKW, &turn) == 0 && what == Holds)
                (void)!::write(said[1], "h", 1);
            for (;;) ::pause();
        }
        ::close(said[1]);
        char c = 0;
        m_ready = m_pid > 0 && ::read(said[0], &c, 1) == 1;
        ::close(said[0]);
        // A waiter has said so just before its call: give it the moment to join the line.
        if (what == WaitsInLine) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~TurnProcess() { kill(); }
    bool isReady() const { return m_ready; }
    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

QString rowsInOrder(const TempDatabase& db) {
    return db
        .scalar(QStringLiteral("test.db"),
                QStringLiteral("SELECT group_concat(Fam, '') FROM (SELECT Fam FROM test ORDER BY "
                               "rowid)"))
        .toString();
}

}  // namespace

class WriteWaitTest : public QObject {
    Q_OBJECT
private slots:
    void everyWriteWaitsItsTurn_data() {
        QTest::addColumn<QString>("write");
        QTest::newRow("insert") << "insert";
        QTest::newRow("post of a changed row") << "post";
        QTest::newRow("emptying") << "empty";
    }
    void everyWriteWaitsItsTurn() {
        QFETCH(QString, write);
        TempDatabase db;
        db.exec(QStringLiteral("test.db"), QStringLiteral("INSERT INTO test (Fam) VALUES ('А')"));
        auto t = journal();
        if (write != QStringLiteral("empty")) t->open();
        if (write == QStringLiteral("post")) t->edit();
        if (write == QStringLiteral("insert")) t->insert();

        Writer other(db.filePath(QStringLiteral("test.db")));
        QVERIFY(other.isHolding());
        other.releaseAfter(300);
        QElapsedTimer took;
        took.start();
        if (write == QStringLiteral("empty")) {
            t->emptyTable();
        } else {
            t->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Б"));
            t->post();
        }
        QVERIFY2(took.elapsed() >= 250, "the write went through while the lock was held");
        const QString count = QStringLiteral("SELECT COUNT(*) FROM test WHERE Fam = '%1'");
        QCOMPARE(db.scalar(QStringLiteral("test.db"), count.arg(QStringLiteral("Б"))).toInt(),
                 write == QStringLiteral("empty") ? 0 : 1);
        QCOMPARE(db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test"))
                     .toInt(),
                 write == QStringLiteral("empty")    ? 0
                 : write == QStringLiteral("insert") ? 2
                                                     : 1);
    }

    // The wait gives up at its limit wherever it is held up: at SQLite's lock, held by a
    // program that takes no turns, or first in line for the turn behind a writer that does not
    // finish and then at the lock. Both hold on for longer than the limit and then let go, so a
    // wait that missed its limit would go through instead of failing.
    void waitGivesUpAtItsLimit_data() {
        QTest::addColumn<bool>("turnHeld");
        QTest::newRow("at SQLite's lock") << false;
        QTest::newRow("in line for the turn") << true;
    }
    void waitGivesUpAtItsLimit() {
        QFETCH(bool, turnHeld);
        TempDatabase db;
        const QString file = db.filePath(QStringLiteral("test.db"));
        Writer other(file);
        QVERIFY(other.isHolding());
        LockFile turns(file, QStringLiteral("test.db"));
        if (turnHeld) QVERIFY(turns.tryExclusive(LockFile::kWriteTurnByte));
        LetGoLater letGo(other, turns, 1500);
        TurnWriter mine(file, 200);
        QElapsedTimer took;
        took.start();
        const int rc = mine.write(QStringLiteral("В"));
        const qint64 waited = took.elapsed();
        QCOMPARE(rc, SQLITE_BUSY);
        QVERIFY2(waited >= 200, qPrintable(QStringLiteral("gave up after %1 ms").arg(waited)));
    }

    // A turn held past the limit by a writer that does not finish, with SQLite's lock free: the
    // write goes ahead then, as it would have without turns.
    void aStuckTurnHoldsUpOnlyUntilTheLimit() {
        TempDatabase db;
        const QString file = db.filePath(QStringLiteral("test.db"));
        LockFile turns(file, QStringLiteral("test.db"));
        QVERIFY(turns.tryExclusive(LockFile::kWriteTurnByte));
        TurnWriter mine(file, 200);
        QElapsedTimer took;
        took.start();
        QCOMPARE(mine.write(QStringLiteral("Е")), SQLITE_OK);
        QVERIFY2(took.elapsed() >= 200, "the write did not wait for the turn");
        QCOMPARE(rowsInOrder(db), QStringLiteral("Е"));
    }

    // The engine's own message when its limit (about ten seconds) passes, through a view's
    // write waiting in line for the turn and then at SQLite's lock.
    void givingUpSaysTheTableIsBusy() {
        TempDatabase db;
        const QString file = db.filePath(QStringLiteral("test.db"));
        auto t = journal();
        t->open();
        t->insert();
        t->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Г"));
        Writer other(file);
        QVERIFY(other.isHolding());
        LockFile turns(file, QStringLiteral("test.db"));
        QVERIFY(turns.tryExclusive(LockFile::kWriteTurnByte));
        LetGoLater letGo(other, turns, 20000);
        try {
            t->post();
            QFAIL("the write went through while another writer had its turn");
        } catch (const DatabaseError& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Table 'test.db' is busy: another program is writing to it. "
                                    "Try again"));
        }
    }

    // Writers that wait together go in the order they came: the one that has waited longest
    // goes first, whatever the newcomers do meanwhile.
    void writersGoInTheOrderTheyCame() {
        TempDatabase db;
        const QString file = db.filePath(QStringLiteral("test.db"));
        Writer other(file);
        QVERIFY(other.isHolding());
        std::vector<std::unique_ptr<TurnWriter>> writers;
        for (int i = 0; i < 5; ++i) writers.push_back(std::make_unique<TurnWriter>(file, 10000));
        // The first has waited long (its pauses grown) when the others come, one by one.
        writers[0]->writeOnAThread(QStringLiteral("0"));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (int i = 1; i < 5; ++i) {
            writers[size_t(i)]->writeOnAThread(QString::number(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        other.releaseAfter(0);
        for (auto& w : writers) QCOMPARE(w->finish(), SQLITE_OK);
        QCOMPARE(rowsInOrder(db), QStringLiteral("01234"));
    }

    // A writer killed while it has the turn, or while it waits in line for it, takes its place
    // in line with it: the writers behind it still get their turn, long before their limit.
    void aDeadWriterLeavesTheLine_data() {
        QTest::addColumn<bool>("diesWaiting");
        QTest::newRow("killed holding the turn") << false;
        QTest::newRow("killed waiting in line") << true;
    }
    void aDeadWriterLeavesTheLine() {
        QFETCH(bool, diesWaiting);
        TempDatabase db;
        const QString file = db.filePath(QStringLiteral("test.db"));
        TurnProcess holder(file, TurnProcess::Holds);
        QVERIFY(holder.isReady());
        std::unique_ptr<TurnProcess> waiter;
        if (diesWaiting) {
            waiter = std::make_unique<TurnProcess>(file, TurnProcess::WaitsInLine);
            QVERIFY(waiter->isReady());
        }
        constexpr int kLimitMs = 8000;
        TurnWriter mine(file, kLimitMs);
        QElapsedTimer took;
        took.start();
        mine.writeOnAThread(QStringLiteral("Д"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waiter) waiter->kill();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder.kill();
        QCOMPARE(mine.finish(), SQLITE_OK);
        QVERIFY2(took.elapsed() < kLimitMs,
                 "the write went through only when its wait for the turn gave up");
        QCOMPARE(rowsInOrder(db), QStringLiteral("Д"));
    }
};

QTEST_GUILESS_MAIN(WriteWaitTest)
#include "tst_write_wait.moc"
