// One program's connection to a PostgreSQL server, shared by every table of one service.
//
// The server is named by a libpq service (pg_service.conf: host, port, dbname, user, sslmode);
// a password comes only from libpq's password file. No value is ever spliced into a statement's
// text. How a statement goes to the server:
//
//   run()       the statements with values (every read and write of a row, a count, a look into
//               the catalogue): prepared once per connection (PQprepare), then executed with
//               their values as parameters (PQexecPrepared)
//   tryLock()   the advisory lock functions: sent with their two keys as parameters, unprepared
//               (PQexecParams)
//   execute()   texts without values, sent as they are (PQexec): the session's settings,
//               BEGIN, COMMIT and ROLLBACK, CREATE TABLE, the roles' rights, and the GRANT of
//               a role to a login whose name the server itself has quoted (quote_ident)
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
// A lost connection fails the operation with a message naming the server; the next operation
// reconnects, takes the shared table locks of the views still open again, and goes on. A row
// lock the server dropped is taken again by the next Edit.
#pragma once

#include "database/engine_private.h"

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

    // The value of column `column` of `row` as the field type `type` reads it.
    static QVariant value(const PgResult& result, int row, int column, FieldType type);

private:
    explicit PgSession(QString service);
    void connect();
    void ensureConnected();
    [[noreturn]] void fail(const QString& tableName);
    bool tryLock(const char* function, int classId, qint64 objId);

    QString m_service;
    pg_conn* m_conn = nullptr;
    std::map<QString, QByteArray> m_prepared;  // SQL text -> statement name, this connection
    std::map<int, int> m_openTables;           // table -> views of this program holding it open
    std::set<std::pair<int, qint64>> m_rowLocks;
    QByteArray m_lastState;
};

}  // namespace zachet::db
