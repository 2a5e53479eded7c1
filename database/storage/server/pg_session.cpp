#include "database/storage/server/pg_session.h"

#include "database/error.h"
#include "database/field.h"
#include "database/storage/server/pg_library.h"

#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <vector>

namespace zachet::db {

namespace {

// Advisory lock key spaces of the engine (the first key of the two-key form); the table number
// is added to each.
constexpr int kTableSpace = 0x5A430100;
constexpr int kRowSpace = 0x5A430200;

// A client that vanishes (power cut, cable) is noticed by the server within about
// idle + interval * count = 10 + 5 * 3 = 25 s, and its locks are dropped; tcp_user_timeout
// bounds unacknowledged writes the same way. Both sides are set: libpq's for the client, the
// server's settings for the session.
const char* const kKeywords[] = {"service",          "keepalives",
                                 "keepalives_idle",  "keepalives_interval",
                                 "keepalives_count", "tcp_user_timeout",
                                 "connect_timeout",  "application_name",
                                 "client_encoding",  nullptr};

const char kSessionSetup[] =
    "SET synchronous_commit = on; SET DateStyle = ISO; SET extra_float_digits = 1;"
    "SET tcp_keepalives_idle = 10; SET tcp_keepalives_interval = 5;"
    "SET tcp_keepalives_count = 3; SET tcp_user_timeout = 25000";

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
    m_prepared.clear();
    const QByteArray service = m_service.toUtf8();
    // "zachet <program> <pid>": who holds what, for a teacher looking at pg_stat_activity.
    const QByteArray application = QStringLiteral("zachet %1 %2")
                                       .arg(QCoreApplication::applicationName())
                                       .arg(QCoreApplication::applicationPid())
                                       .toUtf8()
                                       .left(63);
    const char* const values[] = {service.constData(),     "1",    "10",   "5", "3", "25000", "10",
                                  application.constData(), "UTF8", nullptr};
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
    PGresult* setup = libpq().PQexec(m_conn, kSessionSetup);
    const bool ready = setup && libpq().PQresultStatus(setup) == PGRES_COMMAND_OK;
    libpq().PQclear(setup);
    if (!ready) fail(QString());
    // Views of this program that were open when the connection broke hold their tables again;
    // a row lock that cannot be had again is dropped, and the next write takes it anew.
    for (const auto& [table, count] : m_openTables)
        if (count > 0) tryLock("pg_try_advisory_lock_shared", kTableSpace + table, 0);
    for (auto it = m_rowLocks.begin(); it != m_rowLocks.end();)
        it = tryLock("pg_try_advisory_lock", kRowSpace + it->first, it->second)
                 ? std::next(it)
                 : m_rowLocks.erase(it);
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
    const ExecStatusType status = raw ? libpq().PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (raw) m_lastState = libpq().PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        libpq().PQclear(raw);
        fail(tableName);
    }
    libpq().PQclear(raw);
}

bool PgSession::tryLock(const char* function, int classId, qint64 objId) {
    const QByteArray sql = QByteArray("SELECT ") + function + "($1::int4, $2::int4)";
    const QByteArray a = QByteArray::number(classId), b = QByteArray::number(objId);
    const char* values[] = {a.constData(), b.constData()};
    PgResult r(
        libpq().PQexecParams(m_conn, sql.constData(), 2, nullptr, values, nullptr, nullptr, 0));
    if (r.rows() != 1) fail(QString());
    const QByteArray answer = r.text(0, 0);
    return answer == "t" || answer.isEmpty();  // unlock functions return void
}

bool PgSession::openTable(int table) {
    ensureConnected();
    int& count = m_openTables[table];
    if (count == 0 && !tryLock("pg_try_advisory_lock_shared", kTableSpace + table, 0)) return false;
    ++count;
    return true;
}

void PgSession::closeTable(int table) {
    auto it = m_openTables.find(table);
    if (it == m_openTables.end() || it->second == 0) return;
    if (--it->second == 0 && m_conn && libpq().PQstatus(m_conn) == CONNECTION_OK)
        tryLock("pg_advisory_unlock_shared", kTableSpace + table, 0);
}

bool PgSession::isOpenHere(int table) const {
    const auto it = m_openTables.find(table);
    return it != m_openTables.end() && it->second > 0;
}

bool PgSession::lockTableExclusive(int table) {
    ensureConnected();
    if (isOpenHere(table)) return false;
    return tryLock("pg_try_advisory_lock", kTableSpace + table, 0);
}

void PgSession::unlockTableExclusive(int table) {
    if (m_conn && libpq().PQstatus(m_conn) == CONNECTION_OK)
        tryLock("pg_advisory_unlock", kTableSpace + table, 0);
}

bool PgSession::lockRow(int table, qint64 key) {
    ensureConnected();
    if (key < 0 || key > 0x7fffffff)
        throwEngineError(
            QStringLiteral("Row %1 cannot be locked: its key is out of range").arg(key));
    if (m_rowLocks.count({table, key})) return false;  // another view of this program has it
    if (!tryLock("pg_try_advisory_lock", kRowSpace + table, key)) return false;
    m_rowLocks.insert({table, key});
    return true;
}

void PgSession::unlockRow(int table, qint64 key) {
    if (!m_rowLocks.erase({table, key})) return;
    if (m_conn && libpq().PQstatus(m_conn) == CONNECTION_OK)
        tryLock("pg_advisory_unlock", kRowSpace + table, key);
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
