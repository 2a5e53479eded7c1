// Unit5: the results sheet report QR3, over the query Q46 of DM1.
//
// The report is made once at start-up and stays hidden; it has no event handlers. Preview()
// reads the rows its data set holds, lays them out on A4 pages (title with today's date,
// column headings, one line per row, the teacher's signature line) and shows them in the
// report pack's preview window, returning when that window is closed. The rest of the program
// stays usable meanwhile.
#pragma once

#include "report/report_definition.h"

#include <QObject>
#include <QPointer>

namespace zachet::db {
class Dataset;
}

namespace zachet::examiner {

class TQR3 : public QObject {
    Q_OBJECT
public:
    explicit TQR3(QObject* parent = nullptr);

    // The view whose rows the report prints (Q46); not owned.
    void setDataSet(db::Dataset* dataset) { m_dataSet = dataset; }

    // The page, the bands and their items, in millimetres.
    static report::ReportDefinition definition();

    // Lays the sheet out from the open data set and shows the preview; returns when it closes.
    // Throws db::DatabaseError when the data set is missing, closed or lacks a field.
    void Preview();

private:
    QPointer<db::Dataset> m_dataSet;
};

extern TQR3* QR3;

}  // namespace zachet::examiner
