// A client computer that vanishes without closing its connection (a power cut, a pulled
// cable): the server's TCP keepalives, set by the driver for every session, give up on it and
// the row it was editing is free again within a minute.
//
// The holder (db_peer) runs in a network namespace of this test's own, joined to the test's by
// a veth pair, and reaches the server over TCP. Cutting the cable is taking the holder's end of
// the pair down: no packet passes any more and neither side's socket is closed, so only the
// keepalives can tell. The test needs root (network namespaces) and iproute2's ip; it fails,
// saying so, without them. It runs about 25 seconds: the keepalives' 10 s idle and three probes
// 5 s apart.
#include "database/database.h"
#include "tests/support/error_of.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace zachet::db;
using zachet::testing::errorOf;
using zachet::testing::PgCluster;
using zachet::testing::TempDatabase;

namespace {

// The network's commands (ip), each given ten seconds.
void run(const QStringList& command) { zachet::testing::runCommand(command, 10000); }

// A network namespace with one veth pair to this one: the server's side is `serverAddress`,
// the namespace's side the next address of the same /24.
class CableNetwork {
public:
    CableNetwork() {
        const QString id = QString::number(::getpid());
        const QString subnet = QStringLiteral("10.201.%1.").arg(::getpid() % 250);
        serverAddress = subnet + QLatin1Char('1');
        m_namespace = QStringLiteral("zachet") + id;
        m_serverEnd = QStringLiteral("zs") + id;
        m_clientEnd = QStringLiteral("zc") + id;
        run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), m_namespace});
        m_made = true;
        run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("add"), m_serverEnd,
             QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
             QStringLiteral("name"), m_clientEnd, QStringLiteral("netns"), m_namespace});
        run({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
             serverAddress + QStringLiteral("/24"), QStringLiteral("dev"), m_serverEnd});
        run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"), m_serverEnd,
             QStringLiteral("up")});
        run(inside({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                    subnet + QStringLiteral("2/24"), QStringLiteral("dev"), m_clientEnd}));
        run(inside({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                    m_clientEnd, QStringLiteral("up")}));
    }
    ~CableNetwork() {
        // The namespace takes its end of the pair with it, and that end the other.
        if (m_made)
            QProcess::execute(QStringLiteral("ip"),
                              {QStringLiteral("netns"), QStringLiteral("del"), m_namespace});
    }

    // `command` to run inside the namespace.
    QStringList inside(const QStringList& command) const {
        return QStringList{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                           m_namespace} +
               command;
    }

    // The cable out of the namespace's computer is pulled.
    void cut() const {
        run(inside({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("set"),
                    m_clientEnd, QStringLiteral("down")}));
    }

    QString serverAddress;

private:
    QString m_namespace, m_serverEnd, m_clientEnd;
    bool m_made = false;
};

}  // namespace

class ServerKeepaliveTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CableNetwork> m_network;

private slots:
    void initTestCase() {
        if (::geteuid() != 0)
            QFAIL("this test makes a network namespace and a veth pair: it needs root");
        try {
            m_network = std::make_unique<CableNetwork>();
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("cannot make the test's network (iproute2's ip, "
                                            "network namespaces): %1")
                                 .arg(QString::fromStdString(e.what()))));
        }
        PgCluster::listenOn(m_network->serverAddress, 20000 + ::getpid() % 20000);
        qputenv("ZACHET_TEST_DRIVER", "postgresql");
    }

    void aHolderWhoseCableIsCutLosesItsRowLockWithinAMinute() {
        TempDatabase db;
        db.exec(QStringLiteral("test.db"),
                QStringLiteral("INSERT INTO test (Fam) VALUES ('Иванов')"));
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("engine.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[db]\ndriver=postgresql\nservice=%1\n")
                       .arg(PgCluster::instance().tcpService(db.service()))
                       .toUtf8());
        file.close();

        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), ini);
        holder.setProcessEnvironment(env);
        const QStringList command = m_network->inside(
            {QStringLiteral(DB_PEER_PATH), QStringLiteral("edit"), QStringLiteral("test.db")});
        holder.start(command.first(), command.mid(1));
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));
        // It is the row's holder, and it came over the cable.
        QCOMPARE(db.column(QStringLiteral("test.db"),
                           QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                          "WHERE application_name LIKE 'zachet %' "
                                          "AND client_addr IS NOT NULL")),
                 (QVariantList{qlonglong(1)}));
        auto journal =
            zachet::testing::tableView(QStringLiteral("test.db"), QStringLiteral("Table1"));
        journal->open();
        const QString held = errorOf([&] { journal->edit(); });
        QVERIFY2(held.contains(QLatin1String("Record locked by another user")), qPrintable(held));

        m_network->cut();
        QElapsedTimer since;
        since.start();
        const QString freed = QStringLiteral("<no error>");
        QString last;
        for (;;) {
            last = errorOf([&] { journal->edit(); });
            if (last == freed || since.elapsed() > 60000) break;
            QTest::qWait(250);
        }
        const qint64 freedMs = since.elapsed();
        holder.kill();
        holder.waitForFinished(5000);
        qInfo("the row was free %.1f s after the cable was cut", double(freedMs) / 1000);
        QVERIFY2(
            last == freed,
            qPrintable(
                QStringLiteral("still held after %1 s: %2").arg(double(freedMs) / 1000).arg(last)));
        // The edit that got through is a real one: it posts.
        journal->fieldByName(QStringLiteral("Q1")).setAsString(QStringLiteral("3"));
        journal->post();
        QCOMPARE(db.column(QStringLiteral("test.db"), QStringLiteral("SELECT q1 FROM test")),
                 (QVariantList{3.0}));
    }
};

QTEST_GUILESS_MAIN(ServerKeepaliveTest)
#include "tst_server_keepalive.moc"
