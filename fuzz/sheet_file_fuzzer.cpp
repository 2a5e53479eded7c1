// The saved results sheet reader over any file. An input that begins with the file's magic is
// read as a whole file (header, length and checksum refusing it); any other input is taken as
// the payload of a file with a sound header and checksum, so that the decoding of pages, bands
// and items is reached too. The reader gives a sheet or refuses with a message, nothing else;
// and a sheet it gives, saved again, reads back.
#include "fuzz/support/scratch_file.h"
#include "report/sheet_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zachet;

namespace {

void fail(const char* what, const QString& error) {
    std::fprintf(stderr, "sheet file: %s: %s\n", what, qPrintable(error));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ScratchFile file(QStringLiteral("sheet.zqs"));
    static fuzz::ScratchFile again(QStringLiteral("again.zqs"));
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool wholeFile =
        input.startsWith(QByteArray(report::kSheetFileMagic, sizeof report::kSheetFileMagic));
    file.write(wholeFile ? input : report::sheetFileHeader(input) + input);
    QString error;
    const std::optional<report::LaidOutSheet> sheet = report::loadSheet(file.path(), &error);
    if (!sheet) {
        if (error.isEmpty()) fail("refused without a message", error);
        return 0;
    }
    if (!report::saveSheet(*sheet, again.path(), &error))
        fail("a sheet read cannot be saved", error);
    if (!report::loadSheet(again.path(), &error))
        fail("a sheet saved again does not read back", error);
    return 0;
}
