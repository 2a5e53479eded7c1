// Locks between programs, with a real second process: a row being edited, a table held open,
// and what remains when that process is killed.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_database.h"

#include <QProcess>
#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::TempDatabase;

namespace {

// Starts db_peer and waits until it holds what it was asked for.
std::unique_ptr<QProcess> startPeer(const QString& what, const QString& table) {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(DB_PEER_PATH), {what, table});
    if (!p->waitForStarted(10000)) return nullptr;
    p->waitForReadyRead(10000);
    const QByteArray said = p->readAllStandardOutput();
    if (!said.startsWith("ready")) {
        qWarning() << "peer said" << said;
        return nullptr;
    }
    return p;
}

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
        Table t;
        t.setObjectName(QStringLiteral("Table1"));
        t.setDatabaseName(QStringLiteral("db"));
        t.setTableName(QStringLiteral("que.db"));
        t.open();
        QCOMPARE(errorOf([&] { t.edit(); }),
                 QStringLiteral("Record locked by another user: table 'que.db', row 1"));
        QCOMPARE(t.state(), DatasetState::Browse);
        t.next();
        t.edit();  // another row is free
        t.cancel();
        t.first();
        endPeer(*peer, kill);
        db->settle();
        t.edit();  // the lock went with the process
        QCOMPARE(t.state(), DatasetState::Edit);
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
        Table t2;
        t2.setObjectName(QStringLiteral("Table2"));
        t2.setDatabaseName(QStringLiteral("db"));
        t2.setTableName(QStringLiteral("test.DB"));
        const QString refused = errorOf([&] { t2.emptyTable(); });
        QVERIFY2(refused.contains(QStringLiteral("Table 'test.DB' is open in another program")),
                 qPrintable(refused));
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test")),
                 QVariant(qint64(2)));
        endPeer(*peer, kill);
        db->settle();
        t2.emptyTable();
        QCOMPARE(db->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test")),
                 QVariant(qint64(0)));
        if (!db->onServer())
            QCOMPARE(
                db->scalar(QStringLiteral("test.db"), QStringLiteral("PRAGMA integrity_check")),
                QVariant(QStringLiteral("ok")));
        t2.emptyTable();  // an empty journal empties fine
    }

    void readOnlyFileForAnotherUser() {
        if (db->onServer()) QSKIP("about table files");
        // A question bank this user may read but not write: it opens, and editing is refused.
        // Root may write any file, so the peer runs as nobody.
        if (::geteuid() != 0) QSKIP("needs root to run the peer as another user");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv not installed");
        for (QString dir = db->path(); dir != QStringLiteral("/"); dir = QFileInfo(dir).path())
            QFile::setPermissions(dir,
                                  QFile::permissions(dir) | QFile::ExeOther | QFile::ReadOther);
        QFile::setPermissions(db->path(), QFileDevice::Permissions(0x7777));
        for (const QString& f : {db->path() + "/que.db", db->configPath()})
            QFile::setPermissions(
                f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        QProcess p;
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), QStringLiteral(DB_PEER_PATH),
                 QStringLiteral("edit"), QStringLiteral("que.db")});
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.readAllStandardOutput().trimmed(),
                 QByteArray("error: Table1: Cannot modify a read-only dataset"));
    }

    void lockFilesAreNotInherited() {
        // A child started while a view holds a lock must not keep it after the parent lets go.
        Table t;
        t.setDatabaseName(QStringLiteral("db"));
        t.setTableName(QStringLiteral("test.db"));
        t.open();
        QProcess child;
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        t.close();
        Table t2;
        t2.setDatabaseName(QStringLiteral("db"));
        t2.setTableName(QStringLiteral("test.db"));
        const QString result = errorOf([&] { t2.emptyTable(); });
        child.kill();
        child.waitForFinished();
        QCOMPARE(result, QStringLiteral("<no error>"));
    }
};

QTEST_GUILESS_MAIN(LocksTest)
#include "tst_locks.moc"
