// Bound controls over a real table of the embedded storage: automatic edit takes the row's
// lock, a second view finds the row held, and the typed text reaches the file; over a query
// whose fields are defined anew by each statement, controls find their fields wherever they
// stand.
#include "database/query.h"
#include "database/table.h"
#include "database/tables.h"
#include "recording_presenter.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"
#include "ui/application_title.h"
#include "ui/data_edit.h"
#include "ui/data_memo.h"
#include "ui/data_source.h"
#include "ui/data_text_block.h"

#include <QTest>
#include <memory>

using namespace zachet;

namespace {

// A question bank view as the examiner has it: Id and Nom read-only.
std::unique_ptr<db::Table> questionBank(const QString& name) {
    auto table = testing::tableView(QStringLiteral("que.db"), name);
    for (db::FieldDef def : db::questionBankTable().fields) {
        def.readOnly = def.name == QLatin1String("Id") || def.name == QLatin1String("Nom");
        table->addField(def);
    }
    return table;
}

struct BoundView {
    std::unique_ptr<db::Table> table;
    ui::DataSource source;
    ui::DataMemo memo;
    ui::DataEdit weight;

    explicit BoundView(const QString& name) : table(questionBank(name)) {
        source.setDataSet(table.get());
        memo.setDataSource(&source);
        memo.setDataField(QStringLiteral("Q"));
        weight.setDataSource(&source);
        weight.setDataField(QStringLiteral("B1"));
        table->open();
    }
};

}  // namespace

class RealTableTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::TempDatabase> database;

private slots:
    void init() {
        database = std::make_unique<testing::TempDatabase>(QStringList{QStringLiteral("que.db")});
        QVERIFY(database->isValid());
        auto setup = questionBank(QStringLiteral("Setup"));
        setup->open();
        setup->insert();
        setup->fieldByName(QStringLiteral("Q")).setAsString(QStringLiteral("Вопрос"));
        setup->fieldByName(QStringLiteral("B1")).setAsString(QStringLiteral("1"));
        setup->post();
        ui::setApplicationTitle(QStringLiteral("Examiner"));
    }
    void cleanup() {
        database.reset();
        ui::setApplicationTitle(QString());
    }

    void typingLocksTheRowAndPostWritesTheFile() {
        testing::RecordingPresenter boxes;
        BoundView first(QStringLiteral("Table1"));
        BoundView second(QStringLiteral("Table1"));
        QCOMPARE(first.memo.toPlainText(), QStringLiteral("Вопрос"));

        first.memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&first.memo, QStringLiteral("?"));
        QCOMPARE(first.table->state(), db::DatasetState::Edit);

        // The other view's box cannot begin Edit on the held row: the engine says so, and the
        // key has no effect.
        second.weight.selectAll();
        QTest::keyClicks(&second.weight, QStringLiteral("7"));
        QCOMPARE(second.table->state(), db::DatasetState::Browse);
        QCOMPARE(second.weight.text(), QStringLiteral("1"));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().caption, QStringLiteral("Examiner"));

        first.table->post();
        BoundView reader(QStringLiteral("Table1"));
        QCOMPARE(reader.memo.toPlainText(), QStringLiteral("Вопрос?"));
        // The lock went with the post.
        QTest::keyClicks(&second.weight, QStringLiteral("7"));
        QCOMPARE(second.table->state(), db::DatasetState::Edit);
    }

    void controlsFindTheirFieldsWhenAStatementMovesThem() {
        auto query = testing::queryView({}, QStringLiteral("Q1"));
        ui::DataSource source;
        source.setDataSet(query.get());
        ui::DataTextBlock question;
        question.setDataSource(&source);
        question.setDataField(QStringLiteral("Q"));
        ui::DataEdit weight;
        weight.setDataSource(&source);
        weight.setDataField(QStringLiteral("b1"));  // names match in any letter case
        const auto run = [&query](const QString& columns) {
            query->setSql({QStringLiteral("SELECT %1 FROM \"que.db\"").arg(columns)});
            query->prepare();
            query->open();
        };
        run(QStringLiteral("Q, B1"));
        QCOMPARE(question.text(), QStringLiteral("Вопрос"));
        QCOMPARE(weight.text(), QStringLiteral("1"));
        run(QStringLiteral("Nom, B1, Ans1, Q"));
        QCOMPARE(question.text(), QStringLiteral("Вопрос"));
        QCOMPARE(weight.text(), QStringLiteral("1"));
        run(QStringLiteral("Q"));  // B1 is gone; Q stands where B1 stood
        QCOMPARE(question.text(), QStringLiteral("Вопрос"));
        QCOMPARE(weight.text(), QString());
        QVERIFY(!weight.field());
    }

    void readOnlyTableTakesNoKeys() {
        testing::RecordingPresenter boxes;
        auto table = questionBank(QStringLiteral("Table1"));
        table->setReadOnly(true);
        ui::DataSource source;
        source.setDataSet(table.get());
        ui::DataEdit weight;
        weight.setDataSource(&source);
        weight.setDataField(QStringLiteral("B1"));
        table->open();
        QTest::keyClicks(&weight, QStringLiteral("7"));
        QCOMPARE(table->state(), db::DatasetState::Browse);
        QCOMPARE(weight.text(), QStringLiteral("1"));
        QVERIFY(boxes.boxes.isEmpty());
    }
};

QTEST_MAIN(RealTableTest)
#include "tst_real_table.moc"
