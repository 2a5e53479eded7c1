// Unit1: the test program's data module TDM1 (instance DM1).
//
// It holds the one connection Db1 to the alias db, the results journal view Table1 with its
// calculated score `ball`, the fifty question queries Q1..Q50 on the question bank and the
// grade lookup Query3 on the grade scale, each with its data source. Db1 connects while the
// module is built, so a missing alias escapes start-up (the fatal start-up box); Table1 opens
// in DataModuleCreate, so a journal that cannot be opened is shown in the standard error box
// and the program goes on with the view closed.
#pragma once

#include "database/database.h"
#include "ui/data_module.h"
#include "ui/data_source.h"

#include <array>
#include <functional>

namespace zachet::testprogram {

class TDM1 : public ui::DataModule {
    Q_OBJECT
public:
    // Builds every component and connects Db1; throws when the alias cannot be reached.
    TDM1();

    // Opens Table1; then, when this user could not store a candidate's row or answers in it
    // (the journal's file or its lock file is not writable), says so: which file, and what to
    // do (unit1_checks.cpp). Registration is refused from then on.
    void DataModuleCreate();

    // What "Да" checks before anything is shown or appended (unit1_checks.cpp): the journal is
    // open (else the view's own "Cannot perform this operation on a closed dataset"), this user
    // can write it (else the start-up message again), and the question bank can be read (else
    // a message saying so, which file, and how to restore it).
    void checkRegistration();
    // The question bank's failure in this run, or empty: an answer on a page whose question
    // could not be read, and the result, are refused with it, and nothing is stored.
    const QString& bankFailure() const { return m_bankFailure; }
    // Works out `ball`, the sum of Q1..Q50 of the row being calculated (empty counts 0).
    void Table1CalcFields(db::Dataset& dataSet);

    // Question query n (1..50) and its data source.
    db::Query* Q(int n) const { return m_questions.at(size_t(n - 1)); }
    ui::DataSource* DataSource(int n) const { return m_questionSources.at(size_t(n - 1)); }
    // Question n's query closed, or run (runQuery), with its page's controls following once
    // at the end instead of at each notification of the steps.
    void closeQuestion(int n);
    void runQuestion(int n);
    // Makes an answer's work ready ahead of it: prepares the fifty questions (their texts
    // parsed, the bank's statement made ready on a server), so that neither the registration
    // nor an answer parses the next question, and Table1's write of each answer field, so that
    // no answer compiles a statement. Start-up leaves it for an idle moment (program.cpp).
    void prepareAnswers();

    db::Connection* Db1;
    db::Table* Table1;
    db::Field* Table1ball;
    ui::DataSource* DTS1;
    db::Query* Query3;
    ui::DataSource* DTS4;

private:
    void checkJournalWritable();
    // Runs `step` on the question bank; a failure on a directory's bank is recorded and
    // rethrown as the message that the bank cannot be read.
    void readBank(const std::function<void()>& step);

    QString m_cannotStore;  // why this user cannot store answers in the journal; empty if none
    QString m_bankFailure;
    std::array<db::Query*, db::kQuestionCount> m_questions{};
    std::array<ui::DataSource*, db::kQuestionCount> m_questionSources{};
    std::array<db::Field*, db::kQuestionCount> m_answerFields{};  // Table1Q1..Table1Q50
};

// The text of question n's query (Q1..Q50).
QStringList questionSql(int n);

// Runs `query` the way the program always does: close, prepare, open.
void runQuery(db::Query& query);

extern TDM1* DM1;

}  // namespace zachet::testprogram
