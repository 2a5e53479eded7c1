// The server storage's whole-table work: counting rows, and emptying a table or writing many
// rows at once (imports, restores), each while the table is held exclusively (the advisory
// table lock of pg_session.h), so that no program has it open meanwhile.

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

// Rolls back a transaction that was not committed.
class ServerTransaction {
public:
    ServerTransaction(PgSession& session, const QString& table)
        : m_session(session), m_table(table) {
        m_session.execute(QStringLiteral("BEGIN"), table);
    }
    ~ServerTransaction() {
        if (m_done) return;
        try {
            m_session.execute(QStringLiteral("ROLLBACK"), m_table);
        } catch (const DatabaseError&) {}
    }
    void commit() {
        m_session.execute(QStringLiteral("COMMIT"), m_table);
        m_done = true;
    }

private:
    PgSession& m_session;
    QString m_table;
    bool m_done = false;
};

}  // namespace

qint64 PgStorage::rowCount(const QString& tableName) {
    const ServerTable& t = *table(tableName);
    const PgResult r =
        m_session->run(QStringLiteral("SELECT count(*) FROM %1").arg(t.sqlTable), {}, tableName);
    return r.text(0, 0).toLongLong();
}

bool PgStorage::isInUse(const QString& tableName) {
    const ServerTable& t = *table(tableName);
    ExclusiveHold hold(*m_session, t.number);
    return !hold.held();
}

void PgStorage::emptyTable(const QString& tableName) {
    const ServerTable& t = *table(tableName);
    ExclusiveHold hold(*m_session, t.number);
    if (!hold.held()) refuseTableInUse(tableName, WholeTableWork::Emptying);
    // One statement is one transaction: every row goes, or none.
    m_session->run(QStringLiteral("DELETE FROM %1").arg(t.sqlTable), {}, tableName);
}

void PgStorage::writeRows(const QString& tableName, const QVector<int>& columns,
                          const QList<QVector<QVariant>>& rows, bool replace) {
    const ServerTable& t = *table(tableName);
    ExclusiveHold hold(*m_session, t.number);
    if (!hold.held()) refuseTableInUse(tableName, WholeTableWork::Writing);
    ServerTransaction transaction(*m_session, tableName);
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
