// The locks of a session (pg_session.h): the statements that take and drop them, a view's
// row lock with its read and with its write, and the rows this program registered and holds.
#include "database/error.h"
#include "database/field.h"
#include "database/storage/server/pg_candidate.h"
#include "database/storage/server/pg_library.h"
#include "database/storage/server/pg_session.h"

namespace zachet::db {

namespace {

// The server's functions through which a guarded login takes its locks.
const char kOpenShared[] = "SELECT zachet_open($1::int4)";
const char kCloseShared[] = "SELECT zachet_close($1::int4)";
const char kLockOwnRow[] = "SELECT zachet_lock_row($1::int4, $2::int4, $3)";
const char kUnlockOwnRow[] = "SELECT zachet_unlock_row($1::int4, $2::int4)";

}  // namespace

// The two table functions come first for any guarded login; the candidate's statements follow only
// where the login may run them, since preparing a text also asks the server to accept it.
QStringList PgSession::guardedStatements() const {
    QStringList sqls{QLatin1String(kOpenShared), QLatin1String(kCloseShared)};
    if (m_candidateFunctions) sqls << candidateStatements();
    return sqls;
}

PgStatement PgSession::lockStatement(LockCall call, int table, qint64 id) const {
    const bool row = call == LockCall::LockRow || call == LockCall::UnlockRow;
    const PgParam number{QVariant(table), FieldType::Integer};
    const PgParam rowId{QVariant(id), FieldType::Integer};
    // The exclusive table calls stay out of this branch, so even a guarded login sends them as
    // plain advisory locks, built further down.
    if (m_guarded && call != LockCall::Exclusive && call != LockCall::UnlockExclusive) {
        // The server's functions take the lock as the tables' owner, or refuse.
        const QByteArray* token = row ? ownRowToken(table, id) : nullptr;
        switch (call) {
            case LockCall::OpenShared: return {QLatin1String(kOpenShared), {number}};
            case LockCall::CloseShared: return {QLatin1String(kCloseShared), {number}};
            case LockCall::LockRow:
                // For a row this session has no token for, the third parameter goes as SQL NULL
                // and the statement's text stays the same, so one prepared statement serves both
                // cases.
                return {QLatin1String(kLockOwnRow),
                        {number, rowId,
                         PgParam{token ? QVariant(QString::fromLatin1(*token)) : QVariant(),
                                 FieldType::Text}}};
            default: return {QLatin1String(kUnlockOwnRow), {number, rowId}};
        }
    }
    // The first key carries both the kind of lock and the table: a row of table 2 gives 0x5A430200
    // + 2 = 0x5A430202, while table 2 itself gives 0x5A430102. A table lock's second key is 0.
    const PgParam key{QVariant((row ? kRowSpace : kTableSpace) + table), FieldType::Integer};
    const PgParam second = row ? rowId : PgParam{QVariant(0), FieldType::Integer};
    const char* sql = nullptr;
    switch (call) {
        case LockCall::OpenShared:
            sql = "SELECT pg_try_advisory_lock_shared($1::int4, $2::int4)";
            break;
        case LockCall::CloseShared:
            sql = "SELECT pg_advisory_unlock_shared($1::int4, $2::int4)";
            break;
        case LockCall::Exclusive:
        // The try form answers at once instead of waiting for the other holder, so a conflict
        // comes back as false.
        case LockCall::LockRow: sql = "SELECT pg_try_advisory_lock($1::int4, $2::int4)"; break;
        default: sql = "SELECT pg_advisory_unlock($1::int4, $2::int4)"; break;
    }
    return {QLatin1String(sql), {key, second}};
}

bool PgSession::lockAnswer(const PgResult& r) {
    // Anything but exactly one row counts as a refusal, so a lock is never assumed without an
    // answer.
    const QByteArray answer = r.rows() == 1 ? r.text(0, 0) : QByteArray("f");
    return answer == "t" || answer.isEmpty();  // unlock functions return void
}

bool PgSession::lockCall(LockCall call, int table, qint64 id) {
    const PgStatement s = lockStatement(call, table, id);
    const bool got = lockAnswer(run(s.sql, s.params));
    if (call == LockCall::LockRow || call == LockCall::UnlockRow)
        if (OwnRow* own = ownRow(table, id)) {
            // An unlock clears the flag whatever the server answered, and so does a refused lock.
            // The remembered row is dropped even when the lock was had, because others may have
            // written the row while it was not held.
            own->held = call == LockCall::LockRow && got;
            own->forget();
        }
    return got;
}

QStringList PgSession::rowLockStatements() {
    ensureConnected();
    // Table 1 and key 0 are only placeholders: they travel as parameters, and the text is the same
    // for every table and key.
    return {lockStatement(LockCall::LockRow, 1, 0).sql};
}

bool PgSession::openTable(int table) {
    ensureConnected();
    int& count = m_openTables[table];
    // Only the first local view asks the server; later ones just raise the count. A refusal leaves
    // an entry of 0, which closeTable() and isOpenHere() treat as not open.
    if (count == 0 && !lockCall(LockCall::OpenShared, table)) return false;
    ++count;
    return true;
}

void PgSession::closeTable(int table) {
    auto it = m_openTables.find(table);
    if (it == m_openTables.end() || it->second == 0) return;
    // The count drops before the connection is looked at, so a view closed after a lost connection
    // is not counted as open any more. Only the last view to close sends the unlock.
    if (--it->second > 0 || !m_conn || libpq().PQstatus(m_conn) != CONNECTION_OK) return;
    lockCall(LockCall::CloseShared, table);
    // The server's function lets the held rows of the table go with it.
    if (m_guarded)
        for (auto& [key, own] : m_ownRows)
            if (key.first == table) {
                own.held = false;
                own.forget();
            }
}

bool PgSession::isOpenHere(int table) const {
    const auto it = m_openTables.find(table);
    return it != m_openTables.end() && it->second > 0;
}

bool PgSession::lockTableExclusive(int table) {
    ensureConnected();
    // The server would grant the exclusive lock over this session's own shared one, so the local
    // count has to refuse it.
    if (isOpenHere(table)) return false;
    return lockCall(LockCall::Exclusive, table);
}

void PgSession::unlockTableExclusive(int table) {
    // On a lost connection the lock went with the old session, and running the unlock would
    // reconnect just to drop a lock the new session does not have.
    if (m_conn && libpq().PQstatus(m_conn) == CONNECTION_OK)
        lockCall(LockCall::UnlockExclusive, table);
}

bool PgSession::tableInUse(int table) {
    ensureConnected();
    if (isOpenHere(table)) return true;
    if (m_guarded) {
        // The examiner's: the function tries the exclusive hold for its one statement.
        const PgResult r = run(QStringLiteral("SELECT zachet_in_use($1)"),
                               {PgParam{QVariant(table), FieldType::Integer}});
        return r.text(0, 0) == "t";
    }
    // The exclusive lock is only a probe: it fails if any other session has the table open or
    // locked, and it is dropped at once when it succeeds.
    if (!lockCall(LockCall::Exclusive, table)) return true;
    lockCall(LockCall::UnlockExclusive, table);
    return false;
}

namespace {

void checkRowKey(qint64 key) {
    // The server's second lock key is a signed 32-bit number, so 2147483647 still passes and
    // 2147483648 throws before anything is sent.
    if (key < 0 || key > 0x7fffffff)
        throwEngineError(
            QStringLiteral("Row %1 cannot be locked: its key is out of range").arg(key));
}

}  // namespace

bool PgSession::lockRow(int table, qint64 key) {
    ensureConnected();
    checkRowKey(key);
    if (m_rowLocks.count({table, key})) return false;  // another view of this program has it
    // The session already has this lock on the server, so only the local claim of the view is
    // recorded.
    if (const OwnRow* own = ownRow(table, key); own && own->held) return lockHeldRow(table, key);
    if (!lockCall(LockCall::LockRow, table, key)) return false;
    m_rowLocks.insert({table, key});
    return true;
}

bool PgSession::lockRowReading(int table, qint64 key, const PgStatement& read, PgResult& row,
                               const QString& tableName) {
    ensureConnected();
    checkRowKey(key);
    if (m_rowLocks.count({table, key})) return false;
    QString failure;
    // The order matters: the read is a transaction of its own after the lock's, so it sees what
    // the previous holder committed.
    std::vector<PgResult> results =
        pipeline({lockStatement(LockCall::LockRow, table, key), read}, true, tableName, &failure);
    const bool got = lockAnswer(results[0]);
    if (!failure.isEmpty()) {
        // A read that failed (a table locked in psql past lock_timeout) leaves no lock behind.
        const QByteArray state = m_lastState;
        // This unlock is a statement too and may overwrite the SQLSTATE, so the read's state is
        // saved before it and put back for the caller.
        if (got) lockCall(LockCall::UnlockRow, table, key);
        m_lastState = state;
        fail(tableName, failure);
    }
    // The read has run even when the lock was refused; its result is dropped and `row` stays as
    // the caller passed it.
    if (!got) return false;
    m_rowLocks.insert({table, key});
    row = std::move(results[1]);
    return true;
}

QString PgSession::unlockAtCommit(int table, qint64 key, QList<PgParam>& params) {
    ensureConnected();
    // The new values are numbered after those already in `params`: with the two of an update,
    // first is 3 and the expression uses $3 and $4.
    const int first = int(params.size()) + 1;
    if (m_guarded) {
        // The function holds the key for the rest of the transaction as it lets it go.
        if (m_functionsVersion < kFunctionsVersion) return QString();
        params << PgParam{QVariant(table), FieldType::Integer}
               << PgParam{QVariant(key), FieldType::Integer};
        return QStringLiteral("zachet_unlock_row($%1::int4, $%2::int4)").arg(first).arg(first + 1);
    }
    // A transaction's hold on the key keeps it until the commit, after the session's goes.
    params << PgParam{QVariant(kRowSpace + table), FieldType::Integer}
           << PgParam{QVariant(key), FieldType::Integer};
    // CASE fixes the order: the transaction's lock is taken first, which succeeds beside the
    // session's own, and only then does the session's go. Swapped, another program could take the
    // key before the commit.
    return QStringLiteral(
               "CASE WHEN pg_try_advisory_xact_lock($%1::int4, $%2::int4) THEN "
               "pg_advisory_unlock($%1::int4, $%2::int4) END")
        .arg(first)
        .arg(first + 1);
}

void PgSession::unlockRow(int table, qint64 key) {
    // A key that is not in the set sends nothing, so a view may call this after unlockedAtCommit()
    // has already removed it.
    if (!m_rowLocks.erase({table, key})) return;
    if (const OwnRow* own = ownRow(table, key); own && own->held) return;  // kept (header)
    if (m_conn && libpq().PQstatus(m_conn) == CONNECTION_OK)
        lockCall(LockCall::UnlockRow, table, key);
}

PgSession::OwnRow& PgSession::keepOwnRow(int table, qint64 id, const QByteArray& token) {
    // Registering the same row again replaces its token but leaves the held flag and the
    // remembered row as they were.
    OwnRow& own = m_ownRows[{table, id}];
    own.token = token;
    return own;
}

PgSession::OwnRow* PgSession::ownRow(int table, qint64 id) {
    const auto it = m_ownRows.find({table, id});
    return it == m_ownRows.end() ? nullptr : &it->second;
}

const QByteArray* PgSession::ownRowToken(int table, qint64 id) const {
    const auto it = m_ownRows.find({table, id});
    return it == m_ownRows.end() ? nullptr : &it->second.token;
}

QList<qint64> PgSession::ownRows(int table) const {
    QList<qint64> ids;
    // The map is ordered by table, then id, so the table's rows lie together from this point and
    // come out ascending.
    for (auto it = m_ownRows.lower_bound({table, 0});
         it != m_ownRows.end() && it->first.first == table; ++it)
        ids << it->first.second;
    return ids;
}

bool PgSession::lockHeldRow(int table, qint64 id) { return m_rowLocks.insert({table, id}).second; }

void PgSession::releaseHeldRows(int table) {
    // lockCall() clears the flag in this same map entry but adds and removes none, so the loop
    // stays valid.
    for (auto& [key, own] : m_ownRows)
        if (key.first == table && own.held && !m_rowLocks.count(key))
            lockCall(LockCall::UnlockRow, table, key.second);
}

}  // namespace zachet::db
