// The results journal on a server while others work on it: emptying keeps a copy of every row
// it deletes even while a program registers candidates as fast as it can (through the server's
// function on a server set up for a classroom, and on its tables alone), a lock that another
// session holds makes an operation fail after a few seconds and the next one work, and a
// candidate's program holds its row from the registration until it closes the journal.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_database.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>
#include <unistd.h>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::PgCluster;
using zachet::testing::TempDatabase;

namespace {

// The Ids in the journal copy at `path`.
QSet<qint64> idsOf(const QString& path) {
    TableDefinition copy = resultsJournalTable();
    copy.fileName = QFileInfo(path).fileName();
    QSet<qint64> ids;
    for (const QVariantList& row :
         Database::openDirectory(QFileInfo(path).absolutePath())->readRows(copy))
        ids << row.first().toLongLong();
    return ids;
}

// A candidate's program on the classroom server of `db`, through a login of its own named
// `login`: its journal, open, with a new row being registered.
struct Candidate {
    std::unique_ptr<Database> database;
    std::unique_ptr<Table> journal;
};
Candidate registering(TempDatabase& db, const QString& login) {
    db.loginService(login, QStringLiteral("zachet_candidate"));
    Candidate c{Database::openAlias(QStringLiteral("db")), nullptr};
    c.journal = c.database->view(resultsJournalTable());
    c.journal->open();
    c.journal->insert();
    c.journal->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Я"));
    return c;
}

QSet<qint64> idsIn(const TempDatabase& db, const QString& sql) {
    QSet<qint64> ids;
    for (const QVariant& id : db.column(QStringLiteral("test.db"), sql)) ids << id.toLongLong();
    return ids;
}

}  // namespace

class ServerJournalTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("ZACHET_TEST_DRIVER", "postgresql"); }

    void emptyingKeepsEveryRowAWriterAdds_data() {
        QTest::addColumn<bool>("setUp");
        QTest::newRow("the server's function, a candidate writing") << true;
        QTest::newRow("the tables alone, their owner writing") << false;
    }
    void emptyingKeepsEveryRowAWriterAdds() {
        QFETCH(bool, setUp);
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        TempDatabase db;
        QString writer = db.service();
        if (setUp) {
            db.setUpServer();
            writer = db.loginService(QStringLiteral("zt_writer_%1").arg(::getpid()),
                                     QStringLiteral("zachet_candidate"), false);
        }
        QFile ini(data.filePath(QStringLiteral("writer.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[db]\ndriver=postgresql\nservice=%1\n").arg(writer).toUtf8());
        ini.close();
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), ini.fileName());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DB_PEER_PATH), {"register", "test.db", "60"});
        QVERIFY(program.waitForStarted());

        // The examiner's "delete all results", pressed again and again meanwhile.
        Table journal;
        journal.setDatabaseName(QStringLiteral("db"));
        journal.setTableName(QStringLiteral("test.db"));
        QStringList copies;
        int refused = 0;
        while (program.state() != QProcess::NotRunning) {
            try {
                copies << journal.archiveAndEmptyTable();
            } catch (const DatabaseError& e) {
                QVERIFY2(e.message().contains(QLatin1String("cannot be emptied")) ||
                             e.message().contains(QLatin1String("is being emptied")),
                         qPrintable(e.message()));
                ++refused;
            }
            program.waitForFinished(5);
        }
        QCOMPARE(program.exitCode(), 0);
        qInfo("emptied %d times, refused %d", int(copies.size()), refused);
        QSet<qint64> written;
        for (const QByteArray& line : program.readAllStandardOutput().split('\n'))
            if (line.startsWith("id ")) written << line.mid(3).toLongLong();
        QVERIFY(written.size() > 40);
        QVERIFY2(
            copies.size() > 1,
            qPrintable(
                QStringLiteral("emptied %1 times, refused %2").arg(copies.size()).arg(refused)));

        // Every row written is in the journal or in exactly one copy.
        QSet<qint64> found = idsIn(db, QStringLiteral("SELECT id FROM test"));
        qsizetype counted = found.size();
        for (const QString& copy : copies) {
            const QSet<qint64> kept = idsOf(copy);
            counted += kept.size();
            found += kept;
        }
        QCOMPARE(counted, found.size());
        QCOMPARE(found, written);
        if (setUp)  // and the server kept what each emptying deleted, too
            QCOMPARE(idsIn(db, QStringLiteral("SELECT id FROM test_archive")) +
                         idsIn(db, QStringLiteral("SELECT id FROM test")),
                     written);
        qunsetenv("XDG_DATA_HOME");
    }

    // The owner in psql holds the journal locked; the program's next read waits a few seconds,
    // then fails with a message, and works once the lock is gone.
    void aLockHeldElsewhereFailsAndTheNextTryWorks() {
        TempDatabase db;
        db.exec(QStringLiteral("test.db"), QStringLiteral("INSERT INTO test (Fam) VALUES ('Я')"));
        const auto database = Database::openAlias(QStringLiteral("db"));
        auto journal = database->view(resultsJournalTable());
        journal->open();
        const QByteArray info = "service=" + db.service().toUtf8();
        PGconn* psql = PQconnectdb(info.constData());
        PQclear(PQexec(psql, "BEGIN; LOCK TABLE test IN ACCESS EXCLUSIVE MODE"));
        QElapsedTimer waited;
        waited.start();
        const QString locked = errorOf([&] { journal->edit(); });
        QVERIFY2(locked.contains(QStringLiteral("Table 'test.db' on server '%1' is locked by "
                                                "another session; try again")
                                     .arg(db.service())),
                 qPrintable(locked));
        QVERIFY(waited.elapsed() < 15000);
        PQclear(PQexec(psql, "COMMIT"));
        PQfinish(psql);
        journal->edit();
        journal->fieldByName(QStringLiteral("Q1")).setAsString(QStringLiteral("3"));
        journal->post();
        QCOMPARE(db.column(QStringLiteral("test.db"), QStringLiteral("SELECT q1 FROM test")),
                 (QVariantList{3.0}));
        // The Edit that failed kept no lock of the row: once posted, another session may take it.
        QCOMPARE(db.scalar(QStringLiteral("test.db"),
                           QStringLiteral("SELECT pg_try_advisory_lock(%1, id)::int FROM test")
                               .arg(0x5A430202)),
                 QVariant(1));
    }

    // Between two answers nobody else may take the candidate's row (so an answer needs no round
    // trip to lock it); a second view of the program is refused while the first edits; the lock
    // goes when the program closes the journal.
    void aCandidatesRowIsHeldWhileItsJournalIsOpen() {
        TempDatabase db;
        db.addQuestions(2);
        db.setUpServer();
        Candidate candidate = registering(db, QStringLiteral("zt_held_%1").arg(::getpid()));
        Table* journal = candidate.journal.get();
        journal->post();
        const qint64 id = qint64(journal->fieldByName(QStringLiteral("Id")).asFloat());
        // As the owner in psql would try it, in a session of its own each time.
        const auto othersMayLock = [&] {
            return db.scalar(QStringLiteral("test.db"),
                             QStringLiteral("SELECT pg_try_advisory_lock(%1, %2)::int")
                                 .arg(0x5A430202)
                                 .arg(id))
                       .toInt() == 1;
        };
        QVERIFY(!othersMayLock());
        for (int n = 1; n <= 2; ++n) {
            journal->edit();
            journal->fieldByName(QStringLiteral("Q%1").arg(n)).setAsString(QString::number(n));
            journal->post();
            QCOMPARE(journal->fieldByName(QStringLiteral("Q%1").arg(n)).asFloat(), double(n));
            QVERIFY(!othersMayLock());
        }
        auto second = candidate.database->view(resultsJournalTable());
        second->open();
        journal->edit();
        const QString locked = errorOf([&] { second->edit(); });
        QVERIFY2(locked.startsWith(QStringLiteral("Record locked by another user")),
                 qPrintable(locked));
        journal->cancel();
        second->edit();
        second->cancel();
        QCOMPARE(second->fieldByName(QStringLiteral("Q2")).asFloat(), 2.0);
        second->close();
        QVERIFY(!othersMayLock());  // the first view still has the journal open
        journal->close();
        QVERIFY(othersMayLock());
    }

    // A program of this version on a server whose functions an earlier zachet-admin made says
    // how to bring them up to date, rather than failing in the middle of a test.
    void anEarlierServerIsToldToUpgradeBeforeARegistration() {
        TempDatabase db;
        db.setUpServer();
        db.exec(QStringLiteral("test.db"),
                QStringLiteral("CREATE OR REPLACE FUNCTION zachet_version() RETURNS integer "
                               "LANGUAGE sql IMMUTABLE AS 'SELECT 2'"));
        Candidate candidate = registering(db, QStringLiteral("zt_old_%1").arg(::getpid()));
        const QString refused = errorOf([&] { candidate.journal->post(); });
        QVERIFY2(
            refused.contains(QStringLiteral("zachet-admin server init %1 --upgrade")
                                 .arg(db.service() + QStringLiteral("_zt_old_%1").arg(::getpid()))),
            qPrintable(refused));
        QCOMPARE(db.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT count(*) FROM test")),
                 QVariant(qlonglong(0)));
    }
};

QTEST_GUILESS_MAIN(ServerJournalTest)
#include "tst_server_journal.moc"
