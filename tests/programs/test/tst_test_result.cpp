// The result window: its layout, "Результат" (the score stored and looked up), "Завершить"
// (the grade stored, the program ended), the whole road of one candidate, and the refusals.
#include "test_session.h"
#include "ui/classic_style.h"

#include <QScreen>
#include <QTest>

using namespace zachet;
using testing::TempDatabase;
using testing::TestSession;

namespace {

// The answer given to question n in these tests, and so its weight (the bank has 1, 2, 3).
int answerFor(int n) { return n % 3 + 1; }

// With answerFor the fifty weights add up to 101: questions 1 to 48 make sixteen groups of 2 + 3 +
// 1, which is 96, then question 49 adds 2 and question 50 adds 3.
int expectedScore() {
    int score = 0;
    for (int n = 1; n <= 50; ++n) score += answerFor(n);
    return score;
}

// A full bank and a grade scale around the expected score, `grade` for that score itself.
std::unique_ptr<TempDatabase> gradedBank(const QString& text, double grade) {
    // The scale gets rows at 100, 101 and 102. The two neighbours carry other texts and grades, so
    // a lookup that is off by one shows "ниже" or "выше" instead of passing.
    auto database = std::make_unique<TempDatabase>();
    database->addQuestions(50);
    const int score = expectedScore();
    database->addGrade(score - 1, QStringLiteral("ниже"), 3);
    // A null text leaves a gap at the expected score, and `grade` is then unused. The test is for
    // null, so an empty but non-null text would still add a row.
    if (!text.isNull()) database->addGrade(score, text, grade);
    database->addGrade(score + 1, QStringLiteral("выше"), 5);
    return database;
}

// Registers and answers all fifty questions; the result window is then shown.
void takeTheTest(TestSession& s) {
    s.registerCandidate();
    for (int n = 1; n <= 50; ++n) s.answer(n, answerFor(n));
}

const QString kItogRefused = QStringLiteral("Invalid value for field 'Itog'");

}  // namespace

// Each test builds its own TestSession, and those that take the test hand it a bank by unique_ptr,
// so no rows pass from one test to the next. The default locale is the one thing they share, and
// cleanup() puts it back.
class ResultWindowTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private slots:
    // A default-constructed QLocale copies the current default, so this must run before a test
    // changes it. QTest calls it once, ahead of the first test.
    void initTestCase() { m_locale = QLocale(); }
    // QTest runs this after each test, also when a failed check has returned early, so a changed
    // decimal separator cannot reach the next one.
    void cleanup() { QLocale::setDefault(m_locale); }

    void resultWindowLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("field");  // of DTS4, or empty
        QTest::newRow("grade text") << "DBText2" << QRect(8, 16, 249, 25) << "Data";
        QTest::newRow("grade") << "DBText1" << QRect(112, 64, 41, 41) << "Ocenka";
        QTest::newRow("hidden grade text") << "DBEdit2" << QRect(8, 48, 249, 21) << "Data";
        QTest::newRow("hidden grade") << "DBEdit1" << QRect(16, 88, 65, 21) << "Ocenka";
        QTest::newRow("Результат") << "SpeedButton1" << QRect(24, 128, 81, 22) << "";
        QTest::newRow("Завершить") << "SpeedButton152" << QRect(160, 128, 81, 22) << "";
    }
    void resultWindowLayout() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(QString, field);
        TestSession s(0);
        auto* w = s.form5().findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), rect);
        // A control with no field must have no data source either, which is what the two buttons'
        // rows expect. The outer parentheses keep the comma inside the braces from splitting the
        // macro's arguments.
        QCOMPARE(testing::bindingOf(w),
                 (testing::Binding{field, field.isEmpty() ? nullptr : s.dm1().DTS4}));
        // The edits are hidden, the labels and buttons shown.
        QCOMPARE(w->isVisibleTo(&s.form5()), !qobject_cast<ui::DataEdit*>(w));
    }

    void resultWindowFrameAndLook() {
        TestSession s(0);
        testprogram::TForm5& f = s.form5();
        QCOMPARE(f.windowTitle(), QStringLiteral("Результат"));
        QCOMPARE(f.size(), QSize(261, 165));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(f.minimumSize(), f.maximumSize());
        const Qt::WindowFlags flags = f.windowFlags();
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType absent : {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint,
                                      Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            QVERIFY(!flags.testFlag(absent));
        QCOMPARE(f.SpeedButton1->text(), QStringLiteral("Результат"));
        QCOMPARE(f.SpeedButton152->text(), QStringLiteral("Завершить"));
        const std::pair<ui::DataLabel*, int> labels[] = {{f.DBText2, 19}, {f.DBText1, 32}};
        for (const auto& [label, pixels] : labels) {
            QVERIFY(label->font().bold());
            QCOMPARE(label->font().pixelSize(), pixels);
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
            QVERIFY(label->alignment().testFlag(Qt::AlignHCenter));
        }
    }

    void wholeRoadOfOneCandidate() {
        TestSession s(gradedBank(QStringLiteral("хорошо"), 4));
        // The date is picked before registration, so that the row stored for the candidate can be
        // checked against a fixed day.
        s.form4().DateTimePicker1->setDate(QDate(2025, 5, 19));
        takeTheTest(s);
        QVERIFY(s.form5().isVisible());
        // Each window is centred on the screen as it is first shown.
        for (const QWidget* shown : std::initializer_list<const QWidget*>{&s.form2(), &s.form5()})
            QCOMPARE(shown->frameGeometry().center(),
                     shown->screen()->availableGeometry().center());
        QVERIFY(s.form5().DBText1->text().isEmpty() && s.form5().DBText2->text().isEmpty());
        // Answering alone stores no total: Summ stays null until "Результат" is pressed.
        QVERIFY(s.stored(QStringLiteral("Summ")).first().isNull());

        s.clickResult();
        const QString score = QString::number(expectedScore());
        QCOMPARE(s.form2().DBEdit151->text(), score);
        // Comparing with a list of one value also checks that the table holds just one row.
        QCOMPARE(s.stored(QStringLiteral("Summ")), QVariantList{double(expectedScore())});
        QCOMPARE(s.form5().DBText2->text(), QStringLiteral("хорошо"));
        QCOMPARE(s.form5().DBText1->text(), QStringLiteral("4"));
        QCOMPARE(s.form5().DBEdit1->text(), QStringLiteral("4"));
        // "Результат" shows the grade but writes only the score. The grade reaches the row with
        // "Завершить".
        QVERIFY(s.stored(QStringLiteral("Itog")).first().isNull());

        s.clickFinish();
        QVERIFY(s.boxes().boxes.isEmpty());
        QVERIFY(s.ended());
        QCOMPARE(s.rowCount(), 1);
        QCOMPARE(s.stored(QStringLiteral("Date")), QVariantList{QStringLiteral("2025-05-19")});
        QCOMPARE(s.stored(QStringLiteral("Fam")), QVariantList{QStringLiteral("Иванов")});
        QCOMPARE(s.stored(QStringLiteral("Im")), QVariantList{QStringLiteral("Иван")});
        QCOMPARE(s.stored(QStringLiteral("Otch")), QVariantList{QStringLiteral("Иванович")});
        QCOMPARE(s.stored(QStringLiteral("Grupp")), QVariantList{QStringLiteral("101")});
        // Question 1 must hold 2, question 2 must hold 3 and question 3 must hold 1, each read
        // back as a double.
        for (int n = 1; n <= 50; ++n)
            QCOMPARE(s.stored(QStringLiteral("Q%1").arg(n)), QVariantList{double(answerFor(n))});
        QCOMPARE(s.stored(QStringLiteral("Summ")), QVariantList{double(expectedScore())});
        QCOMPARE(s.stored(QStringLiteral("Itog")), QVariantList{4.0});
        QCOMPARE(s.stored(QStringLiteral("Prim")), QVariantList{QStringLiteral("хорошо")});
    }

    void fractionalGradeTravelsThroughItsTextUnderADecimalComma() {
        // The locale is set before the session exists, so its windows are built and filled under
        // the decimal comma.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const QString twentyCharacters = QStringLiteral("почти отлично, молод");
        // Guards the literal: an edit that changed its length would make the test check something
        // else.
        QCOMPARE(twentyCharacters.size(), 20);
        TestSession s(gradedBank(twentyCharacters, 4.5));
        takeTheTest(s);
        s.clickResult();
        QCOMPARE(s.form5().DBText1->text(), QStringLiteral("4,5"));
        s.clickFinish();
        QVERIFY(s.boxes().boxes.isEmpty());
        QVERIFY(s.ended());
        // The label reads "4,5" while the column must hold the number 4.5, so the comma has to be
        // understood on the way to the row.
        QCOMPARE(s.stored(QStringLiteral("Itog")), QVariantList{4.5});
        QCOMPARE(s.stored(QStringLiteral("Prim")), QVariantList{twentyCharacters});
        QCOMPARE(s.stored(QStringLiteral("Summ")), QVariantList{double(expectedScore())});
    }

    void finishBeforeResultIsRefusedAtItog() {
        TestSession s(gradedBank(QStringLiteral("хорошо"), 4));
        takeTheTest(s);
        s.clickFinish();
        QCOMPARE(s.boxes().texts(), QStringList{kItogRefused});  // no full stop after the quote
        // The refused press leaves the row in edit mode and both windows open, with neither the
        // grade nor its text stored.
        QCOMPARE(s.table1().state(), db::DatasetState::Edit);
        QVERIFY(s.form5().isVisible() && s.form4().isVisible());
        QVERIFY(s.stored(QStringLiteral("Itog")).first().isNull());
        QVERIFY(s.stored(QStringLiteral("Prim")).first().isNull());

        // The same session can still be finished: once the grade has been looked up, the second
        // "Завершить" succeeds, and the count of boxes stays at the one from the first press.
        s.clickResult();
        s.clickFinish();
        QCOMPARE(s.boxes().boxes.size(), 1);
        QVERIFY(s.ended());
        QCOMPARE(s.stored(QStringLiteral("Itog")), QVariantList{4.0});
        QCOMPARE(s.stored(QStringLiteral("Prim")), QVariantList{QStringLiteral("хорошо")});
    }

    void scoreMissingFromTheGradeScale() {
        // The null text leaves out the row for 101, so the scale has only 100 and 102, and neither
        // may be taken as the nearest match.
        TestSession s(gradedBank(QString(), 0));
        takeTheTest(s);
        s.clickResult();
        QVERIFY(s.boxes().boxes.isEmpty());
        QCOMPARE(s.stored(QStringLiteral("Summ")), QVariantList{double(expectedScore())});
        // The lookup did run and is open; it simply found no row, which is why the labels and
        // edits are empty.
        QVERIFY(s.dm1().Query3->isActive());
        for (const ui::DataLabel* label : {s.form5().DBText1, s.form5().DBText2})
            QVERIFY(label->text().isEmpty());
        QVERIFY(s.form5().DBEdit1->text().isEmpty() && s.form5().DBEdit2->text().isEmpty());

        s.clickFinish();
        s.clickFinish();
        // Each of the two presses is refused with its own box, hence a list of two equal texts.
        QCOMPARE(s.boxes().texts(), QStringList(2, kItogRefused));
        // The program then ends only by closing the test window or the registration window.
        s.form2().close();
        QVERIFY(s.ended());
        // The score stored by "Результат" outlives the refused finish, while the grade columns
        // remain null.
        QCOMPARE(s.stored(QStringLiteral("Summ")), QVariantList{double(expectedScore())});
        QVERIFY(s.stored(QStringLiteral("Itog")).first().isNull());
        QVERIFY(s.stored(QStringLiteral("Prim")).first().isNull());
    }

    void resultPressedAgainStoresTheSameScore() {
        TestSession s(gradedBank(QStringLiteral("хорошо"), 4));
        takeTheTest(s);
        s.clickResult();
        s.clickResult();
        QVERIFY(s.boxes().boxes.isEmpty());
        QCOMPARE(s.stored(QStringLiteral("Summ")), QVariantList{double(expectedScore())});
        QCOMPARE(s.form5().DBText2->text(), QStringLiteral("хорошо"));
        // The second press must not leave the row in edit mode.
        QCOMPARE(s.table1().state(), db::DatasetState::Browse);
    }

    void twoGradeRowsForOneScoreShowAndStoreOne() {
        auto database = gradedBank(QStringLiteral("хорошо"), 4);
        // The second row has to be added here, since the move below leaves `database` empty.
        database->addGrade(expectedScore(), QStringLiteral("неплохо"), 3);
        TestSession s(std::move(database));
        takeTheTest(s);
        s.clickResult();
        const QString shownText = s.form5().DBText2->text();
        const QString shownGrade = s.form5().DBText1->text();
        // Either row may win, but text and grade must come from the same one: "хорошо" with 3
        // would fail.
        QVERIFY2((shownText == QStringLiteral("хорошо") && shownGrade == QStringLiteral("4")) ||
                     (shownText == QStringLiteral("неплохо") && shownGrade == QStringLiteral("3")),
                 qPrintable(shownText + QLatin1Char(' ') + shownGrade));
        s.clickFinish();
        QVERIFY(s.ended());
        QCOMPARE(s.stored(QStringLiteral("Prim")), QVariantList{shownText});
        QCOMPARE(s.stored(QStringLiteral("Itog")), QVariantList{shownGrade.toDouble()});
    }

private:
    // The default locale as it was before the first test, restored by cleanup().
    QLocale m_locale;
};

// One QApplication serves all the tests, which run in the order they are declared.
QTEST_MAIN(ResultWindowTest)
#include "tst_test_result.moc"
