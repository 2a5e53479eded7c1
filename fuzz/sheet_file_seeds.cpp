// Seeds for fuzz_sheet_file: the results sheet as the examiner lays it out, of one page and of
// three, and the first with a bar chart and texts cut to their room (as the question
// statistics draw them), saved by the report pack's own writer; and the payload of each
// alone, which the fuzzer wraps in a sound header.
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
    for (const int rows : {3, 100, -3}) {  // -3: three rows and a bar chart
        const report::LaidOutSheet sheet =
            rows < 0 ? testing::sheetWithBarChart(-rows)
                     : report::layOutSheet(testing::resultsSheetDefinition(),
                                           testing::journalRows(rows), QDate(2024, 5, 20));
        const QString name = rows < 0 ? QStringLiteral("seed-3-rows-bars")
                                      : QStringLiteral("seed-%1-rows").arg(rows);
        const QString path = corpus.filePath(name + QStringLiteral(".zqs"));
        QString error;
        if (!report::saveSheet(sheet, path, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QFile saved(path);
        QFile payload(corpus.filePath(name + QStringLiteral(".payload")));
        if (!saved.open(QIODevice::ReadOnly) || !payload.open(QIODevice::WriteOnly) ||
            payload.write(saved.readAll().mid(report::kSheetFileHeaderSize)) < 0)
            return 1;
    }
    return 0;
}
