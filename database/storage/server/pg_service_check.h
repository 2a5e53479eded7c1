// What the server driver makes sure of before it connects to a libpq service, and the settings
// every session of the engine starts with.
//
// A password goes over the network only to a server that has proved who it is: a service that
// reaches its server over TCP must ask for sslmode=verify-full (or verify-ca) with a root
// certificate, or the engine refuses it before any packet leaves the computer. A Unix socket
// (the server on this computer) needs no TLS. After connecting, the session checks that TLS is
// in use (PgSession).
//
// The engine trusts no default stored on the server (ALTER ROLE/DATABASE ... SET): what it
// relies on comes with the connection itself, as the client's own settings, which outrank any
// stored one from the session's first statement on.
#pragma once

#include "database/engine_private.h"

#include <QByteArray>
#include <QString>

namespace zachet::db {

// A service as libpq resolves it (its service file entry, the environment, libpq's defaults).
struct ServiceSettings {
    QString host;         // as given: a name, an address, a socket directory, or a list of them
    QString hostaddr;     // as given, often empty
    QString port;         // as given, often empty
    QString dbname;       // as given, often empty (then the user's name)
    QString user;         // as given, often empty
    QString sslmode;      // libpq's default is "prefer"
    QString sslrootcert;  // empty: libpq's default, ~/.postgresql/root.crt
    QString options;      // the service's own server options ("-c search_path=...")
    bool overNetwork = false;  // some host of the service is reached over TCP
};

// Reads `service` as libpq will, without connecting (no name lookup, no socket). Throws
// DatabaseError when libpq cannot read it ("definition of service ... not found") or when it
// would reach its server over TCP without verifying the server's certificate.
ServiceSettings checkedService(const QString& service);

// The server options every session of the engine connects with: the service's own and, after
// them (so that they win), the settings the engine relies on.
QByteArray sessionOptions(const ServiceSettings& settings);

// True when `host` (one entry of libpq's host list) is a Unix socket directory, which the empty
// entry means too.
bool isSocketHost(const QString& host);

}  // namespace zachet::db
