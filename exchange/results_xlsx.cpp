#include "exchange/results_xlsx.h"

#include "exchange/xlsx_book.h"

#include <xlsxwriter.h>

namespace zachet::exchange {

void writeResultsXlsx(const QString& path, const ResultsSheet& sheet) {
    xlsx::writeBook(path, [&](lxw_workbook* book) {
        lxw_worksheet* page = workbook_add_worksheet(book, "Результаты");
        lxw_format* bold = xlsx::boldFormat(book);
        lxw_format* date = workbook_add_format(book);
        format_set_num_format(date, "dd.mm.yyyy");
        xlsx::writeHeader(page, 0, sheet.header, bold);
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.rows.at(r).size(); ++c)
                xlsx::writeCell(page, r + 1, c, sheet.rows.at(r).at(c), date);
        worksheet_set_column(page, 1, 3, 16, nullptr);  // the names
        worksheet_set_column(page, 5, 5, 11, nullptr);  // the date
    });
}

}  // namespace zachet::exchange
