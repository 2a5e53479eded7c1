// Seeds for fuzz_paradox_reader: every real Paradox table of tests/fixtures, read where
// they lie, each with its memo file when it has one (paradox_input.h), written into the
// scratch corpus given as the argument.

#include "fuzz/paradox_input.h"
#include "fuzz/support/seed_corpus.h"
#include "tools/paradox/file_names.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

}  // namespace

int main(int argc, char* argv[]) {
    const QDir corpus = zachet::fuzz::seedCorpus(argc, argv);
    int written = 0;
    QDirIterator tables(QStringLiteral(ZACHET_PARADOX_FIXTURES), {"*.db", "*.DB"}, QDir::Files,
                        QDirIterator::Subdirectories);
    while (tables.hasNext()) {
        const QFileInfo db(tables.next());
        QByteArray seed = contents(db.filePath());
        if (const auto mb = zachet::paradox::findFileIgnoringCase(
                db.absolutePath(), db.completeBaseName() + QStringLiteral(".mb")))
            seed = zachet::fuzz::joinParadoxInput(seed, contents(*mb));
        QFile out(corpus.filePath(QStringLiteral("seed-") + db.fileName()));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(seed) != seed.size())
            return 1;
        ++written;
    }
    std::printf("%d Paradox seeds\n", written);
    return written > 0 ? 0 : 1;
}
