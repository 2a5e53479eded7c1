// The results journal as a spreadsheet: one row per journal row, in the results sheet's order
// (surname in Russian collation, as the sheet's query sorts), under one header row:
//
//   Id, Фамилия, Имя, Отчество, Группа, Дата, Q1..Q50, Баллы, Оценка, Текст оценки
//
// written as CSV (csv_format.h: dates dd.mm.yyyy, numbers with a decimal comma) or as an Excel
// workbook (.xlsx, through libxlsxwriter: texts as texts, numbers as numbers, dates as dates
// shown dd.mm.yyyy). The admin tool and the examiner write the same file.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace zachet::exchange {

enum class SheetFormat {
    Csv,
    Xlsx
};

// The format a file name asks for by its extension (.csv, .xlsx, any letter case).
std::optional<SheetFormat> sheetFormatOf(const QString& path);

struct ResultsSheet {
    QStringList header;
    // Each row's cells: a QString, a double, a qint64 (Id), a QDate, or a null QVariant.
    QList<QVariantList> rows;
};

// Every row of the results journal of the database `databaseName` (the name a view sets: the
// alias "db", or a Database's databaseName()), in the results sheet's order. Throws the
// engine's DatabaseError when the journal cannot be read.
ResultsSheet readResultsSheet(const QString& databaseName);

// The bytes of the sheet as CSV.
QByteArray resultsCsv(const ResultsSheet& sheet);
// Writes the sheet to `path` as `format`; the file appears whole or not at all. Throws
// ExchangeError naming the file when it cannot be written.
void writeResults(const QString& path, const ResultsSheet& sheet, SheetFormat format);

}  // namespace zachet::exchange
