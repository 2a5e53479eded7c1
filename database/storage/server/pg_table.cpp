// The server storage's views of a table: the handle of an open table, which walks, locks and
// writes its rows, and the reader of a query (storage.h says what each promises).

#include "database/error.h"
#include "database/storage/refusals.h"
#include "database/storage/server/pg_candidate.h"
#include "database/storage/server/pg_session.h"
#include "database/storage/server/pg_storage.h"
#include "database/storage/server/server_table.h"

#include <QStringList>

namespace zachet::db {

namespace {

// --- the handle of an open table --------------------------------------------------------------

class PgTableHandle final : public TableHandle {
public:
    PgTableHandle(std::shared_ptr<PgSession> session, std::shared_ptr<const ServerTable> table);
    ~PgTableHandle() override;

    const TableSchema& schema() const override { return m_table->schema; }
    bool isWritable() const override { return m_table->writable; }
    void setColumns(const QVector<int>& columns, RowOrder order) override;
    std::optional<Row> first() override {
        m_fresh.reset();
        return m_table->ownRowsOnly() ? m_own->first() : one(m_first, {});
    }
    std::optional<Row> last() override {
        m_fresh.reset();
        return m_table->ownRowsOnly() ? m_own->last() : one(m_last, {});
    }
    std::optional<Row> after(const Row& row) override {
        m_fresh.reset();
        return m_table->ownRowsOnly() ? m_own->after(row) : one(m_after, at(row));
    }
    std::optional<Row> before(const Row& row) override {
        m_fresh.reset();
        return m_table->ownRowsOnly() ? m_own->before(row) : one(m_before, at(row));
    }
    std::optional<Row> byKey(qint64 key) override;
    void lockRow(qint64 key) override;
    void unlockRow() override;
    void prepareUpdates(const QList<QVector<int>>& columnSets) override;
    void update(qint64 key, const QVector<int>& columns, const QVector<QVariant>& values) override;
    qint64 insert(const QVector<int>& columns, const QVector<QVariant>& values) override;

private:
    QList<PgParam> at(const Row& row) const;
    std::optional<Row> one(const QString& sql, const QList<PgParam>& params);
    std::optional<Row> rowOf(const PgResult& r) const;
    // The write of update(), and the same letting the row's lock go at its commit (`unlock`,
    // PgSession::unlockAtCommit, as $3 and $4).
    QString writeStatement(const QString& unlock) const;

    std::shared_ptr<PgSession> m_session;
    std::shared_ptr<const ServerTable> m_table;
    QVector<int> m_columns;
    bool m_byId = false;
    qint64 m_lockedKey = -1;
    QString m_list;  // what the reads and writes return: the key, the order's Id, the columns
    QString m_first, m_last, m_after, m_before, m_byKey;
    std::unique_ptr<CandidateJournal> m_own;  // a guarded login's journal
    // The row that the server returned as this handle locked or wrote it (none: it is gone),
    // for the byKey() that follows at once: Edit's read under the lock, Post's read-back.
    struct Fresh {
        qint64 key;
        std::optional<Row> row;
    };
    std::optional<Fresh> m_fresh;
};

PgTableHandle::PgTableHandle(std::shared_ptr<PgSession> session,
                             std::shared_ptr<const ServerTable> table)
    : m_session(std::move(session)), m_table(std::move(table)) {
    if (m_table->throughFunctions) m_own = std::make_unique<CandidateJournal>(m_session, m_table);
    takeSharedHold(m_table->name, [this] { return m_session->openTable(m_table->number); });
}

PgTableHandle::~PgTableHandle() {
    try {
        unlockRow();
        m_session->closeTable(m_table->number);
    } catch (const DatabaseError&) {
        // The server drops a lost session's locks itself.
    }
}

void PgTableHandle::setColumns(const QVector<int>& columns, RowOrder order) {
    m_columns = columns;
    if (m_own) m_own->setColumns(columns);
    const ServerTable& t = *m_table;
    m_byId = order == RowOrder::Id && !t.schema.idIsKey;
    QStringList list{t.keySelect};
    if (m_byId) list << QStringLiteral("\"id\"");
    for (int c : columns)
        if (c >= 0) list << t.column(c);
    m_list = list.join(QLatin1Char(','));
    const QString select = QStringLiteral("SELECT %1 FROM %2 ").arg(m_list, t.sqlTable);
    const QString key = m_byId ? QStringLiteral("(\"id\", %1)").arg(t.keyColumn) : t.keyColumn;
    const QString asc = m_byId ? QStringLiteral("ORDER BY \"id\", %1").arg(t.keyColumn)
                               : QStringLiteral("ORDER BY %1").arg(t.keyColumn);
    const QString desc = m_byId ? QStringLiteral("ORDER BY \"id\" DESC, %1 DESC").arg(t.keyColumn)
                                : QStringLiteral("ORDER BY %1 DESC").arg(t.keyColumn);
    const QString bound = m_byId ? QStringLiteral("($1::float8, $2%1)").arg(t.keyCast)
                                 : QStringLiteral("$1%1").arg(t.keyCast);
    m_first = select + asc + QStringLiteral(" LIMIT 1");
    m_last = select + desc + QStringLiteral(" LIMIT 1");
    m_after = select + QStringLiteral("WHERE %1 > %2 ").arg(key, bound) + asc +
              QStringLiteral(" LIMIT 1");
    m_before = select + QStringLiteral("WHERE %1 < %2 ").arg(key, bound) + desc +
               QStringLiteral(" LIMIT 1");
    m_byKey = select + QStringLiteral("WHERE %1 = $1%2").arg(t.keyColumn, t.keyCast);
}

std::optional<Row> PgTableHandle::byKey(qint64 key) {
    if (m_fresh && m_fresh->key == key) return std::exchange(m_fresh, std::nullopt)->row;
    m_fresh.reset();
    if (m_own) return m_own->byKey(key);
    return one(m_byKey, {m_table->keyParam(key)});
}

QList<PgParam> PgTableHandle::at(const Row& row) const {
    if (m_byId) return {{row.orderValue, FieldType::Number}, m_table->keyParam(row.key)};
    return {m_table->keyParam(row.key)};
}

std::optional<Row> PgTableHandle::rowOf(const PgResult& r) const {
    if (r.rows() == 0) return std::nullopt;
    Row row;
    row.key = m_table->keyOf(r, 0);
    int col = 1;
    if (m_byId) row.orderValue = PgSession::value(r, 0, col++, FieldType::Integer);
    row.values = m_table->values(r, 0, col, m_columns);
    return row;
}

std::optional<Row> PgTableHandle::one(const QString& sql, const QList<PgParam>& params) {
    return rowOf(m_session->run(sql, params, m_table->name));
}

void PgTableHandle::lockRow(qint64 key) {
    m_fresh.reset();
    if (m_lockedKey == key) return;
    unlockRow();
    if (m_own) {
        m_own->lockRow(key);
    } else {
        // The row is read once the lock is had, in the same round trip: Edit reads no more.
        PgResult read;
        if (!m_session->lockRowReading(m_table->number, key, {m_byKey, {m_table->keyParam(key)}},
                                       read, m_table->name))
            refuseRecordLocked(m_table->name, key);
        m_fresh = Fresh{key, rowOf(read)};
    }
    m_lockedKey = key;
}

void PgTableHandle::unlockRow() {
    if (m_lockedKey < 0) return;
    m_session->unlockRow(m_table->number, m_lockedKey);
    m_lockedKey = -1;
}

QString PgTableHandle::writeStatement(const QString& unlock) const {
    const QString write = m_table->updateStatement() + QStringLiteral(" RETURNING ") + m_list;
    if (unlock.isEmpty()) return write;
    return QStringLiteral("WITH w AS (%1) SELECT w.*, %2 FROM w").arg(write, unlock);
}

void PgTableHandle::prepareUpdates(const QList<QVector<int>>&) {
    if (m_own || !m_table->writable) return;  // the server's functions are prepared already
    // What an answer sends: the lock with Edit's read, and the write that lets the lock go.
    QList<PgParam> unlockParams{{}, {}};  // its values come after update()'s two
    const QString unlock = m_session->unlockAtCommit(m_table->number, 0, unlockParams);
    m_session->prepare(m_session->rowLockStatements() << m_byKey << writeStatement(unlock),
                       m_table->name);
}

void PgTableHandle::update(qint64 key, const QVector<int>& columns,
                           const QVector<QVariant>& values) {
    m_fresh.reset();
    if (columns.isEmpty()) return;
    // A lock the server dropped with a lost connection is taken again before the write.
    if (m_lockedKey == key && !m_session->holdsRow(m_table->number, key) &&
        !m_session->lockRow(m_table->number, key))
        refuseRecordLocked(m_table->name, key);
    if (m_own) return m_own->update(key, columns, values);
    QList<PgParam> params{PgParam{m_table->changes(columns, values), FieldType::Text},
                          m_table->keyParam(key)};
    // The view lets the row go once it is written (Dataset::post): its lock goes at the
    // write's commit, in the same statement.
    const QString unlock = m_lockedKey == key && m_session->holdsRow(m_table->number, key)
                               ? m_session->unlockAtCommit(m_table->number, key, params)
                               : QString();
    const PgResult r = m_session->run(writeStatement(unlock), params, m_table->name);
    if (r.rows() == 0) refuseRecordDeleted(m_table->name, key);
    if (!unlock.isEmpty()) m_session->unlockedAtCommit(m_table->number, key);
    m_fresh = Fresh{key, rowOf(r)};
}

qint64 PgTableHandle::insert(const QVector<int>& columns, const QVector<QVariant>& values) {
    m_fresh.reset();
    if (m_own) return m_own->insert(columns, values);
    QList<PgParam> params;
    for (int i = 0; i < columns.size(); ++i)
        params << PgParam{values[i], m_table->schema.columns.at(columns[i]).type};
    // The new row as stored, for Post's read-back.
    const PgResult r =
        m_session->run(m_table->insertStatement(columns) + QStringLiteral(" RETURNING ") + m_list,
                       params, m_table->name);
    const qint64 key = m_table->keyOf(r, 0);
    m_fresh = Fresh{key, rowOf(r)};
    return key;
}

// --- the reader of a query --------------------------------------------------------------------

class PgTableReader final : public TableReader {
public:
    PgTableReader(std::shared_ptr<PgSession> session, std::shared_ptr<const ServerTable> table)
        : m_session(std::move(session)), m_table(std::move(table)) {}
    const TableSchema& schema() const override { return m_table->schema; }
    QList<Row> select(const QVector<int>& columns, const std::optional<Condition>& where) override;
    void prepareSelect(const QVector<int>& columns, int whereColumn) override;

private:
    // The statement of select(), its condition's value as $1.
    QString selectSql(const QVector<int>& columns, int whereColumn) const;

    std::shared_ptr<PgSession> m_session;
    std::shared_ptr<const ServerTable> m_table;
};

QString PgTableReader::selectSql(const QVector<int>& columns, int whereColumn) const {
    const ServerTable& t = *m_table;
    QStringList list{t.keySelect};
    for (int c : columns)
        if (c >= 0) list << t.column(c);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(list.join(QLatin1Char(',')), t.sqlTable);
    if (whereColumn >= 0) sql += QStringLiteral(" WHERE %1 = $1").arg(t.column(whereColumn));
    return sql + QStringLiteral(" ORDER BY ") + t.keyColumn;
}

void PgTableReader::prepareSelect(const QVector<int>& columns, int whereColumn) {
    // A candidate's own rows are read through statements prepared with the connection.
    if (!m_table->ownRowsOnly())
        m_session->prepare({selectSql(columns, whereColumn)}, m_table->name);
}

QList<Row> PgTableReader::select(const QVector<int>& columns,
                                 const std::optional<Condition>& where) {
    if (m_table->ownRowsOnly()) return CandidateJournal(m_session, m_table).select(columns, where);
    const ServerTable& t = *m_table;
    QList<PgParam> params;
    if (where) params << PgParam{where->value, t.schema.columns.at(where->column).type};
    const PgResult r =
        m_session->run(selectSql(columns, where ? where->column : -1), params, t.name);
    QList<Row> rows;
    rows.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i) {
        rows << Row{t.keyOf(r, i), QVariant(), t.values(r, i, 1, columns)};
    }
    return rows;
}

}  // namespace

std::unique_ptr<TableHandle> PgStorage::openTable(const QString& tableName) {
    return std::make_unique<PgTableHandle>(m_session, table(tableName));
}

std::unique_ptr<TableReader> PgStorage::openReader(const QString& tableName) {
    return std::make_unique<PgTableReader>(m_session, table(tableName));
}

}  // namespace zachet::db
