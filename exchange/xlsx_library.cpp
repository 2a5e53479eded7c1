/*
 * Binds libxlsxwriter's functions at run time into a table of pointers that callers reach through
 * xlsxWriter().
 */
#include "exchange/xlsx_library.h"

#include "exchange/exchange_error.h"

#include <dlfcn.h>

namespace zachet::exchange {

namespace {

// dlerror() tells of the latest failure only, so call this straight after the failed dlopen() or
// dlsym().
[[noreturn]] void cannotLoad(const QByteArray& file) {
    throw ExchangeError(
        QStringLiteral("the Excel library %1 cannot be loaded (%2); install the package "
                       "libxlsxwriter%3")
            .arg(QString::fromLocal8Bit(file), QString::fromLocal8Bit(dlerror()).trimmed(),
                 QStringLiteral(LXW_SOVERSION)));
}

}  // namespace

XlsxWriter loadXlsxWriter(const QByteArray& file) {
    // Never closed: a second workbook of the same run uses it again.
    void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) cannotLoad(file);
    XlsxWriter lib;
// One missing symbol refuses the whole library, so a returned table holds no null pointer.
#define ZACHET_XLSXWRITER_BIND(name)                                       \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name)); \
    if (!lib.name) cannotLoad(file);
    ZACHET_XLSXWRITER_FUNCTIONS(ZACHET_XLSXWRITER_BIND)
#undef ZACHET_XLSXWRITER_BIND
    return lib;
}

const XlsxWriter& xlsxWriter() {
    // Threads that arrive during the first load wait for it and share its table.
    static const XlsxWriter lib = loadXlsxWriter(kXlsxWriterLibrary);
    return lib;
}

}  // namespace zachet::exchange
