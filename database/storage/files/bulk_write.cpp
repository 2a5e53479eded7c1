// Whole-table work of the directory storage: whether a table is open anywhere, and writing many
// rows at once (imports, restores) in one transaction while the table is held exclusively.
//
// The exclusive hold is the same lock on byte 0 that emptying takes (lock_file.h): no program
// can open the table meanwhile, and none had it open when the write began.

#include "database/error.h"
#include "database/storage/files/directory_storage.h"
#include "database/storage/files/lock_file.h"
#include "database/storage/files/sqlite_table.h"

#include <QStringList>
#include <sqlite3.h>

namespace zachet::db {

namespace {

// Rolls the transaction back unless it was committed.
class Transaction {
public:
    explicit Transaction(SqliteFile& file) : m_file(file) {
        m_file.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~Transaction() {
        if (!m_done) sqlite3_exec(m_file.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        m_file.exec(QStringLiteral("COMMIT"));
        m_done = true;
    }

private:
    SqliteFile& m_file;
    bool m_done = false;
};

QString insertStatement(const SqliteFile& file, const QVector<int>& columns) {
    QStringList names, marks;
    for (int i = 0; i < columns.size(); ++i) {
        names << file.quotedColumn(columns[i]);
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(file.sqlTable(), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// The key given for `row`, for the message about a key already present.
QString keyOf(const SqliteFile& file, const QVector<int>& columns, const QVector<QVariant>& row) {
    for (int i = 0; i < columns.size(); ++i)
        if (file.schema().columns.at(columns[i]).type == FieldType::AutoInc)
            return row.value(i).toString();
    return QStringLiteral("?");
}

}  // namespace

bool DirectoryStorage::isInUse(const QString& tableName) {
    LockFile locks(resolve(tableName), tableName);
    if (!locks.tryExclusive(LockFile::kTableByte)) return true;
    locks.unlock(LockFile::kTableByte);
    return false;
}

void DirectoryStorage::writeRows(const QString& tableName, const QVector<int>& columns,
                                 const QList<QVector<QVariant>>& rows, bool replace) {
    checkWritable(tableName);
    const QString path = resolve(tableName);
    LockFile locks(path, tableName);
    if (!locks.tryExclusive(LockFile::kTableByte))
        throwEngineError(
            QStringLiteral(
                "Table '%1' is open in another program or view and cannot be written whole")
                .arg(tableName));
    SqliteFile file(path, tableName, FileAccess::WriteExclusively);
    if (!file.notAccepted().isEmpty())
        throwEngineError(
            QStringLiteral("Table '%1' was not written: %2").arg(tableName, file.notAccepted()));
    if (!file.isWritable())
        throwEngineError(
            QStringLiteral("Table '%1' cannot be changed: the file is read-only").arg(tableName));
    Transaction transaction(file);
    if (replace) file.exec(QStringLiteral("DELETE FROM %1").arg(file.sqlTable()));
    if (!rows.isEmpty() && !columns.isEmpty()) {
        sqlite3_stmt* insert = file.statement(insertStatement(file, columns));
        for (const QVector<QVariant>& row : rows) {
            for (int i = 0; i < columns.size(); ++i)
                file.bindValue(insert, i + 1, row.value(i),
                               file.schema().columns.at(columns[i]).type);
            const int rc = sqlite3_step(insert);
            const int extended = sqlite3_extended_errcode(file.db());
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            if (rc == SQLITE_DONE) continue;
            if (extended == SQLITE_CONSTRAINT_PRIMARYKEY || extended == SQLITE_CONSTRAINT_UNIQUE)
                throwEngineError(
                    QStringLiteral("Table '%1' already has a row with Id %2; nothing was written")
                        .arg(tableName, keyOf(file, columns, row)));
            file.fail(QStringLiteral("Cannot write table '%1'").arg(tableName));
        }
    }
    transaction.commit();
}

}  // namespace zachet::db
