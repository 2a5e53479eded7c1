/*
 * Serves a Dataset from a shared MemoryTable: fetch() turns each move into a row position, and
 * record() turns the position into a copy of the row. An edit starts in lockRow(), which reads the
 * row afresh, and ends in writeRow(), which changes or appends it.
 */
#include "memory_dataset.h"

#include "database/error.h"

namespace zachet::testing {

MemoryDataset::MemoryDataset(const QList<db::FieldDef>& fields, std::shared_ptr<MemoryTable> table,
                             QObject* parent)
    : Dataset(parent), m_table(std::move(table)) {
    addFields(fields);
}

QVariant MemoryDataset::stored(int row, const QString& field) const {
    const db::Field& f = fieldByName(field);
    // Finds the field's position by address, so names are matched just as fieldByName() matches
    // them.
    for (int i = 0; i < fieldCount(); ++i)
        if (&this->field(i) == &f) return m_table->rows.at(row).value(i);
    return {};
}

std::optional<db::Dataset::Record> MemoryDataset::record(qint64 key) const {
    // This ends every move: Next after the last row and First or Last (key -1) in an empty table
    // give nothing.
    if (key < 0 || key >= m_table->rows.size()) return std::nullopt;
    Record r;
    r.key = key;
    r.values = m_table->rows.at(int(key));
    return r;
}

std::optional<db::Dataset::Record> MemoryDataset::fetch(Fetch where, const Record* from) {
    switch (where) {
        case Fetch::First: return record(0);
        case Fetch::Last: return record(m_table->rows.size() - 1);
        case Fetch::Next: return record(from->key + 1);
        case Fetch::Prior: return record(from->key - 1);
        case Fetch::Current: return record(from->key);
    }
    return std::nullopt;
}

db::Dataset::Record MemoryDataset::lockRow(const Record& row) {
    if (m_table->lockedElsewhere)
        db::throwEngineError(QStringLiteral("Record locked by another user"));
    return *record(row.key);
}

qint64 MemoryDataset::writeRow(const Record& rec, bool isNew, const QVector<bool>& changed) {
    ++m_table->writes;
    QVector<QVariant> values = rec.values;
    for (int i = 0; i < fieldCount(); ++i)
        if (field(i).isCalculated()) values[i] = QVariant();
    if (isNew) {
        // Numbers follow the row count: the first row gets 1 and key 0.
        for (int i = 0; i < fieldCount(); ++i)
            if (field(i).type() == db::FieldType::AutoInc)
                values[i] = qint64(m_table->rows.size() + 1);
        m_table->rows.append(values);
        return m_table->rows.size() - 1;
    }
    QVector<QVariant>& row = m_table->rows[int(rec.key)];
    // Unchanged columns keep what the table holds now.
    for (int i = 0; i < changed.size(); ++i)
        if (changed.at(i)) row[i] = values.at(i);
    return rec.key;
}

}  // namespace zachet::testing
