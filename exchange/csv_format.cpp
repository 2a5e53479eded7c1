/*
 * Turns rows of fields into CSV bytes and back. write() joins each row through rowText(), while
 * read() decodes the bytes and calls Reader::next() until it returns false, then takes over its
 * error. The reader carries its position, line count and error from call to call. Neither
 * direction applies guardText() or unguardText(); that is left to the caller.
 */
#include "exchange/csv_format.h"

namespace zachet::exchange::csv {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");
constexpr QChar kSeparator = QLatin1Char(';');
constexpr QChar kQuote = QLatin1Char('"');

bool startsFormula(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar c = text.front();
    if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r') return true;
    // Looks behind leading apostrophes, so "'=1" counts as a formula but "'abc" and a lone
    // apostrophe do not.
    return c == QLatin1Char('\'') && startsFormula(text.mid(1));
}

QString field(const QString& text, QChar separator) {
    const bool quoted = text.contains(separator) || text.contains(kQuote) ||
                        text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quoted) return text;
    QString doubled = text;
    // Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
    doubled.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + doubled + kQuote;
}

}  // namespace

QString guardText(const QString& text) {
    return startsFormula(text) ? QLatin1Char('\'') + text : text;
}

QString unguardText(const QString& text) {
    // Both tests are needed: "-5" starts a formula but has no apostrophe to lose, and "'abc" was
    // never guarded.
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

bool Reader::next(QStringList& row, int& line) {
    row.clear();
    // After an error every further call returns false.
    if (m_at >= m_text.size() || !m_error.isEmpty()) return false;
    line = m_line;
    QString value;
    bool inQuotes = false;
    // Kept apart from the row's first line, since a quote may open lines later, after a quoted
    // line break.
    int quoteLine = m_line;
    for (; m_at < m_text.size(); ++m_at) {
        const QChar c = m_text.at(m_at);
        if (inQuotes) {
            // A doubled quote stands for one quote and must be tested before the closing quote.
            if (c == kQuote && m_at + 1 < m_text.size() && m_text.at(m_at + 1) == kQuote) {
                value += kQuote;
                ++m_at;
            } else if (c == kQuote) {
                inQuotes = false;
            } else {
                if (c == u'\n') ++m_line;
                value += c;
            }
        } else if (c == kQuote) {
            inQuotes = true;
            quoteLine = m_line;
        } else if (c == kSeparator) {
            row << value;
            value.clear();
        } else if (c == u'\r' && m_at + 1 < m_text.size() && m_text.at(m_at + 1) == u'\n') {
            // A CR without an LF after it stays in the field as text.
            continue;  // the LF ends the row
        } else if (c == u'\n') {
            ++m_at;
            ++m_line;
            row << value;
            return true;
        } else {
            value += c;
        }
    }
    if (inQuotes) {
        m_error = QStringLiteral("line %1: a quoted field is not closed").arg(quoteLine);
        return false;
    }
    // The last row may lack a line end. When it has one, the next call stops at the size check, so
    // no empty row is added.
    row << value;
    return true;
}

Sheet read(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes.startsWith(kByteOrderMark) ? bytes.mid(3) : bytes);
    Sheet sheet;
    // The reader only views the text, so text must outlive it.
    Reader reader(text);
    QStringList row;
    int line = 0;
    while (reader.next(row, line)) {
        sheet.rows << row;
        sheet.lines << line;
    }
    sheet.error = reader.error();
    return sheet;
}

}  // namespace zachet::exchange::csv
