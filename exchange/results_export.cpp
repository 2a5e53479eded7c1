/*
 * Reads the whole results journal with one query and writes it as CSV or as an Excel workbook.
 * readResultsSheet keeps the values typed, under a fixed header; resultsCsv turns them into text,
 * while the workbook writer receives the typed sheet. The header and the query list their columns
 * separately, so the two must agree in number and order.
 */
#include "exchange/results_export.h"

#include "database/database.h"
#include "exchange/csv_format.h"
#include "exchange/results_xlsx.h"
#include "exchange/whole_file.h"

#include <QFileInfo>
#include <QLocale>

namespace zachet::exchange {

namespace {

// Named outright, so the decimal comma does not depend on the machine's settings.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

// Six personal columns, one per question, then three for the result; a field added to the
// journal's definition needs its name here at the same place.
QStringList header() {
    QStringList names{QStringLiteral("Id"),     QStringLiteral("Фамилия"),
                      QStringLiteral("Имя"),    QStringLiteral("Отчество"),
                      QStringLiteral("Группа"), QStringLiteral("Дата")};
    for (int n = 1; n <= db::kQuestionCount; ++n) names << QStringLiteral("Q%1").arg(n);
    names << QStringLiteral("Баллы") << QStringLiteral("Оценка") << QStringLiteral("Текст оценки");
    return names;
}

// The sheet's query, over every field of the journal: the same ORDER BY the results sheet
// runs, so that the engine's collation orders both alike.
QStringList sheetStatement() {
    // Fields are listed by name, which fixes the column order to that of the table's definition.
    QStringList fields;
    for (const db::FieldDef& f : db::resultsJournalTable().fields)
        fields << QStringLiteral("Test.\"%1\"").arg(f.name);
    return {QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")),
            QStringLiteral("FROM \"%1\" Test").arg(db::resultsJournalTable().fileName),
            QStringLiteral("ORDER BY Test.Fam")};
}

QString csvCell(const QVariant& value) {
    // Tested before the type, since a null number would otherwise convert to 0 and look like a
    // real value.
    if (value.isNull() || !value.isValid()) return QString();
    switch (value.typeId()) {
        case QMetaType::QString: return csv::guardText(value.toString());
        case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        case QMetaType::Double: return db::generalNumberText(value.toDouble(), kRussian);
        default: return value.toString();
    }
}

}  // namespace

std::optional<SheetFormat> sheetFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("csv")) return SheetFormat::Csv;
    if (suffix == QStringLiteral("xlsx")) return SheetFormat::Xlsx;
    return std::nullopt;
}

ResultsSheet readResultsSheet(const QString& databaseName) {
    db::Query query;
    query.setDatabaseName(databaseName);
    query.setSql(sheetStatement());
    query.prepare();
    query.open();
    ResultsSheet sheet{header(), {}};
    // An empty journal skips the loop and gives a sheet with the header alone.
    for (query.first(); !query.eof(); query.next()) {
        QVariantList row;
        for (int i = 0; i < query.fieldCount(); ++i) row << query.field(i).value();
        sheet.rows << row;
    }
    query.close();
    return sheet;
}

QByteArray resultsCsv(const ResultsSheet& sheet) {
    // The header becomes the first row as it stands, without passing through csvCell.
    QList<QStringList> rows{sheet.header};
    for (const QVariantList& values : sheet.rows) {
        QStringList cells;
        for (const QVariant& v : values) cells << csvCell(v);
        rows << cells;
    }
    return csv::write(rows);
}

void writeResults(const QString& path, const ResultsSheet& sheet, SheetFormat format) {
    // Any format other than Xlsx is written as CSV.
    if (format == SheetFormat::Xlsx) {
        writeResultsXlsx(path, sheet);
        return;
    }
    writeWholeFile(path, resultsCsv(sheet));
}

}  // namespace zachet::exchange
