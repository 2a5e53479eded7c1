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
#include <cstdlib>

using namespace zachet;

int main(int argc, char* argv[]) {
    const QDir corpus = zachet::fuzz::seedCorpus(argc, argv);
    for (const int rows : {3, 100, -3}) {
        report::LaidOutSheet sheet =
            report::layOutSheet(testing::resultsSheetDefinition(),
                                testing::journalRows(std::abs(rows)), QDate(2024, 5, 20));
        if (rows < 0) {
            report::PlacedItem bars;
            bars.kind = report::PlacedItem::Kind::Bars;
            bars.xMm = 20;
            bars.yMm = 56;
            bars.x2Mm = 135;
            bars.y2Mm = 94;
            bars.values = {0, 1, 4, 2};
            bars.marks = {60, 90};
            sheet.pages.first().items.append(bars);
            sheet.pages.first().items.first().widthMm = 40;
        }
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
