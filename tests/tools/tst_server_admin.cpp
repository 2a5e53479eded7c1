// A classroom on the PostgreSQL server, set up and moved with zachet-admin as a real process,
// on the tests' private cluster: what `server init` makes and says, what each role may do
// through the real server, one login per computer, the upgrade of a server that an earlier
// version set up, what `check` reports, and a directory moved to the server and back.
#include "database/database.h"
#include "tests/exchange/statistics_journal.h"
#include "tests/support/error_of.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/program_process.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::PgCluster;

namespace {

using Result = zachet::testing::ProgramRun;

// An alias `db` of the server, for the engine in this process.
void useService(const QTemporaryDir& dir, const QString& service) {
    // The file is the same engine.ini that admin() names to its child process, so one call points
    // both this process and later admin runs at the service. Calling it again overwrites the
    // alias, which is how a test changes logins.
    QFile ini(dir.filePath(QStringLiteral("engine.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[db]\ndriver=postgresql\nservice=%1\n").arg(service).toUtf8());
    ini.close();
    qputenv("ZACHET_ENGINE_CONFIG", QFile::encodeName(ini.fileName()));
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What `server init` of the version before this one left on a server: the candidates' login
// reads the bank with its weights and writes the whole journal, the examiner's deletes from it.
const char kEarlierRoles[] = R"(
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zachet_candidate') THEN
        CREATE ROLE zachet_candidate NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zachet_examiner') THEN
        CREATE ROLE zachet_examiner NOLOGIN;
    END IF;
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO zachet_candidate, zachet_examiner',
                   current_schema());
END
$$;
REVOKE ALL ON que, test, res FROM PUBLIC, zachet_candidate, zachet_examiner;
GRANT SELECT ON que, res TO zachet_candidate;
GRANT SELECT, INSERT, UPDATE ON test TO zachet_candidate;
GRANT SELECT, UPDATE ON que TO zachet_examiner;
GRANT SELECT, DELETE ON test TO zachet_examiner;
GRANT SELECT ON res TO zachet_examiner;
)";

}  // namespace

class ServerAdminTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;
    // The service that init() set up for the current test. Tests use it directly to act as the
    // owner of the tables, and go through loginService() when they need a login with fewer rights.
    QString m_service;

    Result admin(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), m_tmp->filePath("engine.ini"));
        return zachet::testing::runProgram(QStringLiteral(ZACHET_ADMIN_EXECUTABLE), args, env);
    }
    // A login of its own for this test in `role`, and the service that reaches it.
    QString login(const QString& role, const QString& name) {
        const QString login = QStringLiteral("zt_%1_%2").arg(name).arg(::getpid());
        const QString service = PgCluster::instance().loginService(m_service, login);
        const Result granted = admin({"server", "grant", m_service, role, login});
        [&] { QVERIFY2(granted.exitCode == 0, qPrintable(granted.err)); }();
        return service;
    }
    QVariantList column(const QString& sql) const {
        return PgCluster::instance().column(m_service, sql);
    }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_tmp->filePath(QStringLiteral("data"))));
        m_service = PgCluster::instance().newService();
        const Result made = admin({"server", "init", m_service});
        QVERIFY2(made.exitCode == 0, qPrintable(made.out + made.err));
    }
    void cleanup() {
        qunsetenv("ZACHET_ENGINE_CONFIG");
        qunsetenv("XDG_DATA_HOME");
        m_tmp.reset();
    }

    void initMakesWhatAClassroomNeedsAndCanRunAgain() {
        const Result again = admin({"server", "init", m_service});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QVERIFY2(again.out.contains(QLatin1String("nothing needed changing")),
                 qPrintable(again.out));
        for (const char* table : {"que.db", "test.db", "Res.db"})
            QVERIFY2(again.out.contains(QStringLiteral("%1  ok, 0 rows").arg(table).left(8)),
                     qPrintable(again.out));
        QCOMPARE(column("SELECT string_agg(tablename, ' ' ORDER BY tablename) FROM pg_tables "
                        "WHERE schemaname = current_schema()"),
                 (QVariantList{QStringLiteral("que res test test_archive test_token")}));

        // A lab computer's login passes the check; the owner's (here a superuser) does not.
        useService(*m_tmp, login(QStringLiteral("candidate"), QStringLiteral("pc")));
        const Result check = admin({"check"});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
        QVERIFY2(check.out.contains(QStringLiteral("server '%1").arg(m_service)),
                 qPrintable(check.out));
        useService(*m_tmp, m_service);
        const Result owner = admin({"check"});
        QCOMPARE(owner.exitCode, 1);
        QVERIFY2(owner.out.contains(QLatin1String("PROBLEM: the login zachet is a superuser")),
                 qPrintable(owner.out));
    }

    // What a role's login may do, statement by statement, through the server itself.
    void rolesAllowWhatTheirProgramNeedsAndNoMore_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("allowed");
        const auto row = [](const char* name, const char* role, const char* sql, bool allowed) {
            QTest::newRow(name) << role << sql << allowed;
        };
        row("candidate reads the stand-ins", "candidate", "SELECT * FROM que_candidate", true);
        row("candidate reads the grades", "candidate", "SELECT * FROM res", true);
        row("candidate registers", "candidate",
            "SELECT * FROM zachet_register('2026-12-22', 'Иванов', 'Иван', NULL, '1')", true);
        row("candidate reads the key", "candidate", "SELECT b1 FROM que", false);
        row("candidate reads the journal", "candidate", "SELECT * FROM test", false);
        row("candidate inserts", "candidate", "INSERT INTO test (fam) VALUES ('Иванов')", false);
        row("candidate answers directly", "candidate", "UPDATE test SET q1 = 9", false);
        row("candidate changes the bank", "candidate", "UPDATE que SET b1 = '9'", false);
        row("candidate deletes results", "candidate", "DELETE FROM test", false);
        row("candidate empties results", "candidate", "TRUNCATE test", false);
        row("candidate empties through the function", "candidate",
            "SELECT * FROM zachet_empty_journal()", false);
        row("candidate reads the archive", "candidate", "SELECT * FROM test_archive", false);
        row("candidate changes the grades", "candidate", "UPDATE res SET n = 1", false);
        row("examiner corrects the bank", "examiner", "UPDATE que SET b1 = '9'", true);
        row("examiner reads the results", "examiner", "SELECT * FROM test", true);
        row("examiner reads the grades", "examiner", "SELECT * FROM res", true);
        row("examiner empties through the function", "examiner",
            "SELECT * FROM zachet_empty_journal()", true);
        row("examiner deletes results", "examiner", "DELETE FROM test", false);
        row("examiner truncates results", "examiner", "TRUNCATE test", false);
        row("examiner adds a result", "examiner", "INSERT INTO test (fam) VALUES ('Иванов')",
            false);
        row("examiner registers", "examiner",
            "SELECT * FROM zachet_register('2026-12-22', 'Иванов', 'Иван', NULL, '1')", false);
        row("examiner changes a result", "examiner", "UPDATE test SET q1 = 9", false);
        row("examiner deletes questions", "examiner", "DELETE FROM que", false);
        row("examiner writes the grades", "examiner", "UPDATE res SET n = 1", false);
    }
    void rolesAllowWhatTheirProgramNeedsAndNoMore() {
        QFETCH(QString, role);
        QFETCH(QString, statement);
        QFETCH(bool, allowed);
        const QString service = login(role, role);
        QString error;
        try {
            PgCluster::instance().exec(service, statement);
        } catch (const std::runtime_error& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error.isEmpty(), allowed);
        if (!allowed)
            QVERIFY2(error.contains(QLatin1String("permission denied")), qPrintable(error));
    }

    // The engine as each program uses it, logged in with the role's rights: the candidate's
    // answer stores the real weight of the stand-in it chose, the examiner empties through the
    // server, which keeps the rows.
    void eachProgramWorksWithItsRole() {
        PgCluster::instance().exec(m_service,
                                   "INSERT INTO que (nom, q, b1, b2, b3) VALUES (1, 'Q', "
                                   "'7', '0', 'x'); INSERT INTO res VALUES (1, 2, 'хорошо', 4)");
        const QString candidate = login(QStringLiteral("candidate"), QStringLiteral("cand"));
        const QString examiner = login(QStringLiteral("examiner"), QStringLiteral("exam"));

        useService(*m_tmp, candidate);
        {
            auto db = Database::openAlias(QStringLiteral("db"));
            Query question;
            question.setDatabaseName(QStringLiteral("db"));
            question.setSql({QStringLiteral("SELECT B1, B2, B3 FROM \"que.db\" WHERE Nom = 1")});
            question.open();
            QCOMPARE((QStringList{question.fieldByName(QStringLiteral("B1")).asString(),
                                  question.fieldByName(QStringLiteral("B2")).asString(),
                                  question.fieldByName(QStringLiteral("B3")).asString()}),
                     (QStringList{"1", "2", "x"}));
            auto journal = db->view(resultsJournalTable());
            journal->open();
            journal->insert();
            journal->fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Ёлкин"));
            journal->post();
            journal->edit();
            journal->fieldByName(QStringLiteral("Q1")).setAsString(QStringLiteral("1"));
            journal->post();
            QCOMPARE(journal->fieldByName(QStringLiteral("Q1")).asFloat(), 7.0);
            Query q;
            q.setDatabaseName(QStringLiteral("db"));
            q.setSql({QStringLiteral("SELECT N, Data FROM \"Res.db\" WHERE N = 2")});
            q.open();
            QCOMPARE(q.fieldByName(QStringLiteral("Data")).asString(), QStringLiteral("хорошо"));
            auto bank = db->view(questionBankTable());
            bank->open();
            QCOMPARE(errorOf([&] { bank->edit(); }),
                     QStringLiteral("Cannot modify a read-only dataset"));
        }
        useService(*m_tmp, examiner);
        {
            auto db = Database::openAlias(QStringLiteral("db"));
            auto bank = db->view(questionBankTable());
            bank->open();
            // The question's lock, as the owner in psql would try to take it.
            const QString othersMayLock =
                QStringLiteral("SELECT pg_try_advisory_lock(%1, (SELECT id FROM que))::int")
                    .arg(0x5A430201);
            bank->edit();
            QCOMPARE(column(othersMayLock), (QVariantList{0}));
            bank->fieldByName(QStringLiteral("B1")).setAsString(QStringLiteral("9"));
            bank->post();
            QCOMPARE(column(othersMayLock), (QVariantList{1}));  // it went with the write
            Table results;
            results.setDatabaseName(QStringLiteral("db"));
            results.setTableName(QStringLiteral("test.DB"));
            const QString copy = results.archiveAndEmptyTable();
            QCOMPARE(Database::openDirectory(QFileInfo(copy).absolutePath())
                         ->rowCount(QFileInfo(copy).fileName()),
                     1);
        }
        QCOMPARE(column("SELECT count(*) FROM test"), (QVariantList{qint64(0)}));
        QCOMPARE(column("SELECT fam || ' ' || q1 FROM test_archive"),
                 (QVariantList{QStringLiteral("Ёлкин 7")}));
        QCOMPARE(column("SELECT b1 FROM que"), (QVariantList{QStringLiteral("9")}));
    }

    void everyComputerGetsALoginOfItsOwn() {
        const QString dir = m_tmp->filePath(QStringLiteral("lab"));
        const QStringList logins{"server",
                                 "logins",
                                 m_service,
                                 "3",
                                 dir,
                                 "--host",
                                 "server.school.lan",
                                 "--root-cert",
                                 "/etc/zachet/school-ca.crt"};
        const Result made = admin(logins);
        QVERIFY2(made.exitCode == 0, qPrintable(made.out + made.err));
        QCOMPARE(QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{"pc01", "pc02", "pc03"}));
        const QString prefix =
            column("SELECT current_database() || '_' || current_schema()").value(0).toString();
        const QString pc01 = prefix + QStringLiteral("_pc01");
        const QStringList pass =
            readAll(dir + QStringLiteral("/pc01/pgpass")).trimmed().split(QLatin1Char(':'));
        QCOMPARE(pass.mid(0, 4), (QStringList{"server.school.lan", "5432", "postgres", pc01}));
        QCOMPARE(pass.value(4).size(), 24);
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(dir + QStringLiteral("/pc01/pgpass")) & others, 0);
        const QString entry = readAll(dir + QStringLiteral("/pc01/pg_service.conf"));
        for (const QString& line :
             {QStringLiteral("[%1]").arg(m_service), QStringLiteral("user=") + pc01,
              QStringLiteral("sslmode=verify-full"),
              QStringLiteral("sslrootcert=/etc/zachet/school-ca.crt")})
            QVERIFY2(entry.contains(line), qPrintable(entry));
        QCOMPARE(column(QStringLiteral("SELECT rolconnlimit::text || ' ' || pg_has_role(oid, "
                                       "'zachet_candidate', 'MEMBER')::text FROM pg_roles WHERE "
                                       "rolname = '%1'")
                            .arg(pc01)),
                 (QVariantList{QStringLiteral("2 true")}));
        const auto verifiers = [&] {
            return column(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname LIKE "
                                         "'%1_pc%%' ORDER BY rolname")
                              .arg(prefix));
        };
        const QVariantList before = verifiers();
        QVERIFY(before.value(0).toString().startsWith(QLatin1String("SCRAM-SHA-256$")));

        // Again, with one more computer, one new password and one folder gone.
        QDir(dir + QStringLiteral("/pc03")).removeRecursively();
        QStringList four = logins;
        four[3] = QStringLiteral("4");
        const Result again = admin(four << "--reset"
                                        << "pc02");
        QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
        const QVariantList after = verifiers();
        QCOMPARE(after.size(), 4);
        QCOMPARE(after.at(0), before.at(0));
        QVERIFY(after.at(1) != before.at(1));
        QCOMPARE(after.at(2), before.at(2));
        QVERIFY2(again.out.contains(QLatin1String("pc03: the login")) &&
                     again.out.contains(QLatin1String("--reset pc03")),
                 qPrintable(again.out));
        QCOMPARE(readAll(dir + QStringLiteral("/pc01/pgpass")).trimmed().split(':').value(4),
                 pass.value(4));
        QVERIFY(QFile::exists(dir + QStringLiteral("/pc04/pgpass")));

        const Result wrong = admin(QStringList(logins) << "--reset"
                                                       << "pc09");
        QCOMPARE(wrong.exitCode, 2);
    }

    // A server that the version before this one set up, with a lab's rows on it.
    void anUpgradeKeepsEveryRowAndTakesTheOldRightsAway() {
        const QString service = PgCluster::instance().newService();
        const QString dir = m_tmp->filePath(QStringLiteral("room"));
        QCOMPARE(admin({"init", dir, "--demo"}).exitCode, 0);
        QCOMPARE(admin({"server", "import", dir, service}).exitCode, 0);
        PgCluster::instance().exec(service, QString::fromLatin1(kEarlierRoles));
        PgCluster::instance().exec(service, "INSERT INTO test (fam, q1) VALUES ('Петров', 9)");

        const Result refused = admin({"server", "init", service});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QLatin1String("--upgrade")), qPrintable(refused.err));
        const Result upgraded = admin({"server", "init", service, "--upgrade"});
        QVERIFY2(upgraded.exitCode == 0, qPrintable(upgraded.out + upgraded.err));
        for (const char* said :
             {"revoked INSERT, SELECT, UPDATE on test from zachet_candidate",
              "revoked SELECT on que from zachet_candidate",
              "revoked DELETE on test from zachet_examiner", "made the table test_token"})
            QVERIFY2(upgraded.out.contains(QLatin1String(said)), qPrintable(upgraded.out));
        QCOMPARE(PgCluster::instance().column(service,
                                              "SELECT (SELECT count(*) FROM que) || ' ' || "
                                              "(SELECT count(*) FROM res) || ' ' || (SELECT "
                                              "fam FROM test)"),
                 (QVariantList{QStringLiteral("50 451 Петров")}));
        const Result again = admin({"server", "init", service});
        QVERIFY2(again.out.contains(QLatin1String("nothing needed changing")),
                 qPrintable(again.out));
    }

    // The check of a lab computer names what it must not find: settings stored on its login
    // or the database, and a server still as an earlier version left it.
    void checkReportsWhatALabComputerMustNotFind() {
        const QString pc = login(QStringLiteral("candidate"), QStringLiteral("stored"));
        const QString name = QStringLiteral("zt_stored_%1").arg(::getpid());
        useService(*m_tmp, pc);
        PgCluster::instance().exec(pc, "ALTER ROLE CURRENT_USER SET statement_timeout = 1");
        Result check = admin({"check"});
        QCOMPARE(check.exitCode, 1);
        QVERIFY2(check.out.contains(QStringLiteral("settings are stored on the login %1 "
                                                   "(statement_timeout=1)")
                                        .arg(name)),
                 qPrintable(check.out));
        PgCluster::instance().exec(pc, "ALTER ROLE CURRENT_USER RESET ALL");
        PgCluster::instance().exec(m_service, "GRANT SELECT ON test_token TO zachet_candidate");
        check = admin({"check"});
        QCOMPARE(check.exitCode, 1);
        QVERIFY2(check.out.contains(QLatin1String("rights on the tables and functions differ")),
                 qPrintable(check.out));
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
        useService(*m_tmp, login(QStringLiteral("candidate"), QStringLiteral("next")));
        auto server = Database::openAlias(QStringLiteral("db"));
        auto journal = server->view(resultsJournalTable());
        journal->open();
        journal->insert();
        journal->post();
        QCOMPARE(journal->fieldByName(QStringLiteral("Id")).value().toLongLong(), 18);
    }

    void aPasswordInTheConfigurationIsRefused() {
        // Written by hand because useService() has no password line. The service itself is valid,
        // so the password is the only thing to refuse. The message must point to .pgpass without
        // repeating the password.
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

// Supplies main() with a QCoreApplication, so the tests need no display. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ServerAdminTest)
#include "tst_server_admin.moc"
