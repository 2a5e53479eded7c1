// Seeds for fuzz_sheet_file: the results sheet as the examiner lays it out, of one page and of
// three, saved by the report pack's own writer; and the payload of each alone, which the
// fuzzer wraps in a sound header.
#include "fuzz/support/seed_corpus.h"
#include "report/sheet_file.h"
#include "tests/report/results_sheet_fixture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace zachet;

int main(int argc, char* argv[]) {
    const QDir corpus = zachet::fuzz::seedCorpus(argc, argv);
    for (const int rows : {3, 100}) {
        const report::LaidOutSheet sheet = report::layOutSheet(
            testing::resultsSheetDefinition(), testing::journalRows(rows), QDate(2024, 5, 20));
        const QString path = corpus.filePath(QStringLiteral("seed-%1-rows.zqs").arg(rows));
        QString error;
        if (!report::saveSheet(sheet, path, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QFile saved(path);
        QFile payload(corpus.filePath(QStringLiteral("seed-%1-rows.payload").arg(rows)));
        if (!saved.open(QIODevice::ReadOnly) || !payload.open(QIODevice::WriteOnly) ||
            payload.write(saved.readAll().mid(report::kSheetFileHeaderSize)) < 0)
            return 1;
    }
    return 0;
}
