// The test program on a classroom server, through one lab computer's own login (a member of
// zachet_candidate, which reads the bank only as stand-ins and writes the journal only through
// the server's functions): a whole test, registration, fifty answers, "Результат" and
// "Завершить", as on any other database; also with settings stored on the login that would
// break a session which trusted them. The row ends with the real weights of the answers
// chosen, their sum as the score and the grade scale's grade for it.
#include "test_session.h"
#include "tests/support/pg_cluster.h"
#include "ui/classic_style.h"

#include <QTest>
#include <unistd.h>

using namespace zachet;
using testing::TempDatabase;
using testing::TestSession;

namespace {

// The weight of answer a of question n: a digit, seldom the stand-in the login sees (a).
int weight(int n, int a) { return (n * 3 + a * 5) % 10; }
int chosen(int n) { return n % 3 + 1; }
// Question 2's first answer has a weight that is no digit and its third none.
constexpr int kOdd = 2;

QString invalidValue(int n) { return QStringLiteral("Invalid value for field 'Q%1'").arg(n); }

}  // namespace

class TestOnServerTest : public QObject {
    Q_OBJECT
public:
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private slots:
    void initTestCase() { qputenv("ZACHET_TEST_DRIVER", "postgresql"); }

    void aWholeTestThroughAComputersLogin_data() {
        QTest::addColumn<QString>("stored");  // settings stored on the login beforehand
        QTest::newRow("a clean login") << "";
        QTest::newRow("poisoned defaults")
            << "default_transaction_read_only = on; statement_timeout = 1; lock_timeout = 1; "
               "idle_session_timeout = 1; search_path = nowhere; "
               "default_transaction_isolation = 'serializable'";
    }
    void aWholeTestThroughAComputersLogin() {
        QFETCH(QString, stored);
        auto db = std::make_unique<TempDatabase>();
        int score = 0;
        for (int n = 1; n <= db::kQuestionCount; ++n) {
            const auto text = [n](int a) { return QString::number(weight(n, a)); };
            db->addQuestion(n, n == kOdd ? QStringLiteral("x") : text(1), text(2),
                            n == kOdd ? QString() : text(3));
            score += weight(n, n == kOdd ? 2 : chosen(n));
        }
        db->addGrade(score - 1, QStringLiteral("ниже"), 3);
        db->addGrade(score, QStringLiteral("хорошо"), 4);
        // Another computer's finished test, which this one never sees.
        db->exec(QStringLiteral("test.db"),
                 QStringLiteral("INSERT INTO test (fam, summ) VALUES ('Петров', 450)"));
        db->setUpServer();
        const QString login = QStringLiteral("zt_pc_%1_%2").arg(::getpid()).arg(stored.size());
        db->loginService(login, QStringLiteral("zachet_candidate"));
        for (const QString& setting : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            db->exec(QStringLiteral("test.db"),
                     QStringLiteral("ALTER ROLE %1 SET %2").arg(login, setting.trimmed()));

        TestSession s(std::move(db));
        s.registerCandidate();
        QCOMPARE(s.form2().DBText1->text(), QStringLiteral("Иванов"));
        for (int n = 1; n <= db::kQuestionCount; ++n) {
            if (n == kOdd) {
                // The stand-ins keep what the program checks: no digit, no weight.
                s.answer(n, 1);
                s.answer(n, 3);
                s.answer(n, 2);
            } else {
                s.answer(n, chosen(n));
            }
        }
        QCOMPARE(s.boxes().texts(), (QStringList{invalidValue(kOdd), invalidValue(kOdd)}));
        QCOMPARE(s.form2().DBEdit151->text(), QString::number(score));
        s.clickResult();
        QCOMPARE(s.form5().DBText2->text(), QStringLiteral("хорошо"));
        s.clickFinish();
        QVERIFY(s.ended());

        const TempDatabase& server = s.database();
        QVariantList weights;
        for (int n = 1; n <= db::kQuestionCount; ++n)
            weights << double(weight(n, n == kOdd ? 2 : chosen(n)));
        QVariantList answers;
        for (int n = 1; n <= db::kQuestionCount; ++n)
            answers << server.scalar(
                QStringLiteral("test.db"),
                QStringLiteral("SELECT q%1 FROM test WHERE fam = 'Иванов'").arg(n));
        QCOMPARE(answers, weights);
        QCOMPARE(server.column(QStringLiteral("test.db"),
                               QStringLiteral("SELECT summ || ' ' || itog || ' ' || prim FROM "
                                              "test WHERE fam = 'Иванов'")),
                 (QVariantList{QStringLiteral("%1 4 хорошо").arg(score)}));
        QVERIFY(s.boxes().texts().size() == 2);
    }
};

QTEST_MAIN(TestOnServerTest)
#include "tst_test_server.moc"
