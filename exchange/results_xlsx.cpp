/*
 * Fills a one-worksheet workbook from a ResultsSheet, inside the callback given to
 * xlsx::writeBook: the bold header in row 0, then the journal rows below it.
 */
#include "exchange/results_xlsx.h"

#include "exchange/xlsx_book.h"

namespace zachet::exchange {

void writeResultsXlsx(const QString& path, const ResultsSheet& sheet) {
    xlsx::writeBook(path, [&](lxw_workbook* book) {
        lxw_worksheet* page = xlsx::addSheet(book, "Результаты");
        lxw_format* bold = xlsx::boldFormat(book);
        lxw_format* date = xlsx::numberFormat(book, "dd.mm.yyyy");
        xlsx::writeHeader(page, 0, sheet.header, bold);
        // Row r of the data lands on r + 1, because the header holds row 0.
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.rows.at(r).size(); ++c)
                xlsx::writeCell(page, r + 1, c, sheet.rows.at(r).at(c), date);
        xlsx::setColumnWidth(page, 1, 3, 16);  // the names
        xlsx::setColumnWidth(page, 5, 5, 11);  // the date
    });
}

}  // namespace zachet::exchange
