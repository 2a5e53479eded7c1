// The server storage's whole-table work: counting rows, and emptying a table or writing many
// rows at once (imports, restores), each while the table is held exclusively (the advisory
// table lock of pg_session.h), so that no program has it open meanwhile. An emptying holds the
// table in the transaction that deletes the rows, for as long as its copy of them takes; on a
// server set up for a classroom, the journal is emptied by the server's function
// (pg_server_setup.h), which keeps the rows in test_archive in the same statement.

#include "database/error.h"
#include "database/storage/refusals.h"
#include "database/storage/server/pg_session.h"
#include "database/storage/server/pg_storage.h"
#include "database/storage/server/server_table.h"

#include <QStringList>

namespace zachet::db {

namespace {

// Holds a table exclusively for the length of a scope, or refuses.
class ExclusiveHold {
public:
    ExclusiveHold(PgSession& session, int table) : m_session(session), m_table(table) {
        m_held = session.lockTableExclusive(table);
    }
    ~ExclusiveHold() {
        if (!m_held) return;
        try {
            m_session.unlockTableExclusive(m_table);
        } catch (const DatabaseError&) {}
    }
    bool held() const { return m_held; }

private:
    PgSession& m_session;
    int m_table;
    bool m_held = false;
};

}  // namespace

void PgStorage::checkWritable(const QString& tableName) const {
    if (m_readOnly) refuseReadOnly(tableName);
}

qint64 PgStorage::rowCount(const QString& tableName) {
    const ServerTable& t = *table(tableName);
    // A candidate's login reads no rows but its own; the server tells it how many there are.
    const QString sql = t.ownRowsOnly() ? QStringLiteral("SELECT zachet_journal_size()")
                                        : QStringLiteral("SELECT count(*) FROM %1").arg(t.sqlTable);
    return m_session->run(sql, {}, tableName).text(0, 0).toLongLong();
}

bool PgStorage::isInUse(const QString& tableName) {
    return m_session->tableInUse(table(tableName)->number);
}

void PgStorage::emptyTable(const QString& tableName) { emptyHeldTable(tableName, {}); }

QString PgStorage::archiveAndEmptyTable(const QString& tableName) {
    QString copy;
    emptyHeldTable(tableName, [&](const TableRows& rows) {
        copy = keepCopy(tableName, rows, QStringLiteral("; nothing was deleted"));
    });
    return copy;
}

void PgStorage::emptyHeldTable(const QString& tableName,
                               const std::function<void(const TableRows&)>& keep) {
    checkWritable(tableName);
    const ServerTable& t = *table(tableName);
    if (m_session->isOpenHere(t.number)) refuseTableInUse(tableName, WholeTableWork::Emptying);
    // The hold, the rows deleted and the copy kept of them belong to one transaction: a row
    // written meanwhile is in the copy or stays, and when the copy fails nothing is deleted.
    PgTransaction transaction(*m_session, tableName);
    QStringList list;
    QVector<int> all;
    for (int c = 0; c < t.schema.columns.size(); ++c) {
        list << t.column(c);
        all << c;
    }
    PgResult rows;
    try {
        if (t.journal && m_session->hasServerFunctions()) {
            // The server keeps its own copy in test_archive, whoever empties it.
            rows = m_session->run(QStringLiteral("SELECT %1 FROM zachet_empty_journal()")
                                      .arg(list.join(QLatin1Char(','))),
                                  {}, tableName);
        } else {
            const PgResult held = m_session->run(
                QStringLiteral("SELECT pg_try_advisory_xact_lock($1::int4, 0)"),
                {PgParam{QVariant(PgSession::kTableSpace + t.number), FieldType::Integer}},
                tableName);
            if (held.text(0, 0) != "t") refuseTableInUse(tableName, WholeTableWork::Emptying);
            rows = m_session->run(QStringLiteral("DELETE FROM %1 RETURNING %2")
                                      .arg(t.sqlTable, list.join(QLatin1Char(','))),
                                  {}, tableName);
        }
    } catch (const DatabaseError&) {
        if (m_session->lastState() == "ZA002")
            refuseTableInUse(tableName, WholeTableWork::Emptying);
        throw;
    }
    if (keep) {
        TableRows deleted{t.schema.columns, {}};
        for (int i = 0; i < rows.rows(); ++i) deleted.rows << t.values(rows, i, 0, all);
        keep(deleted);
    }
    transaction.commit();
}

void PgStorage::writeRows(const QString& tableName, const QVector<int>& columns,
                          const QList<QVector<QVariant>>& rows, bool replace) {
    checkWritable(tableName);
    const ServerTable& t = *table(tableName);
    ExclusiveHold hold(*m_session, t.number);
    if (!hold.held()) refuseTableInUse(tableName, WholeTableWork::Writing);
    PgTransaction transaction(*m_session, tableName);
    if (replace) m_session->run(QStringLiteral("DELETE FROM %1").arg(t.sqlTable), {}, tableName);
    int keyColumn = -1;
    for (int i = 0; i < columns.size(); ++i)
        if (t.schema.columns.at(columns[i]).type == FieldType::AutoInc) keyColumn = i;
    const QString insert = t.insertStatement(columns);
    for (const QVector<QVariant>& row : rows) {
        QList<PgParam> params;
        for (int i = 0; i < columns.size(); ++i)
            params << PgParam{row.value(i), t.schema.columns.at(columns[i]).type};
        try {
            m_session->run(insert, params, tableName);
        } catch (const DatabaseError&) {
            if (m_session->lastState() == "23505")
                refuseKeyPresent(tableName, keyColumn >= 0 ? row.value(keyColumn).toString()
                                                           : QStringLiteral("?"));
            throw;
        }
    }
    if (t.schema.idIsKey) {
        // Rows written with their own Ids: the sequence goes on after the highest of them.
        m_session->run(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, 'id'), m) FROM "
                                      "(SELECT max(\"id\") AS m FROM %1) q WHERE m IS NOT NULL AND "
                                      "m >= COALESCE(pg_sequence_last_value(pg_get_serial_"
                                      "sequence($1, 'id')::regclass), 0)")
                           .arg(t.sqlTable),
                       {PgParam{t.sqlTable.mid(1, t.sqlTable.size() - 2), FieldType::Text}},
                       tableName);
    }
    transaction.commit();
}

}  // namespace zachet::db
