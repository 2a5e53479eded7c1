// Views: the datasets through which a program reaches the tables.
//
// A Dataset has a current row and a mode. Table (table.h) and Query (query.h) supply the rows;
// this class owns the record buffer, the mode, the fields and every rule common to both.
//
// Modes, and the operations that move between them:
//
//                 open()                     edit() (row locked, re-read)
//    Inactive ─────────────▶ Browse ◀──────────────────────────────────▶ Edit
//       ▲                    │  ▲  ▲   post() / cancel() / moving away     │
//       │ close()            │  │  │                                     │
//       │ (drops a change)   │  │  └───── post() / cancel() / moving ── Insert
//       └────────────────────┘  │                                        ▲
//                               └──────────── insert(), or edit() ───────┘
//                                              on an empty view
//
//  - Inactive: no current row; every operation but open() and close() is refused with
//    "<Name>: Cannot perform this operation on a closed dataset".
//  - Browse: the current row (if any) is shown; fields cannot be set.
//  - Edit: the current row is read again and locked for writing in the storage until post() or
//    cancel().
//  - Insert: a new row with empty fields, not yet in the table; post() gives it its Id.
//  - Moving (next, prior, first, last, insert, reposition) in Edit or Insert first saves the row
//    if a field was set, and drops the change otherwise (the automatic save).
//
// Notifications: stateChanged() when the mode changes, recordChanged() when the current row
// moves or is read again, fieldChanged() when one field of the buffer is set. Controls that
// keep a text of their own register as RecordEditor so that they can hand it to the record
// before every post and automatic save.
//
// All methods run on the caller's thread and throw DatabaseError on failure; after a failure
// the view is in the mode the operation documents (a refused post stays in Edit/Insert, a
// refused edit stays in Browse).
#pragma once

#include "database/field.h"
#include "database/row.h"

#include <QObject>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zachet::db {

enum class DatasetState {
    Inactive,
    Browse,
    Edit,
    Insert
};

// A control that holds an edited text not yet in the record.
class RecordEditor {
public:
    virtual ~RecordEditor() = default;
    // Copies a pending text into its field (which may refuse it by throwing).
    virtual void flushToRecord() = 0;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // The database (an alias, or the name of an open Connection) the view works in.
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    const QString& databaseName() const { return m_databaseName; }

    // Persistent fields. Without any, an open view offers every column of its table or result.
    // Only while closed.
    void addField(const FieldDef& def);
    void addFields(const QList<FieldDef>& defs);

    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int i) const { return *m_fields.at(size_t(i)); }
    Field* findField(const QString& name) const;    // case-insensitive; nullptr when absent
    Field& fieldByName(const QString& name) const;  // "<Name>: Field 'X' not found"

    // Runs whenever calculated fields must be worked out again: a row is read, the row enters
    // edit mode, or a stored field of the row being changed is set. Calculated fields are
    // cleared before each call.
    void setOnCalcFields(std::function<void(Dataset&)> handler) {
        m_onCalcFields = std::move(handler);
    }

    void open();
    void close();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    bool isEditing() const {
        return m_state == DatasetState::Edit || m_state == DatasetState::Insert;
    }

    void first();
    void next();   // on the last row: nothing changes, eof() becomes true
    void prior();  // on the first row: nothing changes, bof() becomes true
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;  // open and without a current row

    void edit();  // nothing in Edit/Insert; an empty view begins a new row instead
    void insert();
    void post();
    void cancel();
    // Reads the current row again from the storage and stays on it (the automatic save first).
    void reposition();
    bool isModified() const { return m_modified; }
    // False when the view cannot be changed at all (a query, a table the user may not write).
    bool canModify() const;

    void attachEditor(RecordEditor* editor);
    void detachEditor(RecordEditor* editor);

signals:
    void stateChanged();
    void recordChanged();
    void fieldChanged(const zachet::db::Field* field);

protected:
    // One row as a subclass supplies it (row.h): its key and the values of the stored fields in
    // field order (calculated fields hold null here).
    using Record = Row;
    enum class Fetch {
        First,
        Last,
        Next,
        Prior,
        Current
    };

    // Opens the rows: checks the persistent fields (or defines them with defineFields()).
    virtual void openRows() = 0;
    virtual void closeRows() = 0;
    // The row `where` relative to `from` (which is null for First and Last); nullopt when there
    // is none. Current reads the row with from->key again.
    virtual std::optional<Record> fetch(Fetch where, const Record* from) = 0;
    virtual bool rowsModifiable() const { return false; }
    // Locks `row` for writing and returns it read again under the lock; throws when someone
    // else holds it or it is gone. unlockRow() releases the lock.
    virtual Record lockRow(const Record& row) { return row; }
    virtual void unlockRow() {}
    // Writes `rec`: a new row when isNew (returning its key), else the fields marked `changed`.
    virtual qint64 writeRow(const Record& rec, bool isNew, const QVector<bool>& changed);
    // True when a changed row, once written with the fields marked `changed`, is as stored
    // without reading it again: the values the view holds are the stored ones, and the row's
    // place in the view's order stays.
    virtual bool keepsWrittenRow(const QVector<bool>& changed) const {
        Q_UNUSED(changed);
        return false;
    }

    void defineFields(const QList<FieldDef>& defs);
    // The check of a stored field against the column it reads, of type `column` (nullopt when
    // the table or result has no column of that name): "Field 'X' not found", or "Type mismatch
    // for field 'X', ..." when their kinds differ (see kindOf).
    void checkColumnOf(const Field& f, std::optional<FieldType> column) const;
    bool hasPersistentFields() const { return m_persistent; }
    QString viewName() const { return objectName(); }
    [[noreturn]] void fail(const QString& message) const;

private:
    friend class Field;
    QVariant bufferValue(int index) const;
    const QVariant* bufferSlot(int index) const;  // null where bufferValue() is empty
    void checkActive() const;
    void checkBrowseMode();  // the automatic save
    void flushEditors();
    void moveTo(std::optional<Record> row);
    void setCurrent(std::optional<Record> row);
    void calculate();
    void setFieldValue(const Field& f, QVariant value);
    void setState(DatasetState s);

    QString m_databaseName;
    std::vector<std::unique_ptr<Field>> m_fields;
    bool m_persistent = false;
    std::function<void(Dataset&)> m_onCalcFields;

    DatasetState m_state = DatasetState::Inactive;
    std::optional<Record> m_current;  // the row shown, or the new row in Insert
    std::optional<Record> m_saved;    // the row before Edit/Insert began, for cancel()
    QVector<bool> m_changed;          // fields set since Edit/Insert began
    bool m_modified = false;
    bool m_eof = true;
    bool m_bof = true;
    bool m_calculating = false;
    std::vector<RecordEditor*> m_editors;
};

}  // namespace zachet::db
