// The results sheet as an Excel workbook, through libxlsxwriter (Debian's libxlsxwriter-dev):
// one worksheet "Результаты", the header row in bold, texts as texts (never formulas),
// numbers as numbers, dates as dates shown dd.mm.yyyy.
#pragma once

#include "exchange/results_export.h"

namespace zachet::exchange {

// Writes the workbook beside `path` and renames it into place when it is complete; throws
// ExchangeError naming the file when it cannot.
void writeResultsXlsx(const QString& path, const ResultsSheet& sheet);

}  // namespace zachet::exchange
