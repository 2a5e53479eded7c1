// The results journal on a server while others work on it: emptying keeps a copy of every row
// it deletes even while a program registers candidates as fast as it can (through the server's
// function on a server set up for a classroom, and on its tables alone), and a lock that
// another session holds makes an operation fail after a few seconds and the next one work.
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
    }
};

QTEST_GUILESS_MAIN(ServerJournalTest)
#include "tst_server_journal.moc"
