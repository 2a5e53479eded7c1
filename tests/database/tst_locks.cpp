// Locks between programs, with a real second process: a row being edited, a table held open,
// and what remains when that process is killed.
#include "database/database.h"
#include "database/storage/files/lock_file.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::tableView;
using zachet::testing::TempDatabase;

namespace {

// Starts db_peer and waits until it holds what it was asked for.
std::unique_ptr<QProcess> startPeer(const QString& what, const QString& table,
                                    const QStringList& more = {}) {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(DB_PEER_PATH), QStringList{what, table} + more);
    if (!p->waitForStarted(10000)) return nullptr;
    p->waitForReadyRead(10000);
    const QByteArray said = p->readAllStandardOutput();
    if (!said.startsWith("ready")) {
        qWarning() << "peer said" << said;
        return nullptr;
    }
    return p;
}

// Makes the system's lock call fail for requests of one type (the first `times` of them, or
// all when `times` is -1), as long as it lives.
class FailingLocks {
public:
    FailingLocks(short type, int error, int times = -1) {
        s_type = type;
        s_error = error;
        s_times = times;
        m_previous = LockFile::setSetLockCall(&failing);
    }
    ~FailingLocks() { LockFile::setSetLockCall(m_previous); }

private:
    static int failing(int fd, struct flock* request) {
        if (request->l_type != s_type || s_times == 0) return ::fcntl(fd, F_OFD_SETLK, request);
        if (s_times > 0) --s_times;
        errno = s_error;
        return -1;
    }
    static inline short s_type = 0;
    static inline int s_error = 0;
    static inline int s_times = -1;
    LockFile::SetLockCall m_previous = nullptr;
};

void endPeer(QProcess& p, bool kill) {
    if (kill)
        ::kill(pid_t(p.processId()), SIGKILL);
    else
        p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
}

}  // namespace

class LocksTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TempDatabase> db;
private slots:
    void init() {
        db = std::make_unique<TempDatabase>();
        db->addQuestions(3);
    }
    void cleanup() { db.reset(); }

    void rowLockedByAnotherProgram_data() {
        QTest::addColumn<bool>("kill");
        QTest::newRow("peer ends") << false;
        QTest::newRow("peer killed") << true;
    }
    void rowLockedByAnotherProgram() {
        QFETCH(bool, kill);
        auto peer = startPeer(QStringLiteral("edit"), QStringLiteral("que.db"));
        QVERIFY(peer);
        auto t = tableView(QStringLiteral("que.db"), QStringLiteral("Table1"));
        t->open();
        QCOMPARE(errorOf([&] { t->edit(); }),
                 QStringLiteral("Record locked by another user: table 'que.db', row 1"));
        QCOMPARE(t->state(), DatasetState::Browse);
        t->next();
        t->edit();  // another row is free
        t->cancel();
        t->first();
        endPeer(*peer, kill);
        db->settle();
        t->edit();  // the lock went with the process
        QCOMPARE(t->state(), DatasetState::Edit);
    }

    // Another program's change of a row that this view has written itself since it read it is
    // what Edit shows, this view's own change beside it.
    void rowChangedByAnotherProgramShowsAtEdit() {
        auto t = tableView(QStringLiteral("que.db"), QStringLiteral("Table1"));
        t->open();
        t->edit();
        t->fieldByName(QStringLiteral("Q")).setAsString(QStringLiteral("Свой вопрос"));
        t->post();
        auto peer = startPeer(QStringLiteral("set"), QStringLiteral("que.db"),
                              {QStringLiteral("Ans1"), QStringLiteral("Чужой ответ")});
        QVERIFY(peer);
        t->edit();
        QCOMPARE(t->fieldByName(QStringLiteral("Ans1")).asString(), QStringLiteral("Чужой ответ"));
        QCOMPARE(t->fieldByName(QStringLiteral("Q")).asString(), QStringLiteral("Свой вопрос"));
        t->cancel();
        endPeer(*peer, false);
    }

    void emptyingWaitsForEveryOtherProgram_data() {
        QTest::addColumn<bool>("kill");
        QTest::newRow("peer ends") << false;
        QTest::newRow("peer killed") << true;
    }
    void emptyingWaitsForEveryOtherProgram() {
        QFETCH(bool, kill);
        db->exec(QStringLiteral("test.db"),
                 QStringLiteral("INSERT INTO test (Fam) VALUES ('Иванов'), ('Петров')"));
        auto peer = startPeer(QStringLiteral("open"), QStringLiteral("test.db"));
        QVERIFY(peer);
        auto t2 = tableView(QStringLiteral("test.DB"), QStringLiteral("Table2"));
        const QString refused = errorOf([&] { t2->emptyTable(); });
        QVERIFY2(refused.contains(QStringLiteral("Table 'test.DB' is open in another program")),
                 qPrintable(refused));
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test")),
                 QVariant(qint64(2)));
        endPeer(*peer, kill);
        db->settle();
        t2->emptyTable();
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test")),
                 QVariant(qint64(0)));
        if (!db->onServer())
            QCOMPARE(
                db->scalar(QStringLiteral("test.db"), QStringLiteral("PRAGMA integrity_check")),
                QVariant(QStringLiteral("ok")));
        t2->emptyTable();  // an empty journal empties fine
    }

    // Another user's files, as a second account on the classroom computer meets them. Root may
    // write any file, so the peer runs as nobody. A lock file this user may only read allows
    // shared locks alone: what needs an exclusive one is refused with the engine's reason, never
    // reported as somebody else's lock.
    void anotherUsersFiles_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("lockFileMadeByOwner");
        QTest::addColumn<bool>("tableWritable");
        QTest::addColumn<QString>("expected");
        const QString readOnlyLocks =
            QStringLiteral("Permission denied (its lock file can only be read by this user)");
        QTest::newRow("read-only table: edit refused by the view")
            << "edit"
            << "que.db" << false << false << "error: Table1: Cannot modify a read-only dataset";
        QTest::newRow("read-only lock file: emptying fails with the reason, not as in use")
            << "empty"
            << "test.db" << true << false << "error: Cannot lock table 'test.db': " + readOnlyLocks;
        QTest::newRow("read-only lock file of a writable table: edit fails with the reason")
            << "edit"
            << "que.db" << true << true
            << "error: Cannot lock row 1 of table 'que.db': " + readOnlyLocks;
    }
    void anotherUsersFiles() {
        QFETCH(QString, command);
        QFETCH(QString, table);
        QFETCH(bool, lockFileMadeByOwner);
        QFETCH(bool, tableWritable);
        QFETCH(QString, expected);
        if (db->onServer()) QSKIP("about table files");
        if (::geteuid() != 0) QSKIP("needs root to run the peer as another user");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv not installed");
        for (QString dir = db->path(); dir != QStringLiteral("/"); dir = QFileInfo(dir).path())
            QFile::setPermissions(dir,
                                  QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
        QFile::setPermissions(db->path(), QFileDevice::Permissions(0x7777));
        const QFileDevice::Permissions readable =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup;
        const QString file = db->filePath(table);
        for (const QString& f : {file, db->configPath()}) QFile::setPermissions(f, readable);
        if (lockFileMadeByOwner) {
            // The owner's program made the lock file, with the table's permissions.
            auto t = tableView(table);
            t->open();
        }
        if (tableWritable)
            QFile::setPermissions(file, readable | QFile::WriteOther | QFile::WriteGroup);
        QProcess p;
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral(DB_PEER_PATH), command, table});
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput().trimmed()), expected);
    }

    // Failures of the system's lock call, acted out: only a conflict is reported as one; any
    // other failure names the table and the system's reason, and leaves nothing held.
    void lockFailuresAreNotConflicts_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<short>("type");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no locks left: open") << "open" << short(F_RDLCK) << ENOLCK
                                             << "Cannot lock table 'que.db': No locks available";
        QTest::newRow("no locks left: edit")
            << "edit" << short(F_WRLCK) << ENOLCK
            << "Cannot lock row 1 of table 'que.db': No locks available";
        QTest::newRow("interrupted: emptying")
            << "empty" << short(F_WRLCK) << EINTR
            << "Cannot lock table 'que.db': Interrupted system call";
        QTest::newRow("held exclusively longer than the wait: open")
            << "open" << short(F_RDLCK) << EAGAIN
            << "Table 'que.db' is being emptied or written whole by another program; try again";
        QTest::newRow("conflict (EAGAIN): edit")
            << "edit" << short(F_WRLCK) << EAGAIN
            << "Record locked by another user: table 'que.db', row 1";
        QTest::newRow("conflict (EACCES): emptying")
            << "empty" << short(F_WRLCK) << EACCES
            << "Table 'que.db' is open in another program or view and cannot be emptied";
    }
    void lockFailuresAreNotConflicts() {
        QFETCH(QString, operation);
        QFETCH(short, type);
        QFETCH(int, error);
        QFETCH(QString, expected);
        if (db->onServer()) QSKIP("about the lock files of a directory");
        auto t = tableView(QStringLiteral("que.db"));
        if (operation == QStringLiteral("edit")) t->open();
        const auto run = [&] {
            if (operation == QStringLiteral("empty"))
                t->emptyTable();
            else if (operation == QStringLiteral("open"))
                t->open();
            else
                t->edit();
        };
        {
            FailingLocks failing(type, error);
            QCOMPARE(errorOf(run), expected);
        }
        QCOMPARE(t->state(), operation == QStringLiteral("edit") ? DatasetState::Browse
                                                                 : DatasetState::Inactive);
        QCOMPARE(errorOf(run), QStringLiteral("<no error>"));  // nothing was left held
    }

    // An emptying holds the table for a moment only: a view opening meanwhile waits it out.
    void openingWaitsOutAShortExclusiveHold() {
        if (db->onServer()) QSKIP("about the lock files of a directory");
        FailingLocks emptying(F_RDLCK, EAGAIN, 5);
        Table t;
        t.setDatabaseName(QStringLiteral("db"));
        t.setTableName(QStringLiteral("que.db"));
        t.open();
        QVERIFY(t.isActive());
    }

    void lockFilesAreNotInherited() {
        // A child started while a view holds a lock must not keep it after the parent lets go.
        auto t = tableView(QStringLiteral("test.db"));
        t->open();
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        t->close();
        auto t2 = tableView(QStringLiteral("test.db"));
        const QString result = errorOf([&] { t2->emptyTable(); });
        child.kill();
        child.waitForFinished();
        QCOMPARE(result, QStringLiteral("<no error>"));
    }
};

QTEST_GUILESS_MAIN(LocksTest)
#include "tst_locks.moc"
