/*
 * Builds the three table definitions and hands them out by const reference. Each accessor keeps
 * its definition in a function-local static, made on the first call and shared by later ones, so
 * start-up order between source files does not matter. allTables() holds copies of the three in a
 * fixed order. A caller that wants other field settings must change its own copy of the list.
 */
#include "database/tables.h"

namespace zachet::db {

namespace {

FieldDef f(const char* name, FieldType type, int size = 0) {
    return FieldDef{QString::fromLatin1(name), type, size, false, false};
}

TableDefinition makeQuestionBank() {
    return {QStringLiteral("que.db"),
            {f("Id", FieldType::AutoInc), f("Nom", FieldType::Number), f("Q", FieldType::Memo),
             f("Ans1", FieldType::Memo), f("B1", FieldType::Text, 1), f("Ans2", FieldType::Memo),
             f("B2", FieldType::Text, 1), f("Ans3", FieldType::Memo), f("B3", FieldType::Text, 1)},
            {QStringLiteral("Nom")},  // the test program reads its questions one at a time
            QStringLiteral("the question bank")};
}

TableDefinition makeResultsJournal() {
    TableDefinition t{QStringLiteral("test.db"),
                      {f("Id", FieldType::AutoInc), f("Fam", FieldType::Text, 25),
                       f("Im", FieldType::Text, 25), f("Otch", FieldType::Text, 25),
                       f("Grupp", FieldType::Text, 10), f("Date", FieldType::Date)},
                      {},
                      QStringLiteral("the results journal")};
    // These names are put together at run time, Q1 to Q50. The loop must stay between Date and
    // Summ, because appending sets the order of the fields.
    for (int n = 1; n <= kQuestionCount; ++n)
        t.fields.append(FieldDef{QStringLiteral("Q%1").arg(n), FieldType::Number, 0, false, false});
    t.fields.append(f("Summ", FieldType::Number));
    t.fields.append(f("Itog", FieldType::Number));
    t.fields.append(f("Prim", FieldType::Text, 25));
    return t;
}

// Id is a plain Number here, not AutoInc as in the other two tables, so Table::writeRow() passes
// its value on instead of leaving it to the storage.
TableDefinition makeGradeScale() {
    return {QStringLiteral("Res.db"),
            {f("Id", FieldType::Number), f("N", FieldType::Number), f("Data", FieldType::Text, 20),
             f("Ocenka", FieldType::Number)},
            {},
            QStringLiteral("the grade scale")};
}

}  // namespace

const TableDefinition& questionBankTable() {
    static const TableDefinition t = makeQuestionBank();
    return t;
}

const TableDefinition& resultsJournalTable() {
    static const TableDefinition t = makeResultsJournal();
    return t;
}

const TableDefinition& gradeScaleTable() {
    static const TableDefinition t = makeGradeScale();
    return t;
}

const QList<TableDefinition>& allTables() {
    static const QList<TableDefinition> all{questionBankTable(), resultsJournalTable(),
                                            gradeScaleTable()};
    return all;
}

// With no title and the file name "x.db" this gives "the table x.db".
QString tableTitle(const TableDefinition& table) {
    return table.title.isEmpty() ? QStringLiteral("the table %1").arg(table.fileName) : table.title;
}

}  // namespace zachet::db
