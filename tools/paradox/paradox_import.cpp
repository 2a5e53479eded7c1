/*
 * Brings the rows of a Paradox table into the field order and types of a table definition.
 * fieldProblems and ignoredFields compare the two field lists by name, without touching rows;
 * importRows then converts value by value and throws at the first one that does not fit.
 * importRows looks up the fields without checking the result, so it needs a table for which
 * fieldProblems has returned an empty list.
 */
#include "tools/paradox/paradox_import.h"

#include "database/field.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace zachet::paradox {

namespace {

// Decides by type alone. A Paradox number may go into an integer field here, because converted
// checks each value for a fraction later.
bool converts(FieldType from, db::FieldType to) {
    switch (to) {
        case db::FieldType::AutoInc:
        case db::FieldType::Integer:
        case db::FieldType::Number:
            return from == FieldType::AutoInc || from == FieldType::Long ||
                   from == FieldType::Short || from == FieldType::Number;
        case db::FieldType::Text: return from == FieldType::Alpha;
        case db::FieldType::Memo:
            return from == FieldType::Memo || from == FieldType::FormattedMemo;
        case db::FieldType::Date: return from == FieldType::Date;
    }
    return false;
}

// Only a text type carries its size, as in "text(20)".
QString engineTypeName(const db::FieldDef& def) {
    switch (def.type) {
        case db::FieldType::AutoInc: return QStringLiteral("autoincrement");
        case db::FieldType::Integer: return QStringLiteral("integer");
        case db::FieldType::Number: return QStringLiteral("number");
        case db::FieldType::Text: return QStringLiteral("text(%1)").arg(def.size);
        case db::FieldType::Memo: return QStringLiteral("memo");
        case db::FieldType::Date: return QStringLiteral("date");
    }
    return {};
}

// The value for `def` from what the reader gave, or the reason it does not fit in `problem`.
QVariant converted(const QVariant& value, const db::FieldDef& def, QString& problem) {
    const bool integral = def.type == db::FieldType::AutoInc || def.type == db::FieldType::Integer;
    if (value.isNull()) {
        // An empty value stays null in other fields, but an autoincrement field must have one,
        // since it identifies the row.
        if (def.type == db::FieldType::AutoInc) problem = QStringLiteral("no value");
        return {};
    }
    if (integral) {
        const double v = value.toDouble();
        // The limit is the same on both sides, so -2147483648 is refused as well. 12.5 fails the
        // first test, and a value that is too large gets the same message.
        if (v != std::floor(v) || std::fabs(v) > 2147483647.0)
            problem = QStringLiteral("%1 is not a whole number").arg(value.toString());
        return QVariant(qint64(v));
    }
    // Whole numbers from short and long fields become doubles here too.
    if (def.type == db::FieldType::Number) return QVariant(value.toDouble());
    const QString text = value.toString();
    // The text fits when leftCharacters gives it back unchanged. One that is too long is reported,
    // not cut.
    if (def.type == db::FieldType::Text && db::leftCharacters(text, def.size) != text)
        problem = QStringLiteral("'%1' is longer than %2 characters").arg(text).arg(def.size);
    // Text, memo and date values pass on as the reader gave them. The caller has to look at
    // problem before it uses the result.
    return value;
}

}  // namespace

// Collects every problem instead of stopping at the first, so one call shows all that is wrong. A
// missing field has to skip the type check, as there is no index to look it up with.
QStringList fieldProblems(const ParadoxTable& table, const db::TableDefinition& definition) {
    QStringList problems;
    for (const db::FieldDef& def : definition.fields) {
        const int index = table.fieldIndex(def.name);
        if (index < 0) {
            problems << QStringLiteral("field '%1' is missing").arg(def.name);
            continue;
        }
        const ParadoxField& field = table.fields().at(index);
        if (!converts(field.type, def.type))
            problems << QStringLiteral("field '%1' is %2, which cannot become %3")
                            .arg(field.name, fieldTypeName(field.type), engineTypeName(def));
    }
    return problems;
}

// The opposite direction to fieldProblems: table fields that no definition field names, in any
// letter case. Their values do not reach the result of importRows.
QStringList ignoredFields(const ParadoxTable& table, const db::TableDefinition& definition) {
    QStringList ignored;
    for (const ParadoxField& field : table.fields()) {
        const bool used = std::any_of(
            definition.fields.begin(), definition.fields.end(), [&](const db::FieldDef& def) {
                return def.name.compare(field.name, Qt::CaseInsensitive) == 0;
            });
        if (!used) ignored << field.name;
    }
    return ignored;
}

QList<QVariantList> importRows(const ParadoxTable& table, const db::TableDefinition& definition,
                               const std::function<void()>& rowDone) {
    // For each definition field the position of its value in a table row, looked up once before
    // the rows are read. With table fields A, B, C and a definition of C, A this is 2, 0.
    QList<int> source;
    for (const db::FieldDef& def : definition.fields) source << table.fieldIndex(def.name);
    QList<QVariantList> rows;
    rows.reserve(table.rowCount());
    QHash<qint64, int> rowOfId;  // an autoincrement field's values are the rows' identities
    table.forEachRow([&](const QVariantList& values) {
        QVariantList row;
        row.reserve(source.size());
        for (int i = 0; i < source.size(); ++i) {
            const db::FieldDef& def = definition.fields.at(i);
            QString problem;
            row << converted(values.at(source.at(i)), def, problem);
            if (problem.isEmpty() && def.type == db::FieldType::AutoInc) {
                // Rows are numbered from 1, so 0 can stand for a value not met before.
                const int first = rowOfId.value(row.last().toLongLong(), 0);
                if (first)
                    problem = QStringLiteral("%1 is the Id of row %2 too")
                                  .arg(row.last().toLongLong())
                                  .arg(first);
                // The current row is appended only after its last field, so its number is one more
                // than the rows done: 3 while two are stored.
                rowOfId.insert(row.last().toLongLong(), int(rows.size()) + 1);
            }
            // One bad value ends the whole import; the rows converted so far are not returned.
            if (!problem.isEmpty())
                throw ParadoxError(QStringLiteral("%1: row %2, field '%3': %4")
                                       .arg(table.fileName())
                                       .arg(rows.size() + 1)
                                       .arg(def.name, problem));
        }
        rows << row;
        // The callback may be empty; otherwise it runs once per row, after the row has been added.
        if (rowDone) rowDone();
    });
    return rows;
}

}  // namespace zachet::paradox
