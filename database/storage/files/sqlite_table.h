// A view's ways into a table file: the handle of an open table, which walks, locks and writes
// its rows, and the reader of a query, which reads a whole result at once (storage.h says what
// each promises). Both work through a SqliteFile (sqlite_file.h).
#pragma once

#include "database/engine_private.h"

#include "database/storage/files/sqlite_file.h"
#include "database/storage/storage.h"

#include <map>
#include <memory>
#include <optional>

namespace zachet::db {

class LockFile;

class SqliteTableHandle final : public TableHandle {
public:
    // Opens the table file at `path` (see SqliteFile for `expected`) and, unless it is only
    // read, takes the table's shared hold (lock_file.h).
    SqliteTableHandle(const QString& path, const QString& tableName,
                      const TableDefinition* expected, FileAccess access);
    ~SqliteTableHandle() override;

    const TableSchema& schema() const override { return m_file.schema(); }
    bool isWritable() const override { return m_file.isWritable(); }
    const QString& notAccepted() const override { return m_file.notAccepted(); }
    QString unwritableFile() const override;
    void setColumns(const QVector<int>& columns, RowOrder order) override;
    std::optional<Row> first() override;
    std::optional<Row> last() override;
    std::optional<Row> after(const Row& row) override { return beside(m_after, row); }
    std::optional<Row> before(const Row& row) override { return beside(m_before, row); }
    std::optional<Row> byKey(qint64 key) override;
    // The lock on the row is the lock file's byte 1 + key (lock_file.h), key being the rowid.
    void lockRow(qint64 key) override;
    void unlockRow() override;
    bool rowUnchanged(qint64 key) override;
    void prepareUpdates(const QList<QVector<int>>& columnSets) override;
    void update(qint64 key, const QVector<int>& columns, const QVector<QVariant>& values) override;
    qint64 insert(const QVector<int>& columns, const QVector<QVariant>& values) override;
    // Numbers are stored as doubles, texts as UTF-8, days as ISO dates: all read back as given.
    bool storesValuesAsGiven() const override { return true; }

private:
    // A read of setColumns' rows, prepared when it is first used: a view that is opened and
    // read from one end only never pays for the other four.
    struct RowRead {
        QString sql;
        Statement statement;
    };
    sqlite3_stmt* prepared(RowRead& read);
    std::optional<Row> step(sqlite3_stmt* stmt);
    // The row next to `row` that `read` (m_after or m_before) finds.
    std::optional<Row> beside(RowRead& read, const Row& row);
    // The UPDATE of `columns` of one row, prepared once and kept while the handle lives.
    sqlite3_stmt* updateStatement(const QVector<int>& columns);

    SqliteFile m_file;
    std::unique_ptr<LockFile> m_locks;
    qint64 m_lockedKey = -1;
    QVector<int> m_columns;
    bool m_byId = false;
    RowRead m_first, m_last, m_after, m_before, m_byKey;
    std::map<QVector<int>, Statement> m_updates;  // by the columns they write
    // The row this handle read or wrote last, with the stamp of the file as that row stands
    // in it; none when that is not known.
    struct SeenRow {
        qint64 key;
        table_file::WalStamp stamp;
    };
    std::optional<SeenRow> m_seen;
};

class SqliteTableReader final : public TableReader {
public:
    SqliteTableReader(const QString& path, const QString& tableName,
                      const TableDefinition* expected, FileAccess access = FileAccess::Write)
        : m_file(std::make_shared<SqliteFile>(path, tableName, expected, access)) {}
    // Reads through a file that is already open (see DirectoryStorage's reader cache).
    explicit SqliteTableReader(std::shared_ptr<SqliteFile> file) : m_file(std::move(file)) {}
    const TableSchema& schema() const override { return m_file->schema(); }
    // Owned by the open file, which DirectoryStorage keeps until the file on disk is replaced.
    std::shared_ptr<const TableSchema> sharedSchema() const override {
        return {m_file, &m_file->schema()};
    }
    QList<Row> select(const QVector<int>& columns, const std::optional<Condition>& where) override;
    // The number of rows.
    qint64 count();

private:
    std::shared_ptr<SqliteFile> m_file;
};

}  // namespace zachet::db
