// LibreOffice Calc reading a spreadsheet file back, as a teacher's would open it: the exchange
// tests compare what it shows with what was written.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTemporaryDir;

namespace zachet::testing {

// Runs LibreOffice headless on `input`, reading a CSV as a Russian-locale Calc opens a
// double-clicked file (";" fields, UTF-8, formulas evaluated) and writing sheet `sheet`
// (from 1) as CSV with the cells as shown. Returns the cells; empty, with a warning, when
// LibreOffice is missing or fails.
QList<QStringList> throughLibreOffice(const QString& input, const QTemporaryDir& work,
                                      int sheet = 1);

}  // namespace zachet::testing
