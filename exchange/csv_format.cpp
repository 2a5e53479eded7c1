#include "exchange/csv_format.h"

namespace zachet::exchange::csv {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");
constexpr QChar kSeparator = QLatin1Char(';');
constexpr QChar kQuote = QLatin1Char('"');

bool startsFormula(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
        c == QLatin1Char('@'))
        return true;
    return c == QLatin1Char('\'') && startsFormula(text.mid(1));
}

QString field(const QString& text, QChar separator) {
    const bool quoted = text.contains(separator) || text.contains(kQuote) ||
                        text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quoted) return text;
    QString doubled = text;
    doubled.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + doubled + kQuote;
}

}  // namespace

QString guardText(const QString& text) {
    return startsFormula(text) ? QLatin1Char('\'') + text : text;
}

QString unguardText(const QString& text) {
    return text.startsWith(QLatin1Char('\'')) && startsFormula(text) ? text.mid(1) : text;
}

QString rowText(const QStringList& fields, QChar separator) {
    QString text;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0) text += separator;
        text += field(fields.at(i), separator);
    }
    return text;
}

QByteArray write(const QList<QStringList>& rows) {
    QString text;
    for (const QStringList& row : rows) text += rowText(row, kSeparator) + QStringLiteral("\r\n");
    return kByteOrderMark + text.toUtf8();
}

Sheet read(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes.startsWith(kByteOrderMark) ? bytes.mid(3) : bytes);
    Sheet sheet;
    QStringList row;
    QString value;
    bool inQuotes = false, rowStarted = false;
    int line = 1, rowLine = 1, quoteLine = 1;
    auto endField = [&] {
        row << value;
        value.clear();
    };
    auto endRow = [&] {
        endField();
        sheet.rows << row;
        sheet.lines << rowLine;
        row.clear();
        rowStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!rowStarted) {
            rowStarted = true;
            rowLine = line;
        }
        if (inQuotes) {
            if (c == kQuote && i + 1 < text.size() && text.at(i + 1) == kQuote) {
                value += kQuote;
                ++i;
            } else if (c == kQuote) {
                inQuotes = false;
            } else {
                if (c == QLatin1Char('\n')) ++line;
                value += c;
            }
        } else if (c == kQuote) {
            inQuotes = true;
            quoteLine = line;
        } else if (c == kSeparator) {
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == '\n') {
            continue;  // the LF ends the row
        } else if (c == QLatin1Char('\n')) {
            endRow();
            ++line;
        } else {
            value += c;
        }
    }
    if (inQuotes) {
        sheet.error = QStringLiteral("line %1: a quoted field is not closed").arg(quoteLine);
        return sheet;
    }
    if (rowStarted) endRow();
    return sheet;
}

}  // namespace zachet::exchange::csv
