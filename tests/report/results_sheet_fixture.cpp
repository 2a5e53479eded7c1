#include "tests/report/results_sheet_fixture.h"

#include "database/dataset.h"  // unit5.h keeps a QPointer to one and declares it only
#include "examiner/unit5.h"

#include <QProcess>

namespace zachet::testing {

report::ReportDefinition resultsSheetDefinition() { return examiner::TQR3::definition(); }

QStringList resultsSheetColumns() {
    return {QStringLiteral("Fam"),  QStringLiteral("Im"),   QStringLiteral("Otch"), QStringLiteral("Grupp"),
            QStringLiteral("Date"), QStringLiteral("Summ"), QStringLiteral("Itog"), QStringLiteral("Prim")};
}

report::TableRows journalRows(int count) {
    report::TableRows rows(resultsSheetColumns());
    for (int i = 1; i <= count; ++i) {
        rows.addRow({QStringLiteral("Фамилия%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Иван"),
                     QStringLiteral("Петрович"), QString::number(100 + i % 7), QStringLiteral("15.05.2024"),
                     QString::number(30 + i % 20), QString::number(2 + i % 4), QStringLiteral("хорошо")});
    }
    return rows;
}

QStringList pageTexts(const QString& pdftotext, const QString& pdf) {
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

}  // namespace zachet::testing
