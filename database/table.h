// A table view: the rows of one table of the database, open for shared use.
//
// While open it holds the table open in the storage, so nobody can empty it meanwhile. Edit
// locks the current row for writing until post() or cancel(); a second holder's edit() of that
// row fails at once with the engine's message. Rows come in the storage's own order, or in Id
// order when setIndexFieldNames("Id") asks for it (which needs an index on Id).
#pragma once

#include "database/dataset.h"

#include <memory>

namespace zachet::db {

class Storage;
class TableHandle;

class Table : public Dataset {
    Q_OBJECT
public:
    explicit Table(QObject* parent = nullptr);
    ~Table() override;

    void setTableName(const QString& name) { m_tableName = name; }
    const QString& tableName() const { return m_tableName; }
    // "Id" walks the rows in ascending Id; empty (the default) in the storage's own order.
    void setIndexFieldNames(const QString& names) { m_indexFieldNames = names; }
    const QString& indexFieldNames() const { return m_indexFieldNames; }
    // A read-only view refuses edit() and insert() with "Cannot modify a read-only dataset".
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // Makes ready, while the view stays open, the write that post() makes when one field alone
    // was changed, for each field the view stores; those posts then compile no statement. A
    // program calls it in an idle moment before the writes come (about half a millisecond for
    // the results journal's sixty fields). Does nothing on a closed or read-only view.
    void prepareWrites();

    // Has the engine delete every row of the table, addressed by its name, in one operation.
    // The view must be closed; the engine refuses while anyone (this process included) has the
    // table open, and then nothing is deleted.
    void emptyTable();
    // As emptyTable(), but first keeps a complete copy of the table in the database's archive
    // (archive/test-NNNN-YYYYMMDD-HHMMSS.db in the directory), durable before any row goes. When the
    // copy cannot be made (disk full, no permission) nothing is deleted and the error says why.
    // Returns the copy's path.
    QString archiveAndEmptyTable();
    // Keeps a complete copy of the table in the database's archive, open or not; returns its
    // path.
    QString archiveTable();
    // The file of the open table that this user cannot write, although its rows are written
    // through it (the table file, or the lock file beside it): a change of a row would be
    // refused. Empty when there is none, when the view is closed, and on a server.
    QString unwritableFile() const;

protected:
    void openRows() override;
    void closeRows() override;
    std::optional<Record> fetch(Fetch where, const Record* from) override;
    bool rowsModifiable() const override;
    Record lockRow(const Record& row) override;
    void unlockRow() override;
    qint64 writeRow(const Record& rec, bool isNew, const QVector<bool>& changed) override;
    bool keepsWrittenRow(const QVector<bool>& changed) const override;

private:
    void checkFields();

    QString m_tableName;
    QString m_indexFieldNames;
    bool m_readOnly = false;
    std::shared_ptr<Storage> m_storage;
    std::unique_ptr<TableHandle> m_handle;
    QVector<int> m_columns;  // for each field, its column in the table; -1 if calculated
};

}  // namespace zachet::db
