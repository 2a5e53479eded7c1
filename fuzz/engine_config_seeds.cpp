// Seeds for fuzz_engine_config: configurations written by the engine's own writer, as the
// admin tool writes them (a directory alias, a server alias, several aliases in one file).
#include "database/engine_config.h"
#include "fuzz/support/seed_corpus.h"

#include <QDir>
#include <QFile>

using zachet::db::EngineConfig;

int main(int argc, char* argv[]) {
    const QDir corpus = zachet::fuzz::seedCorpus(argc, argv);
    const auto written = [&](const QString& name, const auto& write) {
        const QString path = corpus.filePath(name);
        QFile::remove(path);
        qputenv("ZACHET_ENGINE_CONFIG", QFile::encodeName(path));
        write();
    };
    written(QStringLiteral("seed-directory.ini"), [] {
        EngineConfig::setAlias(QStringLiteral("db"), QStringLiteral("/srv/zachet/room-12"));
    });
    written(QStringLiteral("seed-server.ini"),
            [] { EngineConfig::setServiceAlias(QStringLiteral("db"), QStringLiteral("zachet")); });
    written(QStringLiteral("seed-several.ini"), [] {
        EngineConfig::setAlias(QStringLiteral("db"), QStringLiteral("/home/учитель/зачёт данные"));
        EngineConfig::setAlias(QStringLiteral("Room 12"), QStringLiteral("/srv/zachet/room-12"));
        EngineConfig::setServiceAlias(QStringLiteral("server"), QStringLiteral("zachet"));
    });
    return 0;
}
