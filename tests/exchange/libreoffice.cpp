/*
 * Turns a spreadsheet file into rows by having a separate soffice process export one sheet as CSV,
 * then parsing that CSV with the exchange reader. The office profile and the exported file both go
 * under the caller's work directory, so that directory must outlive the call.
 */
#include "libreoffice.h"

#include "exchange/csv_format.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace zachet::testing {

QList<QStringList> throughLibreOffice(const QString& input, const QTemporaryDir& work, int sheet) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        qWarning("soffice not found: install libreoffice-calc-nogui (run.sh does)");
        return {};
    }
    const QString outDir = work.filePath(QStringLiteral("out"));
    // A CSV left by an earlier call with the same work directory would be counted below, where
    // exactly one file must be found.
    QDir(outDir).removeRecursively();
    // The 12th token of the CSV export names the sheet; from 1.
    QProcess lo;
    lo.start(soffice,
             {QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("lo")),
              QStringLiteral("--headless"),
              QStringLiteral("--infilter=CSV:59,34,76,1,,1049,false,false,false,false,false,,true"),
              QStringLiteral("--convert-to"),
              QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1,,1049,false,false,true,"
                             "false,false,%1")
                  .arg(sheet),
              QStringLiteral("--outdir"), outDir, input});
    // The limit is 180000 ms, three minutes. The wait also fails when the process could not start,
    // so the exit code is looked at only after a finished run.
    if (!lo.waitForFinished(180000) || lo.exitCode() != 0) {
        qWarning("soffice failed: %s", lo.readAllStandardError().constData());
        return {};
    }
    // One sheet is written under the file's own name, or under its name and the sheet's.
    const QStringList written = QDir(outDir).entryList({QStringLiteral("*.csv")}, QDir::Files);
    if (written.size() != 1) return {};
    QFile out(QDir(outDir).filePath(written.front()));
    if (!out.open(QIODevice::ReadOnly)) return {};
    return exchange::csv::read(out.readAll()).rows;
}

}  // namespace zachet::testing
