#include "report/report_rows.h"

namespace zachet::report {

TableRows::TableRows(const QStringList& columns) : m_columns(columns) {
    // Each name as given and in lower case: the items of a report name their fields as the
    // rows do, so a lookup is mostly found at once, without lowering the name first.
    for (int i = 0; i < columns.size(); ++i) {
        m_indexByName.insert(columns.at(i), i);
        m_indexByName.insert(columns.at(i).toLower(), i);
    }
}

void TableRows::addRow(const QStringList& texts) {
    QStringList row = texts.mid(0, m_columns.size());
    while (row.size() < m_columns.size()) row.append(QString());
    m_rows.append(row);
}

QString TableRows::text(int row, const QString& name) const {
    auto it = m_indexByName.constFind(name);
    if (it == m_indexByName.cend()) it = m_indexByName.constFind(name.toLower());
    if (it == m_indexByName.cend()) return QString();
    return m_rows.at(row).at(*it);
}

}  // namespace zachet::report
