#include "database/table.h"

#include "database/connection.h"
#include "database/error.h"
#include "database/storage/engines.h"
#include "database/storage/refusals.h"

namespace zachet::db {

Table::Table(QObject* parent) : Dataset(parent) {}

// Closed here because the overridden closeRows() and the members it resets exist only until this
// destructor ends; the base destructor could no longer reach them.
Table::~Table() { close(); }

void Table::openRows() {
    m_storage = storageFor(databaseName());
    try {
        m_handle = m_storage->openTable(m_tableName);
        checkFields();
        const bool byId = !m_indexFieldNames.isEmpty();
        if (byId && (m_indexFieldNames.compare(QStringLiteral("Id"), Qt::CaseInsensitive) != 0 ||
                     !m_handle->schema().idIndexed))
            fail(QString::fromLatin1(msg::kNoIndexForFields).arg(m_indexFieldNames));
        // The view's own fields are there, but the file is not the table of its name.
        if (!m_handle->notAccepted().isEmpty())
            throwEngineError(QStringLiteral("Table '%1' cannot be opened: %2")
                                 .arg(m_tableName, m_handle->notAccepted()));
        m_handle->setColumns(m_columns, byId ? RowOrder::Id : RowOrder::Key);
    } catch (...) {
        closeRows();  // the view stays closed and holds nothing open
        throw;
    }
}

// A view without persistent fields takes its fields from the table's columns; one with its own
// keeps them, and each is looked up in the table by name.
void Table::checkFields() {
    const TableSchema& schema = m_handle->schema();
    if (!hasPersistentFields()) {
        QList<FieldDef> defs;
        for (const ColumnInfo& c : schema.columns)
            defs << FieldDef{c.name, c.type, c.size, c.type == FieldType::AutoInc, false};
        defineFields(defs);
    }
    // Entry i must belong to field i, so the list of an earlier opening is dropped before
    // appending, and a calculated field still takes a place.
    m_columns.clear();
    for (int i = 0; i < fieldCount(); ++i) {
        const Field& f = field(i);
        if (f.isCalculated()) {
            m_columns << -1;
            continue;
        }
        const int c = schema.columnIndex(f.name());
        checkColumnOf(f,
                      c < 0 ? std::nullopt : std::optional<FieldType>(schema.columns.at(c).type));
        m_columns << c;
    }
}

// The handle goes before the storage that opened it. Either may still be null when opening failed
// early.
void Table::closeRows() {
    m_handle.reset();
    m_storage.reset();
}

// Next, Prior and Current read `from`, so the caller must pass a row for them; First and Last
// ignore it. Current looks the row up again by key and so returns its present values.
std::optional<Dataset::Record> Table::fetch(Fetch where, const Record* from) {
    // The handle reads the rows in the view's field order (see openRows), so they are records.
    switch (where) {
        case Fetch::First: return m_handle->first();
        case Fetch::Last: return m_handle->last();
        case Fetch::Next: return m_handle->after(*from);
        case Fetch::Prior: return m_handle->before(*from);
        case Fetch::Current: return m_handle->byKey(from->key);
    }
    return std::nullopt;
}

bool Table::rowsModifiable() const { return !m_readOnly && m_handle && m_handle->isWritable(); }

void Table::prepareWrites() {
    if (!isActive() || !rowsModifiable()) return;
    QList<QVector<int>> single;
    for (int i = 0; i < fieldCount(); ++i)
        if (m_columns.at(i) >= 0 && field(i).type() != FieldType::AutoInc && !field(i).isReadOnly())
            single << QVector<int>{m_columns.at(i)};
    m_handle->prepareUpdates(single);
}

Dataset::Record Table::lockRow(const Record& row) {
    m_handle->lockRow(row.key);
    // Under the lock no other view changes the row; one that changed it before shows in the
    // table's having been written since the row was read.
    if (m_handle->rowUnchanged(row.key)) return row;
    auto fresh = m_handle->byKey(row.key);
    if (!fresh) {
        m_handle->unlockRow();
        refuseRecordDeleted(m_tableName, row.key);
    }
    return *fresh;
}

void Table::unlockRow() {
    if (m_handle) m_handle->unlockRow();
}

// A new row passes on only the values that are set, while an edited row passes on each changed
// field even when it is now empty, which is how a value gets cleared. Clearing Q in an edit sends
// Q with an invalid value; leaving Q empty in a new row sends nothing for it.
qint64 Table::writeRow(const Record& rec, bool isNew, const QVector<bool>& changed) {
    QVector<int> columns;
    QVector<QVariant> values;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_columns.at(i) < 0) continue;                    // calculated
        if (field(i).type() == FieldType::AutoInc) continue;  // the storage assigns it
        const QVariant& v = rec.values.at(i);
        if (isNew ? v.isValid() : changed.value(i)) {
            columns << m_columns.at(i);
            values << v;
        }
    }
    if (isNew) return m_handle->insert(columns, values);
    m_handle->update(rec.key, columns, values);
    return rec.key;
}

// Tells whether the written row can stand as the view holds it, in value and in position. It
// answers false as soon as storing could alter a value or a new Id could move the row.
bool Table::keepsWrittenRow(const QVector<bool>& changed) const {
    if (!m_handle->storesValuesAsGiven()) return false;
    const bool byOrderValue = !m_indexFieldNames.isEmpty() && !m_handle->schema().idIsKey;
    for (int i = 0; i < fieldCount(); ++i) {
        if (m_columns.at(i) < 0 || !changed.value(i)) continue;
        const Field& f = field(i);
        // Id orders the rows when it is not the key: a new Id moves the row.
        if (byOrderValue && f.name().compare(QStringLiteral("Id"), Qt::CaseInsensitive) == 0)
            return false;
        // A day beyond the years 1 to 9999 has no ISO form and is stored as no date.
        if (f.type() == FieldType::Date && !f.isNull() &&
            (f.asDate().year() < 1 || f.asDate().year() > 9999))
            return false;
    }
    return true;
}

void Table::emptyTable() {
    if (isActive()) fail(QString::fromLatin1(msg::kDatasetOpen));
    storageFor(databaseName())->emptyTable(m_tableName);
}

QString Table::archiveAndEmptyTable() {
    if (isActive()) fail(QString::fromLatin1(msg::kDatasetOpen));
    return storageFor(databaseName())->archiveAndEmptyTable(m_tableName);
}

QString Table::archiveTable() { return storageFor(databaseName())->archiveTable(m_tableName); }

QString Table::unwritableFile() const { return m_handle ? m_handle->unwritableFile() : QString(); }

}  // namespace zachet::db
