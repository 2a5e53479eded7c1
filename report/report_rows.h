// The rows a report walks: a count, and the display text of a named field of each row.
//
// The texts are final: whoever supplies the rows has already turned dates into the short date
// format and numbers into the general numeric form. An empty text prints nothing.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zachet::report {

class ReportRows {
public:
    virtual ~ReportRows() = default;
    virtual int rowCount() const = 0;
    // The text of field `name` (matched case-insensitively) of row `row`, 0 <= row < rowCount();
    // the empty text when the rows have no such field.
    virtual QString text(int row, const QString& name) const = 0;
};

// Rows held in memory: a list of column names and one list of texts per row.
class TableRows : public ReportRows {
public:
    TableRows() = default;
    explicit TableRows(const QStringList& columns);

    // Appends a row; missing trailing texts are empty, extra ones are dropped.
    void addRow(const QStringList& texts);

    int rowCount() const override { return int(m_rows.size()); }
    QString text(int row, const QString& name) const override;

private:
    QStringList m_columns;
    QHash<QString, int> m_indexByName;  // name as given, and in lower case -> column
    QVector<QStringList> m_rows;
};

}  // namespace zachet::report
