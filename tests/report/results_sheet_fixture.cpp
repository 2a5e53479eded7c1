#include "tests/report/results_sheet_fixture.h"

#include "database/dataset.h"  // unit5.h keeps a QPointer to one and declares it only
#include "examiner/unit5.h"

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

}  // namespace zachet::testing
