#include "programs/test/unit1.h"

namespace zachet::testprogram {

TDM1* DM1 = nullptr;

namespace {

const QString kDatabase = QStringLiteral("db");

}  // namespace

TDM1::TDM1() {
    setObjectName(QStringLiteral("DM1"));

    Db1 = component<db::Connection>(QStringLiteral("Db1"));
    Db1->setAliasName(kDatabase);
    Db1->setDatabaseName(kDatabase);
    Db1->open();

    Table1 = view<db::Table>(QStringLiteral("Table1"), kDatabase);
    Table1->setTableName(QStringLiteral("test.db"));
    Table1->setIndexFieldNames(QStringLiteral("Id"));
    Table1->addFields(db::resultsJournalTable().fields);
    Table1->addField(db::FieldDef{QStringLiteral("ball"), db::FieldType::Number, 0, false, true});
    Table1->setOnCalcFields([this](db::Dataset& dataSet) { Table1CalcFields(dataSet); });
    Table1ball = &Table1->fieldByName(QStringLiteral("ball"));
    for (int n = 1; n <= db::kQuestionCount; ++n)
        m_answerFields[size_t(n - 1)] = &Table1->fieldByName(QStringLiteral("Q%1").arg(n));
    DTS1 = dataSource(QStringLiteral("DTS1"), Table1);

    for (int n = 1; n <= db::kQuestionCount; ++n) {
        auto* query = view<db::Query>(QStringLiteral("Q%1").arg(n), kDatabase);
        query->setSql(questionSql(n));
        m_questions[size_t(n - 1)] = query;
        m_questionSources[size_t(n - 1)] = dataSource(QStringLiteral("DataSource%1").arg(n), query);
    }

    Query3 = view<db::Query>(QStringLiteral("Query3"), kDatabase);
    Query3->setSql({QStringLiteral("SELECT N, Data, Ocenka"), QStringLiteral("FROM \"Res.db\" Res"),
                    QStringLiteral("WHERE  N =:B ")});
    Query3->paramByName(QStringLiteral("B")).setDataType(db::FieldType::Number);
    DTS4 = dataSource(QStringLiteral("DTS4"), Query3);
}

void TDM1::DataModuleCreate() {
    Table1->open();
    checkJournalWritable();
}

void TDM1::Table1CalcFields(db::Dataset&) {
    // The running sum is kept at extended precision and rounded once, so that the score does
    // not depend on the order in which rounding errors of fractional weights would pile up.
    long double sum = 0;
    for (const db::Field* answer : m_answerFields)
        sum += static_cast<long double>(answer->asFloat());
    Table1ball->setValue(static_cast<double>(sum));
}

QStringList questionSql(int n) {
    return {QStringLiteral("SELECT Nom, Q, Ans1, B1, Ans2, B2, Ans3, B3"),
            QStringLiteral("FROM \"que.db\" Que"), QStringLiteral("WHERE  Nom = %1").arg(n)};
}

void TDM1::closeQuestion(int n) {
    const ui::DataSource::Hold page(*DataSource(n));
    Q(n)->close();
}

void TDM1::runQuestion(int n) {
    const ui::DataSource::Hold page(*DataSource(n));
    readBank([&] { runQuery(*Q(n)); });
}

void TDM1::prepareAnswers() {
    // Ahead of the candidate's first page: what fails here (a question bank that is not there,
    // a server out of reach) is said when the question is run.
    try {
        for (db::Query* question : m_questions)
            if (!question->isActive()) question->prepareRead();
    } catch (const db::DatabaseError&) {}
    Table1->prepareWrites();
}

void runQuery(db::Query& query) {
    query.close();
    query.prepare();
    query.open();
}

}  // namespace zachet::testprogram
