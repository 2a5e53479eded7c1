// A view over rows kept in memory, for the window layer's tests: the controls see a real
// Dataset (modes, automatic save, editors, notifications) without any storage behind it.
//
// The rows live in a MemoryTable that the test keeps, so what was written can be read after
// the view is gone. Keys are row positions; rows are never deleted.
#pragma once

#include "database/dataset.h"

#include <QVariant>
#include <QVector>
#include <memory>

namespace zachet::testing {

struct MemoryTable {
    QVector<QVector<QVariant>> rows;  // the stored fields' values, in field order
    bool modifiable = true;           // false: like a file the user may not write
    bool lockedElsewhere = false;     // Edit fails as if another program held the row
    int writes = 0;
};

class MemoryDataset : public db::Dataset {
    Q_OBJECT
public:
    MemoryDataset(const QList<db::FieldDef>& fields, std::shared_ptr<MemoryTable> table,
                  QObject* parent = nullptr);

    MemoryTable& table() { return *m_table; }
    // The stored value of `field` in row `row`.
    QVariant stored(int row, const QString& field) const;

protected:
    void openRows() override {}
    void closeRows() override {}
    std::optional<Record> fetch(Fetch where, const Record* from) override;
    bool rowsModifiable() const override { return m_table->modifiable; }
    Record lockRow(const Record& row) override;
    qint64 writeRow(const Record& rec, bool isNew, const QVector<bool>& changed) override;

private:
    std::optional<Record> record(qint64 key) const;

    std::shared_ptr<MemoryTable> m_table;
};

}  // namespace zachet::testing
