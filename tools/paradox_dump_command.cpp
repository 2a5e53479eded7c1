// paradox-dump FILE.DB [--codepage CP]: any Paradox table as CSV on standard output, for a
// teacher to see what a file holds and for checks.
//
// RFC 4180 CSV in UTF-8: a header row of "name:type" (alpha and bytes with their size), then
// one row per record in the table's block order; "," between fields, a field quoted (its quotes
// doubled) when it holds a comma, a quote or a line break. An empty value is an empty field.
// Numbers are written with "." and up to 15 significant digits, dates yyyy-MM-dd, times
// HH:mm:ss[.zzz], logical values true/false, bytes in hex. The whole table is read before
// anything is printed, so a damaged table prints nothing but its error.

#include "database/formats.h"
#include "exchange/csv_format.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"
#include "tools/paradox/paradox_table.h"
#include "tools/paradox_options.h"

#include <QDateTime>

namespace zachet::admin {

namespace {

void printRow(const QStringList& fields) {
    out() << exchange::csv::rowText(fields, QLatin1Char(',')) << '\n';
}

QString timeText(const QTime& t) {
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

QString valueText(const QVariant& v) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::Double: return db::generalNumberText(v.toDouble(), QLocale::c());
        case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
        case QMetaType::QTime: return timeText(v.toTime());
        case QMetaType::QDateTime:
            return v.toDateTime().date().toString(Qt::ISODate) + QLatin1Char(' ') +
                   timeText(v.toDateTime().time());
        case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toHex());
        default: return v.toString();
    }
}

QString headerText(const paradox::ParadoxField& field) {
    QString text = field.name + QLatin1Char(':') + paradox::fieldTypeName(field.type);
    if (field.type == paradox::FieldType::Alpha || field.type == paradox::FieldType::Bytes)
        text += QStringLiteral("(%1)").arg(field.size);
    return text;
}

int runDump(const CommandLine& line) {
    try {
        const auto table =
            paradox::ParadoxTable::open(line.arguments().at(0), line.value(kCodePageOption));
        const QList<QVariantList> rows = table.readAll();
        QStringList header;
        for (const paradox::ParadoxField& f : table.fields()) header << headerText(f);
        printRow(header);
        for (const QVariantList& row : rows) {
            QStringList texts;
            for (const QVariant& v : row) texts << valueText(v);
            printRow(texts);
        }
        out() << Qt::flush;
    } catch (const paradox::ParadoxError& e) {
        fail(e.message());
    }
    return kExitOk;
}

}  // namespace

Command paradoxDumpCommand() {
    return {QStringLiteral("paradox-dump"),
            {QStringLiteral("paradox-dump FILE.DB [--codepage CP]")},
            QStringLiteral("Print the Paradox table FILE.DB (with its memo file FILE.MB) as CSV on "
                           "standard output: a header row of field names and types, then one row "
                           "per record. Texts are converted to UTF-8 from the table's code page."),
            {codePageOption()},
            1,
            1,
            runDump};
}

}  // namespace zachet::admin
