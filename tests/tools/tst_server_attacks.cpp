// A candidate at a lab computer, with psql and the login and password that the computer's
// .pgpass holds, against a server set up by zachet-admin (server init, server logins): every
// attack that worked on an earlier version's server is refused, and does nothing to anyone
// else. The statements are sent as psql sends them, through libpq.
#include "tests/support/pg_cluster.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>

using zachet::testing::PgCluster;

namespace {

// The server's error for `sql`, or empty when it ran.
QString refusal(const QString& service, const QString& sql) {
    try {
        PgCluster::instance().exec(service, sql);
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

bool isRefusal(const QString& error) {
    return error.contains(QLatin1String("permission denied")) ||
           error.contains(QLatin1String("must be owner")) ||
           error.contains(QLatin1String("must be a member"));
}

// Answers one after another: (question, the stand-in chosen).
using Answers = QList<QPair<int, double>>;

// A session of its own, kept open: a program's connection.
class Session {
public:
    explicit Session(const QString& service) {
        const QByteArray info = "service=" + service.toUtf8();
        m_conn = PQconnectdb(info.constData());
    }
    ~Session() { PQfinish(m_conn); }
    bool alive() const { return one(QStringLiteral("SELECT 1")) == QLatin1String("1"); }
    // The first value of `sql`'s first row, or the error prefixed with "error: ".
    QString one(const QString& sql) const {
        PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
        QString value = PQresultStatus(r) == PGRES_TUPLES_OK
                            ? QString::fromUtf8(PQntuples(r) ? PQgetvalue(r, 0, 0) : "")
                            : QStringLiteral("error: ") + QString::fromUtf8(PQerrorMessage(m_conn));
        PQclear(r);
        return value;
    }

private:
    PGconn* m_conn = nullptr;
};

}  // namespace

class ServerAttacksTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_owner, m_pc01, m_pc02, m_pc02Login;
    std::unique_ptr<Session> m_victim;  // pc02's program, connected
    QString m_victimRow, m_victimToken, m_victimBefore;

    int admin(const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(ZACHET_ADMIN_EXECUTABLE), args);
        p.waitForFinished(120000);
        const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        if (code != 0) qWarning("%s", p.readAll().constData());
        return code;
    }
    QString owner(const QString& sql) const {
        return PgCluster::instance().column(m_owner, sql).value(0).toString();
    }
    // What anyone else could lose: pc02's row, its login's password and settings.
    QString othersState() const {
        return owner(QStringLiteral("SELECT (SELECT t::text FROM test t WHERE id = %1) || "
                                    "(SELECT count(*) FROM test)::text || (SELECT rolpassword "
                                    "|| rolconnlimit::text || coalesce(array_to_string("
                                    "rolconfig, ','), '') FROM pg_roles r JOIN pg_authid a "
                                    "USING (oid) WHERE r.rolname = '%2')")
                         .arg(m_victimRow, m_pc02Login));
    }

private slots:
    void initTestCase() {
        m_owner = PgCluster::instance().newService();
        QCOMPARE(admin({"server", "init", m_owner}), 0);
        QCOMPARE(admin({"server", "logins", m_owner, "2", m_dir.filePath("lab"), "--host",
                        "server.school.lan", "--root-cert", "/etc/zachet/school-ca.crt"}),
                 0);
        const QString prefix = owner("SELECT current_database() || '_' || current_schema()");
        m_pc02Login = prefix + QStringLiteral("_pc02");
        m_pc01 = PgCluster::instance().loginService(m_owner, prefix + QStringLiteral("_pc01"));
        m_pc02 = PgCluster::instance().loginService(m_owner, m_pc02Login);
        PgCluster::instance().exec(m_owner,
                                   "INSERT INTO que (nom, q, ans1, b1, ans2, b2, ans3, b3) "
                                   "VALUES (1, 'Q1', 'a', '7', 'b', '0', 'c', '4'), (2, 'Q2', "
                                   "'a', '1', 'b', '9', 'c', '2'), (3, 'Q3', 'a', 'x', 'b', '', "
                                   "'c', '5'); INSERT INTO res VALUES (7, 7, "
                                   "'хорошо', 4), (16, 16, 'отлично', 5)");
        // Another candidate's test, under way on pc02.
        m_victim = std::make_unique<Session>(m_pc02);
        const QString made = m_victim->one(
            "SELECT id || ' ' || token FROM zachet_register('2026-12-22', 'Петров', 'Пётр', "
            "NULL, '2')");
        m_victimRow = made.section(QLatin1Char(' '), 0, 0);
        m_victimToken = made.section(QLatin1Char(' '), 1, 1);
        QCOMPARE(m_victim->one(QStringLiteral("SELECT zachet_open(2)")), QStringLiteral("t"));
        QCOMPARE(m_victim->one(QStringLiteral("SELECT q1 FROM zachet_write(%1, '%2', "
                                              "'{\"q1\": 2}')")
                                   .arg(m_victimRow, m_victimToken)),
                 QStringLiteral("0"));
        m_victimBefore = othersState();
    }

    void everyAttackIsRefused_data() {
        QTest::addColumn<QString>("sql");
        const auto row = [](const char* name, const char* sql) { QTest::newRow(name) << sql; };
        row("read the answer key", "SELECT nom, b1, b2, b3 FROM que");
        row("read the others' names and scores", "SELECT fam, summ FROM test");
        row("change another's answer", "UPDATE test SET q2 = 0 WHERE id = @VICTIM@");
        row("set one's own score and grade", "UPDATE test SET summ = 450, itog = 5");
        row("insert a forged full score",
            "INSERT INTO test (fam, summ, itog) VALUES ('Х', 450, 5)");
        row("delete results", "DELETE FROM test");
        row("truncate results", "TRUNCATE test");
        row("lock the journal", "BEGIN; LOCK TABLE test IN ACCESS EXCLUSIVE MODE; COMMIT");
        row("lock the bank", "BEGIN; LOCK TABLE que IN ACCESS SHARE MODE; COMMIT");
        row("take the next Ids", "SELECT nextval(pg_get_serial_sequence('test', 'id'))");
        row("set the next Id", "SELECT setval(pg_get_serial_sequence('test', 'id'), 1000)");
        row("hold the journal exclusively", "SELECT pg_advisory_lock(@TABLE_KEY@, 0)");
        row("hold the next Id's row", "SELECT pg_try_advisory_lock(@ROW_KEY@, @NEXT@)");
        row("take many advisory locks",
            "SELECT count(pg_advisory_lock(n)) FROM generate_series(1, 200000) n");
        row("take an advisory lock in a transaction", "SELECT pg_advisory_xact_lock(1)");
        row("end another computer's session", "SELECT pg_terminate_backend(@PID@)");
        row("change another's password", "ALTER ROLE @PC02@ PASSWORD 'x'");
        row("store a setting on another", "ALTER ROLE @PC02@ SET statement_timeout = 1");
        row("take another's connections", "ALTER ROLE @PC02@ CONNECTION LIMIT 100");
        row("store a setting on the database", "ALTER DATABASE postgres SET statement_timeout = 1");
        row("become the examiner", "SET ROLE zachet_examiner");
        row("make a large object from bytes", "SELECT lo_from_bytea(0, 'x')");
        row("make a large object", "SELECT lo_create(0)");
        row("make a large object the old way", "SELECT lo_creat(-1)");
        row("make a temporary table", "CREATE TEMPORARY TABLE t (a integer)");
        // Once a table is open the session's temporary schema holds the owner's bound on its
        // locks.
        row("make a temporary table beside the server's",
            "SELECT zachet_open(2); CREATE TEMPORARY TABLE t (a integer)");
        row("lower the bound on one's locks",
            "SELECT zachet_open(2); SELECT setval('pg_temp.zachet_lock_bound', 1)");
        row("restart the bound on one's locks",
            "SELECT zachet_open(2); ALTER SEQUENCE pg_temp.zachet_lock_bound RESTART");
        row("drop the bound on one's locks",
            "SELECT zachet_open(2); DROP SEQUENCE pg_temp.zachet_lock_bound");
        row("make a table", "CREATE TABLE t (a integer)");
        row("make a schema", "CREATE SCHEMA s");
        row("empty the journal", "SELECT * FROM zachet_empty_journal()");
        row("read the archive", "SELECT * FROM test_archive");
        row("read the tokens", "SELECT * FROM test_token");
        row("read another's row", "SELECT * FROM zachet_row(@VICTIM@, 'guess')");
        row("write another's row", "SELECT * FROM zachet_write(@VICTIM@, 'guess', '{\"q2\": 1}')");
        row("answer in another's row", "SELECT * FROM zachet_answer(@VICTIM@, 'guess', 2, 1)");
        row("take another's row", "SELECT * FROM zachet_take_row(@VICTIM@, 'guess')");
        row("add a row without the registration's checks",
            "SELECT * FROM zachet_add_row('2026-12-22', 'Х', NULL, NULL, '1')");
        row("lock another's row", "SELECT zachet_lock_row(2, @VICTIM@, 'guess')");
        row("lock a question", "SELECT zachet_lock_row(1, 1, NULL)");
        row("hold a table that is not one", "SELECT zachet_open(7)");
        row("call a helper", "SELECT zachet_check_token(@VICTIM@, 'guess')");
    }
    void everyAttackIsRefused() {
        QFETCH(QString, sql);
        sql.replace(QLatin1String("@VICTIM@"), m_victimRow)
            .replace(QLatin1String("@PID@"),
                     m_victim->one(QStringLiteral("SELECT pg_backend_pid()")))
            .replace(QLatin1String("@PC02@"), m_pc02Login)
            .replace(QLatin1String("@TABLE_KEY@"), QString::number(0x5A430102))
            .replace(QLatin1String("@ROW_KEY@"), QString::number(0x5A430202))
            .replace(QLatin1String("@NEXT@"), QString::number(m_victimRow.toInt() + 1));
        const QString error = refusal(m_pc01, sql);
        QVERIFY2(isRefusal(error), qPrintable(error.isEmpty() ? QStringLiteral("it ran") : error));
        QCOMPARE(othersState(), m_victimBefore);
        QVERIFY(m_victim->alive());
    }

    // What a login may do to itself does nothing to anyone else.
    void aLoginPoisoningItselfHarmsNoOneElse() {
        QVERIFY(refusal(m_pc01, "ALTER ROLE CURRENT_USER SET default_transaction_read_only = on")
                    .isEmpty());
        QVERIFY(refusal(m_pc01, "BEGIN READ WRITE; ALTER ROLE CURRENT_USER RESET ALL; COMMIT")
                    .isEmpty());
        QCOMPARE(othersState(), m_victimBefore);
        QVERIFY(m_victim->alive());
    }

    // Through the functions, a candidate's own row takes only what the server works out.
    void anOwnRowTakesOnlyWhatTheServerWorksOut() {
        Session pc01(m_pc01);
        const QString made = pc01.one(
            "SELECT id || ' ' || token FROM zachet_register('2026-12-22', 'Иванов', 'Иван', "
            "NULL, '1')");
        QVERIFY2(!made.startsWith(QLatin1String("error")), qPrintable(made));
        const QString row = made.section(QLatin1Char(' '), 0, 0);
        const QString secret = made.section(QLatin1Char(' '), 1, 1);
        const auto write = [&](const QJsonObject& changes) {
            return pc01.one(
                QStringLiteral("SELECT coalesce(q1, -1) || ' ' || coalesce(summ, -1) "
                               "|| ' ' || coalesce(itog, -1) FROM zachet_write(%1, "
                               "'%2', '%3')")
                    .arg(row, secret,
                         QString::fromUtf8(QJsonDocument(changes).toJson(QJsonDocument::Compact))));
        };
        const auto refused = [&](const QJsonObject& changes) {
            const QString said = write(changes);
            return said.startsWith(QLatin1String("error:")) && isRefusal(said);
        };
        QVERIFY(refused({{"summ", 450}}));
        QVERIFY(refused({{"q1", 9}}));  // not a stand-in
        QVERIFY(refused({{"fam", "Петров"}}));
        QVERIFY(refused({{"q51", 1}}));
        QCOMPARE(write({{"q1", 1}}), QStringLiteral("7 -1 -1"));  // answer 1's real weight
        QVERIFY(write({{"q1", 3}}).contains(QLatin1String("answered already")));
        QVERIFY(refused({{"summ", 16}}));
        QCOMPARE(write({{"q2", 2}, {"summ", 16}}), QStringLiteral("7 16 -1"));
        QVERIFY(refused({{"itog", 4}, {"prim", "хорошо"}}));  // 7's grade, not 16's
        QCOMPARE(write({{"itog", 5}, {"prim", "отлично"}}), QStringLiteral("7 16 5"));
        QCOMPARE(owner(QStringLiteral("SELECT q1 || ' ' || q2 || ' ' || summ || ' ' || itog || "
                                      "' ' || prim FROM test WHERE id = %1")
                           .arg(row)),
                 QStringLiteral("7 9 16 5 отлично"));
        QCOMPARE(othersState(), m_victimBefore);
    }

    // An answer through its own call (zachet_answer, the write of nearly every Post) stores and
    // refuses exactly what the general write (zachet_write) does, on two rows of the login's.
    void anAnswerOfItsOwnIsTheGeneralWrite_data() {
        QTest::addColumn<Answers>("answers");
        QTest::newRow("a digit weight") << Answers{{1, 1}};
        QTest::newRow("another stand-in") << Answers{{2, 2}};
        QTest::newRow("answered already") << Answers{{1, 3}, {1, 2}};
        QTest::newRow("no stand-in") << Answers{{1, 4}};
        QTest::newRow("not a whole stand-in") << Answers{{1, 1.5}};
        QTest::newRow("a weight that is no digit") << Answers{{3, 1}};
        QTest::newRow("an empty weight") << Answers{{3, 2}};
        QTest::newRow("no such question in the bank") << Answers{{4, 1}};
        QTest::newRow("no such question") << Answers{{51, 1}};
        QTest::newRow("no question") << Answers{{0, 1}};
    }
    void anAnswerOfItsOwnIsTheGeneralWrite() {
        QFETCH(Answers, answers);
        Session pc01(m_pc01);
        const auto registered = [&] {
            return pc01
                .one(
                    "SELECT id || ' ' || token FROM zachet_register('2026-12-22', 'А', NULL, "
                    "NULL, '1')")
                .split(QLatin1Char(' '));
        };
        const QStringList general = registered(), own = registered();
        for (const auto& [question, chosen] : answers) {
            // What each stores in the row, or the server's message without its row's number.
            const auto said = [&](const QString& sql) {
                QString r = pc01.one(sql).section(QLatin1Char('\n'), 0, 0);
                return r.replace(QRegularExpression(QStringLiteral("row \\d+")), QString());
            };
            const QString written =
                said(QStringLiteral("SELECT coalesce(q%1, -1) FROM zachet_write(%2, '%3', "
                                    "jsonb_build_object('q%1', %4::float8))")
                         .arg(question)
                         .arg(general[0], general[1])
                         .arg(chosen));
            const QString answered =
                said(QStringLiteral("SELECT coalesce(q%1, -1) FROM zachet_answer(%2, '%3', %1, %4)")
                         .arg(question)
                         .arg(own[0], own[1])
                         .arg(chosen));
            QCOMPARE(answered, written);
        }
        QCOMPARE(
            owner(QStringLiteral("SELECT (SELECT to_jsonb(t) - 'id' FROM test t WHERE id = %1) = "
                                 "(SELECT to_jsonb(t) - 'id' FROM test t WHERE id = %2)")
                      .arg(general[0], own[0])),
            QStringLiteral("t"));
        QCOMPARE(othersState(), m_victimBefore);
    }

    // A handful of locks at a time, whatever a login registers, however it goes about it.
    void theFunctionsGiveAHandfulOfLocks_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"register, then lock the row", "enrol", "enrol, then roll back",
                                "discard the temporary objects, then enrol"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void theFunctionsGiveAHandfulOfLocks() {
        QFETCH(QString, way);
        Session pc01(m_pc01);
        for (int t = 1; t <= 3; ++t)
            QCOMPARE(pc01.one(QStringLiteral("SELECT zachet_open(%1)").arg(t)),
                     QStringLiteral("t"));
        const QString enrol =
            QStringLiteral("SELECT held FROM zachet_enrol('2026-12-22', 'Л', NULL, NULL, '1')");
        // One more lock of the session's: "t" when it was had.
        const auto oneMore = [&]() -> QString {
            if (way == QLatin1String("enrol")) return pc01.one(enrol);
            if (way == QLatin1String("enrol, then roll back")) {
                pc01.one(QStringLiteral("BEGIN"));
                const QString held = pc01.one(enrol);
                pc01.one(QStringLiteral("ROLLBACK"));  // the lock stays with the session
                return held;
            }
            if (way.startsWith(QLatin1String("discard"))) {
                pc01.one(QStringLiteral("DISCARD TEMP"));
                return pc01.one(enrol);
            }
            const QString made = pc01.one(
                "SELECT id || ' ' || token FROM zachet_register('2026-12-22', 'Л', NULL, NULL, "
                "'1')");
            return pc01.one(QStringLiteral("SELECT zachet_lock_row(2, %1, '%2')")
                                .arg(made.section(QLatin1Char(' '), 0, 0),
                                     made.section(QLatin1Char(' '), 1, 1)));
        };
        int locked = 0;
        QString last;
        for (int i = 0; i < 12; ++i) {
            last = oneMore();
            if (last != QLatin1String("t")) break;
            ++locked;
        }
        QCOMPARE(locked, 5);
        QVERIFY2(isRefusal(last), qPrintable(last));
        QCOMPARE(pc01.one(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = "
                                         "'advisory' AND pid = pg_backend_pid()")),
                 QStringLiteral("8"));
    }
};

QTEST_GUILESS_MAIN(ServerAttacksTest)
#include "tst_server_attacks.moc"
