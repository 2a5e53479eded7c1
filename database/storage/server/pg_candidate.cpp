#include "database/storage/server/pg_candidate.h"

#include "database/error.h"
#include "database/storage/refusals.h"
#include "database/storage/server/pg_session.h"
#include "database/storage/server/server_table.h"
#include "database/tables.h"

#include <QStringList>
#include <algorithm>

namespace zachet::db {

namespace {

// The fields a registration gives, in the order zachet_enrol takes them.
const char* const kParticulars[] = {"date", "fam", "im", "otch", "grupp"};

// Every column comes back in the table's order. The session prepares a test's own with its
// connection (candidateStatements), the others at their first use.
const char kRow[] = "SELECT * FROM zachet_row($1::int4, $2)";
const char kEnrol[] = "SELECT token, held, (entry).* FROM zachet_enrol($1::date, $2, $3, $4, $5)";
const char kTakeRow[] = "SELECT * FROM zachet_take_row($1::int4, $2)";
const char kWrite[] = "SELECT * FROM zachet_write($1::int4, $2, $3::jsonb)";
const char kAnswer[] = "SELECT * FROM zachet_answer($1::int4, $2, $3::int4, $4::float8)";

// The version of the server's functions that has them.
constexpr int kVersion = PgSession::kFunctionsVersion;

// The question whose answer field Q<n> `column` is, or 0 for any other field.
int questionOf(const ColumnInfo& column) {
    if (column.type != FieldType::Number ||
        !column.name.startsWith(QLatin1Char('Q'), Qt::CaseInsensitive))
        return 0;
    bool number = false;
    const int n = column.name.mid(1).toInt(&number);
    return number && n >= 1 && n <= kQuestionCount && column.name.mid(1) == QString::number(n) ? n
                                                                                               : 0;
}

PgParam tokenParam(const QByteArray* token) {
    return {token ? QVariant(QString::fromLatin1(*token)) : QVariant(), FieldType::Text};
}

}  // namespace

QStringList candidateStatements() {
    // A test's: the others (a row read again, or locked again after a lost connection) are
    // prepared as they are first sent.
    return {QLatin1String(kEnrol), QLatin1String(kAnswer), QLatin1String(kWrite)};
}

CandidateJournal::CandidateJournal(std::shared_ptr<PgSession> session,
                                   std::shared_ptr<const ServerTable> table)
    : m_session(std::move(session)), m_table(std::move(table)) {}

void CandidateJournal::setColumns(const QVector<int>& columns) { m_columns = columns; }

std::optional<QVector<QVariant>> CandidateJournal::wholeRow(const PgResult& r, int first) const {
    if (r.rows() == 0) return std::nullopt;
    QVector<int> all;
    for (int c = 0; c < m_table->schema.columns.size(); ++c) all << c;
    return m_table->values(r, 0, first, all);
}

void CandidateJournal::checkVersion(const QString& what) const {
    if (m_session->functionsVersion() >= kVersion) return;
    throwEngineError(QStringLiteral("Table '%1' on server '%2': %3 needs the server's functions "
                                    "of this version; zachet-admin server init %2 --upgrade, as "
                                    "the tables' owner, brings them up to date")
                         .arg(m_table->name, m_session->service(), what));
}

std::optional<Row> CandidateJournal::fetch(qint64 id, const QVector<int>& columns) {
    PgSession::OwnRow* own = m_session->ownRow(m_table->number, id);
    if (!own) return std::nullopt;  // not this program's: it does not see it
    if (!own->held || !own->known) {
        const PgResult r = m_session->run(
            QLatin1String(kRow),
            {PgParam{QVariant(id), FieldType::Integer}, tokenParam(&own->token)}, m_table->name);
        own->row = wholeRow(r, 0);  // none: emptied meanwhile
        own->known = own->held;
    }
    if (!own->row) return std::nullopt;
    Row row{id, QVariant(), QVector<QVariant>(columns.size())};
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] >= 0) row.values[i] = own->row->value(columns[i]);
    return row;
}

std::optional<Row> CandidateJournal::firstOf(const QList<qint64>& ids) {
    for (qint64 id : ids)
        if (auto row = fetch(id, m_columns)) return row;
    return std::nullopt;
}

std::optional<Row> CandidateJournal::first() {
    return firstOf(m_session->ownRows(m_table->number));
}

std::optional<Row> CandidateJournal::last() {
    QList<qint64> ids = m_session->ownRows(m_table->number);
    std::reverse(ids.begin(), ids.end());
    return firstOf(ids);
}

std::optional<Row> CandidateJournal::after(const Row& row) {
    QList<qint64> ids = m_session->ownRows(m_table->number);
    ids.erase(ids.begin(), std::upper_bound(ids.begin(), ids.end(), row.key));
    return firstOf(ids);
}

std::optional<Row> CandidateJournal::before(const Row& row) {
    QList<qint64> ids = m_session->ownRows(m_table->number);
    ids.erase(std::lower_bound(ids.begin(), ids.end(), row.key), ids.end());
    std::reverse(ids.begin(), ids.end());
    return firstOf(ids);
}

std::optional<Row> CandidateJournal::byKey(qint64 key) { return fetch(key, m_columns); }

QList<Row> CandidateJournal::select(const QVector<int>& columns,
                                    const std::optional<Condition>& where) {
    QVector<int> all;
    for (int c = 0; c < m_table->schema.columns.size(); ++c) all << c;
    QList<Row> rows;
    for (qint64 id : m_session->ownRows(m_table->number)) {
        const auto row = fetch(id, all);
        if (!row || (where && row->values.value(where->column) != where->value)) continue;
        Row picked{id, QVariant(), QVector<QVariant>(columns.size())};
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i] >= 0) picked.values[i] = row->values.value(columns[i]);
        rows << picked;
    }
    return rows;
}

qint64 CandidateJournal::insert(const QVector<int>& columns, const QVector<QVariant>& values) {
    QList<PgParam> params;
    for (const char* name : kParticulars) {
        const int c = m_table->schema.columnIndex(QLatin1String(name));
        const int given = int(columns.indexOf(c));
        params << PgParam{given >= 0 ? values[given] : QVariant(),
                          c >= 0 ? m_table->schema.columns.at(c).type : FieldType::Text};
    }
    for (int c : columns)
        if (std::none_of(std::begin(kParticulars), std::end(kParticulars), [&](const char* name) {
                return m_table->schema.columns.at(c).name.compare(QLatin1String(name),
                                                                  Qt::CaseInsensitive) == 0;
            }))
            throwEngineError(
                QStringLiteral("Table '%1' on server '%2': a new row holds only the "
                               "candidate's particulars, not field '%3'")
                    .arg(m_table->name, m_session->service(), m_table->schema.columns.at(c).name));
    checkVersion(QStringLiteral("registering a candidate"));
    // A program keeps one registered row at a time (a test): the lock of an earlier one goes.
    m_session->releaseHeldRows(m_table->number);
    const PgResult r = m_session->run(QLatin1String(kEnrol), params, m_table->name);
    std::optional<QVector<QVariant>> row = wholeRow(r, 2);
    if (!row)
        throwEngineError(QStringLiteral("Table '%1' on server '%2': the registration "
                                        "returned no row")
                             .arg(m_table->name, m_session->service()));
    const int idColumn = m_table->schema.columnIndex(QStringLiteral("Id"));
    const qint64 id = row->value(idColumn).toLongLong();
    PgSession::OwnRow& own = m_session->keepOwnRow(m_table->number, id, r.text(0, 0));
    own.held = r.text(0, 1) == "t";  // not when someone else holds the new Id's lock
    own.known = own.held;
    own.row = std::move(row);
    return id;
}

void CandidateJournal::lockRow(qint64 key) {
    PgSession::OwnRow* own = m_session->ownRow(m_table->number, key);
    if (!own || own->held) {
        // A row of another program's is refused by the server's function.
        if (!m_session->lockRow(m_table->number, key)) refuseRecordLocked(m_table->name, key);
        return;
    }
    if (m_session->holdsRow(m_table->number, key)) refuseRecordLocked(m_table->name, key);
    checkVersion(QStringLiteral("editing a candidate's row"));
    m_session->releaseHeldRows(m_table->number);
    PgResult r;
    try {
        r = m_session->run(QLatin1String(kTakeRow),
                           {PgParam{QVariant(key), FieldType::Integer}, tokenParam(&own->token)},
                           m_table->name);
    } catch (const DatabaseError&) {
        if (m_session->lastState() == "ZA003") refuseRecordLocked(m_table->name, key);
        throw;
    }
    own->held = own->known = true;
    own->row = wholeRow(r, 0);  // none: the row is gone, which the view finds as it reads it
    m_session->lockHeldRow(m_table->number, key);
}

void CandidateJournal::update(qint64 key, const QVector<int>& columns,
                              const QVector<QVariant>& values) {
    PgSession::OwnRow* own = m_session->ownRow(m_table->number, key);
    const PgParam id{QVariant(key), FieldType::Integer};
    const PgParam token = tokenParam(own ? &own->token : nullptr);
    // An answer alone, the write of nearly every Post, has a statement of its own.
    const int question = columns.size() == 1 && !values[0].isNull()
                             ? questionOf(m_table->schema.columns.at(columns[0]))
                             : 0;
    PgResult r;
    try {
        r = question > 0
                ? m_session->run(QLatin1String(kAnswer),
                                 {id, token, PgParam{QVariant(question), FieldType::Integer},
                                  PgParam{values[0], FieldType::Number}},
                                 m_table->name)
                : m_session->run(
                      QLatin1String(kWrite),
                      {id, token, PgParam{m_table->changes(columns, values), FieldType::Text}},
                      m_table->name);
    } catch (const DatabaseError&) {
        // A second answer to a question (an answer repeated after a lost connection had
        // already stored it): the first stands, and the row read back shows it.
        if (m_session->lastState() == "ZA001") return;
        if (own) own->forget();
        throw;
    }
    if (own) {
        own->row = wholeRow(r, 0);
        own->known = own->held;
    }
    if (r.rows() == 0) refuseRecordDeleted(m_table->name, key);
}

}  // namespace zachet::db
