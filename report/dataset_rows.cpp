#include "report/dataset_rows.h"

#include "database/dataset.h"

#include <vector>

namespace zachet::report {

TableRows readDatasetRows(db::Dataset& dataset, const QStringList& fieldNames) {
    // Look the fields up once: fieldByName() raises the view's own message for a missing one.
    std::vector<db::Field*> fields;
    fields.reserve(size_t(fieldNames.size()));
    for (const QString& name : fieldNames) fields.push_back(&dataset.fieldByName(name));

    TableRows rows(fieldNames);
    QStringList texts;
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        texts.clear();
        for (const db::Field* field : fields) texts.append(field->displayText());
        rows.addRow(texts);
    }
    return rows;
}

}  // namespace zachet::report
