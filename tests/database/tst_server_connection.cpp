// The server driver when the connection breaks: the server ends this program's session (as it
// does when a cable is pulled and its keepalives give up, or when it restarts). The failing
// operation names the server, what was posted before stays, and the next operation reconnects
// and goes on, taking its locks again.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_database.h"

#include <QCoreApplication>
#include <QtTest>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::PgCluster;
using zachet::testing::TempDatabase;

namespace {

// Ends every session of this process on the server, as a lost connection would.
void cutConnection(const TempDatabase& db) {
    db.exec(QStringLiteral("test.db"),
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                           "application_name LIKE 'zachet %% %1'")
                .arg(QCoreApplication::applicationPid()));
}

}  // namespace

class ServerConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("ZACHET_TEST_DRIVER", "postgresql"); }

    void aLostConnectionFailsOnceAndTheNextAnswerWorks() {
        TempDatabase db;
        const auto database = Database::openAlias(QStringLiteral("db"));
        auto journal = database->view(resultsJournalTable());
        journal->setObjectName(QStringLiteral("Table1"));
        journal->open();
        journal->insert();
        journal->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Иванов"));
        journal->post();
        journal->edit();
        journal->fieldByName(QStringLiteral("Q1")).setAsString(QStringLiteral("5"));
        journal->post();

        cutConnection(db);
        const QString lost = errorOf([&] { journal->edit(); });
        QVERIFY2(lost.contains(QStringLiteral("service '%1'").arg(db.service())), qPrintable(lost));
        QVERIFY2(lost.contains(QLatin1String("was lost")), qPrintable(lost));
        QVERIFY2(!lost.contains(QLatin1Char('\n')), qPrintable(lost));
        QCOMPARE(journal->state(), DatasetState::Browse);

        // The next answer reconnects, takes the row lock again and goes in.
        journal->edit();
        journal->fieldByName(QStringLiteral("Q2")).setAsString(QStringLiteral("7"));
        journal->post();
        QCOMPARE(db.column(QStringLiteral("test.db"), QStringLiteral("SELECT q1 + q2 FROM test")),
                 (QVariantList{12.0}));

        // The table is held open again by the new session: another session cannot take the
        // exclusive lock that emptying needs (the engine's key for the table test).
        QCOMPARE(db.column(QStringLiteral("test.db"),
                           QStringLiteral("SELECT pg_try_advisory_lock(%1, 0)").arg(0x5A430102)),
                 (QVariantList{QStringLiteral("f")}));
    }

    // 40 test programs and 2 examiners must fit in the server's default of 100 connections:
    // every view and query of one program shares one session.
    void oneProgramKeepsOneConnection() {
        TempDatabase db;
        db.addQuestions(3);
        std::vector<std::unique_ptr<Dataset>> views;
        for (const char* table : {"test.db", "que.db", "test.DB"}) {
            auto t = std::make_unique<Table>();
            t->setDatabaseName(QStringLiteral("db"));
            t->setTableName(QString::fromLatin1(table));
            t->open();
            views.push_back(std::move(t));
        }
        for (int n = 1; n <= 3; ++n) {
            auto q = std::make_unique<Query>();
            q->setDatabaseName(QStringLiteral("db"));
            q->setSql({QStringLiteral("SELECT * FROM \"que.db\" WHERE Nom = %1").arg(n)});
            q->open();
            views.push_back(std::move(q));
        }
        QCOMPARE(db.column(QStringLiteral("test.db"),
                           QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                          "application_name LIKE 'zachet %% %1'")
                               .arg(QCoreApplication::applicationPid())),
                 (QVariantList{qint64(1)}));
    }
};

QTEST_GUILESS_MAIN(ServerConnectionTest)
#include "tst_server_connection.moc"
