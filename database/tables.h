// The three tables of a zachet database, defined once for the programs and the admin tool.
//
//   que.db   question bank   Id, Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3
//   test.db  results journal Id, Fam, Im, Otch, Grupp, Date, Q1..Q50, Summ, Itog, Prim
//   Res.db   grade scale     Id, N, Data, Ocenka
#pragma once

#include "database/field.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zachet::db {

struct TableDefinition {
    QString fileName;
    QList<FieldDef> fields;
    // The fields a program looks rows up by: a table made by the engine gets an index on each.
    // A table made elsewhere without them works the same, reading every row to find one.
    QStringList lookupFields;
    // What messages call the table: "the question bank"; empty for a table of no such name.
    QString title;
};

inline constexpr int kQuestionCount = 50;

const TableDefinition& questionBankTable();    // que.db
const TableDefinition& resultsJournalTable();  // test.db
const TableDefinition& gradeScaleTable();      // Res.db
const QList<TableDefinition>& allTables();
// What messages call the table: its title ("the question bank", "the results journal", "the
// grade scale"), else "the table <file name>".
QString tableTitle(const TableDefinition& table);

}  // namespace zachet::db
