// libFuzzer target for the Paradox reader: any bytes as a table and its memo file (see
// paradox_input.h) must either read or end in a ParadoxError, never crash, hang or read
// outside their buffers.
//
// Wired into fuzz/CMakeLists.txt with zachet_add_fuzzer(): the seeds are the real tables of the
// fixtures in tests/fixtures, written into the scratch corpus by paradox_reader_seeds.cpp:
//
//   zachet_add_fuzzer(fuzz_paradox_reader SOURCES paradox_reader_fuzzer.cpp LIBS zachet_paradox
//                     SEED_SOURCES paradox_reader_seeds.cpp SEED_LIBS zachet_paradox)
//   target_compile_definitions(fuzz_paradox_reader_seeds PRIVATE
//                              ZACHET_PARADOX_FIXTURES="${ZACHET_FIXTURES_DIR}/paradox")

#include "fuzz/paradox_input.h"
#include "tools/paradox/paradox_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zachet;
    fuzz::ParadoxInput input = fuzz::splitParadoxInput(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        const auto table = paradox::ParadoxTable::fromBytes(
            QStringLiteral("fuzz.db"), std::move(input.db), std::move(input.mb));
        table.forEachRow([](const QVariantList&) {});
    } catch (const paradox::ParadoxError&) {}
    return 0;
}
