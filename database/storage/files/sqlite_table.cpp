#include "database/storage/files/sqlite_table.h"

#include "database/error.h"
#include "database/storage/files/lock_file.h"
#include "database/storage/files/table_file_check.h"
#include "database/storage/files/table_file_format.h"
#include "database/storage/files/write_wait.h"
#include "database/storage/sql_identifier.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

namespace zachet::db {

namespace {

// Resets a statement when a read or write is over, so it holds no read transaction open.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

// --- Statement ---------------------------------------------------------------------------------

Statement::Statement(sqlite3* db, const QString& sql, const QString& tableName) {
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        throwSqliteFailure(db, tableName, QString::fromUtf8(sqlite3_db_filename(db, "main")),
                           QStringLiteral("Cannot read table '%1'").arg(tableName));
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& o) noexcept : m_stmt(o.m_stmt) { o.m_stmt = nullptr; }

Statement& Statement::operator=(Statement&& o) noexcept {
    std::swap(m_stmt, o.m_stmt);
    return *this;
}

// --- SqliteFile --------------------------------------------------------------------------------

SqliteFile::SqliteFile(const QString& path, const QString& tableName, FileAccess access)
    : m_path(path), m_name(tableName) {
    CheckedFile checked = checkTableFile(path, tableName, definitionFor(tableName),
                                         access == FileAccess::WriteExclusively);
    m_schema = std::move(checked.schema);
    m_sqlTable = checked.sqlTable;
    m_notAccepted = checked.notAccepted;
    if (m_notAccepted.isEmpty() && !directoryWritable(path)) throwDirectoryReadOnly(m_name, path);
    if (access != FileAccess::ReadOnly && m_notAccepted.isEmpty()) {
        openForWriting(::access(QFile::encodeName(path).constData(), W_OK) == 0);
        return;
    }
    // Not to be written: the reading that checked the file serves the reads.
    m_db = std::exchange(checked.db, nullptr);
    m_copy = std::move(checked.copy);
}

void SqliteFile::openForWriting(bool writable) {
    m_writable = writable;
    const QByteArray native = QFile::encodeName(m_path);
    const int flags =
        (m_writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
        SQLITE_OPEN_NOMUTEX;  // never SQLITE_OPEN_CREATE: a missing file stays missing
    const int rc = sqlite3_open_v2(native.constData(), &m_db, flags, nullptr);
    if (!m_db)
        throwEngineError(QStringLiteral("Cannot open table '%1': out of memory").arg(m_name));
    sqlite3_extended_result_codes(m_db, 1);
    m_wait = std::make_unique<table_file::WriteWait>(m_db, m_path, m_name);
    try {
        if (rc != SQLITE_OK) fail(QStringLiteral("Cannot open table '%1'").arg(m_name));
        if (m_writable) {
            // Only an accepted file gets here, so nothing foreign is ever changed.
            Statement mode(m_db, QStringLiteral("PRAGMA journal_mode"), m_name);
            const int step = sqlite3_step(mode.get());
            if (step != SQLITE_ROW) fail(QStringLiteral("Cannot open table '%1'").arg(m_name));
            if (qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)),
                         "wal") != 0) {
                mode = Statement();
                exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            }
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
    } catch (...) {
        m_wait.reset();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteFile::~SqliteFile() {
    m_statements.clear();
    m_selects.clear();
    m_wait.reset();
    sqlite3_close(m_db);
}

sqlite3_stmt* SqliteFile::statement(const QString& sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, Statement(m_db, sql, m_name)).first;
    return it->second.get();
}

sqlite3_stmt* SqliteFile::selectStatement(const QVector<int>& columns, int whereColumn) {
    for (const KeptSelect& kept : m_selects)
        if (kept.whereColumn == whereColumn && kept.columns == columns) return kept.statement.get();
    QStringList list{QStringLiteral("rowid")};
    list << quotedColumns(columns);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(list.join(QLatin1Char(',')), m_sqlTable);
    if (whereColumn >= 0) sql += QStringLiteral(" WHERE %1 = ?1").arg(quotedColumn(whereColumn));
    sql += QStringLiteral(" ORDER BY rowid");
    m_selects.push_back(KeptSelect{columns, whereColumn, Statement(m_db, sql, m_name)});
    return m_selects.back().statement.get();
}

void SqliteFile::fail(const QString& what) const {
    const int code = sqlite3_extended_errcode(m_db) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throwEngineError(
            QStringLiteral("Table '%1' is busy: another program is writing to it. Try again")
                .arg(m_name));
    throwSqliteFailure(m_db, m_name, m_path, what);
}

void SqliteFile::exec(const QString& sql) {
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Cannot use table '%1'").arg(m_name));
}

void SqliteFile::run(sqlite3_stmt* stmt) {
    std::optional<table_file::WriteWait::Turn> turn;
    if (m_wait) turn.emplace(*m_wait);
    ResetOnExit reset{stmt};
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(QStringLiteral("Cannot write table '%1'").arg(m_name));
}

QString SqliteFile::quotedColumn(int column) const {
    return sqlIdentifier(m_schema.columns.at(column).name);
}

QStringList SqliteFile::quotedColumns(const QVector<int>& columns) const {
    QStringList list;
    for (int c : columns)
        if (c >= 0) list << quotedColumn(c);
    return list;
}

QVector<QVariant> SqliteFile::readValues(sqlite3_stmt* stmt, int first,
                                         const QVector<int>& columns) const {
    QVector<QVariant> values(columns.size());
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] >= 0)
            values[i] = readValue(stmt, first++, m_schema.columns.at(columns[i]).type);
    return values;
}

QVariant SqliteFile::readValue(sqlite3_stmt* stmt, int col, FieldType type) const {
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL) return QVariant();
    switch (type) {
        case FieldType::Number: return QVariant(sqlite3_column_double(stmt, col));
        case FieldType::AutoInc:
        case FieldType::Integer: return QVariant(qint64(sqlite3_column_int64(stmt, col)));
        case FieldType::Text:
        case FieldType::Memo:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                                  sqlite3_column_bytes(stmt, col)));
        case FieldType::Date: {
            const QDate d = QDate::fromString(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col))),
                Qt::ISODate);
            return d.isValid() ? QVariant(d) : QVariant();
        }
    }
    return QVariant();
}

void SqliteFile::bindValue(sqlite3_stmt* stmt, int index, const QVariant& v, FieldType type) const {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (type) {
        case FieldType::Number: sqlite3_bind_double(stmt, index, v.toDouble()); return;
        case FieldType::AutoInc:
        case FieldType::Integer: sqlite3_bind_int64(stmt, index, v.toLongLong()); return;
        case FieldType::Date: {
            const QByteArray iso = v.toDate().toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, index, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
            return;
        }
        case FieldType::Text:
        case FieldType::Memo: {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            return;
        }
    }
}

// --- SqliteTableHandle -------------------------------------------------------------------------

SqliteTableHandle::SqliteTableHandle(const QString& path, const QString& tableName,
                                     FileAccess access)
    : m_file(path, tableName, access) {
    // A file that is only read takes no part in the locks, and no lock file is made for it.
    if (access == FileAccess::ReadOnly || !m_file.notAccepted().isEmpty()) return;
    m_locks = std::make_unique<LockFile>(path, tableName);
    takeSharedHold(tableName, [this] { return m_locks->tryShared(LockFile::kTableByte); });
}

SqliteTableHandle::~SqliteTableHandle() = default;

void SqliteTableHandle::setColumns(const QVector<int>& columns, RowOrder order) {
    m_columns = columns;
    const TableSchema& s = m_file.schema();
    m_byId = order == RowOrder::Id && !s.idIsKey;
    QStringList list{QStringLiteral("rowid")};
    if (m_byId) list << sqlIdentifier(QStringLiteral("Id"));
    list << m_file.quotedColumns(columns);
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 ").arg(list.join(QLatin1Char(',')), m_file.sqlTable());
    const QString key = m_byId ? QStringLiteral("(\"Id\", rowid)") : QStringLiteral("rowid");
    const QString asc =
        m_byId ? QStringLiteral("ORDER BY \"Id\", rowid") : QStringLiteral("ORDER BY rowid");
    const QString desc = m_byId ? QStringLiteral("ORDER BY \"Id\" DESC, rowid DESC")
                                : QStringLiteral("ORDER BY rowid DESC");
    const QString bound = m_byId ? QStringLiteral("(?1, ?2)") : QStringLiteral("?1");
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
    ResetOnExit reset{stmt};
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW)
        m_file.fail(QStringLiteral("Cannot read table '%1'").arg(m_file.tableName()));
    Row row;
    row.key = sqlite3_column_int64(stmt, 0);
    if (m_byId) row.orderValue = m_file.readValue(stmt, 1, FieldType::Integer);
    row.values = m_file.readValues(stmt, m_byId ? 2 : 1, m_columns);
    return row;
}

std::optional<Row> SqliteTableHandle::first() { return step(prepared(m_first)); }

std::optional<Row> SqliteTableHandle::last() { return step(prepared(m_last)); }

std::optional<Row> SqliteTableHandle::after(const Row& row) {
    sqlite3_stmt* stmt = prepared(m_after);
    if (m_byId) {
        sqlite3_bind_int64(stmt, 1, row.orderValue.toLongLong());
        sqlite3_bind_int64(stmt, 2, row.key);
    } else {
        sqlite3_bind_int64(stmt, 1, row.key);
    }
    return step(stmt);
}

std::optional<Row> SqliteTableHandle::before(const Row& row) {
    sqlite3_stmt* stmt = prepared(m_before);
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
    if (m_lockedKey == key) return;
    if (!m_locks)
        throwEngineError(QStringLiteral("Table '%1' cannot be changed: it is open only for reading")
                             .arg(m_file.tableName()));
    unlockRow();
    if (!m_locks->tryExclusive(LockFile::rowByte(key)))
        throwEngineError(QStringLiteral("Record locked by another user: table '%1', row %2")
                             .arg(m_file.tableName())
                             .arg(key));
    m_lockedKey = key;
}

void SqliteTableHandle::unlockRow() {
    if (m_lockedKey < 0) return;
    m_locks->unlock(LockFile::rowByte(m_lockedKey));
    m_lockedKey = -1;
}

void SqliteTableHandle::update(qint64 key, const QVector<int>& columns,
                               const QVector<QVariant>& values) {
    if (columns.isEmpty()) return;
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i)
        sets << QStringLiteral("%1 = ?%2").arg(m_file.quotedColumn(columns[i])).arg(i + 1);
    sqlite3_stmt* stmt =
        m_file.statement(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                             .arg(m_file.sqlTable(), sets.join(QStringLiteral(", ")))
                             .arg(columns.size() + 1));
    for (int i = 0; i < columns.size(); ++i)
        m_file.bindValue(stmt, i + 1, values[i], m_file.schema().columns.at(columns[i]).type);
    sqlite3_bind_int64(stmt, int(columns.size()) + 1, key);
    m_file.run(stmt);
    if (sqlite3_changes(m_file.db()) == 0)
        throwEngineError(QStringLiteral("Record was deleted by another user: table '%1', row %2")
                             .arg(m_file.tableName())
                             .arg(key));
}

qint64 SqliteTableHandle::insert(const QVector<int>& columns, const QVector<QVariant>& values) {
    QString sql;
    if (columns.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_file.sqlTable());
    } else {
        QStringList names, marks;
        for (int i = 0; i < columns.size(); ++i) {
            names << m_file.quotedColumn(columns[i]);
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(m_file.sqlTable(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }
    sqlite3_stmt* stmt = m_file.statement(sql);
    for (int i = 0; i < columns.size(); ++i)
        m_file.bindValue(stmt, i + 1, values[i], m_file.schema().columns.at(columns[i]).type);
    m_file.run(stmt);
    return sqlite3_last_insert_rowid(m_file.db());
}

// --- SqliteTableReader -------------------------------------------------------------------------

QList<Row> SqliteTableReader::select(const QVector<int>& columns,
                                     const std::optional<Condition>& where) {
    sqlite3_stmt* stmt = m_file->selectStatement(columns, where ? where->column : -1);
    ResetOnExit reset{stmt};
    if (where)
        m_file->bindValue(stmt, 1, where->value, m_file->schema().columns.at(where->column).type);
    QList<Row> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rows << Row{sqlite3_column_int64(stmt, 0), QVariant(),
                    m_file->readValues(stmt, 1, columns)};
    }
    if (rc != SQLITE_DONE)
        m_file->fail(QStringLiteral("Cannot read table '%1'").arg(m_file->tableName()));
    return rows;
}

qint64 SqliteTableReader::count() {
    Statement stmt(m_file->db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(m_file->sqlTable()),
                   m_file->tableName());
    if (sqlite3_step(stmt.get()) != SQLITE_ROW)
        m_file->fail(QStringLiteral("Cannot read table '%1'").arg(m_file->tableName()));
    return sqlite3_column_int64(stmt.get(), 0);
}

void SqliteTableReader::deleteAll() {
    if (!m_file->notAccepted().isEmpty())
        throwEngineError(QStringLiteral("Table '%1' was not emptied: %2")
                             .arg(m_file->tableName(), m_file->notAccepted()));
    Statement stmt(m_file->db(), QStringLiteral("DELETE FROM %1").arg(m_file->sqlTable()),
                   m_file->tableName());
    m_file->run(stmt.get());
}

}  // namespace zachet::db
