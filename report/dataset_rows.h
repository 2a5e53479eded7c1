// The rows of a database view, as a report reads them.
#pragma once

#include "report/report_rows.h"

namespace zachet::db {
class Dataset;
}

namespace zachet::report {

// Reads every row of the open view `dataset` from its first to its last (first(), next()
// until eof()) and keeps the display texts of the fields `fieldNames` (for instance
// ReportDefinition::fieldNames()). The result does not change when the view does, so the
// same rows can be laid out again later, for the printer. The view is left past its last row.
// Throws zachet::db::DatabaseError when the view is closed or lacks one of the fields.
TableRows readDatasetRows(db::Dataset& dataset, const QStringList& fieldNames);

}  // namespace zachet::report
