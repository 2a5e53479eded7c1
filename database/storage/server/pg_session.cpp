#include "database/storage/server/pg_session.h"

#include "database/error.h"
#include "database/field.h"
#include "database/storage/server/pg_library.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <vector>

namespace zachet::db {

namespace {

const char* const kKeywords[] = {"service",
                                 "options",
                                 "keepalives",
                                 "keepalives_idle",
                                 "keepalives_interval",
                                 "keepalives_count",
                                 "tcp_user_timeout",
                                 "connect_timeout",
                                 "application_name",
                                 "client_encoding",
                                 nullptr};

// What the server offers and what this login may do: the classroom's functions, and whether it
// may write the results journal itself (the tables' owner) or must go through them.
const char kLoginMode[] =
    "SELECT to_regproc('zachet_version') IS NOT NULL, "
    "COALESCE(has_table_privilege(to_regclass('test'), 'INSERT'), true)";

QByteArray paramText(const PgParam& p) {
    switch (p.type) {
        case FieldType::Number: return QByteArray::number(p.value.toDouble(), 'g', 17);
        case FieldType::AutoInc:
        case FieldType::Integer: return QByteArray::number(p.value.toLongLong());
        case FieldType::Date: return p.value.toDate().toString(Qt::ISODate).toUtf8();
        case FieldType::Text:
        case FieldType::Memo: return p.value.toString().toUtf8();
    }
    return {};
}

std::map<QString, std::weak_ptr<PgSession>>& sessions() {
    static std::map<QString, std::weak_ptr<PgSession>> all;
    return all;
}

}  // namespace

// --- PgResult ----------------------------------------------------------------------------------

PgResult::~PgResult() {
    if (m_result) libpq().PQclear(m_result);
}

PgResult& PgResult::operator=(PgResult&& o) noexcept {
    std::swap(m_result, o.m_result);
    return *this;
}

int PgResult::rows() const { return m_result ? libpq().PQntuples(m_result) : 0; }

bool PgResult::isNull(int row, int column) const {
    return libpq().PQgetisnull(m_result, row, column) != 0;
}

QByteArray PgResult::text(int row, int column) const {
    return QByteArray(libpq().PQgetvalue(m_result, row, column),
                      libpq().PQgetlength(m_result, row, column));
}

qint64 PgResult::affected() const { return QByteArray(libpq().PQcmdTuples(m_result)).toLongLong(); }

// --- PgSession ---------------------------------------------------------------------------------

std::shared_ptr<PgSession> PgSession::forService(const QString& service) {
    std::weak_ptr<PgSession>& kept = sessions()[service];
    if (auto session = kept.lock()) return session;
    std::shared_ptr<PgSession> session(new PgSession(service));
    kept = session;
    return session;
}

PgSession::PgSession(QString service) : m_service(std::move(service)) { connect(); }

PgSession::~PgSession() {
    if (m_conn) libpq().PQfinish(m_conn);
}

void PgSession::connect() {
    if (m_conn) libpq().PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear();
    m_settings = checkedService(m_service);  // refuses before any packet is sent
    const QByteArray service = m_service.toUtf8();
    const QByteArray options = sessionOptions(m_settings);
    // "zachet <program> <pid>": who holds what, for a teacher looking at pg_stat_activity.
    const QByteArray application = QStringLiteral("zachet %1 %2")
                                       .arg(QCoreApplication::applicationName())
                                       .arg(QCoreApplication::applicationPid())
                                       .toUtf8()
                                       .left(63);
    // Keepalives as the server's settings in the options (see pg_service_check.cpp).
    const char* const values[] = {service.constData(),
                                  options.constData(),
                                  "1",
                                  "10",
                                  "5",
                                  "3",
                                  "25000",
                                  "10",
                                  application.constData(),
                                  "UTF8",
                                  nullptr};
    m_conn = libpq().PQconnectdbParams(kKeywords, values, 0);
    if (libpq().PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(libpq().PQerrorMessage(m_conn))
                                .trimmed()
                                .section(QLatin1Char('\n'), 0, 0);
        libpq().PQfinish(m_conn);
        m_conn = nullptr;
        throwEngineError(QStringLiteral("Cannot connect to the database server of service '%1': %2")
                             .arg(m_service, why));
    }
    if (m_settings.overNetwork && !isSocketHost(QString::fromUtf8(libpq().PQhost(m_conn))) &&
        !libpq().PQsslInUse(m_conn)) {
        libpq().PQfinish(m_conn);
        m_conn = nullptr;
        throwEngineError(QStringLiteral("Cannot connect to the database server of service '%1': "
                                        "the connection is not encrypted (sslmode=verify-full)")
                             .arg(m_service));
    }
    readLoginMode();
    // Views of this program that were open when the connection broke hold their tables again;
    // a row lock that cannot be had again is dropped, and the next write takes it anew.
    for (const auto& [table, count] : m_openTables)
        if (count > 0) lockCall(LockCall::OpenShared, table);
    for (auto it = m_rowLocks.begin(); it != m_rowLocks.end();)
        it = lockCall(LockCall::LockRow, it->first, it->second) ? std::next(it)
                                                                : m_rowLocks.erase(it);
}

void PgSession::readLoginMode() {
    if (!m_conn) ensureConnected();
    const PgResult mode = run(QString::fromLatin1(kLoginMode));
    m_serverFunctions = mode.text(0, 0) == "t";
    m_guarded = m_serverFunctions && mode.text(0, 1) != "t";
}

void PgSession::ensureConnected() {
    if (!m_conn || libpq().PQstatus(m_conn) != CONNECTION_OK) connect();
}

void PgSession::fail(const QString& tableName) {
    // libpq's text may run over several lines: its first says what happened.
    const QString why = QString::fromUtf8(libpq().PQerrorMessage(m_conn))
                            .trimmed()
                            .section(QLatin1Char('\n'), 0, 0);
    if (libpq().PQstatus(m_conn) != CONNECTION_OK)
        throwEngineError(
            QStringLiteral("The connection to the database server of service '%1' was lost (%2); "
                           "what was saved before is kept. Try again")
                .arg(m_service, why));
    if (m_lastState == "55P03")  // lock_timeout: some session holds a lock on what this needs
        throwEngineError(QStringLiteral("%1 on server '%2' is locked by another session; try again")
                             .arg(tableName.isEmpty() ? QStringLiteral("A table")
                                                      : QStringLiteral("Table '%1'").arg(tableName),
                                  m_service));
    if (tableName.isEmpty())
        throwEngineError(QStringLiteral("Database server '%1': %2").arg(m_service, why));
    throwEngineError(
        QStringLiteral("Table '%1' on server '%2': %3").arg(tableName, m_service, why));
}

PgResult PgSession::run(const QString& sql, const QList<PgParam>& params,
                        const QString& tableName) {
    ensureConnected();
    m_lastState.clear();
    auto name = m_prepared.find(sql);
    if (name == m_prepared.end()) {
        const QByteArray id = "zachet_" + QByteArray::number(qulonglong(m_prepared.size() + 1));
        PGresult* made = libpq().PQprepare(m_conn, id.constData(), sql.toUtf8().constData(),
                                           int(params.size()), nullptr);
        const bool prepared = made && libpq().PQresultStatus(made) == PGRES_COMMAND_OK;
        if (!prepared && made) m_lastState = libpq().PQresultErrorField(made, PG_DIAG_SQLSTATE);
        libpq().PQclear(made);
        ++m_roundTrips;
        if (!prepared) fail(tableName);
        name = m_prepared.emplace(sql, id).first;
    }
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(size_t(params.size()));
    for (const PgParam& p : params) {
        if (p.value.isNull() || !p.value.isValid()) {
            values.push_back(nullptr);
            continue;
        }
        texts.push_back(paramText(p));
        values.push_back(texts.back().constData());
    }
    PGresult* raw = libpq().PQexecPrepared(m_conn, name->second.constData(), int(values.size()),
                                           values.data(), nullptr, nullptr, 0);
    ++m_roundTrips;
    const ExecStatusType status = raw ? libpq().PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (raw) m_lastState = libpq().PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        libpq().PQclear(raw);
        // A statement the server no longer knows (a reset connection) is prepared afresh.
        if (m_lastState == "26000") m_prepared.erase(sql);
        fail(tableName);
    }
    return PgResult(raw);
}

void PgSession::execute(const QString& sql, const QString& tableName) {
    ensureConnected();
    m_lastState.clear();
    PGresult* raw = libpq().PQexec(m_conn, sql.toUtf8().constData());
    ++m_roundTrips;
    const ExecStatusType status = raw ? libpq().PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (raw) m_lastState = libpq().PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        libpq().PQclear(raw);
        fail(tableName);
    }
    libpq().PQclear(raw);
}

bool PgSession::lockCall(LockCall call, int table, qint64 id) {
    m_lastState.clear();
    const bool row = call == LockCall::LockRow || call == LockCall::UnlockRow;
    const QByteArray key = QByteArray::number((row ? kRowSpace : kTableSpace) + table);
    const QByteArray number = QByteArray::number(table), rowId = QByteArray::number(id);
    const QByteArray* token = row ? ownRowToken(table, id) : nullptr;
    const char* sql = nullptr;
    std::vector<const char*> values;
    if (m_guarded && call != LockCall::Exclusive && call != LockCall::UnlockExclusive) {
        // The server's functions take the lock as the tables' owner, or refuse.
        switch (call) {
            case LockCall::OpenShared: sql = "SELECT zachet_open($1::int4)"; break;
            case LockCall::CloseShared: sql = "SELECT zachet_close($1::int4)"; break;
            case LockCall::LockRow: sql = "SELECT zachet_lock_row($1::int4, $2::int4, $3)"; break;
            default: sql = "SELECT zachet_unlock_row($1::int4, $2::int4)"; break;
        }
        values = {number.constData(), rowId.constData(), token ? token->constData() : nullptr};
    } else {
        switch (call) {
            case LockCall::OpenShared:
                sql = "SELECT pg_try_advisory_lock_shared($1::int4, $2::int4)";
                break;
            case LockCall::CloseShared:
                sql = "SELECT pg_advisory_unlock_shared($1::int4, $2::int4)";
                break;
            case LockCall::Exclusive:
            case LockCall::LockRow: sql = "SELECT pg_try_advisory_lock($1::int4, $2::int4)"; break;
            default: sql = "SELECT pg_advisory_unlock($1::int4, $2::int4)"; break;
        }
        values = {key.constData(), row ? rowId.constData() : "0"};
    }
    const int count =
        int(std::count_if(sql, sql + std::strlen(sql), [](char c) { return c == '$'; }));
    PGresult* raw =
        libpq().PQexecParams(m_conn, sql, count, nullptr, values.data(), nullptr, nullptr, 0);
    ++m_roundTrips;
    if (raw && libpq().PQresultStatus(raw) != PGRES_TUPLES_OK) {
        m_lastState = libpq().PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        libpq().PQclear(raw);
        fail(QString());
    }
    const PgResult r(raw);
    if (r.rows() != 1) fail(QString());
    const QByteArray answer = r.text(0, 0);
    return answer == "t" || answer.isEmpty();  // unlock functions return void
}

bool PgSession::openTable(int table) {
    ensureConnected();
    int& count = m_openTables[table];
    if (count == 0 && !lockCall(LockCall::OpenShared, table)) return false;
    ++count;
    return true;
}

void PgSession::closeTable(int table) {
    auto it = m_openTables.find(table);
    if (it == m_openTables.end() || it->second == 0) return;
    if (--it->second == 0 && m_conn && libpq().PQstatus(m_conn) == CONNECTION_OK)
        lockCall(LockCall::CloseShared, table);
}

bool PgSession::isOpenHere(int table) const {
    const auto it = m_openTables.find(table);
    return it != m_openTables.end() && it->second > 0;
}

bool PgSession::lockTableExclusive(int table) {
    ensureConnected();
    if (isOpenHere(table)) return false;
    return lockCall(LockCall::Exclusive, table);
}

void PgSession::unlockTableExclusive(int table) {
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
    if (!lockCall(LockCall::Exclusive, table)) return true;
    lockCall(LockCall::UnlockExclusive, table);
    return false;
}

bool PgSession::lockRow(int table, qint64 key) {
    ensureConnected();
    if (key < 0 || key > 0x7fffffff)
        throwEngineError(
            QStringLiteral("Row %1 cannot be locked: its key is out of range").arg(key));
    if (m_rowLocks.count({table, key})) return false;  // another view of this program has it
    if (!lockCall(LockCall::LockRow, table, key)) return false;
    m_rowLocks.insert({table, key});
    return true;
}

void PgSession::unlockRow(int table, qint64 key) {
    if (!m_rowLocks.erase({table, key})) return;
    if (m_conn && libpq().PQstatus(m_conn) == CONNECTION_OK)
        lockCall(LockCall::UnlockRow, table, key);
}

const QByteArray* PgSession::ownRowToken(int table, qint64 id) const {
    const auto it = m_ownRows.find({table, id});
    return it == m_ownRows.end() ? nullptr : &it->second;
}

QList<qint64> PgSession::ownRows(int table) const {
    QList<qint64> ids;
    for (auto it = m_ownRows.lower_bound({table, 0});
         it != m_ownRows.end() && it->first.first == table; ++it)
        ids << it->first.second;
    return ids;
}

QByteArray PgSession::passwordVerifier(const QString& login, const QString& password) {
    ensureConnected();
    char* made = libpq().PQencryptPasswordConn(m_conn, password.toUtf8().constData(),
                                               login.toUtf8().constData(), "scram-sha-256");
    if (!made) fail(QString());
    const QByteArray verifier(made);
    libpq().PQfreemem(made);
    return verifier;
}

PgTransaction::PgTransaction(PgSession& session, const QString& tableName)
    : m_session(session), m_table(tableName) {
    m_session.execute(QStringLiteral("BEGIN"), m_table);
}

PgTransaction::~PgTransaction() {
    if (m_done) return;
    try {
        m_session.execute(QStringLiteral("ROLLBACK"), m_table);
    } catch (const DatabaseError&) {}
}

void PgTransaction::commit() {
    m_session.execute(QStringLiteral("COMMIT"), m_table);
    m_done = true;
}

QVariant PgSession::value(const PgResult& result, int row, int column, FieldType type) {
    if (result.isNull(row, column)) return QVariant();
    const QByteArray text = result.text(row, column);
    switch (type) {
        case FieldType::Number: return QVariant(text.toDouble());
        case FieldType::AutoInc:
        case FieldType::Integer: return QVariant(text.toLongLong());
        case FieldType::Text:
        case FieldType::Memo: return QVariant(QString::fromUtf8(text));
        case FieldType::Date: {
            const QDate d = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
            return d.isValid() ? QVariant(d) : QVariant();
        }
    }
    return QVariant();
}

}  // namespace zachet::db
