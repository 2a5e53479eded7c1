/*
 * Decides, without writing to a table file, whether it can be read and whether it may be written.
 * checkTableFile chooses among three connections by the size of the -wal and by the lock on the
 * table byte: an immutable one, an ordinary read-only one, or one on a replayed private copy. All
 * three go through readAndMatch, which reads the schema, looks for damage and compares the columns
 * with the expected definition. The connection then travels back in CheckedFile together with what
 * was learned. A refusal is thrown, while a definition that does not match is only recorded in
 * notAccepted.
 */
#include "database/storage/files/table_file_check.h"

#include "database/error.h"
#include "database/storage/files/journal_stamp.h"
#include "database/storage/files/lock_file.h"
#include "database/storage/files/table_file_format.h"
#include "database/storage/sql_identifier.h"
#include "database/tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zachet::db {

namespace {

// The text is copied, so it outlives the next step or finalize of the statement, which damage()
// relies on. An SQL NULL gives a null QString.
QString text(sqlite3_stmt* stmt, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
}

// Opens `name` (a path, or a file: URI with SQLITE_OPEN_URI in `flags`) for a check: nothing
// read through it is ever written back by its close. Throws naming `tableName` when SQLite
// cannot.
void openForCheck(SqliteDb& db, const QByteArray& name, int flags, const QString& tableName,
                  const QString& path) {
    db.openTable(name, flags, tableName, path);
    // By default SQLite checkpoints the -wal into the database and deletes it when the last
    // connection closes, so even a reader could change the files at its close.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A lock met while reading a live table is waited for, up to 10000 ms, before SQLite reports
    // it as busy.
    sqlite3_busy_timeout(db.get(), table_file::kBusyTimeoutMs);
}

// Opens the file so that SQLite neither locks it nor makes or reads a -wal or -shm.
void openImmutable(SqliteDb& db, const QString& path, const QString& tableName) {
    // toEncoded() percent-encodes a '?' or '%' in the path itself, so that the only query SQLite
    // sees is the one appended here: "a?b.db" becomes "a%3Fb.db?immutable=1".
    const QByteArray uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    openForCheck(db, uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, tableName, path);
}

// The whole file as it is on disk, read through the connection's own file (see the header).
QByteArray rawContent(sqlite3* db, const QString& tableName) {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    // pMethods is null for a file that SQLite has not really opened, so it is tested before any
    // method is called through it.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        throwEngineError(QStringLiteral("Cannot read table '%1'").arg(tableName));
    QByteArray content(qsizetype(size), '\0');
    // An empty file skips the read and gives an empty array. A short read is an error in SQLite's
    // file methods, so a file that shrank in between throws instead of being padded with zeros.
    if (size > 0 && file->pMethods->xRead(file, content.data(), int(size), 0) != SQLITE_OK)
        throwEngineError(QStringLiteral("Cannot read table '%1'").arg(tableName));
    return content;
}

// Gives -1 for a file that is missing or cannot be looked at, so one test for > 0 covers both no
// -wal and an empty one. stat() opens no descriptor and so cannot drop SQLite's locks.
qint64 sizeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// Fills sqlTable and schema of `out` in three passes: the single user table, its columns, then,
// only if still needed, an index that starts with Id. Throws when the table or one of its column
// types is not what the engine can read.
void readSchema(sqlite3* db, const QString& tableName, const QString& path, CheckedFile* out) {
    const QString unreadable = QStringLiteral("Table '%1' cannot be read").arg(tableName);
    sqlite3_stmt* raw = nullptr;
    // In LIKE a bare '_' matches any character, so without the escape a user table "sqliteData"
    // would be skipped too. The filter is needed because AUTOINCREMENT makes SQLite add its own
    // table sqlite_sequence.
    const char* listSql =
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE "
        "'\\'";
    if (sqlite3_prepare_v2(db, listSql, -1, &raw, nullptr) != SQLITE_OK)
        throwSqliteFailure(db, tableName, path, unreadable);
    QStringList tables;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) tables << text(raw, 0);
    // Finalized before any of the throws below, so that none of them leaves the statement open; rc
    // still tells how the loop ended.
    sqlite3_finalize(raw);
    if (rc != SQLITE_DONE) throwSqliteFailure(db, tableName, path, unreadable);
    if (tables.isEmpty())
        throwEngineError(unreadable + QStringLiteral(": the file holds no table"));
    if (tables.size() > 1)
        throwEngineError(
            unreadable +
            QStringLiteral(": the file holds %1 tables instead of one").arg(tables.size()));
    // The name comes from the file's own schema, not from `tableName`, which serves only the
    // messages here.
    out->sqlTable = sqlIdentifier(tables.first());
    TableSchema& schema = out->schema;

    const auto query = [&](const QString& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
            throwSqliteFailure(db, tableName, path, unreadable);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throwSqliteFailure(db, tableName, path, unreadable);
    };
    struct Raw {
        QString name, type;
        int pk;
    };
    QList<Raw> raws;
    int pkColumns = 0;
    // Columns 1, 2 and 5 of table_info are the name, the declared type and the place in the
    // primary key, counted from 1, or 0 outside it. The rows are collected first because the type
    // of a column depends on how many key columns there are in all.
    query(QStringLiteral("PRAGMA table_info(%1)").arg(out->sqlTable), [&](sqlite3_stmt* s) {
        raws << Raw{text(s, 1), text(s, 2), sqlite3_column_int(s, 5)};
        pkColumns += raws.last().pk > 0;
    });
    for (const Raw& r : raws) {
        // Only a sole key column declared exactly INTEGER is SQLite's rowid. With PRIMARY KEY (A,
        // B), A also has pk 1 but pkColumns is 2, so A stays an ordinary Integer; so does a key
        // declared INT.
        const bool isKey =
            pkColumns == 1 && r.pk == 1 && r.type.trimmed().toUpper() == QStringLiteral("INTEGER");
        int size = 0;
        const auto type = table_file::fieldTypeOf(r.type, isKey, &size);
        if (!type)
            throwEngineError(
                unreadable +
                QStringLiteral(": column '%1' has the unknown type '%2'").arg(r.name, r.type));
        schema.columns << ColumnInfo{r.name, *type, size};
        // The table's own b-tree is ordered by the rowid, so an Id that is the key needs no
        // separate index. A key under another name sets neither flag.
        if (r.name.compare(QStringLiteral("Id"), Qt::CaseInsensitive) == 0 && isKey)
            schema.idIsKey = schema.idIndexed = true;
    }
    // Without an Id column, or with Id as the key, the indexes have nothing to add.
    if (schema.idIndexed || schema.columnIndex(QStringLiteral("Id")) < 0) return;
    QStringList indexes;
    query(QStringLiteral("PRAGMA index_list(%1)").arg(out->sqlTable),
          [&](sqlite3_stmt* s) { indexes << text(s, 1); });
    for (const QString& index : indexes)
        query(QStringLiteral("PRAGMA index_info(%1)").arg(sqlIdentifier(index)),
              [&](sqlite3_stmt* s) {
                  // index_info gives the rank in the index in column 0 and the column's name in
                  // column 2. Only rank 0 counts: an index on (Id, Nom) finds rows by Id, one on
                  // (Nom, Id) does not.
                  if (sqlite3_column_int(s, 0) == 0 &&
                      text(s, 2).compare(QStringLiteral("Id"), Qt::CaseInsensitive) == 0)
                      schema.idIndexed = true;
              });
}

// The first problem quick_check finds, or an empty text when the file is sound.
QString damage(sqlite3* db, const QString& tableName, const QString& path) {
    // The argument 1 stops the check at the first problem. A sound file yields the single row
    // "ok", so a step without a row means that the check itself failed, and that throws instead of
    // being reported as damage.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr) != SQLITE_OK)
        throwSqliteFailure(db, tableName, path,
                           QStringLiteral("Table '%1' cannot be read").arg(tableName));
    const int rc = sqlite3_step(stmt);
    const QString result = rc == SQLITE_ROW ? text(stmt, 0) : QString();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        throwSqliteFailure(db, tableName, path,
                           QStringLiteral("Table '%1' cannot be read").arg(tableName));
    return result == QLatin1String("ok") ? QString() : result;
}

// The first row (by its key) holding a value that its column's type could not have stored, as
// "row 7, field 'Nom'"; empty when every value fits. A journal replayed into a file it does not
// belong to lays another table's rows into this one, which the b-tree checks cannot see.
QString misfit(sqlite3* db, const QString& tableName, const QString& path,
               const CheckedFile& file) {
    // Builds one condition per column and asks SQLite for a row that breaks their conjunction.
    // Needs the schema and sqlTable that readSchema has set.
    QStringList fits;
    for (const ColumnInfo& c : file.schema.columns) {
        const QString name = sqlIdentifier(c.name);
        switch (c.type) {
            // The key is the rowid, which SQLite holds as an integer in any case; `continue` goes
            // on to the next column.
            case FieldType::AutoInc: continue;
            case FieldType::Integer:
                fits << QStringLiteral("typeof(%1) IN ('integer','null')").arg(name);
                break;
            case FieldType::Number:
                fits << QStringLiteral("typeof(%1) IN ('real','integer','null')").arg(name);
                break;
            case FieldType::Text:
                // length() counts characters, not bytes, of a text: with size 3, 'abc' fits and
                // 'abcd' does not. The typeof tests keep the condition from becoming NULL for an
                // empty value, for which NOT would select nothing.
                fits << QStringLiteral(
                            "(typeof(%1) = 'null' OR (typeof(%1) = 'text' AND "
                            "length(%1) <= %2))")
                            .arg(name)
                            .arg(c.size);
                break;
            case FieldType::Memo:
            case FieldType::Date: fits << QStringLiteral("typeof(%1) IN ('text','null')").arg(name);
        }
    }
    // A table with nothing but its key has no condition to test, and "NOT ()" would be a syntax
    // error.
    if (fits.isEmpty()) return {};
    const QByteArray sql = QStringLiteral("SELECT rowid FROM %1 WHERE NOT (%2) LIMIT 1")
                               .arg(file.sqlTable, fits.join(QStringLiteral(" AND ")))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throwSqliteFailure(db, tableName, path,
                           QStringLiteral("Table '%1' cannot be read").arg(tableName));
    const int rc = sqlite3_step(stmt);
    const QString row =
        rc == SQLITE_ROW ? QStringLiteral("row %1").arg(sqlite3_column_int64(stmt, 0)) : QString();
    sqlite3_finalize(stmt);
    // SQLITE_DONE is the good outcome here: no row breaks a condition, and `row` is empty.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwSqliteFailure(db, tableName, path,
                           QStringLiteral("Table '%1' cannot be read").arg(tableName));
    return row;
}

QString typeText(FieldType type, int size) {
    return type == FieldType::Text ? QStringLiteral("%1(%2)").arg(fieldTypeName(type)).arg(size)
                                   : fieldTypeName(type);
}

// Why `schema` is not the table `expected` defines; empty when it is.
QString mismatch(const TableSchema& schema, const TableDefinition& expected) {
    // The loop goes over the wanted fields, so extra columns in the file and a different order of
    // columns are accepted. Only the first difference is reported.
    for (const ColumnInfo& want : columnsOf(expected)) {
        const int c = schema.columnIndex(want.name);
        const QString prefix = QStringLiteral("the file does not hold %1: field '%2' ")
                                   .arg(tableTitle(expected), want.name);
        if (c < 0) return prefix + QStringLiteral("is missing");
        const ColumnInfo& have = schema.columns.at(c);
        // The size counts for Text alone, and must be equal: a file with Text(40) does not pass
        // for Text(30), though it could hold every such value.
        if (have.type != want.type || (want.type == FieldType::Text && have.size != want.size))
            return prefix +
                   QStringLiteral("is %1 instead of %2")
                       .arg(typeText(have.type, have.size), typeText(want.type, want.size));
    }
    return {};
}

// Reads the schema through `db` and sets what the file must hold to be written.
void readAndMatch(sqlite3* db, const QString& tableName, const QString& path,
                  const TableDefinition* expected, CheckedFile* out) {
    // The order matters for the errors: an unreadable schema or damage throws before the
    // definition is looked at, so notAccepted is only set for a file that can be read.
    readSchema(db, tableName, path, out);
    if (const QString why = damage(db, tableName, path); !why.isEmpty())
        throwEngineError(QStringLiteral("Table '%1' cannot be read: the file is damaged (%2)")
                             .arg(tableName, why));
    // Without an expected definition notAccepted stays empty, which means that the file may be
    // written.
    if (expected) {
        out->notAccepted = mismatch(out->schema, *expected);
    }
}

// `why` completes the sentence "the journal que.db-wal beside it ...", so it must begin with a
// verb, such as "does not belong to it".
[[noreturn]] void refuseJournal(const QString& tableName, const QString& path, const QString& why) {
    const QString name = QFileInfo(path).fileName();
    const QString journal = table_file::beside(name, table_file::kWalSuffix);
    throwEngineError(
        QStringLiteral("Table '%1' is not opened: the journal %2 beside it %3; nothing was "
                       "changed. To keep both the file and the journal, move the journal aside "
                       "(mv %2 %2.aside): the table then opens as it is, and zachet-admin check "
                       "tells what the journal holds")
            .arg(tableName, journal, why));
}

// The keys of the rows of the table `sqlTable` that `db` reads; nullopt when it cannot be read.
std::optional<QSet<qint64>> rowKeys(sqlite3* db, const QString& sqlTable) {
    // An empty set means a table that was read to its end and has no rows; nullopt means that it
    // could not be read. rowsLost treats the two differently.
    const QByteArray sql = QStringLiteral("SELECT rowid FROM %1").arg(sqlTable).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    QSet<qint64> keys;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) keys.insert(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return std::nullopt;
    return keys;
}

// How many rows of the file at `path` alone are missing from `replayed`, the file with its
// journal replayed.
qint64 rowsLost(const QString& path, const QString& tableName, sqlite3* replayed,
                const QString& sqlTable) {
    // Compares keys only, so a row that the journal merely changes is not lost. With keys {1, 2,
    // 3} before and {2, 3, 4} after, two are common and 3 - 2 = 1 row is lost; the added row 4
    // does not count.
    SqliteDb alone;
    openImmutable(alone, path, tableName);
    const auto before = rowKeys(alone.get(), sqlTable);
    const auto after = rowKeys(replayed, sqlTable);
    if (!before) return 0;  // the file alone holds no such table: nothing of it to lose
    // The file's table cannot be read after the replay, so all of its rows count as lost.
    if (!after) return before->size();
    return before->size() - (*before & *after).size();
}

// Step 3 of the header: a -wal that nobody has open, replayed in a private copy.
CheckedFile checkLeftOverJournal(const QString& path, const QString& tableName,
                                 const TableDefinition* expected) {
    QByteArray original;
    {
        // Immutable, so these are the bytes of the file without its journal; they seed the private
        // copy and later show whether the replay changed anything.
        SqliteDb raw;
        openImmutable(raw, path, tableName);
        original = rawContent(raw.get(), tableName);
    }
    QFile wal(table_file::beside(path, table_file::kWalSuffix));
    QByteArray journal;
    // Declared before `replayed`, so that on a throw the connection closes before the directory is
    // removed. It is held by pointer so that it can move into the result.
    auto copy = std::make_unique<QTemporaryDir>();
    const QString copyPath =
        copy->isValid() ? copy->filePath(QStringLiteral("table.db")) : QString();
    // A short write, as on a full disk, counts as failure, and flush() brings out errors that
    // buffering would hide.
    const auto write = [](const QString& to, const QByteArray& content) {
        QFile f(to);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
    };
    // The journal is read inside this condition and used again by fitOf below. The copy's -wal
    // must be named after the copy, since SQLite finds a journal by name alone.
    if (!wal.open(QIODevice::ReadOnly) || copyPath.isEmpty() || !write(copyPath, original) ||
        !write(table_file::beside(copyPath, table_file::kWalSuffix), journal = wal.readAll()))
        throwEngineError(
            QStringLiteral("Table '%1' is not opened: the journal %2 beside it cannot be "
                           "checked (no room for a private copy of the two in '%3')")
                .arg(tableName,
                     table_file::beside(QFileInfo(path).fileName(), table_file::kWalSuffix),
                     QDir::tempPath()));

    CheckedFile out;
    SqliteDb replayed;
    // Writable, because replaying changes the copy; the original `path` is passed along for the
    // messages.
    openForCheck(replayed, QFile::encodeName(copyPath), SQLITE_OPEN_READWRITE, tableName, path);
    // Moves the committed frames of the journal into the copy itself. Without it they could stay
    // in the copy's -wal, since the close does not checkpoint, and the comparison of bytes below
    // would miss them.
    sqlite3_exec(replayed.get(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    try {
        readAndMatch(replayed.get(), tableName, path, expected, &out);
        // Only a replay can bring in another table's rows, so this scan of the values is made here
        // and not for a file read as it stands. It follows readAndMatch, which fills `out`.
        if (const QString row = misfit(replayed.get(), tableName, path, out); !row.isEmpty())
            throwEngineError(QStringLiteral("%1 holds values its fields cannot hold").arg(row));
    } catch (const DatabaseError& e) {
        refuseJournal(tableName, path,
                      QStringLiteral("does not belong to it: replayed, it leaves the table "
                                     "unreadable (%1)")
                          .arg(e.message()));
    }
    QFile result(copyPath);
    // A copy that cannot be read back counts as changed, which leads to the stricter tests. If the
    // bytes are equal, the journal adds nothing and its origin does not matter.
    const bool changes = !result.open(QIODevice::ReadOnly) || result.readAll() != original;
    if (changes) {
        // Foreign is refused outright, Unproven only when rows would vanish; any other result lets
        // the replayed copy stand.
        const table_file::JournalFit fit = table_file::fitOf(original, journal);
        if (fit.fit == table_file::Fit::Foreign) refuseJournal(tableName, path, fit.why);
        if (fit.fit == table_file::Fit::Unproven) {
            if (const qint64 lost = rowsLost(path, tableName, replayed.get(), out.sqlTable))
                refuseJournal(tableName, path,
                              QStringLiteral("cannot be shown to belong to it (it bears no "
                                             "stamp of the engine's), and replaying it would "
                                             "remove %1 of the file's rows")
                                  .arg(lost));
        }
    }
    // The replayed table lacks the expected definition. If the file alone has it, the journal is
    // at fault and is refused; if neither has it, the result is returned as not accepted.
    if (changes && !out.notAccepted.isEmpty()) {
        CheckedFile alone;
        SqliteDb raw;
        openImmutable(raw, path, tableName);
        readAndMatch(raw.get(), tableName, path, expected, &alone);
        if (alone.notAccepted.isEmpty())
            refuseJournal(
                tableName, path,
                QStringLiteral("does not belong to it: replayed, %1").arg(out.notAccepted));
    }
    // `db` reads the file inside `copy`, so the two must leave together.
    out.db = std::move(replayed);
    out.copy = std::move(copy);
    return out;
}

}  // namespace

// These are defined here, where QTemporaryDir is complete, because unique_ptr needs the full type
// to delete it; the header only declares the class.
CheckedFile::CheckedFile() = default;
CheckedFile::CheckedFile(CheckedFile&&) noexcept = default;
CheckedFile& CheckedFile::operator=(CheckedFile&&) noexcept = default;
CheckedFile::~CheckedFile() = default;

CheckedFile checkTableFile(const QString& path, const QString& tableName,
                           const TableDefinition* expected, bool heldByCaller) {
    if (sizeOf(table_file::beside(path, table_file::kWalSuffix)) > 0) {
        // A caller that holds the table exclusively would be seen by tableHeldOpen as a holder,
        // and a left-over journal would pass for a live one; heldByCaller therefore skips the
        // probe.
        if (heldByCaller || !tableHeldOpen(path))
            return checkLeftOverJournal(path, tableName, expected);
        CheckedFile out;  // step 2: a program's live journal, read as any reader reads it
        openForCheck(out.db, QFile::encodeName(path), SQLITE_OPEN_READONLY, tableName, path);
        readAndMatch(out.db.get(), tableName, path, expected, &out);
        return out;
    }
    CheckedFile out;
    openImmutable(out.db, path, tableName);
    readAndMatch(out.db.get(), tableName, path, expected, &out);
    return out;
}

bool tableHeldOpen(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(table_file::beside(path, table_file::kLockSuffix)).constData(),
               O_RDONLY | O_CLOEXEC);
    // A lock file that cannot be opened, as when there is none, counts as no holder.
    if (fd < 0) return false;
    struct flock probe {};
    // A write lock conflicts with shared and exclusive locks alike, so asking about one finds both
    // kinds of holder. F_OFD_GETLK sets l_type to F_UNLCK when nothing stands in the way. The
    // descriptor is new, so open file description locks of this same process are found too.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = LockFile::kTableByte;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

int longestTablePath() {
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    // sizeof counts the closing zero, hence the - 1: "-journal" takes 8 bytes. 512 stands in when
    // SQLite has no default VFS.
    return (vfs ? vfs->mxPathname : 512) - int(sizeof("-journal") - 1);
}

QString pathTooLong(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The limit is in bytes of the encoded absolute path, not in characters: a Cyrillic letter
    // takes two in UTF-8. A path of exactly the limit passes.
    const qsizetype length = QFile::encodeName(absolute).size();
    if (length <= longestTablePath()) return {};
    return QStringLiteral(
               "its path is %1 bytes long, and a table's path may be at most %2 bytes "
               "('%3')")
        .arg(length)
        .arg(longestTablePath())
        .arg(absolute);
}

void checkPathLength(const QString& path, const QString& tableName) {
    const QString why = pathTooLong(path);
    if (why.isEmpty()) return;
    const qsizetype name = QFile::encodeName(QFileInfo(path).fileName()).size();
    throwEngineError(QStringLiteral("Table '%1' cannot be opened: %2. Move the database to a "
                                    "directory whose path is at most %3 bytes long")
                         .arg(tableName, why)
                         .arg(longestTablePath() - name - 1));
}

}  // namespace zachet::db
