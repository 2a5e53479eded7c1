// A small classroom made for the question statistics, whose every figure was worked out by
// hand (tst_question_stats.cpp shows the sums). The bank holds questions 1 to 8 (9 to 50 are
// missing):
//
//   1  9 2 0   everybody earns 9            5  2 1 0   nobody answers it
//   2  5 0 0   the weak do better           6  3 1 0   an ordinary one
//   3  4 2 0   an ordinary one              7  9 8 0   too easy
//   4  0 0 0   worth nothing                8  9 1 0   one answers it right (facility 20 %)
//
// Five completed tests and two that stopped early:
//
//   group  Q1 Q2 Q3 Q4 Q6 Q7 Q8  score
//   101     9  0  4  0  3  9  9   34
//   101     9  0  4  0  3  9  0   25
//   102     9  0  2  0  1  9  0   21
//   102     9  5  0  0  0  9  0   23
//   (none)  9  5  0  0  0  8  0   22
//   101     2  0                  (stopped after two answers)
//   102                           (stopped at once)
//
// The grade scale: scores 0..20 grade 2, 21..24 grade 3, 25..30 grade 4, 31..33 grade 5, so
// that the score 34 lies outside it.
#pragma once

#include "exchange/question_stats.h"

namespace zachet::testing {

class TempDatabase;

QList<exchange::Question> statisticsBank();
QList<exchange::GradeStep> statisticsScale();
QList<exchange::JournalRow> statisticsJournal();

// The statistics of the journal above, through the builder.
exchange::QuestionStatistics statisticsOfTheJournal();

// The statements that put the bank, the scale and the journal above into empty tables: each
// names the table's file and runs in it (on a server, unquoted names fold to its own).
struct TableStatement {
    QString table;  // "que.db", "Res.db", "test.db"
    QString sql;
};
QList<TableStatement> statisticsStatements();
// Runs them in the tables of `database`.
void fillStatisticsDatabase(const TempDatabase& database);

}  // namespace zachet::testing
