// A private, throwaway PostgreSQL cluster for the tests of the server driver.
//
// The first use in a test process runs initdb in a temporary directory and starts a server on
// a Unix socket of its own (listen_addresses is empty: nothing listens on the network), as an
// unprivileged user when the tests run as root. It is stopped when the process ends. It never
// needs or touches a system cluster. When it cannot start, instance() throws with the reason,
// so that a server test fails saying why rather than being skipped.
//
// Each test database is a schema of its own, reached through a libpq service of its own in the
// cluster's pg_service.conf ($PGSERVICEFILE is set for this process and its children).
//
// A test about the network (a cut cable, TLS) has the cluster listen on TCP too: listenOn()
// before the first instance() names the address and port. Over TCP it speaks TLS only, with a
// certificate for that address signed by a throwaway CA of its own (made with openssl), and
// trusts clients on the address's subnet; tcpService() verifies the server against that CA.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>

namespace zachet::testing {

class PgCluster {
public:
    static PgCluster& instance();
    ~PgCluster();

    // Before the first instance(): the server listens on `address`:`port` as well as on its
    // socket, and its Unix socket uses `port` too.
    static void listenOn(const QString& address, int port);

    // A new, empty schema and the name of the service that reaches it.
    QString newService();
    // A service that reaches the same schema as `service` as the login `login`, which is made
    // (without rights of its own) if the cluster does not have it yet.
    QString loginService(const QString& service, const QString& login);
    // A service that reaches the same schema as `service` over TCP (listenOn's address), with
    // sslmode=verify-full against the cluster's CA.
    QString tcpService(const QString& service);
    // The cluster's CA certificate (listenOn only).
    QString caCertificate() const;
    // Adds the service `name` with the given lines ("host=...\n...") as they are.
    void addRawService(const QString& name, const QString& lines);
    // Runs `sql` through `service` (as the cluster's owner); throws std::runtime_error.
    void exec(const QString& service, const QString& sql) const;
    // The first column of every row of `sql`.
    QVariantList column(const QString& service, const QString& sql) const;
    // The directory of the server's socket (libpq's host for it).
    const QString& socketDirectory() const { return m_socketDir; }
    // The server's log (what it writes on its standard output and error).
    QString logFile() const;
    // Has the server log every statement of every session (log_min_duration_statement = 0),
    // each line beginning with the session's application_name and a '|', from the sessions
    // that start after this call on; or no longer.
    void logStatements(bool on);

private:
    PgCluster();
    struct Server;
    std::unique_ptr<Server> m_server;
    QString m_socketDir;
    QString m_serviceFile;
    int m_schemas = 0;
    struct Entry {
        QString service, schema;
    };
    QList<Entry> m_entries;
    QString schemaOf(const QString& service) const;
    void addService(const QString& service, const QString& host, const QString& user,
                    const QString& schema);
};

}  // namespace zachet::testing
