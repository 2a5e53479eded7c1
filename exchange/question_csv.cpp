// The question bank as CSV: Nom;Q;Ans1;B1;Ans2;B2;Ans3;B3 (csv_format.h for the conventions).

#include "exchange/bank_reading.h"
#include "exchange/csv_format.h"
#include "exchange/question_files.h"
#include "exchange/text_decoding.h"

#include <cmath>

namespace zachet::exchange {

namespace {

// The order is that of the column indexes in readRows and of the cells questionsCsv writes.
const QStringList kHeader{QStringLiteral("Nom"),  QStringLiteral("Q"),    QStringLiteral("Ans1"),
                          QStringLiteral("B1"),   QStringLiteral("Ans2"), QStringLiteral("B2"),
                          QStringLiteral("Ans3"), QStringLiteral("B3")};

bool isHeader(const QStringList& row) {
    if (row.size() != kHeader.size()) return false;
    for (int i = 0; i < row.size(); ++i)
        if (row.at(i).trimmed().compare(kHeader.at(i), Qt::CaseInsensitive) != 0) return false;
    return true;
}

// A row's number: "12" (a spreadsheet may write "12,0"); 0 when it is none, or none a bank
// could hold (it is then reported as no number of 1 to 50).
int numberOf(const QString& text) {
    bool ok = false;
    const double n = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // The upper bound keeps the cast within int; "12.5" fails the whole-number test and gives 0.
    return ok && n >= 1 && n <= 1e6 && n == std::floor(n) ? int(n) : 0;
}

// Each row goes to `reading` with its line, sound or not, so one bad row does not hide the
// problems of those after it. Only a bad header or an error of the CSV reader itself ends the
// reading early.
void readRows(QStringView text, BankReading& reading) {
    csv::Reader reader(text);
    QStringList row;
    int line = 0;
    if (!reader.next(row, line) || !isHeader(row)) {
        // An error of the CSV reader explains more than the header message, so it goes first.
        reading.fail(reader.error().isEmpty() ? QStringLiteral("line 1: the header must be %1")
                                                    .arg(kHeader.join(QLatin1Char(';')))
                                              : reader.error());
        return;
    }
    while (reader.next(row, line)) {
        if (row.size() == 1 && row.front().trimmed().isEmpty()) continue;  // a blank line
        Question q;
        // value() gives an empty string for a missing column, so a short row can be read before
        // its columns are counted. A row "5;Text" is thus reported as question 5 with "2 columns
        // instead of 8".
        q.number = numberOf(row.value(0));
        q.text = csv::unguardText(row.value(1));
        if (row.size() != kHeader.size()) {
            reading.add(
                line, {}, q,
                QStringLiteral("%1 columns instead of %2").arg(row.size()).arg(kHeader.size()));
            continue;
        }
        // Answer 3 (a = 2) comes from columns 6 and 7. Its weight is trimmed but not checked here,
        // and its text keeps its edges.
        for (int a = 0; a < kAnswerCount; ++a)
            q.answers[a] = {csv::unguardText(row.at(2 + 2 * a)), row.at(3 + 2 * a).trimmed()};
        reading.add(line, {}, q, {});
    }
    // The loop ends in the same way at the end of the text and at an error, so only error() tells
    // them apart.
    if (!reader.error().isEmpty()) reading.fail(reader.error());
}

}  // namespace

QByteArray questionsCsv(const QList<Question>& questions) {
    QList<QStringList> rows{kHeader};
    for (const Question& q : questions) {
        // A question without a number gets an empty cell, which numberOf reads back as 0.
        QStringList row{q.number > 0 ? QString::number(q.number) : QString(),
                        csv::guardText(q.text)};
        for (const Answer& a : q.answers) row << csv::guardText(a.text) << a.weight;
        rows << row;
    }
    return csv::write(rows);
}

// Nothing is thrown here for bytes that cannot be decoded: the problem goes through `reading` as a
// row's problem does, and the decoding note is added after finish() has made the result.
QuestionFile readQuestionsCsv(QByteArray bytes) {
    BankReading reading(BankReading::Numbering::Given);
    const DecodedText decoded = decodeText(bytes);
    bytes = QByteArray();  // the text is all that is needed now
    if (decoded.problem.isEmpty())
        readRows(decoded.text, reading);
    else
        reading.fail(decoded.problem);
    QuestionFile file = reading.finish();
    file.note = decoded.note;
    return file;
}

}  // namespace zachet::exchange
