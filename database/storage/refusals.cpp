/*
 * Fills the table name, and the row key where there is one, into a fixed sentence and hands it to
 * throwEngineError. No state is kept and nothing is undone here, so callers must leave their own
 * data consistent before they refuse.
 */
#include "database/storage/refusals.h"

#include "database/error.h"

namespace zachet::db {

void refuseRecordLocked(const QString& tableName, qint64 key) {
    throwEngineError(QStringLiteral("Record locked by another user: table '%1', row %2")
                         .arg(tableName)
                         .arg(key));
}

void refuseRecordDeleted(const QString& tableName, qint64 key) {
    throwEngineError(QStringLiteral("Record was deleted by another user: table '%1', row %2")
                         .arg(tableName)
                         .arg(key));
}

// Any value other than Emptying gets the second text, so a new kind of work needs its own branch.
void refuseTableInUse(const QString& tableName, WholeTableWork work) {
    throwEngineError(
        (work == WholeTableWork::Emptying
             ? QStringLiteral("Table '%1' is open in another program or view and cannot be emptied")
             : QStringLiteral(
                   "Table '%1' is open in another program or view and cannot be written whole"))
            .arg(tableName));
}

void refuseReadOnly(const QString& tableName) {
    throwEngineError(
        QStringLiteral("Table '%1' cannot be changed: the database is open only for reading")
            .arg(tableName));
}

// The key comes as text because writeRows passes "?" when no AutoInc column is among those
// written.
void refuseKeyPresent(const QString& tableName, const QString& key) {
    throwEngineError(QStringLiteral("Table '%1' already has a row with Id %2; nothing was written")
                         .arg(tableName, key));
}

void checkTableName(const QString& tableName) {
    // Dots are refused only as the whole name: ".." fails, "a..b" passes.
    if (tableName.isEmpty() || tableName == QStringLiteral(".") ||
        tableName == QStringLiteral("..") || tableName.contains(QLatin1Char('/')) ||
        tableName.contains(QLatin1Char('\\')) || tableName.contains(QChar(0)))
        throwEngineError(
            QStringLiteral("Invalid table name '%1': a table is named by a file name alone")
                .arg(tableName));
}

}  // namespace zachet::db
