// One program's connection to a PostgreSQL server, shared by every table of one service.
//
// The server is named by a libpq service (pg_service.conf: host, port, dbname, user, sslmode);
// a password comes only from libpq's password file. No value is ever spliced into a statement's
// text. How a statement goes to the server:
//
//   run()       the statements with values (every read and write of a row, a count, a look into
//               the catalogue): prepared once per connection (PQprepare), then executed with
//               their values as parameters (PQexecPrepared)
//   lockCall()  the advisory lock functions, or the server's functions that take the locks
//               for a guarded login (below): sent with their values as parameters, unprepared
//               (PQexecParams)
//   execute()   texts without values, sent as they are (PQexec): BEGIN, COMMIT and ROLLBACK,
//               CREATE TABLE, the server's set-up (pg_server_setup.h), and the GRANT of a role
//               to a login, or a login's password verifier, that the server itself has quoted
//               (quote_ident, quote_literal)
//
// The session's settings come with the connection (pg_service_check.h), and a service that
// reaches its server over TCP must verify the server's certificate.
//
// Writes are committed with synchronous_commit on, so a Post is durable on the server when it
// returns.
//
// Locks are the server's advisory locks, which the server drops with the session: a program
// that ends, is killed or loses its network (TCP keepalives, below) leaves none behind.
//
//   key (classid, objid)            held
//   (kTableSpace + table, 0)        shared while a view of this program has the table open;
//                                   exclusive while the table is emptied or written whole
//   (kRowSpace + table, key)        exclusive while a view edits the row with that key: its Id
//                                   where the AutoInc Id is the key, else its packed place
//                                   (ctid, pg_storage.h): the grade scale's Id is no key
//
// `table` is the table's number among the storage's tables (1 the question bank, 2 the results
// journal, 3 the grade scale).
//
// Advisory locks are re-entrant within one session, but two views of one program must still
// conflict as they do between programs: the session counts its own holders (openTables,
// rowHolders) and refuses a second local holder before it asks the server.
//
// On a server set up for a classroom (pg_server_setup.h), a login that may not write the results
// journal directly (a candidate's computer, the examiner's) is a guarded one: it takes the
// same locks through the server's functions, which allow a handful at a time and a row lock
// on a journal row only to the program that registered the row, which names it by the secret
// token its registration returned. The session keeps those tokens.
//
// A lost connection fails the operation with a message naming the server; the next operation
// reconnects, takes the shared table locks of the views still open again, and goes on. A row
// lock the server dropped is taken again by the next Edit.
#pragma once

#include "database/engine_private.h"

#include "database/storage/server/pg_service_check.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <set>

struct pg_conn;
struct pg_result;

namespace zachet::db {

enum class FieldType;

// A result, cleared when it goes.
class PgResult {
public:
    explicit PgResult(pg_result* result = nullptr) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult&& o) noexcept : m_result(o.m_result) { o.m_result = nullptr; }
    PgResult& operator=(PgResult&& o) noexcept;

    int rows() const;
    bool isNull(int row, int column) const;
    QByteArray text(int row, int column) const;
    qint64 affected() const;  // rows an UPDATE, INSERT or DELETE changed

private:
    pg_result* m_result;
};

// A parameter of a statement: its value and the field type that says how it is written.
struct PgParam {
    QVariant value;  // null for SQL NULL
    FieldType type;
};

class PgSession {
public:
    // Advisory lock key spaces of the engine (the first key of the two-key form); the table
    // number (below) is added to each.
    static constexpr int kTableSpace = 0x5A430100;
    static constexpr int kRowSpace = 0x5A430200;

    // The program's session for `service`, connected on first use and kept until the program
    // ends.
    static std::shared_ptr<PgSession> forService(const QString& service);
    ~PgSession();

    const QString& service() const { return m_service; }

    // Runs `sql` with `params` ($1, $2 …), preparing it on its first run on this connection.
    // Throws DatabaseError naming the server and `tableName` on failure; on a lost connection
    // the next call reconnects.
    PgResult run(const QString& sql, const QList<PgParam>& params = {},
                 const QString& tableName = QString());
    // As run(), for a text without values, sent unprepared (DDL, transaction control).
    void execute(const QString& sql, const QString& tableName = QString());
    // The SQLSTATE of the last failed statement ("23505": a key already present).
    const QByteArray& lastState() const { return m_lastState; }

    // Locks (see the file's header). Each returns false when another holder, of this program
    // or another, has a conflicting lock.
    bool openTable(int table);  // shared table lock, counted
    void closeTable(int table);
    bool isOpenHere(int table) const;
    bool lockTableExclusive(int table);
    void unlockTableExclusive(int table);
    // `key`: the row's key (see the header), at most 2^31 - 1.
    bool lockRow(int table, qint64 key);
    void unlockRow(int table, qint64 key);
    bool holdsRow(int table, qint64 key) const { return m_rowLocks.count({table, key}) > 0; }
    // True while some view, of any program, has the table open (this program's included).
    bool tableInUse(int table);

    // Whether the server has the classroom's functions, and whether this login must go through
    // them (see the file's header); read at each connection.
    bool hasServerFunctions() {
        ensureConnected();
        return m_serverFunctions;
    }
    bool isGuarded() {
        ensureConnected();
        return m_guarded;
    }
    // Reads both again (after the server has been set up).
    void readLoginMode();
    // The rows of `table` that this program registered through the server's functions, with the
    // token that names each of them; ascending.
    void keepOwnRow(int table, qint64 id, const QByteArray& token) {
        m_ownRows[{table, id}] = token;
    }
    const QByteArray* ownRowToken(int table, qint64 id) const;
    QList<qint64> ownRows(int table) const;

    // The service as libpq resolved it when this session last connected.
    const ServiceSettings& settings() const { return m_settings; }
    // libpq's SCRAM verifier of `password` for `login`, for ALTER ROLE ... PASSWORD: the
    // password itself never goes to the server.
    QByteArray passwordVerifier(const QString& login, const QString& password);
    // Statements sent to the server so far (each is one round trip), for the benchmarks.
    qint64 roundTrips() const { return m_roundTrips; }

    // The value of column `column` of `row` as the field type `type` reads it.
    static QVariant value(const PgResult& result, int row, int column, FieldType type);

private:
    explicit PgSession(QString service);
    void connect();
    void ensureConnected();
    [[noreturn]] void fail(const QString& tableName);
    enum class LockCall {
        OpenShared,
        CloseShared,
        Exclusive,
        UnlockExclusive,
        LockRow,
        UnlockRow
    };
    // Takes or drops one of the locks of the file's header; false when another holder has it.
    bool lockCall(LockCall call, int table, qint64 id = 0);

    QString m_service;
    pg_conn* m_conn = nullptr;
    std::map<QString, QByteArray> m_prepared;  // SQL text -> statement name, this connection
    std::map<int, int> m_openTables;           // table -> views of this program holding it open
    std::set<std::pair<int, qint64>> m_rowLocks;
    std::map<std::pair<int, qint64>, QByteArray> m_ownRows;  // (table, Id) -> token
    QByteArray m_lastState;
    ServiceSettings m_settings;
    bool m_serverFunctions = false;
    bool m_guarded = false;
    qint64 m_roundTrips = 0;
};

// A transaction of a session, rolled back unless committed; failures name `tableName`.
class PgTransaction {
public:
    explicit PgTransaction(PgSession& session, const QString& tableName = QString());
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void commit();

private:
    PgSession& m_session;
    QString m_table;
    bool m_done = false;
};

}  // namespace zachet::db
