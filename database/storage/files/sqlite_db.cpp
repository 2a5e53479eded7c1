/*
 * Owns a SQLite connection and turns its failures into engine errors that a user can act on.
 * openTable goes through open and, on failure, hands the still open handle to throwSqliteFailure,
 * which reads the error codes from it. That function tests the causes from the most specific to
 * the least, and SQLite's own message is used only when no other case fits.
 */
#include "database/storage/files/sqlite_db.h"

#include "database/error.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace zachet::db {

SqliteDb::SqliteDb(SqliteDb&& o) noexcept : m_db(std::exchange(o.m_db, nullptr)) {}

// The handles are swapped, so the connection held here passes to the other object instead of being
// closed at this point.
SqliteDb& SqliteDb::operator=(SqliteDb&& o) noexcept {
    std::swap(m_db, o.m_db);
    return *this;
}

bool SqliteDb::open(const QByteArray& name, int flags) {
    close();
    // SQLite usually returns a handle even when opening fails, and it is kept because the reason
    // is read from it. NOMUTEX means that two threads must not use the connection at the same
    // time.
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (m_db) sqlite3_extended_result_codes(m_db, 1);
    return rc == SQLITE_OK;
}

void SqliteDb::openTable(const QByteArray& name, int flags, const QString& tableName,
                         const QString& path) {
    if (open(name, flags)) return;
    if (!m_db)
        throwEngineError(QStringLiteral("Cannot open table '%1': out of memory").arg(tableName));
    throwSqliteFailure(m_db, tableName, path,
                       QStringLiteral("Cannot open table '%1'").arg(tableName));
}

// The member is cleared before the close, and SQLite accepts a null handle, so closing twice does
// no harm.
int SqliteDb::close() { return sqlite3_close(std::exchange(m_db, nullptr)); }

QString SqliteDb::why() const {
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
}

bool directoryWritable(const QString& path) {
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
}

void throwDirectoryReadOnly(const QString& tableName, const QString& path) {
    throwEngineError(QStringLiteral("Table '%1' cannot be opened for writing: the directory '%2' "
                                    "is read-only for this user (the journal cannot be written)")
                         .arg(tableName, QFileInfo(path).absolutePath()));
}

void throwFileReadOnly(const QString& tableName) {
    throwEngineError(
        QStringLiteral("Table '%1' cannot be changed: the file is read-only").arg(tableName));
}

void throwSqliteFailure(sqlite3* db, const QString& tableName, const QString& path,
                        const QString& what) {
    const int extended = sqlite3_extended_errcode(db);
    // The low byte of an extended code is its primary code: SQLITE_READONLY_DIRECTORY, 1544, gives
    // 8, SQLITE_READONLY.
    const int code = extended & 0xff;
    const int system = sqlite3_system_errno(db);
    // The system's errno counts too, because a full disk or quota can also surface as a general
    // I/O error, which the directory test below might otherwise claim.
    if (code == SQLITE_FULL || system == ENOSPC || system == EDQUOT)
        throwEngineError(
            QStringLiteral("Table '%1' cannot be written: the disk is full").arg(tableName));
    if (extended == SQLITE_READONLY_DIRECTORY ||
        ((code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_IOERR) &&
         !directoryWritable(path)))
        throwDirectoryReadOnly(tableName, path);
    // Reached only after the directory test, so here the directory is writable and the file itself
    // is what refuses the change.
    if (code == SQLITE_READONLY) throwFileReadOnly(tableName);
    if (code == SQLITE_CORRUPT)
        throwEngineError(
            QStringLiteral("Table '%1' cannot be read: the file is damaged").arg(tableName));
    if (code == SQLITE_NOTADB)
        throwEngineError(QStringLiteral("Table '%1' cannot be read: the file is not a table file")
                             .arg(tableName));
    throwEngineError(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
}

}  // namespace zachet::db
