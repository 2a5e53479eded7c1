// The engine configuration reader over any file: it gives aliases, or refuses the file with a
// DatabaseError; nothing else.
#include "database/engine_config.h"
#include "database/error.h"
#include "fuzz/support/scratch_file.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

using namespace zachet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ScratchFile config(QStringLiteral("engine.ini"));
    static const bool named = qputenv("ZACHET_ENGINE_CONFIG", QFile::encodeName(config.path()));
    Q_UNUSED(named);
    // QSettings warns of odd lines ("=value": an empty key) on every such input; a warning is
    // no fault. A fatal message still aborts.
    static const QtMessageHandler quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Q_UNUSED(quiet);
    config.write(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        for (const db::AliasDefinition& def : db::EngineConfig::aliases())
            (void)db::EngineConfig::alias(def.name);
        (void)db::EngineConfig::alias(QStringLiteral("db"));
    } catch (const db::DatabaseError&) {
        // Refused: not an INI file.
    }
    return 0;
}
