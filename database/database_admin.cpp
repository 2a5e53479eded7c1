/*
 * Opens a whole database from a directory, an alias or a server's service, and moves its tables'
 * rows in bulk. Each Database registers its storage under a generated name through a Connection of
 * its own, so the views it makes find that same storage by name. Reading rows, and the check
 * before a bulk write, go through such views, which apply the field definitions. The remaining
 * table and server operations pass to the storage, which hides whether files or a server lie
 * behind it. The free functions at the end deal with the files kept beside a table file.
 */
#include "database/database_admin.h"

#include "database/connection.h"
#include "database/engine_config.h"
#include "database/error.h"
#include "database/field.h"
#include "database/storage/engines.h"
#include "database/storage/files/table_file_format.h"
#include "database/table.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace zachet::db {

namespace {

// Each Database has a name of its own, so that two of them (an import from one directory into
// another) never take each other's views.
QString nextDatabaseName() {
    // Counts up for the life of the process, so a name is not given again after its Database is
    // gone; the first is zachet-database-1.
    static int count = 0;
    return QStringLiteral("zachet-database-%1").arg(++count);
}

// The existence check comes first because canonicalFilePath() gives an empty string for a path
// that is not there. With links resolved, two routes to one directory yield the same path.
QString existingDirectory(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throwEngineError(QStringLiteral("Directory '%1' not found").arg(path));
    if (!info.isDir()) throwEngineError(QStringLiteral("'%1' is not a directory").arg(path));
    return info.canonicalFilePath();
}

// A row's value for the field `def`, checked against what the field can hold, so that a bulk
// write never cuts a text the way a typed value is cut.
QVariant checkedValue(const TableDefinition& table, const FieldDef& def, const QVariant& value,
                      int rowNumber) {
    if (value.isNull() || !value.isValid()) return QVariant();
    // A size of 0 means no limit. With size 3, "abc" equals its own first 3 characters and passes,
    // while "abcd" shortens to "abc", differs and is refused.
    if (def.type == FieldType::Text && def.size > 0 &&
        leftCharacters(value.toString(), def.size) != value.toString())
        throwEngineError(
            QStringLiteral(
                "Table '%1', row %2: the value of field '%3' is longer than %4 characters")
                .arg(table.fileName)
                .arg(rowNumber)
                .arg(def.name)
                .arg(def.size));
    return value;
}

QStringList fileNames(const QList<TableDefinition>& tables) {
    QStringList names;
    for (const TableDefinition& t : tables) names << t.fileName;
    return names;
}

}  // namespace

Database::Database(QString directory, std::shared_ptr<Storage> storage)
    : m_directory(std::move(directory)),
      m_databaseName(nextDatabaseName()),
      m_storage(std::move(storage)),
      m_connection(std::make_unique<Connection>()) {
    // The name must be set before a view looks for it: storageFor() searches the connected
    // Connections by this name, and would otherwise take it for an alias.
    m_connection->setDatabaseName(m_databaseName);
    openStorage(*m_connection, m_storage);
}

Database::~Database() { m_connection->close(); }

std::unique_ptr<Database> Database::openDirectory(const QString& directory, Access access) {
    const QString path = existingDirectory(directory);
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<Database>(
        new Database(path, directoryStorage(path, access == Access::ReadOnly)));
}

// The alias's storage is shared with every view that names the alias and is made without regard to
// `access`. A directory therefore gets a new storage of its own with the access asked for.
std::unique_ptr<Database> Database::openAlias(const QString& alias, Access access) {
    std::shared_ptr<Storage> storage = storageForAlias(alias);
    if (const QString directory = storage->directory(); !directory.isEmpty())
        return openDirectory(directory, access);
    // The shared server storage cannot be turned read-only for one user, so a read-only request
    // makes a separate one. A read-write request works on the shared storage itself.
    if (access == Access::ReadOnly) return openService(storage->service(), access);
    return std::unique_ptr<Database>(new Database(QString(), std::move(storage)));
}

std::unique_ptr<Database> Database::openService(const QString& service, Access access) {
    return std::unique_ptr<Database>(
        new Database(QString(), serverStorage(service, access == Access::ReadOnly)));
}

QString Database::description() const { return m_storage->description(); }

std::unique_ptr<Table> Database::view(const TableDefinition& table) const {
    auto view = std::make_unique<Table>();
    view->setDatabaseName(m_databaseName);
    view->setTableName(table.fileName);
    view->addFields(table.fields);
    if (table.fileName == resultsJournalTable().fileName)
        view->setIndexFieldNames(QStringLiteral("Id"));
    return view;
}

// An empty result means either that no table matched or that the storage failed with a
// DatabaseError; a caller cannot tell the two apart.
std::optional<QString> Database::findTable(const QString& tableName) const {
    try {
        return m_storage->findTable(tableName);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

void Database::createTable(const TableDefinition& table) {
    m_storage->createTable(table.fileName, columnsOf(table), table.lookupFields);
}

qint64 Database::rowCount(const QString& tableName) const { return m_storage->rowCount(tableName); }

Database::ServerReport Database::setUpServer(bool upgrade) {
    return m_storage->setUpServer(upgrade);
}

QStringList Database::serverProblems() { return m_storage->serverProblems(); }

Database::LoginChange Database::makeComputerLogin(const QString& login, const QString& password,
                                                  bool newPassword) {
    return m_storage->makeComputerLogin(login, password, newPassword);
}

Database::ServerAddress Database::serverAddress() { return m_storage->serverAddress(); }

void Database::grantRole(Role role, const QString& login) {
    // Anything but Candidate gets the examiner's role, so a new value in Role needs its own branch
    // here.
    m_storage->grantRole(role == Role::Candidate ? QStringLiteral("zachet_candidate")
                                                 : QStringLiteral("zachet_examiner"),
                         login);
}

bool Database::isInUse(const QString& tableName) const { return m_storage->isInUse(tableName); }

QList<QVariantList> Database::readRows(const TableDefinition& table) const {
    auto rows = view(table);
    rows->open();
    QList<QVariantList> result;
    for (rows->first(); !rows->eof(); rows->next()) {
        QVariantList values;
        values.reserve(rows->fieldCount());
        for (int i = 0; i < rows->fieldCount(); ++i) values << rows->field(i).value();
        result << values;
    }
    // A table whose Id is a plain number (the grade scale) comes in the storage's own order,
    // which on a server is where rows happen to lie: put it in Id order.
    if (!table.fields.isEmpty() && table.fields.first().type == FieldType::Number)
        std::stable_sort(result.begin(), result.end(),
                         [](const QVariantList& a, const QVariantList& b) {
                             // Compares as numbers, so 9 comes before 10, which text order would
                             // reverse. An empty Id counts as 0, and rows with equal Ids keep the
                             // order they were read in.
                             return a.first().toDouble() < b.first().toDouble();
                         });
    return result;
}

void Database::appendRows(const TableDefinition& table, const QList<QVariantList>& rows) {
    writeRows(table, rows, false);
}

void Database::replaceRows(const TableDefinition& table, const QList<QVariantList>& rows) {
    writeRows(table, rows, true);
}

std::unique_ptr<TableHold> Database::holdTables(const QList<TableDefinition>& tables) {
    return m_storage->holdTables(fileNames(tables));
}

void Database::backupTable(const TableDefinition& table, const QString& destination) const {
    m_storage->backupTable(table.fileName, destination);
}

KeptAs Database::keepTable(const TableDefinition& table, const QString& directory) {
    return m_storage->keepTable(table.fileName, directory);
}

void Database::restoreTables(const QList<TableDefinition>& tables, const QString& backupDirectory) {
    m_storage->restoreTables(fileNames(tables), backupDirectory);
}

bool isLockFile(const QString& fileName) {
    return fileName.endsWith(QLatin1String(table_file::kLockSuffix));
}

bool removeTableFile(const QString& path) {
    // The table file goes first: if it cannot be removed, its journal stays with it, since a -wal
    // may hold committed changes that the file lacks. Once it is gone, a leftover that resists
    // removal does not change the result.
    if (!QFile::remove(path)) return false;
    for (const char* suffix : table_file::kBesideSuffixes)
        QFile::remove(table_file::beside(path, suffix));
    return true;
}

QStringList filesBeside(const QString& tablePath) {
    QStringList found;
    for (const char* suffix : table_file::kBesideSuffixes)
        if (QFileInfo::exists(table_file::beside(tablePath, suffix)))
            found << table_file::beside(tablePath, suffix);
    return found;
}

void Database::writeRows(const TableDefinition& table, const QList<QVariantList>& rows,
                         bool replace) {
    {
        // The table must be what the programs open: the view checks every field.
        auto check = view(table);
        // The view ends with this block, before the write, because a bulk write is refused while
        // any view has the table open, this one included.
        check->open();
    }
    // The schema is copied out, so this function does not keep the reader into the write.
    const TableSchema schema = m_storage->openReader(table.fileName)->schema();
    QVector<int> columns;
    // Entry i is the stored position of the definition's field i, since a table may hold its
    // columns in another order than the definition lists them.
    for (const FieldDef& def : table.fields) columns << schema.columnIndex(def.name);
    QList<QVector<QVariant>> values;
    values.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList& row = rows.at(r);
        // Must precede the loop below, which uses one index for both the row and the fields.
        // Messages count rows from 1, so index 0 is reported as row 1.
        if (row.size() != table.fields.size())
            throwEngineError(QStringLiteral("Table '%1', row %2: %3 values for %4 fields")
                                 .arg(table.fileName)
                                 .arg(r + 1)
                                 .arg(row.size())
                                 .arg(table.fields.size()));
        QVector<QVariant> checked;
        checked.reserve(row.size());
        for (int i = 0; i < row.size(); ++i)
            checked << checkedValue(table, table.fields.at(i), row.at(i), r + 1);
        values << checked;
    }
    // Reached only when every row has passed, so one bad value in the last row stops the write
    // before any row is handed over.
    m_storage->writeRows(table.fileName, columns, values, replace);
}

}  // namespace zachet::db
