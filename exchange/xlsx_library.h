// libxlsxwriter, the library that writes Excel workbooks, loaded the first time a workbook is
// written.
//
// Only the examiner's Excel exports (the results, the question statistics) and the admin tool's
// write workbooks, yet linked in, the library and the two it needs in turn (libcrypto,
// libminizip) were loaded and relocated at every start of the examiner before its window could
// be mapped: 6.6 million of its 52 million instructions to the first map. So a computer without
// the Debian package libxlsxwriter4 still runs the programs, and gets a message naming the
// package when it writes a workbook.
#pragma once

#include <QByteArray>
#include <xlsxwriter.h>

namespace zachet::exchange {

// The functions of libxlsxwriter that the workbook writer (xlsx_book.h) calls.
// clang-format off
#define ZACHET_XLSXWRITER_FUNCTIONS(X) \
    X(workbook_new) \
    X(workbook_add_worksheet) \
    X(workbook_add_format) \
    X(workbook_close) \
    X(format_set_bold) \
    X(format_set_num_format) \
    X(worksheet_write_string) \
    X(worksheet_write_number) \
    X(worksheet_write_datetime) \
    X(worksheet_set_column) \
    X(lxw_strerror)
// clang-format on

struct XlsxWriter {
#define ZACHET_XLSXWRITER_MEMBER(name) decltype(&::name) name = nullptr;
    ZACHET_XLSXWRITER_FUNCTIONS(ZACHET_XLSXWRITER_MEMBER)
#undef ZACHET_XLSXWRITER_MEMBER
};

// The library of the xlsxwriter.h the writer is built with (its ABI version).
inline const QByteArray kXlsxWriterLibrary = QByteArrayLiteral("libxlsxwriter.so." LXW_SOVERSION);

// Loads the library `file` and finds its functions; the library stays loaded until the program
// ends. Throws ExchangeError when it cannot: "the Excel library libxlsxwriter.so.4 cannot be
// loaded (<the system's reason>); install the package libxlsxwriter4".
XlsxWriter loadXlsxWriter(const QByteArray& file);

// kXlsxWriterLibrary, loaded on the first call and kept; a load that failed is tried again at
// the next call.
const XlsxWriter& xlsxWriter();

}  // namespace zachet::exchange
