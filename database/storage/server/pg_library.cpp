#include "database/storage/server/pg_library.h"

#include "database/error.h"

#include <dlfcn.h>

namespace zachet::db {

namespace {

// The library of the libpq-fe.h the driver is built with (its ABI version).
constexpr char kLibPq[] = "libpq.so.5";

[[noreturn]] void cannotLoad() {
    throwEngineError(QStringLiteral("The PostgreSQL client library (%1) cannot be loaded: %2")
                         .arg(QLatin1String(kLibPq), QString::fromLocal8Bit(dlerror()).trimmed()));
}

LibPq load() {
    // Never closed: the program's connections use it until the program ends.
    void* handle = dlopen(kLibPq, RTLD_NOW | RTLD_LOCAL);
    if (!handle) cannotLoad();
    LibPq lib;
#define ZACHET_LIBPQ_BIND(name)                                            \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name)); \
    if (!lib.name) cannotLoad();
    ZACHET_LIBPQ_FUNCTIONS(ZACHET_LIBPQ_BIND)
#undef ZACHET_LIBPQ_BIND
    return lib;
}

}  // namespace

const LibPq& libpq() {
    static const LibPq lib = load();  // a load that throws is tried again at the next call
    return lib;
}

}  // namespace zachet::db
