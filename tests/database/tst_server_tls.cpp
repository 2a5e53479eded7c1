// The server driver over TCP: no password goes to a server that has not proved who it is.
//
// A service that reaches its server over the network is refused before any packet is sent
// unless it asks for sslmode=verify-full (or verify-ca) with a root certificate; one that
// does refuses a rogue server (rogue_server.py: TLS with a self-signed certificate, then a
// request for the password in clear text), which receives no password; and it reaches the
// tests' cluster, whose certificate its CA signed, over TLS.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/temp_database.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>
#include <unistd.h>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::PgCluster;
using zachet::testing::TempDatabase;

namespace {

const QByteArray kPassword = "the-rogues-prize-17";

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class ServerTlsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QProcess m_rogue;
    QString m_rogueLog;
    int m_roguePort = 0;
    int m_services = 0;

    // A service of the rogue's address with `lines` besides; its name.
    QString rogueService(const QString& lines) {
        const QString name = QStringLiteral("rogue%1").arg(++m_services);
        PgCluster::instance().addRawService(
            name, QStringLiteral("host=127.0.0.1\nport=%1\ndbname=zachet\nuser=pc01\n%2")
                      .arg(m_roguePort)
                      .arg(lines));
        return name;
    }
    void clearRogueLog() { QFile(m_rogueLog).resize(0); }

private slots:
    void initTestCase() {
        PgCluster::listenOn(QStringLiteral("127.0.0.1"), 20000 + ::getpid() % 20000);
        qputenv("ZACHET_TEST_DRIVER", "postgresql");
        PgCluster::instance();
        // The rogue's own certificate, for the address the services name, signed by nobody the
        // lab trusts.
        const QString key = m_dir.filePath(QStringLiteral("rogue.key"));
        const QString certificate = m_dir.filePath(QStringLiteral("rogue.crt"));
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", key, "-out", certificate, "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
        const QString portFile = m_dir.filePath(QStringLiteral("rogue.port"));
        m_rogueLog = m_dir.filePath(QStringLiteral("rogue.log"));
        m_rogue.setProcessChannelMode(QProcess::ForwardedChannels);
        m_rogue.start(QStringLiteral(PYTHON3_PATH),
                      {QStringLiteral(ROGUE_SERVER_PATH), portFile, m_rogueLog, certificate, key});
        QVERIFY2(m_rogue.waitForStarted(10000), "python3 (Debian package python3) is needed");
        QTRY_VERIFY_WITH_TIMEOUT(!readAll(portFile).isEmpty(), 10000);
        m_roguePort = readAll(portFile).toInt();
        // The password libpq would send: in the password file, as on a lab computer.
        const QString passFile = m_dir.filePath(QStringLiteral("pgpass"));
        QFile pass(passFile);
        QVERIFY(pass.open(QIODevice::WriteOnly));
        pass.write("*:*:*:*:" + kPassword + "\n");
        pass.close();
        QFile::setPermissions(passFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
    }
    void cleanupTestCase() {
        m_rogue.kill();
        m_rogue.waitForFinished(5000);
    }

    void aNetworkServiceMustVerifyTheServer_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("named");
        QTest::newRow("no sslmode (prefer)") << ""
                                             << "sslmode=prefer";
        QTest::newRow("disable") << "sslmode=disable\n"
                                 << "sslmode=disable";
        QTest::newRow("allow") << "sslmode=allow\n"
                               << "sslmode=allow";
        QTest::newRow("require, as the README once said") << "sslmode=require\n"
                                                          << "sslmode=require";
        QTest::newRow("an address beside a socket") << "hostaddr=127.0.0.1\nsslmode=require\n"
                                                    << "sslmode=require";
        QTest::newRow("verify-full without its root certificate")
            << "sslmode=verify-full\nsslrootcert=/nonexistent/root.crt\n"
            << "/nonexistent/root.crt";
    }
    void aNetworkServiceMustVerifyTheServer() {
        QFETCH(QString, lines);
        QFETCH(QString, named);
        clearRogueLog();
        const QString service = rogueService(lines);
        const QString refused = errorOf([&] { Database::openService(service); });
        for (const QString& word :
             {named, QStringLiteral("verify-full"), QStringLiteral("sslrootcert"),
              QStringLiteral("service '%1'").arg(service)})
            QVERIFY2(refused.contains(word), qPrintable(refused));
        // Refused before connecting: the rogue saw no one.
        QTest::qWait(100);
        QCOMPARE(readAll(m_rogueLog), QString());
    }

    void aRogueServerGetsNoPassword_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("verify-full") << "verify-full";
        QTest::newRow("verify-ca") << "verify-ca";
    }
    void aRogueServerGetsNoPassword() {
        QFETCH(QString, mode);
        // The rogue is a real threat: libpq alone, with sslmode=require, hands it the password.
        clearRogueLog();
        const QByteArray bare = QStringLiteral("service=%1")
                                    .arg(rogueService(QStringLiteral("sslmode=require\n")))
                                    .toUtf8();
        PQfinish(PQconnectdb(bare.constData()));
        QTRY_VERIFY(readAll(m_rogueLog).contains(QString::fromLatin1(kPassword)));

        clearRogueLog();
        const QString service = rogueService(QStringLiteral("sslmode=%1\nsslrootcert=%2\n")
                                                 .arg(mode, PgCluster::instance().caCertificate()));
        const QString refused = errorOf([&] { Database::openService(service); });
        QVERIFY2(refused.contains(QStringLiteral("Cannot connect to the database server of "
                                                 "service '%1'")
                                      .arg(service)),
                 qPrintable(refused));
        QTRY_VERIFY(readAll(m_rogueLog).contains(QLatin1String("ended")));
        const QString seen = readAll(m_rogueLog);
        QVERIFY2(seen.contains(QLatin1String("connection")), qPrintable(seen));
        QVERIFY2(!seen.contains(QLatin1String("startup")), qPrintable(seen));
        QVERIFY2(!seen.contains(QString::fromLatin1(kPassword)), qPrintable(seen));
    }

    void theClassroomServerIsReachedOverTls() {
        TempDatabase db;
        db.useService(PgCluster::instance().tcpService(db.service()));
        const auto database = Database::openAlias(QStringLiteral("db"));
        auto journal = database->view(resultsJournalTable());
        journal->open();
        QCOMPARE(db.column(QStringLiteral("test.db"),
                           QStringLiteral("SELECT bool_and(s.ssl) FROM pg_stat_ssl s JOIN "
                                          "pg_stat_activity a USING (pid) WHERE "
                                          "a.application_name LIKE 'zachet %% %1'")
                               .arg(QCoreApplication::applicationPid())),
                 (QVariantList{QStringLiteral("t")}));
    }
};

QTEST_GUILESS_MAIN(ServerTlsTest)
#include "tst_server_tls.moc"
