// Writing an Excel workbook through libxlsxwriter (Debian's libxlsxwriter-dev), for every
// workbook the exchange formats write: made beside its path and renamed into place when it is
// complete, so that the file appears whole or not at all.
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

// A bold format of `book`, for header rows.
lxw_format* boldFormat(lxw_workbook* book);

// Writes `value` into the cell: a QString as a text (never a formula), a QDate as a date
// in `dateFormat`, a null QVariant as nothing, anything else as a number in `numberFormat`.
void writeCell(lxw_worksheet* sheet, int row, int col, const QVariant& value,
               lxw_format* dateFormat = nullptr, lxw_format* numberFormat = nullptr);

// Writes the texts of `header` in bold into row `row`.
void writeHeader(lxw_worksheet* sheet, int row, const QStringList& header, lxw_format* bold);

}  // namespace zachet::exchange::xlsx
