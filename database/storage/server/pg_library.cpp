#include "database/storage/server/pg_library.h"

#include "database/error.h"

#include <QByteArray>
#include <dlfcn.h>

namespace zachet::db {

namespace {

// The library of the libpq-fe.h the driver is built with (its ABI version).
constexpr char kLibPq[] = "libpq.so.5";

QByteArray libraryName() {
    const QByteArray named = qgetenv("ZACHET_LIBPQ");
    return named.isEmpty() ? QByteArray(kLibPq) : named;
}

[[noreturn]] void cannotLoad(const QByteArray& file) {
    throwEngineError(
        QStringLiteral("The PostgreSQL client library %1 cannot be loaded (%2); a "
                       "database server needs it: install the package libpq5")
            .arg(QString::fromLocal8Bit(file), QString::fromLocal8Bit(dlerror()).trimmed()));
}

LibPq load() {
    const QByteArray file = libraryName();
    // Never closed: the program's connections use it until the program ends.
    void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) cannotLoad(file);
    LibPq lib;
#define ZACHET_LIBPQ_BIND(name)                                            \
    lib.name = reinterpret_cast<decltype(lib.name)>(dlsym(handle, #name)); \
    if (!lib.name) cannotLoad(file);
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
