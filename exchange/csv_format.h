// The CSV files of the exchange formats, made for a Russian-locale Excel or LibreOffice that
// opens a double-clicked file:
//
//   - UTF-8 with a byte-order mark (EF BB BF), which is what makes Excel read UTF-8; no "sep="
//     line (with one, Excel ignores the byte-order mark);
//   - ";" between fields (the list separator of the Russian locale), CRLF after every row;
//   - a field holding ";", a quote, CR or LF is quoted, its quotes doubled (RFC 4180);
//   - numbers with a decimal comma, dates dd.mm.yyyy (the writers of each file do this);
//   - a text that a spreadsheet would take for a formula (it begins with "=", "+", "-", "@", a
//     tab or a carriage return: OWASP's list for CSV injection) is written behind an
//     apostrophe, "'=HYPERLINK(...)": both programs then show it as text, apostrophe included,
//     and never run it. A text that begins with an apostrophe followed by
//     such a text gets one more, so that reading takes exactly one off again.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace zachet::exchange::csv {

// The file's bytes: byte-order mark, then every row. Fields are written as given.
QByteArray write(const QList<QStringList>& rows);

// One row's text without its line end: the fields joined by `separator`, each quoted (RFC
// 4180: its quotes doubled) when it holds the separator, a quote, CR or LF. write() makes its
// rows so with ";"; the admin tool's plain CSV (paradox-dump) with ",".
QString rowText(const QStringList& fields, QChar separator = QLatin1Char(';'));

// `text` as a spreadsheet must see it to show it as text (see above), and back.
QString guardText(const QString& text);
QString unguardText(const QString& text);

// Reads the rows of a CSV text, one at a time, as write() or a spreadsheet wrote them: ";"
// between fields, CRLF or LF line ends, RFC 4180 quoting. The text is the file decoded, without
// its byte-order mark.
class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) {}
    // The next row and the line on which it begins (from 1); false at the end of the text, or
    // when a quote is left open (error() then says so: "line 7: a quoted field is not closed").
    bool next(QStringList& row, int& line);
    const QString& error() const { return m_error; }

private:
    QStringView m_text;
    qsizetype m_at = 0;
    int m_line = 1;
    QString m_error;
};

struct Sheet {
    QList<QStringList> rows;
    QList<int> lines;  // the line on which each row begins, from 1
    QString error;     // empty when the bytes were read whole
};
// Every row of UTF-8 bytes (an optional byte-order mark first), through Reader.
Sheet read(const QByteArray& bytes);

}  // namespace zachet::exchange::csv
