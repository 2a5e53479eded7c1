/*
 * Keeps one live libpq connection per service name and turns its raw results and failures into Qt
 * values and engine exceptions. Callers get the shared session from forService(); each statement
 * then passes ensureConnected(), which rebuilds a broken connection and with it the prepared
 * statements, table holds and row locks this program had. Parameterised SQL goes through run() or
 * pipeline(), which share the map of prepared statements, while plain SQL such as BEGIN goes
 * through execute(). Statements that fail end in fail(), which words the error from the
 * connection's state and the last SQLSTATE.
 */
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

// Matched by position with `values` in connect(): the fourth entry, keepalives_idle, gets the
// fourth value, "10". Both arrays must change together and end in a null, which is how libpq finds
// their end.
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

// What the server offers and what this login may do: the classroom's functions and their
// version ("SELECT 3"), whether the login may write the results journal itself (the tables'
// owner) or must go through them, and whether it may run the candidate's functions.
const char kLoginMode[] =
    "SELECT to_regproc('zachet_version') IS NOT NULL, "
    "COALESCE(has_table_privilege(to_regclass('test'), 'INSERT'), true), "
    "COALESCE((SELECT prosrc FROM pg_proc WHERE oid = to_regproc('zachet_version')), ''), "
    "COALESCE(has_function_privilege(to_regprocedure('zachet_take_row(integer, text)'), "
    "'EXECUTE'), false)";

// Numbers are written with 17 significant digits, enough for any double to come back unchanged:
// 0.1 goes out as 0.10000000000000001. Dates go out as ISO text, such as 2024-05-01. Null values
// never get here, as paramTexts() filters them out.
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

// Weak pointers, so the map itself keeps no connection open: a session closes when its last user
// lets it go, and its expired entry stays to be refilled.
std::map<QString, std::weak_ptr<PgSession>>& sessions() {
    static std::map<QString, std::weak_ptr<PgSession>> all;
    return all;
}

}  // namespace

// --- PgResult ----------------------------------------------------------------------------------

PgResult::~PgResult() {
    if (m_result) libpq().PQclear(m_result);
}

// After the swap the old result belongs to `o` and is cleared when `o` is destroyed, so each
// PGresult has one owner and is freed once.
PgResult& PgResult::operator=(PgResult&& o) noexcept {
    std::swap(m_result, o.m_result);
    return *this;
}

int PgResult::rows() const { return m_result ? libpq().PQntuples(m_result) : 0; }

// Needs a real result and a row below rows(). Ask this before text(): libpq gives an empty string
// for SQL NULL too, so text() alone cannot tell the two apart.
bool PgResult::isNull(int row, int column) const {
    return libpq().PQgetisnull(m_result, row, column) != 0;
}

QByteArray PgResult::text(int row, int column) const {
    return QByteArray(libpq().PQgetvalue(m_result, row, column),
                      libpq().PQgetlength(m_result, row, column));
}

// libpq gives the count as text: "3" after an UPDATE of three rows, and an empty string after a
// command that has no count, which becomes 0.
qint64 PgResult::affected() const { return QByteArray(libpq().PQcmdTuples(m_result)).toLongLong(); }

// --- PgSession ---------------------------------------------------------------------------------

std::shared_ptr<PgSession> PgSession::forService(const QString& service) {
    // A reference into the map, so the assignment below fills the entry itself. If the constructor
    // throws, the entry stays empty and the next call tries to connect again.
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

// Serves both the first connection and every reconnection, so it first drops whatever belonged to
// the old server session. On failure m_conn is left null, and the next ensureConnected() starts
// over.
void PgSession::connect() {
    if (m_conn) libpq().PQfinish(m_conn);
    m_conn = nullptr;
    // Prepared statements live in the server session that parsed them. Keeping the old names would
    // make run() execute statements the new session does not know; with the map empty, the
    // numbering can start again from 1 as well.
    m_prepared.clear();
    m_statementNames = 0;
    // The server dropped the old session's locks: a held row is read again under its lock.
    for (auto& [key, own] : m_ownRows) {
        own.held = false;
        own.forget();
    }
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
    // Waits until the connection is made or has failed. Even a failed attempt returns an object
    // that holds the error text, so the message is copied out before PQfinish frees it.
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
    // overNetwork is true if any entry of the service's host list uses TCP, so PQhost is asked
    // which one was really reached: a socket entry of a mixed list may go without TLS.
    if (m_settings.overNetwork && !isSocketHost(QString::fromUtf8(libpq().PQhost(m_conn))) &&
        !libpq().PQsslInUse(m_conn)) {
        libpq().PQfinish(m_conn);
        m_conn = nullptr;
        throwEngineError(QStringLiteral("Cannot connect to the database server of service '%1': "
                                        "the connection is not encrypted (sslmode=verify-full)")
                             .arg(m_service));
    }
    // The login's mode belongs to the server session just opened, so it is read again on every
    // connection, before any lock is taken back.
    readLoginMode();
    // Views of this program that were open when the connection broke hold their tables again;
    // a row lock that cannot be had again is dropped, and the next write takes it anew.
    for (const auto& [table, count] : m_openTables)
        if (count > 0) lockCall(LockCall::OpenShared, table);
    // The iterator moves on by std::next when the lock was had again and by erase's return value
    // when it was not, so removing an entry does not break the loop.
    for (auto it = m_rowLocks.begin(); it != m_rowLocks.end();)
        it = lockCall(LockCall::LockRow, it->first, it->second) ? std::next(it)
                                                                : m_rowLocks.erase(it);
}

void PgSession::readLoginMode() {
    if (!m_conn) ensureConnected();
    const PgResult mode = execute(QString::fromLatin1(kLoginMode));
    // Booleans arrive as the text "t" or "f". A login is guarded when the functions exist and it
    // has no INSERT right on `test`; if that table is missing, the query's COALESCE answers true
    // and the login is not guarded.
    m_serverFunctions = mode.text(0, 0) == "t";
    m_guarded = m_serverFunctions && mode.text(0, 1) != "t";
    const QByteArray version = mode.text(0, 2);
    // The version is read from the function's source text, without calling it: "SELECT 3" loses
    // its first 7 characters and gives 3. Any other text, or no function, gives 0.
    m_functionsVersion = version.startsWith("SELECT ") ? version.mid(7).toInt() : 0;
    m_candidateFunctions = mode.text(0, 3) == "t";
    // Has the guarded statements parsed in one round trip, so that their first use needs no Parse.
    // A server with functions older than kFunctionsVersion is skipped.
    if (m_guarded && m_functionsVersion >= kFunctionsVersion) prepare(guardedStatements());
}

// PQstatus only tells what libpq has already noticed. A connection that broke while idle still
// looks good here: the next statement fails with an exception, is not sent again, and the call
// after it reconnects.
void PgSession::ensureConnected() {
    if (!m_conn || libpq().PQstatus(m_conn) != CONNECTION_OK) connect();
}

void PgSession::fail(const QString& tableName, const QString& message) {
    // libpq's text may run over several lines: its first says what happened.
    const QString why =
        (message.isEmpty() ? QString::fromUtf8(libpq().PQerrorMessage(m_conn)) : message)
            .trimmed()
            .section(QLatin1Char('\n'), 0, 0);
    // Tested first, since a lost connection explains any other error. It also covers a null
    // m_conn, which libpq reports as not OK and which pipeline() leaves behind when it gives a
    // connection up.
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

namespace {

// The texts of `params` as libpq takes them, null where a value is empty: `values` points
// into `texts`.
void paramTexts(const QList<PgParam>& params, std::vector<QByteArray>& texts,
                std::vector<const char*>& values) {
    // Cleared because pipeline() refills the same two vectors for each statement. It may do so as
    // libpq copies the values into its own buffer when they are sent.
    texts.clear();
    values.clear();
    texts.reserve(size_t(params.size()));
    for (const PgParam& p : params) {
        // A null takes a place in `values` but none in `texts`: the parameters 5, null, "a" give
        // two texts and three pointers, the middle one null, which libpq sends as SQL NULL.
        if (p.value.isNull() || !p.value.isValid()) {
            values.push_back(nullptr);
            continue;
        }
        texts.push_back(paramText(p));
        values.push_back(texts.back().constData());
    }
}

// A missing result counts as a failure, and so does a step the server skipped because an earlier
// one in its pipeline failed.
bool succeeded(pg_result* r) {
    const ExecStatusType status = r ? libpq().PQresultStatus(r) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

}  // namespace

// Only the SQL is sent, with no parameter types, so the server infers them. Texts already prepared
// on this connection are skipped.
void PgSession::prepare(const QStringList& sqls, const QString& tableName) {
    QList<PgStatement> parse;
    for (const QString& sql : sqls) parse << PgStatement{sql, {}};
    pipeline(parse, false, tableName);
}

// The SQL text itself is the key of the prepared statement, so values belong in `params`: a value
// written into the text would make a new statement on the server each time.
PgResult PgSession::run(const QString& sql, const QList<PgParam>& params,
                        const QString& tableName) {
    ensureConnected();
    // Cleared before each call, so that fail() cannot take a lock timeout of an earlier statement
    // for the cause of this one.
    m_lastState.clear();
    const auto name = m_prepared.find(sql);
    // The first run on this connection has it prepared in the same round trip.
    if (name == m_prepared.end()) return std::move(pipeline({{sql, params}}, true, tableName)[0]);
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    paramTexts(params, texts, values);
    // Null lengths and formats and the final 0 mean text both ways, the form that paramText()
    // writes and value() reads.
    PGresult* raw = libpq().PQexecPrepared(m_conn, name->second.constData(), int(values.size()),
                                           values.data(), nullptr, nullptr, 0);
    ++m_roundTrips;
    ++m_statements;
    if (!succeeded(raw)) {
        if (raw) m_lastState = libpq().PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        libpq().PQclear(raw);
        // A statement the server no longer knows (a reset connection) is prepared afresh.
        if (m_lastState == "26000") m_prepared.erase(sql);
        fail(tableName);
    }
    return PgResult(raw);
}

// With `execute`, returns one result per statement in the given order, failed ones included, so
// that indexes match. Outside a transaction, a failing second statement undoes neither the first
// nor the third. If the caller passes `failure`, a statement's error is put there instead of
// thrown; a broken connection still throws.
std::vector<PgResult> PgSession::pipeline(const QList<PgStatement>& statements, bool execute,
                                          const QString& tableName, QString* failure) {
    ensureConnected();
    m_lastState.clear();
    const LibPq& lib = libpq();
    // What goes to the server, in order: Parse for each statement not prepared yet, then (when
    // `execute`) each statement's Bind and Execute with a Sync of its own, so that each is a
    // transaction of its own as run() makes it; or one Sync after the Parses.
    enum class Step {
        Parse,
        Execute,
        Sync
    };
    // Records what was queued, since answers come back in that order. For a known statement
    // followed by a new one it holds Execute, Sync, Parse, Execute, Sync.
    std::vector<Step> steps;
    std::vector<std::pair<QString, QByteArray>> parsed;  // prepared by this pipeline
    bool sent = lib.PQenterPipelineMode(m_conn) == 1;
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    for (const PgStatement& s : statements) {
        if (!sent) break;
        auto known = m_prepared.find(s.sql);
        QByteArray name = known == m_prepared.end() ? QByteArray() : known->second;
        // The same SQL may stand twice in one batch. m_prepared learns a name only when the server
        // has confirmed it, so names given earlier in this batch are looked up here.
        for (const auto& [sql, id] : parsed)
            if (sql == s.sql) name = id;
        if (name.isEmpty()) {
            name = "zachet_" + QByteArray::number(++m_statementNames);
            sent = lib.PQsendPrepare(m_conn, name.constData(), s.sql.toUtf8().constData(),
                                     int(s.params.size()), nullptr) == 1;
            parsed.emplace_back(s.sql, name);
            steps.push_back(Step::Parse);
        }
        if (!execute || !sent) continue;
        paramTexts(s.params, texts, values);
        sent = lib.PQsendQueryPrepared(m_conn, name.constData(), int(values.size()), values.data(),
                                       nullptr, nullptr, 0) == 1 &&
               lib.PQpipelineSync(m_conn) == 1;
        steps.push_back(Step::Execute);
        steps.push_back(Step::Sync);
    }
    // Nothing was queued, as when prepare() is given only statements that are already known: no
    // Sync is sent and no round trip is counted.
    if (steps.empty()) {
        lib.PQexitPipelineMode(m_conn);
        return {};
    }
    // One Sync for all the Parses, so after one that fails the server skips the rest; they stay
    // out of m_prepared and are parsed when next needed.
    if (!execute && sent) {
        sent = lib.PQpipelineSync(m_conn) == 1;
        steps.push_back(Step::Sync);
    }
    ++m_roundTrips;
    if (execute) m_statements += statements.size();
    std::vector<PgResult> results;
    QString why;
    // `done` counts the steps answered in full, and `parses` is the place in `parsed` of the next
    // Parse answer.
    size_t done = 0, parses = 0;
    for (; sent && done < steps.size(); ++done) {
        PGresult* raw = lib.PQgetResult(m_conn);
        if (!raw) break;
        if (steps[done] == Step::Sync) {
            const bool synced = lib.PQresultStatus(raw) == PGRES_PIPELINE_SYNC;
            lib.PQclear(raw);
            if (!synced) break;
            // Skips the draining loop below: libpq puts a null after a statement's results but
            // none after a Sync, so reading on here would swallow the next step's answer.
            continue;
        }
        const bool ok = succeeded(raw);
        // Only the first error is kept. The steps skipped after it fail too, but carry no cause of
        // their own.
        if (!ok && why.isEmpty()) {
            m_lastState = lib.PQresultErrorField(raw, PG_DIAG_SQLSTATE);
            why = QString::fromUtf8(lib.PQresultErrorMessage(raw));
            if (why.isEmpty()) why = QStringLiteral("the statement was not run");
        }
        if (steps[done] == Step::Parse) {
            if (ok) m_prepared.emplace(parsed[parses].first, parsed[parses].second);
            ++parses;
            lib.PQclear(raw);
        } else {
            results.emplace_back(raw);
        }
        while (PGresult* more = lib.PQgetResult(m_conn)) lib.PQclear(more);  // the null after it
    }
    // A count below steps.size() means that a send failed or an answer never came.
    if (done < steps.size() || lib.PQexitPipelineMode(m_conn) != 1) {
        // What is left on the connection cannot be read in order: the next call reconnects.
        const QString lost = QString::fromUtf8(lib.PQerrorMessage(m_conn));
        lib.PQfinish(m_conn);
        m_conn = nullptr;
        fail(tableName, lost.isEmpty() ? QStringLiteral("no answer") : lost);
    }
    if (failure)
        *failure = why;
    else if (!why.isEmpty())
        fail(tableName, why);
    return results;
}

// Sends the text as it is, without preparing it or binding parameters. This suits commands run now
// and then, such as BEGIN or the login query.
PgResult PgSession::execute(const QString& sql, const QString& tableName) {
    ensureConnected();
    m_lastState.clear();
    PGresult* raw = libpq().PQexec(m_conn, sql.toUtf8().constData());
    ++m_roundTrips;
    ++m_statements;
    if (!succeeded(raw)) {
        if (raw) m_lastState = libpq().PQresultErrorField(raw, PG_DIAG_SQLSTATE);
        // The result can be freed before fail(), which takes its message from the connection.
        libpq().PQclear(raw);
        fail(tableName);
    }
    return PgResult(raw);
}

// The SCRAM verifier is computed on this computer, so the password itself does not have to appear
// in an SQL statement. libpq allocates the text, which is therefore copied and then released with
// PQfreemem.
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

// Undoes the transaction when the scope is left without a successful commit(), as when an
// exception passes through. An error must not leave a destructor, and if the connection is gone
// the server rolls back by itself.
PgTransaction::~PgTransaction() {
    if (m_done) return;
    try {
        m_session.execute(QStringLiteral("ROLLBACK"), m_table);
    } catch (const DatabaseError&) {}
}

void PgTransaction::commit() {
    m_session.execute(QStringLiteral("COMMIT"), m_table);
    // Set only after COMMIT has returned: if it throws, the destructor still sends ROLLBACK.
    m_done = true;
}

// Reads the server's text forms, relying on DateStyle=ISO and extra_float_digits=1 from
// sessionOptions(). SQL NULL becomes an empty QVariant.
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
            // PostgreSQL dates that Qt cannot parse, such as "infinity", come back as null.
            return d.isValid() ? QVariant(d) : QVariant();
        }
    }
    return QVariant();
}

}  // namespace zachet::db
