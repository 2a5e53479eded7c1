#include "database/storage/server/pg_service_check.h"

#include "database/error.h"
#include "database/storage/server/pg_library.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace zachet::db {

namespace {

// libpq checks the value of target_session_attrs after it has read the service, the
// environment and its defaults, and before it looks up a name or opens a socket: a value it
// does not know stops it there, with every option resolved.
constexpr char kProbeValue[] = "zachet-probe";

// The settings the engine relies on in every session, whatever the server keeps for the login
// or the database:
//  - writes are durable on the server when they return, and may be made at all;
//  - dates and numbers come back in the forms the driver reads;
//  - a statement never runs out of time, but waits for a lock a few seconds at most, so that a
//    table locked by anyone makes an operation fail with a message and never hangs a program;
//  - an idle session or transaction is never ended by the server, and each statement sees
//    what is committed before it;
//  - the server's TCP keepalives notice a vanished client within about
//    idle + interval * count = 10 + 5 * 3 = 25 s and drop its locks; tcp_user_timeout bounds
//    unacknowledged writes the same way.
constexpr char kSessionSettings[] =
    "-c synchronous_commit=on -c default_transaction_read_only=off "
    "-c default_transaction_isolation=read\\ committed -c statement_timeout=0 "
    "-c lock_timeout=5s -c idle_in_transaction_session_timeout=0 -c idle_session_timeout=0 "
    "-c DateStyle=ISO -c extra_float_digits=1 -c jit=off "
    "-c tcp_keepalives_idle=10 -c tcp_keepalives_interval=5 -c tcp_keepalives_count=3 "
    "-c tcp_user_timeout=25000";
// The server's own default schema path, unless the service names one.
constexpr char kSearchPath[] = " -c search_path=\"$user\",public";

[[noreturn]] void refuse(const QString& service, const QString& why) {
    throwEngineError(QStringLiteral("Cannot connect to the database server of service '%1': %2")
                         .arg(service, why));
}

QString firstLine(const char* text) {
    return QString::fromUtf8(text).trimmed().section(QLatin1Char('\n'), 0, 0);
}

ServiceSettings resolve(const QString& service) {
    const QByteArray name = service.toUtf8();
    const char* const keywords[] = {"service", "target_session_attrs", nullptr};
    const char* const values[] = {name.constData(), kProbeValue, nullptr};
    PGconn* probe = libpq().PQconnectStartParams(keywords, values, 0);
    if (!probe) refuse(service, QStringLiteral("out of memory"));
    const QString error = firstLine(libpq().PQerrorMessage(probe));
    if (!error.contains(QLatin1String(kProbeValue))) {
        libpq().PQfinish(probe);
        refuse(service, error);
    }
    ServiceSettings s;
    PQconninfoOption* options = libpq().PQconninfo(probe);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        const QString value = o->val ? QString::fromUtf8(o->val) : QString();
        const QByteArray key = o->keyword;
        if (key == "host") s.host = value;
        if (key == "hostaddr") s.hostaddr = value;
        if (key == "port") s.port = value;
        if (key == "dbname") s.dbname = value;
        if (key == "user") s.user = value;
        if (key == "sslmode") s.sslmode = value;
        if (key == "sslrootcert") s.sslrootcert = value;
        if (key == "options") s.options = value;
    }
    if (options) libpq().PQconninfoFree(options);
    libpq().PQfinish(probe);
    return s;
}

}  // namespace

bool isSocketHost(const QString& host) {
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'));
}

ServiceSettings checkedService(const QString& service) {
    ServiceSettings s = resolve(service);
    // libpq pairs the entries of host and hostaddr by position; an address means TCP.
    const QStringList hosts = s.host.split(QLatin1Char(','));
    const QStringList addresses = s.hostaddr.split(QLatin1Char(','));
    QString networkHost;
    for (qsizetype i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
        const QString host = hosts.value(i).trimmed(), address = addresses.value(i).trimmed();
        if (!address.isEmpty() || !isSocketHost(host)) {
            s.overNetwork = true;
            if (networkHost.isEmpty()) networkHost = address.isEmpty() ? host : address;
        }
    }
    if (!s.overNetwork) return s;
    const QString mode = s.sslmode.isEmpty() ? QStringLiteral("prefer") : s.sslmode;
    if (mode != QLatin1String("verify-full") && mode != QLatin1String("verify-ca"))
        refuse(service,
               QStringLiteral("it reaches its server %1 over the network with sslmode=%2, which "
                              "would send the password to a server that has not proved who it "
                              "is; set sslmode=verify-full and sslrootcert (the root certificate "
                              "of the server's certificate) in the service")
                   .arg(networkHost, mode));
    const QString root = s.sslrootcert.isEmpty()
                             ? QDir::homePath() + QStringLiteral("/.postgresql/root.crt")
                             : s.sslrootcert;
    if (!QFileInfo(root).isFile())
        refuse(service, QStringLiteral("the root certificate %1 is not there; set sslrootcert in "
                                       "the service to the root certificate of the server's "
                                       "certificate (sslmode=%2)")
                            .arg(root, mode));
    return s;
}

QByteArray sessionOptions(const ServiceSettings& settings) {
    QByteArray options = settings.options.toUtf8();
    if (!options.isEmpty()) options += ' ';
    options += kSessionSettings;
    if (!settings.options.contains(QLatin1String("search_path"))) options += kSearchPath;
    return options;
}

}  // namespace zachet::db
