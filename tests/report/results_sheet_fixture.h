// The results sheet as the examiner program defines it (its page, bands, heights and items),
// journal rows made up for a test, and a printed sheet read back, for the report pack's tests
// and benchmarks.
#pragma once

#include "report/report_definition.h"
#include "report/report_rows.h"
#include "report/sheet_layout.h"

namespace zachet::testing {

// The sheet's definition, item for item.
report::ReportDefinition resultsSheetDefinition();

// The eight columns the sheet prints, in the query's order.
QStringList resultsSheetColumns();

// `count` rows in ascending order of surname ("Фамилия00001", …), every field filled.
report::TableRows journalRows(int count);

// The sheet of `rows` with a bar chart added to its first page and its first text given a room
// of 40 mm, as the question statistics draw them: what only the second format of the
// prepared-sheet file holds.
report::LaidOutSheet sheetWithBarChart(int rows);

// The text of each page of `pdf`, by the `pdftotext` executable; an empty list when it fails.
QStringList pageTexts(const QString& pdftotext, const QString& pdf);

}  // namespace zachet::testing
