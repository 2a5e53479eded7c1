// Waiting for the write lock: every write of the engine waits while another program holds the
// file's write lock and goes through once it is free; a wait that outlasts its limit gives up.
#include "database/database.h"
#include "database/storage/write_wait.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <chrono>
#include <sqlite3.h>
#include <thread>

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

    void waitGivesUpAtItsLimit() {
        TempDatabase db;
        const QString file = db.filePath(QStringLiteral("test.db"));
        Writer other(file);
        QVERIFY(other.isHolding());
        sqlite3* mine = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &mine, SQLITE_OPEN_READWRITE,
                                 nullptr),
                 SQLITE_OK);
        zachet::db::table_file::waitForWriteLock(mine, 200);
        QElapsedTimer took;
        took.start();
        const int rc =
            sqlite3_exec(mine, "INSERT INTO test (Fam) VALUES ('В')", nullptr, nullptr, nullptr);
        const qint64 waited = took.elapsed();
        sqlite3_close(mine);
        QCOMPARE(rc, SQLITE_BUSY);
        QVERIFY2(waited >= 200, qPrintable(QStringLiteral("gave up after %1 ms").arg(waited)));
    }
};

QTEST_GUILESS_MAIN(WriteWaitTest)
#include "tst_write_wait.moc"
