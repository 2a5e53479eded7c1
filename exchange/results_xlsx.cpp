#include "exchange/results_xlsx.h"

#include "exchange/exchange_error.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace zachet::exchange {

namespace {

// The workbook being written; closed (and so written) by close(), or dropped unwritten.
class Workbook {
public:
    explicit Workbook(const QString& path) : m_book(workbook_new(QFile::encodeName(path))) {}
    ~Workbook() {
        // libxlsxwriter writes only when closed; a book given up is still freed that way, and
        // its partial file is removed by the caller.
        if (m_book) workbook_close(m_book);
    }
    lxw_workbook* get() const { return m_book; }
    lxw_error close() {
        lxw_workbook* book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_workbook* m_book;
};

void writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QVariant& value,
               lxw_format* dateFormat) {
    if (value.isNull() || !value.isValid()) return;
    switch (value.typeId()) {
        case QMetaType::QString:
            worksheet_write_string(sheet, row, col, value.toString().toUtf8().constData(), nullptr);
            return;
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0.0};
            worksheet_write_datetime(sheet, row, col, &when, dateFormat);
            return;
        }
        default: worksheet_write_number(sheet, row, col, value.toDouble(), nullptr);
    }
}

}  // namespace

void writeResultsXlsx(const QString& path, const ResultsSheet& sheet) {
    const QFileInfo target(path);
    const QString part = target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() +
                                                       QStringLiteral(".part"));
    auto failed = [&](const QString& why) {
        QFile::remove(part);
        return ExchangeError(QStringLiteral("Cannot write '%1': %2").arg(path, why));
    };
    {
        // Made here first, so that a folder that is missing or not writable is reported as
        // ours, before the library would print its own complaint.
        QFile probe(part);
        if (!probe.open(QIODevice::WriteOnly)) throw failed(probe.errorString());
        probe.close();
        Workbook book(part);
        if (!book.get()) throw failed(QStringLiteral("the workbook cannot be made"));
        lxw_worksheet* page = workbook_add_worksheet(book.get(), "Результаты");
        lxw_format* bold = workbook_add_format(book.get());
        format_set_bold(bold);
        lxw_format* date = workbook_add_format(book.get());
        format_set_num_format(date, "dd.mm.yyyy");
        for (int c = 0; c < sheet.header.size(); ++c)
            worksheet_write_string(page, 0, lxw_col_t(c), sheet.header.at(c).toUtf8().constData(),
                                   bold);
        for (int r = 0; r < sheet.rows.size(); ++r)
            for (int c = 0; c < sheet.rows.at(r).size(); ++c)
                writeCell(page, lxw_row_t(r + 1), lxw_col_t(c), sheet.rows.at(r).at(c), date);
        worksheet_set_column(page, 1, 3, 16, nullptr);  // the names
        worksheet_set_column(page, 5, 5, 11, nullptr);  // the date
        const lxw_error rc = book.close();
        if (rc != LXW_NO_ERROR) throw failed(QString::fromUtf8(lxw_strerror(rc)));
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()))
        throw failed(QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace zachet::exchange
