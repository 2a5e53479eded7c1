/*
 * Moves one row at a time between a table file and a view, and reads whole selections for a
 * reader. setColumns() must come first: it writes the SQL that first(), last(), beside() and
 * byKey() run through step(). step() notes the row's key with the WAL stamp of that moment, and
 * rowUnchanged() and update() use this note to tell whether the row in hand is still current.
 * Edits are guarded by locks in a separate lock file, with at most one row locked per handle.
 * SqliteTableReader keeps no such note and takes no locks of its own.
 */
#include "database/storage/files/sqlite_table.h"

#include "database/error.h"
#include "database/storage/files/lock_file.h"
#include "database/storage/files/table_file_format.h"
#include "database/storage/refusals.h"
#include "database/storage/sql_identifier.h"

#include <QStringList>
#include <sqlite3.h>

namespace zachet::db {

// --- SqliteTableHandle -------------------------------------------------------------------------

SqliteTableHandle::SqliteTableHandle(const QString& path, const QString& tableName,
                                     const TableDefinition* expected, FileAccess access)
    : m_file(path, tableName, expected, access) {
    // A file that is only read takes no part in the locks, and no lock file is made for it.
    if (access == FileAccess::ReadOnly || !m_file.notAccepted().isEmpty()) return;
    m_locks = std::make_unique<LockFile>(path, tableName);
    takeSharedHold(tableName, [this] { return m_locks->tryShared(LockFile::kTableByte); });
}

SqliteTableHandle::~SqliteTableHandle() = default;

// An empty answer means that nothing stands in the way, or that the handle is for reading only; it
// does not by itself promise that writing works.
QString SqliteTableHandle::unwritableFile() const {
    if (!m_locks) return {};  // only read: nothing of it is ever written
    if (!m_file.isWritable()) return m_file.path();
    return m_locks->canWrite() ? QString()
                               : table_file::beside(m_file.path(), table_file::kLockSuffix);
}

void SqliteTableHandle::setColumns(const QVector<int>& columns, RowOrder order) {
    m_columns = columns;
    const TableSchema& s = m_file.schema();
    // When s.idIsKey is set, rowid order already serves as Id order, and the simpler one-value
    // form below is used.
    m_byId = order == RowOrder::Id && !s.idIsKey;
    // The result layout step() counts on: rowid at 0, then Id at 1 only when m_byId is set, then
    // the filled columns from 2, or from 1 without Id.
    QStringList list{QStringLiteral("rowid")};
    if (m_byId) list << sqlIdentifier(QStringLiteral("Id"));
    list << m_file.quotedColumns(columns);
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 ").arg(list.join(QLatin1Char(',')), m_file.sqlTable());
    // The rowid breaks ties between equal Ids. With rows (7,2), (7,5) and (8,1), the row after
    // (7,2) is (7,5); comparing Id alone would skip it.
    const QString key = m_byId ? QStringLiteral("(\"Id\", rowid)") : QStringLiteral("rowid");
    const QString asc =
        m_byId ? QStringLiteral("ORDER BY \"Id\", rowid") : QStringLiteral("ORDER BY rowid");
    const QString desc = m_byId ? QStringLiteral("ORDER BY \"Id\" DESC, rowid DESC")
                                : QStringLiteral("ORDER BY rowid DESC");
    const QString bound = m_byId ? QStringLiteral("(?1, ?2)") : QStringLiteral("?1");
    // The empty statement in each RowRead finalizes the one made for the former columns;
    // prepared() compiles the new text when that read is first used.
    m_first = {select + asc + QStringLiteral(" LIMIT 1"), {}};
    m_last = {select + desc + QStringLiteral(" LIMIT 1"), {}};
    m_after = {select + QStringLiteral("WHERE %1 > %2 ").arg(key, bound) + asc +
                   QStringLiteral(" LIMIT 1"),
               {}};
    m_before = {select + QStringLiteral("WHERE %1 < %2 ").arg(key, bound) + desc +
                    QStringLiteral(" LIMIT 1"),
                {}};
    m_byKey = {select + QStringLiteral("WHERE rowid = ?1"), {}};
    // The columns are checked against the file now: the reads differ only in their order and
    // condition on the key.
    prepared(m_first);
}

sqlite3_stmt* SqliteTableHandle::prepared(RowRead& read) {
    if (!read.statement) read.statement = Statement(m_file.db(), read.sql, m_file.tableName());
    return read.statement.get();
}

std::optional<Row> SqliteTableHandle::step(sqlite3_stmt* stmt) {
    // Taken before the read's transaction begins, so that a commit between the two makes the
    // row look older than it is, never newer.
    const std::optional<table_file::WalStamp> stamp = m_file.walStamp();
    // Runs on return, after the values have been copied into `row`; SQLite's column data is not
    // valid past a reset.
    ResetOnExit reset{stmt};
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW)
        m_file.fail(QStringLiteral("Cannot read table '%1'").arg(m_file.tableName()));
    countRowRead();
    Row row;
    row.key = sqlite3_column_int64(stmt, 0);
    if (m_byId) row.orderValue = m_file.readValue(stmt, 1, FieldType::Integer);
    row.values = m_file.readValues(stmt, m_byId ? 2 : 1, m_columns);
    // Without a stamp nothing vouches for this row, and an older note would speak of an earlier
    // read, so it is dropped.
    if (stamp)
        m_seen = SeenRow{row.key, *stamp};
    else
        m_seen.reset();
    return row;
}

std::optional<Row> SqliteTableHandle::first() { return step(prepared(m_first)); }

std::optional<Row> SqliteTableHandle::last() { return step(prepared(m_last)); }

// Finds the neighbour of `row` by comparing with its values, so it works even if that row has
// since been deleted. `read` is m_after or m_before, whose ?1 and ?2 are bound here in the order
// setColumns() wrote them.
std::optional<Row> SqliteTableHandle::beside(RowRead& read, const Row& row) {
    sqlite3_stmt* stmt = prepared(read);
    if (m_byId) {
        sqlite3_bind_int64(stmt, 1, row.orderValue.toLongLong());
        sqlite3_bind_int64(stmt, 2, row.key);
    } else {
        sqlite3_bind_int64(stmt, 1, row.key);
    }
    return step(stmt);
}

std::optional<Row> SqliteTableHandle::byKey(qint64 key) {
    sqlite3_stmt* stmt = prepared(m_byKey);
    sqlite3_bind_int64(stmt, 1, key);
    return step(stmt);
}

void SqliteTableHandle::lockRow(qint64 key) {
    // Asking again for the row already held costs nothing and does not let go of it in between.
    if (m_lockedKey == key) return;
    if (!m_locks)
        throwEngineError(QStringLiteral("Table '%1' cannot be changed: it is open only for reading")
                             .arg(m_file.tableName()));
    // The old row is released before the new one is tried. If 12 is held and 15 is taken by
    // someone else, the call throws with no row locked and m_lockedKey at -1.
    unlockRow();
    if (!m_locks->tryExclusive(LockFile::rowByte(key))) refuseRecordLocked(m_file.tableName(), key);
    m_lockedKey = key;
}

void SqliteTableHandle::unlockRow() {
    if (m_lockedKey < 0) return;
    m_locks->unlock(LockFile::rowByte(m_lockedKey));
    m_lockedKey = -1;
}

// False means only "not known to be unchanged": a commit to another row moves the stamp as well,
// so the caller must read the row again to find out.
bool SqliteTableHandle::rowUnchanged(qint64 key) {
    if (!m_seen || m_seen->key != key) return false;
    const std::optional<table_file::WalStamp> now = m_file.walStamp();
    return now && *now == m_seen->stamp;
}

sqlite3_stmt* SqliteTableHandle::updateStatement(const QVector<int>& columns) {
    // The order of columns is part of the key, as it fixes the numbering: {1,3} sets column 1 from
    // ?1 and column 3 from ?2, and takes the rowid as ?3.
    auto it = m_updates.find(columns);
    if (it != m_updates.end()) return it->second.get();
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i)
        sets << QStringLiteral("%1 = ?%2").arg(m_file.quotedColumn(columns[i])).arg(i + 1);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                            .arg(m_file.sqlTable(), sets.join(QStringLiteral(", ")))
                            .arg(columns.size() + 1);
    return m_updates.emplace(columns, Statement(m_file.db(), sql, m_file.tableName()))
        .first->second.get();
}

// Compiles the updates ahead, so that a later update() with one of these sets finds its statement
// ready. Empty sets are skipped, as UPDATE needs something to SET.
void SqliteTableHandle::prepareUpdates(const QList<QVector<int>>& columnSets) {
    if (!m_file.isWritable()) return;
    for (const QVector<int>& columns : columnSets)
        if (!columns.isEmpty()) updateStatement(columns);
}

void SqliteTableHandle::update(qint64 key, const QVector<int>& columns,
                               const QVector<QVariant>& values) {
    // Nothing to set means nothing is run, so a deleted row goes unnoticed here.
    if (columns.isEmpty()) return;
    sqlite3_stmt* stmt = updateStatement(columns);
    for (int i = 0; i < columns.size(); ++i)
        m_file.bindValue(stmt, i + 1, values[i], m_file.schema().columns.at(columns[i]).type);
    sqlite3_bind_int64(stmt, int(columns.size()) + 1, key);
    // The row as this handle holds it, changed by this write, is the row in the table when
    // the file's stamp has moved by this write's one commit alone, and the row was as read
    // before it.
    const std::optional<table_file::WalStamp> before = m_file.walStamp();
    const bool wasCurrent = m_seen && m_seen->key == key && before && m_seen->stamp == *before;
    const qint64 pagesBefore = m_file.pagesWritten();
    // Cleared before the write, so that a throw from run() or the refusal below leaves no claim
    // about a row in doubt.
    m_seen.reset();
    m_file.run(stmt);
    // SQLite counts matched rows even when the new values equal the old, so 0 means that no row
    // has this key any more.
    if (sqlite3_changes(m_file.db()) == 0) refuseRecordDeleted(m_file.tableName(), key);
    // A write that changed no byte commits nothing, and then a commit seen meanwhile is another
    // program's: only a write that wrote pages can own the one commit.
    if (!wasCurrent || m_file.pagesWritten() == pagesBefore) return;
    // With 10 commits before, 11 now means that this write was the only one and the note is
    // renewed. At 12 another program committed too, perhaps to this row, so the note stays empty.
    const std::optional<table_file::WalStamp> after = m_file.walStamp();
    if (after && after->commits() == before->commits() + 1) m_seen = SeenRow{key, *after};
}

qint64 SqliteTableHandle::insert(const QVector<int>& columns, const QVector<QVariant>& values) {
    sqlite3_stmt* stmt = m_file.statement(m_file.insertStatement(columns));
    for (int i = 0; i < columns.size(); ++i)
        m_file.bindValue(stmt, i + 1, values[i], m_file.schema().columns.at(columns[i]).type);
    m_file.run(stmt);
    // SQLite keeps this number per connection, so inserts by other programs do not disturb it.
    return sqlite3_last_insert_rowid(m_file.db());
}

// --- SqliteTableReader -------------------------------------------------------------------------

QList<Row> SqliteTableReader::select(const QVector<int>& columns,
                                     const std::optional<Condition>& where) {
    sqlite3_stmt* stmt = m_file->selectStatement(columns, where ? where->column : -1);
    // The whole loop runs in one read transaction, which this ends. Until then the rows come from
    // a single state of the table, whatever others commit meanwhile.
    ResetOnExit reset{stmt};
    if (where)
        m_file->bindValue(stmt, 1, where->value, m_file->schema().columns.at(where->column).type);
    QList<Row> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rows << Row{sqlite3_column_int64(stmt, 0), QVariant(),
                    m_file->readValues(stmt, 1, columns)};
    }
    // A failure midway throws, so a partial list is never returned as if it were complete.
    if (rc != SQLITE_DONE)
        m_file->fail(QStringLiteral("Cannot read table '%1'").arg(m_file->tableName()));
    return rows;
}

qint64 SqliteTableReader::count() {
    // Compiled for this call and finalized on return, which also ends its read, so no ResetOnExit
    // is needed.
    Statement stmt(m_file->db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_file->sqlTable()),
                   m_file->tableName());
    // COUNT(*) yields one row even for an empty table, holding 0, so any other result is a
    // failure.
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        m_file->fail(QStringLiteral("Cannot read table '%1'").arg(m_file->tableName()));
    return sqlite3_column_int64(stmt.get(), 0);
}

}  // namespace zachet::db
