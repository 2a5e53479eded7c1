// The one argument of a fuzzer's seeds program: the scratch corpus directory it writes into.
#pragma once

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace zachet::fuzz {

// The directory named by the command line; prints the usage and exits with 2 without one.
inline QDir seedCorpus(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-DIR\n", argv[0]);
        std::exit(2);
    }
    return QDir(QFile::decodeName(argv[1]));
}

}  // namespace zachet::fuzz
