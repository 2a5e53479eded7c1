/*
 * Turns what Database::journals returns for a table into indented lines on out(): a heading for
 * each journal, then a line for each of its rows. rowText builds the row's line, telling a result
 * from other rows by the table's file name and finding a result's columns by name through
 * fieldText. Values are matched to columns by position, so a row must keep the order of
 * table.fields.
 */
#include "tools/journal_report.h"

#include "database/database.h"
#include "tools/console.h"

#include <QDate>
#include <QStringList>

namespace zachet::admin {

namespace {

constexpr int kTextWidth = 40;  // characters of a text shown of a row that is not a result

// A null value, a name the table lacks and a row too short to reach the column all give an empty
// string, so callers cannot tell them apart.
QString fieldText(const db::TableDefinition& table, const QVariantList& row, const QString& name) {
    for (int i = 0; i < table.fields.size() && i < row.size(); ++i)
        if (table.fields.at(i).name == name)
            return row.at(i).isNull() ? QString() : row.at(i).toString();
    return {};
}

// "Id 3: Петрова Анна Сергеевна, group ИС-21, 2026-01-05, 5 answers, score 12" for a result;
// "Id 3: <its first text>" for another table's row.
QString rowText(const db::TableDefinition& table, const QVariantList& row) {
    QString line = QStringLiteral("Id %1").arg(row.value(0).toString());
    // This check has to come first: the loop over table.fields at the end calls row.at(i) without
    // looking at the row's own length.
    if (row.size() < table.fields.size())
        return line + QStringLiteral(" (its values are in pages not read)");
    if (table.fileName == db::resultsJournalTable().fileName) {
        QStringList name;
        for (const char* field : {"Fam", "Im", "Otch"})
            if (const QString part = fieldText(table, row, QLatin1String(field)); !part.isEmpty())
                name << part;
        int answers = 0;
        // Each non-empty Q column adds 1, so a row with only Q1, Q2 and Q5 filled in gives "3
        // answers".
        for (int n = 1; n <= db::kQuestionCount; ++n)
            answers += !fieldText(table, row, QStringLiteral("Q%1").arg(n)).isEmpty();
        QStringList parts{name.join(QLatin1Char(' '))};
        parts << QStringLiteral("group %1").arg(fieldText(table, row, QStringLiteral("Grupp")));
        parts << fieldText(table, row, QStringLiteral("Date"));
        parts << QStringLiteral("%1 answers").arg(answers);
        if (const QString score = fieldText(table, row, QStringLiteral("Summ")); !score.isEmpty())
            parts << QStringLiteral("score %1").arg(score);
        return line + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    }
    // Null texts are passed over for the next text column; a text of 60 characters is cut to its
    // first 40 without a mark.
    for (int i = 0; i < table.fields.size(); ++i) {
        const db::FieldType type = table.fields.at(i).type;
        if ((type == db::FieldType::Text || type == db::FieldType::Memo) && !row.at(i).isNull())
            return line + QStringLiteral(": ") + row.at(i).toString().left(kTextWidth);
    }
    return line;
}

}  // namespace

void printJournals(const db::Database& database, const db::TableDefinition& table) {
    for (const db::Database::Journal& journal : database.journals(table)) {
        out() << "    " << journal.fileName << " ("
              << (journal.beside ? "the table's journal" : "a journal moved aside") << ", "
              << journal.pages << " pages): " << journal.rows.size()
              << (journal.rows.size() == 1 ? " row" : " rows") << Qt::endl;
        for (const QVariantList& row : journal.rows)
            out() << "      " << rowText(table, row) << Qt::endl;
    }
}

}  // namespace zachet::admin
