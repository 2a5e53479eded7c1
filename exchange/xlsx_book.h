// Writing an Excel workbook through libxlsxwriter (Debian's libxlsxwriter-dev), for every
// workbook the exchange formats write: made beside its path and renamed into place when it is
// complete, so that the file appears whole or not at all. The library is loaded when the first
// workbook is written (xlsx_library.h); these functions are the only callers of it.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace zachet::exchange::xlsx {

// Makes a workbook beside `path`, lets `fill` add its sheets, writes it and renames it to
// `path`. Throws ExchangeError naming the file when it cannot; a partial file is removed.
void writeBook(const QString& path, const std::function<void(lxw_workbook*)>& fill);

// A new worksheet of `book` named `name` (UTF-8).
lxw_worksheet* addSheet(lxw_workbook* book, const char* name);

// A bold format of `book`, for header rows.
lxw_format* boldFormat(lxw_workbook* book);

// A format of `book` that shows numbers or dates by Excel's format `pattern` ("dd.mm.yyyy").
lxw_format* numberFormat(lxw_workbook* book, const QByteArray& pattern);

// Sets the width of the columns `first` to `last` of `sheet`, in Excel's character widths.
void setColumnWidth(lxw_worksheet* sheet, int first, int last, double width);

// Writes `value` into the cell: a QString as a text (never a formula), a QDate as a date
// in `dateFormat`, a null QVariant as nothing, anything else as a number in `numberFormat`.
void writeCell(lxw_worksheet* sheet, int row, int col, const QVariant& value,
               lxw_format* dateFormat = nullptr, lxw_format* numberFormat = nullptr);

// Writes the texts of `header` in bold into row `row`.
void writeHeader(lxw_worksheet* sheet, int row, const QStringList& header, lxw_format* bold);

}  // namespace zachet::exchange::xlsx
