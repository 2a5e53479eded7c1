/*
 * Opens one table file in two passes and carries the SQL that other code runs on it. The
 * constructor first has the file checked; an accepted file that may be written goes on to a second
 * connection in openForWriting(), while any other keeps the checking connection for its reads.
 * Statements are compiled once, kept by SQL text or by column list, and handed out as bare
 * pointers that stay owned here. Writes go through run(), which takes a write turn, steps the
 * statement, then lets afterCommit() stamp the journal. walStamp() and pagesWritten() let callers
 * tell whether the data moved between two moments.
 */
#include "database/storage/files/sqlite_file.h"

#include "database/error.h"
#include "database/storage/files/journal_stamp.h"
#include "database/storage/files/side_files.h"
#include "database/storage/files/table_file_check.h"
#include "database/storage/files/table_file_format.h"
#include "database/storage/files/write_wait.h"
#include "database/storage/sql_identifier.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::db {

namespace {

// Totals for the whole process, added to from whatever thread a connection lives on. Relaxed order
// is enough because no other data is published through them.
std::atomic<qint64> statementsPrepared{0};
std::atomic<qint64> rowsRead{0};

void countPrepared() { statementsPrepared.fetch_add(1, std::memory_order_relaxed); }

// SQLite's size of a region of the WAL index, the one size every mapping of it uses.
constexpr int kWalIndexRegionBytes = 32768;

// The file system's identity of the file at `path`, or nullopt when it is not there.
template <class Identity>
std::optional<Identity> identityOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

}  // namespace

FileWorkCounts fileWorkCounts() {
    return {statementsPrepared.load(std::memory_order_relaxed),
            rowsRead.load(std::memory_order_relaxed)};
}

void countRowRead() { rowsRead.fetch_add(1, std::memory_order_relaxed); }

// --- Statement ---------------------------------------------------------------------------------

Statement::Statement(sqlite3* db, const QString& sql, const QString& tableName) {
    // The bytes must outlive the prepare call, hence the named local. On failure SQLite leaves
    // m_stmt null, so the throw leaks nothing even though the destructor of a half-built object
    // does not run.
    const QByteArray text = sql.toUtf8();
    countPrepared();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        throwSqliteFailure(db, tableName, QString::fromUtf8(sqlite3_db_filename(db, "main")),
                           QStringLiteral("Cannot read table '%1'").arg(tableName));
}

// Finalizing null does nothing, so default-built and moved-from statements need no test here.
Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement::Statement(Statement&& o) noexcept : m_stmt(o.m_stmt) { o.m_stmt = nullptr; }

Statement& Statement::operator=(Statement&& o) noexcept {
    // The statement held before passes to `o` and is finalized when `o` goes; with a temporary on
    // the right that is the end of the same line, which openForWriting() relies on.
    std::swap(m_stmt, o.m_stmt);
    return *this;
}

ResetOnExit::~ResetOnExit() {
    // The result is ignored: it repeats the failure of the last step, which the caller has already
    // seen. A reset keeps bound values, so they are cleared separately.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

// --- SqliteFile --------------------------------------------------------------------------------

SqliteFile::SqliteFile(const QString& path, const QString& tableName,
                       const TableDefinition* expected, FileAccess access)
    : m_path(path), m_name(tableName) {
    // Taken before the file is opened, so that a file swapped in meanwhile makes replacedOnDisk()
    // answer true instead of passing unnoticed.
    m_file = identityOf<Identity>(path).value_or(Identity{});
    CheckedFile checked =
        checkTableFile(path, tableName, expected, access == FileAccess::WriteExclusively);
    m_schema = std::move(checked.schema);
    m_sqlTable = checked.sqlTable;
    m_notAccepted = checked.notAccepted;
    // Write permission on the file is not enough: SQLite creates the -wal and -shm beside it, so
    // the directory must allow new files too.
    if (m_notAccepted.isEmpty() && !directoryWritable(path)) throwDirectoryReadOnly(m_name, path);
    if (access != FileAccess::ReadOnly && m_notAccepted.isEmpty()) {
        openForWriting(::access(QFile::encodeName(path).constData(), W_OK) == 0);
        return;
    }
    // Not to be written: the reading that checked the file serves the reads.
    m_copy = std::move(checked.copy);
    // On this path m_writable stays false and m_wait and m_stamp stay null, so walStamp() gives
    // nullopt and afterCommit() returns at once.
    m_db = std::move(checked.db);
}

// Opens the second connection, the one that lasts. With `writable` false it still opens, but
// read-only, and neither the journal mode nor the stamp is touched.
void SqliteFile::openForWriting(bool writable) {
    m_writable = writable;
    // The journal's files, if SQLite is to make them, as the table's group may use them.
    if (m_writable)
        for (const char* suffix : {table_file::kWalSuffix, table_file::kShmSuffix})
            makeBeside(m_path, suffix);
    // Never SQLITE_OPEN_CREATE: a missing file stays missing.
    m_db.openTable(QFile::encodeName(m_path),
                   m_writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, m_name, m_path);
    m_wait = std::make_unique<table_file::WriteWait>(m_db.get(), m_path, m_name);
    try {
        if (m_writable) {
            // Only an accepted file gets here, so nothing foreign is ever changed.
            Statement mode(m_db.get(), QStringLiteral("PRAGMA journal_mode"), m_name);
            const int step = sqlite3_step(mode.get());
            if (step != SQLITE_ROW) fail(QStringLiteral("Cannot open table '%1'").arg(m_name));
            if (qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)),
                         "wal") != 0) {
                // The query must be finalized first: SQLite refuses to switch to WAL while another
                // statement on the connection is still reading.
                mode = Statement();
                exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            }
            // Unlike WAL mode this setting is not stored in the file, so it is made at each
            // opening. In WAL mode FULL syncs the log at every commit, so a finished commit
            // survives a power loss.
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
            // SQLite gave the -wal and -shm the table's permissions; the group is the engine's
            // to give (side_files.h).
            for (const QString& side : {table_file::beside(m_path, table_file::kWalSuffix),
                                        table_file::beside(m_path, table_file::kShmSuffix)})
                takeTableOwnership(side, m_path);
            // Read after the journal mode is set, when SQLite has had cause to create the -shm. If
            // it is absent, m_shm stays empty and replacedOnDisk() judges by the table file alone.
            m_shm = identityOf<Identity>(table_file::beside(m_path, table_file::kShmSuffix));
            m_stamp = std::make_unique<table_file::JournalStamp>(m_db.get(), m_path);
        }
    } catch (...) {
        // A throw here leaves the constructor, so ~SqliteFile() will not run. The helpers that use
        // the connection go before it is closed.
        m_stamp.reset();
        m_wait.reset();
        m_db.close();
        throw;
    }
}

SqliteFile::~SqliteFile() {
    // Kept statements go first, because a connection must have none left when it is closed.
    m_statements.clear();
    m_selects.clear();
    m_stamp.reset();
    m_wait.reset();
    m_db.close();
}

// Callers with the same text get the same statement, so one use must end before the next begins.
// If compiling throws, nothing is stored and a later call tries again.
sqlite3_stmt* SqliteFile::statement(const QString& sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(sql, Statement(m_db.get(), sql, m_name)).first;
    return it->second.get();
}

sqlite3_stmt* SqliteFile::selectStatement(const QVector<int>& columns, int whereColumn) {
    // Slots of -1 count in the comparison: {2,-1} and {2} are kept apart although their SQL is
    // equal. Returned pointers survive growth of the vector, since moving a Statement hands on the
    // same sqlite3_stmt.
    for (const KeptSelect& kept : m_selects)
        if (kept.whereColumn == whereColumn && kept.columns == columns) return kept.statement.get();
    QStringList list{QStringLiteral("rowid")};
    list << quotedColumns(columns);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(list.join(QLatin1Char(',')), m_sqlTable);
    // A null bound to ?1 matches no row, not the rows whose column is null, as SQL's = is never
    // true for null.
    if (whereColumn >= 0) sql += QStringLiteral(" WHERE %1 = ?1").arg(quotedColumn(whereColumn));
    sql += QStringLiteral(" ORDER BY rowid");
    m_selects.push_back(KeptSelect{columns, whereColumn, Statement(m_db.get(), sql, m_name)});
    return m_selects.back().statement.get();
}

std::optional<table_file::WalStamp> SqliteFile::walStamp() {
    if (!m_walIndex) {
        if (!m_writable) return std::nullopt;
        // The WAL is open once the connection has begun a transaction, and with it the index.
        sqlite3_file* wal = nullptr;
        if (sqlite3_file_control(db(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK ||
            !wal || !wal->pMethods)
            return std::nullopt;
        sqlite3_file* file = nullptr;
        // xShmMap exists in SQLite's file methods from version 2 on, so the version is tested
        // before that member is read.
        if (sqlite3_file_control(db(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
            !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
            return std::nullopt;
        // Without extending: the region SQLite has already mapped for this connection.
        void volatile* region = nullptr;
        if (file->pMethods->xShmMap(file, 0, kWalIndexRegionBytes, 0, &region) != SQLITE_OK)
            return std::nullopt;
        m_walIndex = region;
    }
    return table_file::readWalStamp(m_walIndex);
}

// The counter runs on, as the last argument asks for no reset, so callers compare two readings: 40
// before a write and 42 after means two pages written.
qint64 SqliteFile::pagesWritten() const {
    int current = 0, highest = 0;
    sqlite3_db_status(db(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
    return current;
}

bool SqliteFile::replacedOnDisk() const {
    // A missing file gives nullopt, which differs from any identity, so it counts as replaced. A
    // restore that renames a new file into place changes the inode and is caught here; one that
    // overwrites the contents keeps it, and only the -shm below can tell.
    if (identityOf<Identity>(m_path) != m_file) return true;
    return m_shm &&
           identityOf<Identity>(table_file::beside(m_path, table_file::kShmSuffix)) != m_shm;
}

void SqliteFile::fail(const QString& what) const {
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY. This reads the connection's last error, so call fail() before
    // anything else uses the connection.
    const int code = sqlite3_extended_errcode(m_db.get()) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        throwEngineError(
            QStringLiteral("Table '%1' is busy: another program is writing to it. Try again")
                .arg(m_name));
    throwSqliteFailure(m_db.get(), m_name, m_path, what);
}

void SqliteFile::exec(const QString& sql) {
    // Unlike run(), this takes no write turn and does not call afterCommit(). Rows the SQL yields
    // are dropped.
    countPrepared();
    if (sqlite3_exec(m_db.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Cannot use table '%1'").arg(m_name));
}

void SqliteFile::run(sqlite3_stmt* stmt) {
    {
        // Locals are destroyed in reverse, so the statement is reset while the turn is still held,
        // and the turn ends with this block, before afterCommit() takes its own. fail() reads the
        // error before unwinding resets the statement.
        std::optional<table_file::WriteWait::Turn> turn;
        if (m_wait) turn.emplace(*m_wait);
        ResetOnExit reset{stmt};
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(QStringLiteral("Cannot write table '%1'").arg(m_name));
    }
    afterCommit();
}

void SqliteFile::afterCommit() {
    // Inside a transaction nothing was committed yet: its COMMIT calls this again.
    if (!m_stamp || !sqlite3_get_autocommit(m_db.get()) || m_stamp->roundIsStamped()) return;
    // The commit already stands, so a stamp that cannot be written is passed over and does not
    // make the write look failed.
    const table_file::WriteWait::Turn turn(*m_wait);
    (void)m_stamp->writeStamp();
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

QString SqliteFile::insertStatement(const QVector<int>& columns) const {
    // SQL has no empty column list, hence the separate form. Otherwise `columns` must hold no -1:
    // quotedColumns() would drop its name while the loop still adds a mark. {3,0} gives the names
    // of columns 3 and 0 with ?1 and ?2.
    if (columns.isEmpty()) return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_sqlTable);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?%1").arg(i + 1);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(m_sqlTable, quotedColumns(columns).join(QLatin1Char(',')),
             marks.join(QLatin1Char(',')));
}

QVector<QVariant> SqliteFile::readValues(sqlite3_stmt* stmt, int first,
                                         const QVector<int>& columns) const {
    // A -1 slot stays an invalid QVariant and uses up no result column. With {4,-1,2} and `first`
    // 1, slot 0 reads result 1, slot 2 reads result 2 and slot 1 stays empty.
    QVector<QVariant> values(columns.size());
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] >= 0)
            values[i] = readValue(stmt, first++, m_schema.columns.at(columns[i]).type);
    return values;
}

QVariant SqliteFile::readValue(sqlite3_stmt* stmt, int col, FieldType type) const {
    // Asked before any conversion, as SQLite leaves the type undefined after one. Without this
    // test a null number would read as 0.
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
            // Text that is no real date, such as 2023-02-30, comes out as null, just like an empty
            // cell.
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
            // SQLITE_TRANSIENT makes SQLite copy the bytes now; `iso` is gone before the statement
            // is stepped.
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

}  // namespace zachet::db
