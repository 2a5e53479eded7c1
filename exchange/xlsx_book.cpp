#include "exchange/xlsx_book.h"

#include "exchange/exchange_error.h"
#include "exchange/xlsx_library.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zachet::exchange::xlsx {

namespace {

// The workbook being written; closed (and so written) by close(), or dropped unwritten.
class Workbook {
public:
    explicit Workbook(const QString& path)
        : m_book(xlsxWriter().workbook_new(QFile::encodeName(path))) {}
    ~Workbook() {
        // libxlsxwriter writes only when closed; a book given up is still freed that way, and
        // its partial file is removed by the caller.
        if (m_book) xlsxWriter().workbook_close(m_book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    lxw_workbook* get() const { return m_book; }
    lxw_error close() {
        lxw_workbook* book = m_book;
        m_book = nullptr;
        return xlsxWriter().workbook_close(book);
    }

private:
    lxw_workbook* m_book;
};

}  // namespace

void writeBook(const QString& path, const std::function<void(lxw_workbook*)>& fill) {
    const QFileInfo target(path);
    const QString part = target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() +
                                                       QStringLiteral(".part"));
    auto failed = [&](const QString& why) {
        QFile::remove(part);
        return ExchangeError(QStringLiteral("Cannot write '%1': %2").arg(path, why));
    };
    try {
        xlsxWriter();  // loaded now, so that a computer without it is told before any file is made
    } catch (const ExchangeError& e) {
        throw failed(e.message());
    }
    {
        // Made here first, so that a folder that is missing or not writable is reported as
        // ours, before the library would print its own complaint.
        QFile probe(part);
        if (!probe.open(QIODevice::WriteOnly)) throw failed(probe.errorString());
        probe.close();
        try {
            Workbook book(part);
            if (!book.get()) throw failed(QStringLiteral("the workbook cannot be made"));
            fill(book.get());
            const lxw_error rc = book.close();
            if (rc != LXW_NO_ERROR) throw failed(QString::fromUtf8(xlsxWriter().lxw_strerror(rc)));
        } catch (...) {
            // A book given up (by `fill` too) was written by its destructor: not left behind.
            QFile::remove(part);
            throw;
        }
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()))
        throw failed(QString::fromLocal8Bit(std::strerror(errno)));
}

lxw_worksheet* addSheet(lxw_workbook* book, const char* name) {
    return xlsxWriter().workbook_add_worksheet(book, name);
}

lxw_format* boldFormat(lxw_workbook* book) {
    lxw_format* bold = xlsxWriter().workbook_add_format(book);
    xlsxWriter().format_set_bold(bold);
    return bold;
}

lxw_format* numberFormat(lxw_workbook* book, const QByteArray& pattern) {
    lxw_format* format = xlsxWriter().workbook_add_format(book);
    xlsxWriter().format_set_num_format(format, pattern.constData());
    return format;
}

void setColumnWidth(lxw_worksheet* sheet, int first, int last, double width) {
    xlsxWriter().worksheet_set_column(sheet, lxw_col_t(first), lxw_col_t(last), width, nullptr);
}

void writeCell(lxw_worksheet* sheet, int row, int col, const QVariant& value,
               lxw_format* dateFormat, lxw_format* numberFormat) {
    if (value.isNull() || !value.isValid()) return;
    const auto r = lxw_row_t(row);
    const auto c = lxw_col_t(col);
    switch (value.typeId()) {
        case QMetaType::QString:
            xlsxWriter().worksheet_write_string(sheet, r, c, value.toString().toUtf8().constData(),
                                                nullptr);
            return;
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0.0};
            xlsxWriter().worksheet_write_datetime(sheet, r, c, &when, dateFormat);
            return;
        }
        default: xlsxWriter().worksheet_write_number(sheet, r, c, value.toDouble(), numberFormat);
    }
}

void writeHeader(lxw_worksheet* sheet, int row, const QStringList& header, lxw_format* bold) {
    for (int c = 0; c < header.size(); ++c)
        xlsxWriter().worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(c),
                                            header.at(c).toUtf8().constData(), bold);
}

}  // namespace zachet::exchange::xlsx
