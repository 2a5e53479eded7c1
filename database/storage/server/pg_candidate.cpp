#include "database/storage/server/pg_candidate.h"

#include "database/error.h"
#include "database/storage/refusals.h"
#include "database/storage/server/pg_session.h"
#include "database/storage/server/server_table.h"
#include "database/storage/sql_identifier.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

namespace zachet::db {

namespace {

// The fields a registration gives, in the order zachet_register takes them.
const char* const kParticulars[] = {"date", "fam", "im", "otch", "grupp"};

QJsonValue jsonOf(const QVariant& value, FieldType type) {
    if (value.isNull() || !value.isValid()) return QJsonValue(QJsonValue::Null);
    switch (type) {
        case FieldType::Number:
        case FieldType::AutoInc:
        case FieldType::Integer: return QJsonValue(value.toDouble());
        case FieldType::Date: return QJsonValue(value.toDate().toString(Qt::ISODate));
        case FieldType::Text:
        case FieldType::Memo: return QJsonValue(value.toString());
    }
    return QJsonValue(QJsonValue::Null);
}

}  // namespace

CandidateJournal::CandidateJournal(std::shared_ptr<PgSession> session,
                                   std::shared_ptr<const ServerTable> table)
    : m_session(std::move(session)), m_table(std::move(table)) {}

void CandidateJournal::setColumns(const QVector<int>& columns) { m_columns = columns; }

QString CandidateJournal::selectList(const QVector<int>& columns) const {
    QStringList list{m_table->keySelect};
    for (int c : columns)
        if (c >= 0) list << m_table->column(c);
    return list.join(QLatin1Char(','));
}

std::optional<Row> CandidateJournal::fetch(qint64 id, const QVector<int>& columns) {
    const QByteArray* token = m_session->ownRowToken(m_table->number, id);
    if (!token) return std::nullopt;  // not this program's: it does not see it
    const PgResult r = m_session->run(
        QStringLiteral("SELECT %1 FROM zachet_row($1::int4, $2)").arg(selectList(columns)),
        {PgParam{QVariant(id), FieldType::Integer},
         PgParam{QVariant(QString::fromLatin1(*token)), FieldType::Text}},
        m_table->name);
    if (r.rows() == 0) return std::nullopt;  // emptied meanwhile
    return Row{id, QVariant(), m_table->values(r, 0, 1, columns)};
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
    const PgResult r = m_session->run(
        QStringLiteral("SELECT id, token FROM zachet_register($1::date, $2, $3, $4, $5)"), params,
        m_table->name);
    const qint64 id = r.text(0, 0).toLongLong();
    m_session->keepOwnRow(m_table->number, id, r.text(0, 1));
    return id;
}

void CandidateJournal::update(qint64 key, const QVector<int>& columns,
                              const QVector<QVariant>& values) {
    m_written.reset();
    QJsonObject changes;
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = m_table->schema.columns.at(columns[i]);
        changes.insert(c.name.toLower(), jsonOf(values[i], c.type));
    }
    const QByteArray* token = m_session->ownRowToken(m_table->number, key);
    PgResult r;
    try {
        r = m_session->run(
            QStringLiteral("SELECT %1 FROM zachet_write($1::int4, $2, $3::jsonb)")
                .arg(selectList(m_columns)),
            {PgParam{QVariant(key), FieldType::Integer},
             PgParam{token ? QVariant(QString::fromLatin1(*token)) : QVariant(), FieldType::Text},
             PgParam{QString::fromUtf8(QJsonDocument(changes).toJson(QJsonDocument::Compact)),
                     FieldType::Text}},
            m_table->name);
    } catch (const DatabaseError&) {
        // A second answer to a question (an answer repeated after a lost connection had
        // already stored it): the first stands, and the row read back shows it.
        if (m_session->lastState() == "ZA001") return;
        throw;
    }
    if (r.rows() == 0) refuseRecordDeleted(m_table->name, key);
    m_written = Row{key, QVariant(), m_table->values(r, 0, 1, m_columns)};
}

std::optional<Row> CandidateJournal::takeWritten(qint64 key) {
    if (!m_written || m_written->key != key) return std::nullopt;
    return std::exchange(m_written, std::nullopt);
}

}  // namespace zachet::db
