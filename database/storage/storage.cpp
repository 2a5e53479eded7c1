/*
 * Gives storages what does not depend on where their tables live: lookups by name, the timed wait
 * for a shared hold, the archive path and the refusing defaults. archiveTable() reads through the
 * virtual openReader() and passes the rows to keepCopy(), which calls the ArchiveWriter. That
 * writer and the table definitions are set in the constructor and only read here afterwards.
 */
#include "database/storage/storage.h"

#include "database/error.h"
#include "database/names.h"

#include <QElapsedTimer>
#include <QThread>

namespace zachet::db {

QList<ColumnInfo> columnsOf(const TableDefinition& table) {
    QList<ColumnInfo> columns;
    // Skipping calculated fields shifts positions: of fields A, B (calculated), C, column 1 is C,
    // so a field's index is no column index.
    for (const FieldDef& f : table.fields)
        if (!f.calculated) columns << ColumnInfo{f.name, f.type, f.size};
    return columns;
}

void takeSharedHold(const QString& tableName, const std::function<bool()>& tryShared) {
    QElapsedTimer waited;
    waited.start();
    while (!tryShared()) {
        // Checked only after a failed try, so a free table never waits. A failure at 248 ms still
        // sleeps and tries once more, at about 253 ms, before the throw.
        if (waited.elapsed() >= kExclusiveWaitMs)
            throwEngineError(QStringLiteral("Table '%1' is being emptied or written whole by "
                                            "another program; try again")
                                 .arg(tableName));
        QThread::msleep(5);
    }
}

int TableSchema::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (sameName(columns.at(i).name, name)) return i;
    return -1;
}

Storage::Storage(QList<TableDefinition> tables, ArchiveWriter archive)
    : m_tables(std::move(tables)), m_archive(std::move(archive)) {}

// The pointer leads into m_tables, so it must not outlive the storage.
const TableDefinition* Storage::definitionOf(const QString& tableName) const {
    for (const TableDefinition& t : m_tables)
        if (t.fileName.compare(tableName, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// Any storage: the rows are read through the storage and handed, with their keys, to its
// archive writer.
QString Storage::archiveTable(const QString& tableName) {
    auto reader = openReader(tableName);
    TableRows copy{reader->schema().columns, {}};
    QVector<int> all;
    // Asking for columns 0, 1, 2... in order keeps value i of each row under copy.columns[i].
    for (int i = 0; i < copy.columns.size(); ++i) all << i;
    for (const Row& row : reader->select(all, std::nullopt)) copy.rows << row.values;
    return keepCopy(tableName, copy);
}

QString Storage::keepCopy(const QString& tableName, const TableRows& table, const QString& note) {
    if (!m_archive)
        throwEngineError(
            QStringLiteral("Cannot keep a copy of table '%1' in the archive: the %2 keeps none")
                .arg(tableName, description()));
    try {
        return m_archive(description(), tableName, table);
    } catch (const DatabaseError& e) {
        // A bare throw passes the writer's exception on unchanged. A note is joined without a
        // separator, so it must bring its own.
        if (note.isEmpty()) throw;
        throwEngineError(e.message() + note);
    }
}

namespace {

// Being noreturn lets the defaults below that return a value end in this call without a return
// statement.
[[noreturn]] void noFiles(const Storage& storage) {
    throwEngineError(QStringLiteral("The %1 keeps no table files: back it up with its own tools")
                         .arg(storage.description()));
}

[[noreturn]] void noServer(const Storage& storage) {
    throwEngineError(
        QStringLiteral("This is done on a database server, not on %1").arg(storage.description()));
}

}  // namespace

std::unique_ptr<TableHold> Storage::holdTables(const QStringList&) { noFiles(*this); }
void Storage::backupTable(const QString&, const QString&) { noFiles(*this); }
KeptAs Storage::keepTable(const QString&, const QString&) { noFiles(*this); }
void Storage::restoreTables(const QStringList&, const QString&) { noFiles(*this); }

Database::ServerReport Storage::setUpServer(bool) { noServer(*this); }
void Storage::grantRole(const QString&, const QString&) { noServer(*this); }
Database::LoginChange Storage::makeComputerLogin(const QString&, const QString&, bool) {
    noServer(*this);
}
Database::ServerAddress Storage::serverAddress() { noServer(*this); }

}  // namespace zachet::db
