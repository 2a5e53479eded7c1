// A classroom on the PostgreSQL server, set up and moved with zachet-admin as a real process,
// on the tests' private cluster: the tables and roles that `server init` makes, what each role
// may do through the real server, and a directory moved to the server and back.
#include "database/database.h"
#include "tests/exchange/statistics_journal.h"
#include "tests/support/error_of.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/program_process.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::PgCluster;

namespace {

using Result = zachet::testing::ProgramRun;

// An alias `db` of the server, for the engine in this process.
void useService(const QTemporaryDir& dir, const QString& service) {
    QFile ini(dir.filePath(QStringLiteral("engine.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[db]\ndriver=postgresql\nservice=%1\n").arg(service).toUtf8());
    ini.close();
    qputenv("ZACHET_ENGINE_CONFIG", QFile::encodeName(ini.fileName()));
}

}  // namespace

class ServerAdminTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_service;

    Result admin(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), m_tmp->filePath("engine.ini"));
        return zachet::testing::runProgram(QStringLiteral(ZACHET_ADMIN_EXECUTABLE), args, env);
    }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_service = PgCluster::instance().newService();
        const Result made = admin({"server", "init", m_service});
        QVERIFY2(made.exitCode == 0, qPrintable(made.out + made.err));
    }
    void cleanup() {
        qunsetenv("ZACHET_ENGINE_CONFIG");
        m_tmp.reset();
    }

    void initMakesTablesTheChecksAcceptAndCanRunAgain() {
        const Result again = admin({"server", "init", m_service});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        for (const char* table : {"que.db", "test.db", "Res.db"})
            QVERIFY2(again.out.contains(QStringLiteral("%1  ok, 0 rows").arg(table).left(8)),
                     qPrintable(again.out));
        QCOMPARE(
            PgCluster::instance().column(
                m_service, "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"),
            (QVariantList{qint64(3)}));
        useService(*m_tmp, m_service);
        const Result check = admin({"check"});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
        QVERIFY2(check.out.contains(QStringLiteral("server '%1'").arg(m_service)),
                 qPrintable(check.out));
    }

    // What a role's login may do, statement by statement, through the server itself.
    void rolesAllowWhatTheirProgramNeedsAndNoMore_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("allowed");
        const QString insertTest = QStringLiteral("INSERT INTO test (fam) VALUES ('Иванов')");
        QTest::newRow("candidate reads the bank") << "candidate"
                                                  << "SELECT * FROM que" << true;
        QTest::newRow("candidate reads the grades") << "candidate"
                                                    << "SELECT * FROM res" << true;
        QTest::newRow("candidate registers") << "candidate" << insertTest << true;
        QTest::newRow("candidate answers") << "candidate"
                                           << "UPDATE test SET q1 = 9" << true;
        QTest::newRow("candidate changes the bank") << "candidate"
                                                    << "UPDATE que SET b1 = '9'" << false;
        QTest::newRow("candidate adds a question") << "candidate"
                                                   << "INSERT INTO que (nom) VALUES (51)" << false;
        QTest::newRow("candidate deletes results") << "candidate"
                                                   << "DELETE FROM test" << false;
        QTest::newRow("candidate empties results") << "candidate"
                                                   << "TRUNCATE test" << false;
        QTest::newRow("candidate writes the grades") << "candidate"
                                                     << "INSERT INTO res (n) VALUES (1)" << false;
        QTest::newRow("candidate changes the grades") << "candidate"
                                                      << "UPDATE res SET n = 1" << false;
        QTest::newRow("examiner corrects the bank") << "examiner"
                                                    << "UPDATE que SET b1 = '9'" << true;
        QTest::newRow("examiner reads the results") << "examiner"
                                                    << "SELECT * FROM test" << true;
        QTest::newRow("examiner deletes results") << "examiner"
                                                  << "DELETE FROM test" << true;
        QTest::newRow("examiner reads the grades") << "examiner"
                                                   << "SELECT * FROM res" << true;
        QTest::newRow("examiner adds a result") << "examiner" << insertTest << false;
        QTest::newRow("examiner changes a result") << "examiner"
                                                   << "UPDATE test SET q1 = 9" << false;
        QTest::newRow("examiner deletes questions") << "examiner"
                                                    << "DELETE FROM que" << false;
        QTest::newRow("examiner writes the grades") << "examiner"
                                                    << "UPDATE res SET n = 1" << false;
    }
    void rolesAllowWhatTheirProgramNeedsAndNoMore() {
        QFETCH(QString, role);
        QFETCH(QString, statement);
        QFETCH(bool, allowed);
        const QString login = QStringLiteral("zt_%1_%2").arg(role).arg(::getpid());
        const QString service = PgCluster::instance().loginService(m_service, login);
        const Result granted = admin({"server", "grant", m_service, role, login});
        QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
        bool ran = true;
        try {
            PgCluster::instance().exec(service, statement);
        } catch (const std::runtime_error&) {
            ran = false;
        }
        QCOMPARE(ran, allowed);
    }

    // The engine as each program uses it, logged in with the role's rights.
    void eachProgramWorksWithItsRole() {
        const QString owner = m_service;
        PgCluster::instance().exec(owner,
                                   "INSERT INTO que (nom, q, b1, b2, b3) VALUES (1, 'Q', "
                                   "'1', '2', '3'); INSERT INTO res VALUES (1, 2, 'хорошо', 4)");
        const QString candidateLogin = QStringLiteral("zt_cand_%1").arg(::getpid());
        const QString examinerLogin = QStringLiteral("zt_exam_%1").arg(::getpid());
        const QString candidate = PgCluster::instance().loginService(owner, candidateLogin);
        const QString examiner = PgCluster::instance().loginService(owner, examinerLogin);
        QCOMPARE(admin({"server", "grant", owner, "candidate", candidateLogin}).exitCode, 0);
        QCOMPARE(admin({"server", "grant", owner, "examiner", examinerLogin}).exitCode, 0);

        useService(*m_tmp, candidate);
        {
            auto db = Database::openAlias(QStringLiteral("db"));
            auto journal = db->view(resultsJournalTable());
            journal->open();
            journal->insert();
            journal->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Ёлкин"));
            journal->post();
            journal->edit();
            journal->fieldByName(QStringLiteral("Q1")).setAsString(QStringLiteral("2"));
            journal->post();
            Query q;
            q.setDatabaseName(QStringLiteral("db"));
            q.setSql({QStringLiteral("SELECT N, Data FROM \"Res.db\" WHERE N = 2")});
            q.open();
            QCOMPARE(q.fieldByName(QStringLiteral("Data")).asString(), QStringLiteral("хорошо"));
            auto bank = db->view(questionBankTable());
            bank->open();
            bank->edit();
            bank->fieldByName(QStringLiteral("B1")).setAsString(QStringLiteral("9"));
            QVERIFY(errorOf([&] { bank->post(); }).contains(QLatin1String("permission denied")));
        }
        useService(*m_tmp, examiner);
        {
            auto db = Database::openAlias(QStringLiteral("db"));
            auto bank = db->view(questionBankTable());
            bank->open();
            bank->edit();
            bank->fieldByName(QStringLiteral("B1")).setAsString(QStringLiteral("9"));
            bank->post();
            Table results;
            results.setDatabaseName(QStringLiteral("db"));
            results.setTableName(QStringLiteral("test.DB"));
            results.emptyTable();
        }
        QCOMPARE(PgCluster::instance().column(owner, "SELECT count(*) FROM test"),
                 (QVariantList{qint64(0)}));
        QCOMPARE(PgCluster::instance().column(owner, "SELECT b1 FROM que"),
                 (QVariantList{QStringLiteral("9")}));
    }

    // The teacher's own login reads what the statistics need: the bank, the journal and the
    // scale, through an alias of the server.
    void questionStatisticsThroughTheExaminersLogin() {
        for (const auto& statement : zachet::testing::statisticsStatements())
            PgCluster::instance().exec(m_service, statement.sql);
        const QString login = QStringLiteral("zt_stats_%1").arg(::getpid());
        const QString teacher = PgCluster::instance().loginService(m_service, login);
        QCOMPARE(admin({"server", "grant", m_service, "examiner", login}).exitCode, 0);
        QCOMPARE(admin({"alias", "room", "--service", teacher}).exitCode, 0);

        const QString csv = m_tmp->filePath(QStringLiteral("stats.csv"));
        const Result r = admin({"question-stats", csv, "--alias", "room"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        for (const char* figure : {"Кандидатов: 5", "Незавершённых тестов: 2",
                                   "Альфа Кронбаха: -0,11", "Группа 102: 22,00; кандидатов: 2"})
            QVERIFY2(r.out.contains(QString::fromUtf8(figure)), qPrintable(r.out));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(QStringLiteral("\r\n2;Вопрос 2;5;2,00;5;40,0;").toUtf8()));
    }

    void aDirectoryMovesToTheServerAndBack() {
        const QString dir = m_tmp->filePath(QStringLiteral("room"));
        QCOMPARE(admin({"init", dir, "--demo"}).exitCode, 0);
        {
            auto files = Database::openDirectory(dir);
            files->appendRows(
                resultsJournalTable(),
                {QVariantList{17, "Петров", "Пётр", QVariant(), "ИС-21", QDate(2026, 12, 22), 9.0} +
                 QVariantList(52)});
        }
        Result imported = admin({"server", "import", dir, m_service});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        QVERIFY2(imported.out.contains(QLatin1String("que.db: 50 rows written")),
                 qPrintable(imported.out));
        Result again = admin({"server", "import", dir, m_service});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QLatin1String("already holds rows")), qPrintable(again.err));
        QCOMPARE(admin({"server", "import", dir, m_service, "--replace"}).exitCode, 0);

        const QString back = m_tmp->filePath(QStringLiteral("back"));
        const Result exported = admin({"server", "export", m_service, back});
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        QCOMPARE(admin({"check", back}).exitCode, 0);
        auto original = Database::openDirectory(dir);
        auto copy = Database::openDirectory(back);
        for (const TableDefinition& t : allTables())
            QCOMPARE(copy->readRows(t), original->readRows(t));

        // A candidate registering on the server after the import gets the next Id.
        useService(*m_tmp, m_service);
        auto server = Database::openAlias(QStringLiteral("db"));
        auto journal = server->view(resultsJournalTable());
        journal->open();
        journal->insert();
        journal->post();
        QCOMPARE(journal->fieldByName(QStringLiteral("Id")).value().toLongLong(), 18);
    }

    void aPasswordInTheConfigurationIsRefused() {
        QFile ini(m_tmp->filePath(QStringLiteral("engine.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[db]\ndriver=postgresql\nservice=%1\npassword=secret\n")
                      .arg(m_service)
                      .toUtf8());
        ini.close();
        const Result r = admin({"check"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String(".pgpass")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("secret")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(ServerAdminTest)
#include "tst_server_admin.moc"
