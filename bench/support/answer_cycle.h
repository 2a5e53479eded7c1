// The engine's own answer, the baseline two benchmark programs measure against: Edit, Set a
// field and Post on the last row of a results journal, as the test program's Table1 does it.
#pragma once

#include "database/database.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace zachet::bench {

// The results journal (test.db) of the database under `alias`, opened as Table1 in Id order.
inline std::unique_ptr<db::Table> openResultsJournal(const QString& alias) {
    auto journal = std::make_unique<db::Table>();
    journal->setObjectName(QStringLiteral("Table1"));
    journal->setDatabaseName(alias);
    journal->setTableName(QStringLiteral("test.db"));
    journal->setIndexFieldNames(QStringLiteral("Id"));
    journal->addFields(db::resultsJournalTable().fields);
    journal->open();
    return journal;
}

// One Edit, Set and Post per iteration on the journal's last row, Q7 taking 5 and 7 in turn so
// that every Post writes a change; then `andThen(i)`, i counting the iterations from 0.
template <class AndThen>
void runAnswerCycle(benchmark::State& state, db::Table& journal, AndThen andThen) {
    journal.last();
    db::Field& q7 = journal.fieldByName(QStringLiteral("Q7"));
    int i = 0;
    for (auto _ : state) {
        journal.edit();
        q7.setAsString((i & 1) ? QStringLiteral("7") : QStringLiteral("5"));
        journal.post();
        andThen(i++);
    }
}

inline void runAnswerCycle(benchmark::State& state, db::Table& journal) {
    runAnswerCycle(state, journal, [](int) {});
}

}  // namespace zachet::bench
