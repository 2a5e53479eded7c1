// One program's connection to a PostgreSQL server, shared by every table of one service.
//
// The server is named by a libpq service (pg_service.conf: host, port, dbname, user, sslmode);
// a password comes only from libpq's password file. No value is ever spliced into a statement's
// text. How a statement goes to the server:
//
//   run()       every statement with values (the reads and writes of rows, the locks, a look
//               into the catalogue): prepared once per connection under a name of its own (on
//               its first run, in the same round trip), then executed with its values as
//               parameters (PQexecPrepared)
//               a few of them may go together in one round trip, each a transaction of its own
//               (libpq's pipeline mode: lockRowReading)
//   prepare()   makes statements of run() ready ahead of their first use, all in one round trip
//   execute()   texts without values, sent as they are (PQexec): BEGIN, COMMIT and ROLLBACK,
//               CREATE TABLE, the server's set-up (pg_server_setup.h), and the GRANT of a role
//               to a login, or a login's password verifier, that the server itself has quoted
//               (quote_ident, quote_literal)
//
// So a program answering questions has the server parse nothing: the statements a guarded
// login (below) works with are prepared with the connection, the others at their first use or
// in an idle moment before it (TableHandle::prepareUpdates).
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
//                                   (ctid, pg_storage.h): the grade scale's Id is no key; and
//                                   while this program keeps a row it registered (below)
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
// token its registration returned. The session keeps those tokens, and it keeps the row lock of
// a row it registered from the registration until the last view of the journal closes (the row
// is then "held"): between two edits of the candidate's row nobody else may take its lock, so
// an edit needs no round trip to take it, and the row as the server last returned it to this
// program is the row as it stands (only this program may write it, and nobody may empty the
// journal while it is open here), so an edit reads nothing either.
//
// A row's lock held by a view goes in the write that ends the edit (unlockAtCommit), which
// lets it go at that write's commit, so that whoever takes it next reads the row as written.
//
// A lost connection fails the operation with a message naming the server; the next operation
// reconnects, takes the shared table locks of the views still open again, and goes on. A row
// lock the server dropped is taken again by the next Edit.
//
// pg_session.cpp connects and sends the statements; pg_session_locks.cpp takes the locks.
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
#include <vector>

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

// A statement of run() with its values.
struct PgStatement {
    QString sql;
    QList<PgParam> params;
};

class PgSession {
public:
    // Advisory lock key spaces of the engine (the first key of the two-key form); the table
    // number (below) is added to each.
    static constexpr int kTableSpace = 0x5A430100;
    static constexpr int kRowSpace = 0x5A430200;
    // The version of the server's functions (pg_server_setup.h) that the engine calls.
    static constexpr int kFunctionsVersion = 4;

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
    // Prepares those of `sqls` (texts of run()) not yet prepared on this connection, in one
    // round trip.
    void prepare(const QStringList& sqls, const QString& tableName = QString());
    // As run(), for a text without values, sent unprepared (DDL, transaction control, what a
    // connection asks once); its result, which the caller may drop.
    PgResult execute(const QString& sql, const QString& tableName = QString());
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
    // As lockRow, and runs `read` once the lock is had, in the same round trip, so that it reads
    // the row with every write committed before; `row` gets its result, or nothing when the
    // lock could not be had.
    bool lockRowReading(int table, qint64 key, const PgStatement& read, PgResult& row,
                        const QString& tableName);
    void unlockRow(int table, qint64 key);
    bool holdsRow(int table, qint64 key) const { return m_rowLocks.count({table, key}) > 0; }
    // The expression that lets the row lock of `key` go when the transaction of the statement
    // it is in ends, for a statement that writes the row (so that the next holder reads what it
    // wrote); its values are appended to `params`. Empty where the server cannot do that (a
    // guarded login on a server of an earlier version).
    QString unlockAtCommit(int table, qint64 key, QList<PgParam>& params);
    // The row lock of `key` went with the statement of unlockAtCommit that has run.
    void unlockedAtCommit(int table, qint64 key) { m_rowLocks.erase({table, key}); }
    // The texts lockRowReading() sends, for prepare().
    QStringList rowLockStatements();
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
    // The version of the server's functions (pg_server_setup.h), 0 where there are none.
    int functionsVersion() {
        ensureConnected();
        return m_functionsVersion;
    }
    // Reads all of that again (after the server has been set up).
    void readLoginMode();

    // A row of `table` that this program registered through the server's functions.
    struct OwnRow {
        QByteArray token;   // the secret that names it to the server
        bool held = false;  // this session has its row lock (see the header)
        // While it is held and `known`: the row as the server last returned it to this program,
        // every column in the table's order, or none when the row is gone.
        bool known = false;
        std::optional<QVector<QVariant>> row;
        void forget() {
            known = false;
            row.reset();
        }
    };
    OwnRow& keepOwnRow(int table, qint64 id, const QByteArray& token);
    OwnRow* ownRow(int table, qint64 id);
    const QByteArray* ownRowToken(int table, qint64 id) const;
    // The ids of the rows of `table` that this program registered; ascending.
    QList<qint64> ownRows(int table) const;
    // Takes a held own row's lock for a view, which needs no round trip; false when another view
    // of this program has it.
    bool lockHeldRow(int table, qint64 id);
    // Lets the locks of the held own rows of `table` that no view has locked go.
    void releaseHeldRows(int table);

    // The service as libpq resolved it when this session last connected.
    const ServiceSettings& settings() const { return m_settings; }
    // libpq's SCRAM verifier of `password` for `login`, for ALTER ROLE ... PASSWORD: the
    // password itself never goes to the server.
    QByteArray passwordVerifier(const QString& login, const QString& password);
    // Round trips to the server so far, and the statements sent in them, for the benchmarks.
    qint64 roundTrips() const { return m_roundTrips; }
    qint64 statements() const { return m_statements; }

    // The value of column `column` of `row` as the field type `type` reads it.
    static QVariant value(const PgResult& result, int row, int column, FieldType type);

private:
    explicit PgSession(QString service);
    void connect();
    void ensureConnected();
    // Throws the engine's error for the last failure, with `why` (libpq's message of the
    // connection when empty).
    [[noreturn]] void fail(const QString& tableName, const QString& why = QString());
    // Sends `statements` in one round trip (libpq's pipeline mode): a Parse for each one not
    // prepared yet on this connection, and when `execute` each one's execution as a
    // transaction of its own; returns the executions' results in order.
    // When `failure` is given, a statement that fails does not throw: its result is in the
    // list, and *failure gets the first failure's message (empty when none failed).
    std::vector<PgResult> pipeline(const QList<PgStatement>& statements, bool execute,
                                   const QString& tableName, QString* failure = nullptr);
    // The statements a guarded login works with, prepared with the connection.
    QStringList guardedStatements() const;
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
    // The statement of lockCall and its values.
    PgStatement lockStatement(LockCall call, int table, qint64 id) const;
    static bool lockAnswer(const PgResult& r);

    QString m_service;
    pg_conn* m_conn = nullptr;
    std::map<QString, QByteArray> m_prepared;     // SQL text -> statement name, this connection
    qint64 m_statementNames = 0;                  // names given on this connection
    std::map<int, int> m_openTables;              // table -> views of this program holding it open
    std::set<std::pair<int, qint64>> m_rowLocks;  // rows a view of this program has locked
    std::map<std::pair<int, qint64>, OwnRow> m_ownRows;  // (table, Id)
    QByteArray m_lastState;
    ServiceSettings m_settings;
    bool m_serverFunctions = false;
    bool m_guarded = false;
    int m_functionsVersion = 0;
    bool m_candidateFunctions = false;  // the login may run the candidate's functions
    qint64 m_roundTrips = 0;
    qint64 m_statements = 0;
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
