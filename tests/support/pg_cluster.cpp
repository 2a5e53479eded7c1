/*
 * Runs initdb and postgres as child processes, once per test process, and hands out libpq services
 * that each lead into a schema of that one server. The constructor makes the data directory, adds
 * TLS files when an address was set, starts the server, writes the service file and waits for an
 * answer. newService() then creates a schema and records it in m_entries, where loginService() and
 * tcpService() look it up to add further services for it. exec() and column() open a connection of
 * their own per call, so session settings and open transactions do not last from one call to the
 * next.
 */
#include "tests/support/pg_cluster.h"

#include "tests/support/program_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <libpq-fe.h>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::testing {

namespace {

// The server's binaries: Debian keeps them per major version.
QString serverBinary(const QString& name) {
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Goes from the last name to the first, so with 15 and 16 both installed 16 is tried first. A
    // version directory that lacks this binary is passed over.
    for (auto v = versions.crbegin(); v != versions.crend(); ++v) {
        const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(*v, name);
        if (QFile::exists(path)) return path;
    }
    throw std::runtime_error("PostgreSQL's " + name.toStdString() +
                             " is not installed (Debian package postgresql)");
}

// The server refuses to run as root: run it as nobody then. Either way it gets a fast shutdown
// (SIGINT) when the test process dies, even by a crash that runs no destructor.
QStringList asServerUser(const QString& program, const QStringList& args) {
    // setpriv executes the program in its own place, so the process id that QProcess knows is the
    // server's own, which the destructor's kill() relies on. The ids 65534 must stay the same as
    // in makeCertificates(), which gives the key to that user.
    QStringList command{QStringLiteral("setpriv"), QStringLiteral("--pdeathsig=INT")};
    if (::geteuid() == 0)
        command << QStringLiteral("--reuid=65534") << QStringLiteral("--regid=65534")
                << QStringLiteral("--clear-groups");
    return command << program << args;
}

// Keeps the tool's own output in the message and puts in front of it that the cluster, not the
// code under test, failed.
void run(const QStringList& command) {
    try {
        runCommand(command);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string("the test cluster could not be made: ") + e.what());
    }
}

// A throwaway CA in `dir` and a certificate it signs for the address `address`; the server's
// key is the server user's alone, as the server wants it.
void makeCertificates(const QString& dir, const QString& address) {
    // The constructor and caCertificate() rely on these names: ca.crt, server.crt and server.key
    // in `dir`.
    const QString ca = dir + QStringLiteral("/ca"), server = dir + QStringLiteral("/server");
    // -nodes leaves the keys without a passphrase; otherwise openssl and the starting server would
    // ask for one.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes")};
    run(QStringList{QStringLiteral("openssl"), QStringLiteral("req"), QStringLiteral("-x509")} +
        ec +
        QStringList{QStringLiteral("-keyout"), ca + QStringLiteral(".key"), QStringLiteral("-out"),
                    ca + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=zachet test CA"),
                    QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                    QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    run(QStringList{QStringLiteral("openssl"), QStringLiteral("req")} + ec +
        QStringList{QStringLiteral("-keyout"), server + QStringLiteral(".key"),
                    QStringLiteral("-out"), server + QStringLiteral(".csr"),
                    QStringLiteral("-subj"), QStringLiteral("/CN=") + address});
    // verify-full compares the host a client connects to with the names in the certificate, so the
    // address goes in as an IP entry of subjectAltName, besides the CN.
    QFile extensions(server + QStringLiteral(".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the test cluster's certificate extensions");
    extensions.write(QStringLiteral("subjectAltName=IP:%1\n").arg(address).toUtf8());
    // Closing writes out the buffered line before openssl, another process, reads the file.
    extensions.close();
    run({QStringLiteral("openssl"), QStringLiteral("x509"), QStringLiteral("-req"),
         QStringLiteral("-in"), server + QStringLiteral(".csr"), QStringLiteral("-CA"),
         ca + QStringLiteral(".crt"), QStringLiteral("-CAkey"), ca + QStringLiteral(".key"),
         QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
         QStringLiteral("-extfile"), server + QStringLiteral(".ext"), QStringLiteral("-out"),
         server + QStringLiteral(".crt")});
    // openssl ran as this process's user, so under root the key belongs to root, and the server,
    // running as 65534, could not read it with mode 0600.
    const QByteArray key = QFile::encodeName(server + QStringLiteral(".key"));
    if (::geteuid() == 0 && ::chown(key.constData(), 65534, 65534) != 0)
        throw std::runtime_error("cannot give the test cluster's key to its server");
    ::chmod(key.constData(), 0600);
}

// The caller owns the connection and must PQfinish() it. libpq reads the service file at each
// connect, so a service appended a moment ago is found.
PGconn* connectTo(const QString& service) {
    const QByteArray info = "service=" + service.toUtf8();
    PGconn* conn = PQconnectdb(info.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish() frees both.
        const std::string why = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect to the test cluster (" + service.toStdString() +
                                 "): " + why);
    }
    return conn;
}

// initdb gets this name with -U, which makes it the cluster's superuser; that is why its services
// may create schemas and roles and alter the system's settings.
const char kOwner[] = "zachet";

// The same rule as libpq's: a host that begins with a slash is a socket directory.
bool isSocketPath(const QString& host) { return host.startsWith(QLatin1Char('/')); }

// Where the server listens besides its socket (listenOn).
QString listenAddress;
// The port is part of the socket file's name too, so the services and the ping need it even when
// listenAddress is empty.
int listenPort = 5432;

}  // namespace

// Members are destroyed in reverse order: the process goes first, then the directory it works in
// is removed.
struct PgCluster::Server {
    QTemporaryDir dir;
    QProcess postgres;
};

// Built by the first call and destroyed at exit. If the constructor throws, the object does not
// count as made and the next call tries again.
PgCluster& PgCluster::instance() {
    static PgCluster cluster;
    return cluster;
}

// A running server does not notice a later call, but addService() and tcpService() read these
// values each time, so services made after it would point where nothing listens.
void PgCluster::listenOn(const QString& address, int port) {
    listenAddress = address;
    listenPort = port;
}

PgCluster::PgCluster() : m_server(std::make_unique<Server>()) {
    Server& s = *m_server;
    // QTemporaryDir makes a directory for its owner alone. Under root, initdb and the server run
    // as another user and must create the data and the socket in it, so it is opened to all.
    if (!s.dir.isValid()) throw std::runtime_error("no temporary directory for the test cluster");
    ::chmod(QFile::encodeName(s.dir.path()).constData(), 0777);
    const QString data = s.dir.filePath(QStringLiteral("data"));
    m_socketDir = s.dir.path();
    // Trust lets any role in without a password, also those that loginService() makes. UTF8 fits
    // exec() and column(), which send and decode UTF-8, and --no-sync saves time on data nobody
    // keeps.
    run(asServerUser(serverBinary(QStringLiteral("initdb")),
                     {QStringLiteral("-D"), data, QStringLiteral("-U"), QString::fromLatin1(kOwner),
                      QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                      QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")}));
    QStringList tls;
    if (!listenAddress.isEmpty()) {
        QFile hba(data + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::Append))
            throw std::runtime_error("cannot write the test cluster's pg_hba.conf");
        // A hostssl line matches TLS connections only. The file is closed at the end of this
        // block, before the server starts and reads it.
        hba.write("hostssl all all samenet trust\n");
        makeCertificates(s.dir.path(), listenAddress);
        tls << QStringLiteral("-c") << QStringLiteral("ssl=on") << QStringLiteral("-c")
            << QStringLiteral("ssl_cert_file=") + s.dir.filePath(QStringLiteral("server.crt"))
            << QStringLiteral("-c")
            << QStringLiteral("ssl_key_file=") + s.dir.filePath(QStringLiteral("server.key"));
    }
    const QString port = QString::number(listenPort);
    // The socket lies in the temporary directory, so the default port 5432 does not clash with the
    // socket of another server on the machine.
    const QStringList command =
        asServerUser(serverBinary(QStringLiteral("postgres")),
                     QStringList{QStringLiteral("-D"), data, QStringLiteral("-k"), m_socketDir,
                                 QStringLiteral("-p"), port, QStringLiteral("-c"),
                                 QStringLiteral("listen_addresses=") + listenAddress,
                                 QStringLiteral("-c"), QStringLiteral("max_connections=300"),
                                 QStringLiteral("-c"), QStringLiteral("shared_buffers=16MB")} +
                         tls);
    // The output goes straight into a file: no pipe can fill up while nobody reads it, and the log
    // is there to quote when the start fails.
    s.postgres.setProcessChannelMode(QProcess::MergedChannels);
    s.postgres.setStandardOutputFile(s.dir.filePath(QStringLiteral("server.log")));
    s.postgres.start(command.first(), command.mid(1));
    // This shows only that the process runs; whether the server takes connections is found out by
    // the ping loop below.
    if (!s.postgres.waitForStarted(10000))
        throw std::runtime_error("the test cluster's server did not start");

    m_serviceFile = s.dir.filePath(QStringLiteral("pg_service.conf"));
    qputenv("PGSERVICEFILE", QFile::encodeName(m_serviceFile));
    QFile services(m_serviceFile);
    if (!services.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the test cluster's service file");
    // This first service names no schema. newService(), loginService() and logStatements() use it
    // for work on the cluster as a whole.
    services.write(QStringLiteral("[zachet_owner]\nhost=%1\nport=%2\ndbname=postgres\nuser=%3\n")
                       .arg(m_socketDir, port, QString::fromLatin1(kOwner))
                       .toUtf8());
    services.close();

    const QByteArray ping =
        QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 connect_timeout=2")
            .arg(m_socketDir, port, QString::fromLatin1(kOwner))
            .toUtf8();
    // Gives up at i = 301, after 301 pauses of 50 ms: about 15 seconds, plus the time of the pings
    // themselves.
    for (int i = 0; PQping(ping.constData()) != PQPING_OK; ++i) {
        if (i > 300 || s.postgres.state() == QProcess::NotRunning) {
            QFile log(s.dir.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            throw std::runtime_error("the test cluster's server is not answering: " +
                                     log.readAll().toStdString());
        }
        QThread::msleep(50);
    }
}

PgCluster::~PgCluster() {
    // QProcess::terminate() would send SIGTERM, on which the server waits for its clients to
    // leave, so the signal is sent by hand.
    if (m_server->postgres.state() == QProcess::NotRunning) return;
    // A fast shutdown: the server ends its sessions and stops at once.
    ::kill(pid_t(m_server->postgres.processId()), SIGINT);
    if (!m_server->postgres.waitForFinished(20000)) m_server->postgres.kill();
}

// The first call in process 4242 makes schema t1 and service zachet_4242_t1, the second t2 and
// zachet_4242_t2.
QString PgCluster::newService() {
    const QString schema = QStringLiteral("t%1").arg(++m_schemas);
    exec(QStringLiteral("zachet_owner"), QStringLiteral("CREATE SCHEMA %1").arg(schema));
    const QString service = QStringLiteral("zachet_%1_%2").arg(::getpid()).arg(schema);
    addService(service, m_socketDir, QString::fromLatin1(kOwner), schema);
    return service;
}

void PgCluster::addService(const QString& service, const QString& host, const QString& user,
                           const QString& schema) {
    // The search_path option makes unqualified table names in this service's sessions mean those
    // of `schema`, so tests can share one database.
    QString lines = QStringLiteral(
                        "host=%1\nport=%2\ndbname=postgres\nuser=%3\n"
                        "options=-csearch_path=%4\n")
                        .arg(host)
                        .arg(listenPort)
                        .arg(user, schema);
    if (!isSocketPath(host))
        lines += QStringLiteral("sslmode=verify-full\nsslrootcert=%1\n").arg(caCertificate());
    addRawService(service, lines);
    m_entries << Entry{service, schema};
}

// A service added here directly is not in m_entries, so loginService() and tcpService() cannot
// build on it.
void PgCluster::addRawService(const QString& name, const QString& lines) {
    QFile services(m_serviceFile);
    if (!services.open(QIODevice::Append))
        throw std::runtime_error("cannot write the test cluster's service file");
    services.write(QStringLiteral("[%1]\n%2").arg(name, lines).toUtf8());
}

QString PgCluster::logFile() const { return m_server->dir.filePath(QStringLiteral("server.log")); }

void PgCluster::logStatements(bool on) {
    const QString owner = QStringLiteral("zachet_owner");
    if (on) {
        // ALTER SYSTEM cannot run in a transaction block, and several statements in one PQexec()
        // form one, so each goes through its own exec(). They take effect with the reload at the
        // end.
        exec(owner, QStringLiteral("ALTER SYSTEM SET log_min_duration_statement = 0"));
        exec(owner, QStringLiteral("ALTER SYSTEM SET log_line_prefix = '%a|'"));
    } else {
        exec(owner, QStringLiteral("ALTER SYSTEM RESET log_min_duration_statement"));
        exec(owner, QStringLiteral("ALTER SYSTEM RESET log_line_prefix"));
    }
    exec(owner, QStringLiteral("SELECT pg_reload_conf()"));
}

QString PgCluster::caCertificate() const {
    return m_server->dir.filePath(QStringLiteral("ca.crt"));
}

// The first match is returned. Asking twice for the same login service records the same name
// twice, but with the same schema.
QString PgCluster::schemaOf(const QString& service) const {
    for (const Entry& e : m_entries)
        if (e.service == service) return e.schema;
    throw std::runtime_error("no such test service");
}

QString PgCluster::tcpService(const QString& service) {
    if (listenAddress.isEmpty()) throw std::runtime_error("the test cluster is not on TCP");
    const QString named = service + QStringLiteral("_tcp");
    addService(named, listenAddress, QString::fromLatin1(kOwner), schemaOf(service));
    return named;
}

QString PgCluster::loginService(const QString& service, const QString& login) {
    const QString schema = schemaOf(service);
    // CREATE ROLE has no IF NOT EXISTS, hence the block. Roles belong to the whole cluster, so a
    // login made for one schema is found again for another. `login` stands unquoted and is
    // compared as written: it has to be a plain lower-case name.
    exec(QStringLiteral("zachet_owner"),
         QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') "
                        "THEN CREATE ROLE %1 LOGIN; END IF; END $$")
             .arg(login));
    const QString named = service + QLatin1Char('_') + login;
    addService(named, m_socketDir, login, schema);
    return named;
}

void PgCluster::exec(const QString& service, const QString& sql) const {
    PGconn* conn = connectTo(service);
    // With several statements in `sql`, the result is that of the last one run; an error stops the
    // rest.
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    const std::string why = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(why + " in: " + sql.toStdString());
}

// A query that fails gives an empty list, just like one without rows; a failed connection throws.
QVariantList PgCluster::column(const QString& service, const QString& sql) const {
    PGconn* conn = connectTo(service);
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    QVariantList out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        const Oid type = PQftype(r, 0);
        for (int i = 0; i < PQntuples(r); ++i) {
            // PQgetvalue() returns an empty string for NULL, so NULL has to be asked for
            // separately.
            if (PQgetisnull(r, i, 0)) {
                out << QVariant();
                continue;
            }
            const QByteArray text(PQgetvalue(r, i, 0));
            // Values arrive as text and are turned into the kinds that TempDatabase::column()
            // gives for SQLite, so a test can compare both alike: count(*) becomes a qint64. Other
            // types stay text, a boolean being "t" or "f".
            if (type == 20 || type == 21 || type == 23)  // int8, int2, int4
                out << QVariant(text.toLongLong());
            else if (type == 700 || type == 701 || type == 1700)  // float4, float8, numeric
                out << QVariant(text.toDouble());
            else
                out << QVariant(QString::fromUtf8(text));
        }
    }
    PQclear(r);
    PQfinish(conn);
    return out;
}

}  // namespace zachet::testing
