// The test window: its layout by the naming rules, FormCreate, the answer handler's steps
// (the weight stored, the tab hidden, the next question loaded, the result window after 50),
// the running score, and every way an answer can fail.
#include "refresh_counter.h"
#include "test_session.h"
#include "ui/classic_style.h"

#include "database/storage/files/sqlite_file.h"
#include "programs/test/check_mark.h"

#include <QProcess>
#include <QStyleOptionTab>
#include <QTest>
#include <map>
#include <tuple>

using namespace zachet;
using testing::TempDatabase;
using testing::TestSession;

namespace {

using Weights = std::tuple<QString, QString, QString>;

// A database with questions 1..`count`, weights 1, 2, 3 except where `special` says otherwise.
std::unique_ptr<TempDatabase> bank(int count, const std::map<int, Weights>& special = {}) {
    // Held by unique_ptr so that a test can change the files further with exec() and then move the
    // whole database into its TestSession.
    auto database = std::make_unique<TempDatabase>();
    for (int n = 1; n <= count; ++n) {
        const auto it = special.find(n);
        // With the default weights the answer's number is also its weight: answer 3 of a question
        // stores 3, and answering ten questions with answer 2 adds up to 20.
        const Weights w = it == special.end() ? Weights{"1", "2", "3"} : it->second;
        database->addQuestion(n, std::get<0>(w), std::get<1>(w), std::get<2>(w));
    }
    return database;
}

// The whole expected message, compared for equality, so a changed quote or an added full stop
// fails the test.
QString invalidValue(int n) { return QStringLiteral("Invalid value for field 'Q%1'").arg(n); }

// The place of each answer button, by the rule and the three buttons that stand off it.
QRect expectedButton(int n, int a) {
    // The exceptions are buttons 108, 125 and 115 by the numbering 3 * (n - 1) + a; the first two
    // are 2 pixels further right and 2 narrower, the third stands 3 lower.
    if (n == 36 && a == 3) return {456, 163, 21, 22};
    if (n == 42 && a == 2) return {456, 115, 21, 22};
    if (n == 39 && a == 1) return {454, 67, 23, 22};
    const int top[] = {64, 115, 163};
    return {454, top[a - 1], 23, 22};
}

// Gives the widget only when exactly one descendant has this type and name. A missing widget and a
// duplicated name both give null, so a null check on the result also proves that the name is
// unique.
template <class T>
T* only(QWidget* window, const QString& name) {
    const auto all = window->findChildren<T*>(name);
    return all.size() == 1 ? all.first() : nullptr;
}

}  // namespace

// Qt Test runs each private slot as a test and calls the slot with the same name plus _data first
// to get its rows. Each test that needs the program makes its own TestSession, so the answers,
// hidden tabs and message boxes it checks come from its own steps.
class TestWindowTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private slots:
    void windowAndHeaderLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("field");  // of DTS1, or empty
        QTest::newRow("header panel") << "Panel1" << QRect(0, 0, 505, 89) << "";
        QTest::newRow("question panel") << "Panel2" << QRect(0, 88, 505, 281) << "";
        QTest::newRow("page control") << "PageControl1" << QRect(4, 4, 493, 269) << "";
        QTest::newRow("surname") << "DBText1" << QRect(18, 8, 231, 25) << "Fam";
        QTest::newRow("first name") << "DBText2" << QRect(18, 32, 231, 25) << "Im";
        QTest::newRow("patronymic") << "DBText3" << QRect(18, 56, 223, 25) << "Otch";
        QTest::newRow("group") << "DBText4" << QRect(432, 48, 57, 25) << "Grupp";
        QTest::newRow("date") << "DBText5" << QRect(384, 16, 105, 17) << "Date";
        QTest::newRow("group label") << "Label1" << QRect(352, 48, 80, 20) << "";
        QTest::newRow("score") << "DBEdit151" << QRect(296, 24, 57, 21) << "ball";
    }
    void windowAndHeaderLayout() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(QString, field);
        // The layout does not depend on the bank, so it is checked with no questions at all.
        TestSession s(0);
        QCOMPARE(s.form2().size(), QSize(505, 369));
        QCOMPARE(s.form2().windowTitle(), QStringLiteral("Тест"));
        QVERIFY(!s.form2().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(s.form2().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        auto* w = only<QWidget>(&s.form2(), name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), rect);
        // A row with an empty field expects a null source as well, so panels and plain labels are
        // proved unbound by the same comparison.
        QCOMPARE(testing::bindingOf(w),
                 (testing::Binding{field, field.isEmpty() ? nullptr : s.dm1().DTS1}));
        // Only direct children of the header panel carry the header's type face; the panels, the
        // page control and the score box are left out.
        if (w->parentWidget() == s.form2().Panel1 && name != QLatin1String("DBEdit151")) {
            QVERIFY(w->font().bold());
            QCOMPARE(w->font().pixelSize(), 16);
            QCOMPARE(w->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        }
    }

    void headerTextsAndHiddenScore() {
        TestSession s(0);
        QCOMPARE(s.form2().Label1->text(), QStringLiteral("Группа №"));
        // isVisibleTo asks whether the score would show if the form did, so the result does not
        // depend on the form being on the screen.
        QVERIFY(!s.form2().DBEdit151->isVisibleTo(&s.form2()));
        QCOMPARE(s.form2().Panel1->palette().color(QPalette::Window), QColor(192, 192, 192));
    }

    // Walks all 50 pages and derives every control's name, place and binding from the page number
    // n, so one control misnumbered anywhere makes the lookup or a comparison fail.
    void everyPageIsBuiltByTheNamingRules() {
        TestSession s(0);
        testprogram::TForm2& f = s.form2();
        QCOMPARE(f.PageControl1->count(), 50);
        QCOMPARE(f.PageControl1->tabPosition(), QTabWidget::South);
        QTabBar* strip = f.PageControl1->tabBar();
        QVERIFY(strip->usesScrollButtons());
        for (int n = 1; n <= 50; ++n) {
            const QString at = QStringLiteral("page %1").arg(n);
            QWidget* sheet = only<QWidget>(&f, QStringLiteral("TabSheet%1").arg(n));
            QVERIFY2(sheet && f.PageControl1->widget(n - 1) == sheet, qPrintable(at));
            QCOMPARE(f.PageControl1->tabText(n - 1), QString::number(n));
            QCOMPARE(strip->tabRect(n - 1).width(), 20);
            QCOMPARE(strip->tabRect(n - 1).top(), strip->tabRect(0).top());  // one row
            const QStringList memoFields{"Q", "Ans1", "Ans2", "Ans3"};
            for (int part = 0; part < 4; ++part) {
                // Four memos a page, the question first and then its answers: page 1 has DBMemo1
                // to DBMemo4, page 50 has DBMemo197 to DBMemo200.
                auto* memo = only<ui::DataTextBlock>(
                    sheet, QStringLiteral("DBMemo%1").arg(4 * n - 3 + part));
                QVERIFY2(memo, qPrintable(at));
                // The memos stand 48 pixels apart, with tops at 8, 56, 104 and 152.
                QCOMPARE(memo->geometry(), QRect(0, 8 + 48 * part, 449, 41));
                QCOMPARE(testing::bindingOf(memo),
                         (testing::Binding{memoFields[part], s.dm1().DataSource(n)}));
            }
            const int weightTop[] = {40, 92, 140};
            for (int a = 1; a <= 3; ++a) {
                // Weights and buttons share this number, three to a page: page 1 has 1 to 3, page
                // 2 has 4 to 6, page 50 has 148 to 150. That leaves DBEdit151 free for the score
                // in the header.
                const int k = 3 * (n - 1) + a;
                auto* weight = only<ui::DataTextBlock>(sheet, QStringLiteral("DBEdit%1").arg(k));
                QVERIFY2(weight && weight == f.DBEdit(k), qPrintable(at));
                QCOMPARE(weight->geometry(), QRect(460, weightTop[a - 1], 17, 21));
                QCOMPARE(testing::bindingOf(weight),
                         (testing::Binding{QStringLiteral("B%1").arg(a), s.dm1().DataSource(n)}));
                // The weights must stay hidden, as they would tell the candidate what each answer
                // is worth. They are still looked up here because they are bound like the visible
                // controls.
                QVERIFY(!weight->isVisibleTo(sheet));
                auto* button = only<QToolButton>(sheet, QStringLiteral("SpeedButton%1").arg(k));
                QVERIFY2(button && button == f.SpeedButton(k), qPrintable(at));
                QCOMPARE(button->geometry(), expectedButton(n, a));
                QVERIFY(button->autoRaise());
                QVERIFY(button->text().isEmpty());
                QVERIFY(!button->icon().isNull());
            }
            // Label1 is the group label in the header, so page 1 has Label2. From page 2 on the
            // number is n + 2, Label4 to Label52, which skips Label3; the check after the loop
            // holds that gap.
            auto* prompt = only<QLabel>(sheet, QStringLiteral("Label%1").arg(n == 1 ? 2 : n + 2));
            QVERIFY2(prompt, qPrintable(at));
            QCOMPARE(prompt->text(), QStringLiteral("Подумай  и выбери правильный ответ !"));
            QCOMPARE(prompt->geometry(), QRect(104, 205, 292, 16));
            QVERIFY(prompt->font().bold());
            QCOMPARE(prompt->font().pixelSize(), 13);
            // The prompt is white on pages 1 to 4 and light grey on the others.
            QCOMPARE(prompt->palette().color(QPalette::WindowText),
                     n <= 4 ? QColor(Qt::white) : QColor(192, 192, 192));
        }
        QVERIFY(!only<QLabel>(&f, QStringLiteral("Label3")));
    }

    // The memos are plain text on the page: no border and no ground of their own, so that the
    // edges of a memo, and all of an empty one, are the page's button face; a question longer
    // than a line goes on below.
    void memosArePlainTextOnThePage() {
        auto database = bank(50);
        const QString longQuestion = QStringLiteral(
            "Какой из этих металлов не ржавеет ни в пресной, ни в морской воде и не темнеет на "
            "воздухе даже через сто лет?");
        // The question holds no apostrophe, so it can stand between the quotes of the statement as
        // it is.
        database->exec(QStringLiteral("que.db"),
                       QStringLiteral("UPDATE que SET Q = '%1' WHERE Nom = 1").arg(longQuestion));
        database->exec(QStringLiteral("que.db"),
                       QStringLiteral("UPDATE que SET Q = '' WHERE Nom = 2"));
        TestSession s(std::move(database));
        QWidget* panel = s.form2().Panel2;
        // The expected ground is read from the panel's palette, so the pixel comparisons hold for
        // whatever button colour the style gives.
        const QColor face = panel->palette().color(QPalette::Button);
        const auto painted =
            [panel](QWidget* memo) {  // as on the screen: the panel and all in front of it
                // Grabbing the memo alone would not show what lies behind it, so its rectangle is
                // cut out of a picture of the whole panel, after its corner is mapped to the
                // panel's coordinates.
                return panel->grab(QRect(memo->mapTo(panel, QPoint()), memo->size())).toImage();
            };

        // Page 1 has no text until the candidate is registered, so the picture has to be taken
        // after this.
        s.registerCandidate();
        const QImage question = painted(s.form2().page(1).question);
        int inkTop = -1, inkBottom = -1;
        for (int y = 0; y < question.height(); ++y)
            for (int x = 0; x < question.width(); ++x) {
                const bool edge =
                    x == 0 || y == 0 || x == question.width() - 1 || y == question.height() - 1;
                // The outermost ring of pixels must be the page's colour: a border or a ground of
                // the memo's own would show there first.
                if (edge) QCOMPARE(question.pixelColor(x, y), face);
                // Whatever differs from the page's colour counts as ink; the first and last rows
                // with ink give the height of the text.
                if (question.pixelColor(x, y) == face) continue;
                if (inkTop < 0) inkTop = y;
                inkBottom = y;
            }
        QVERIFY(inkTop >= 0);
        // The ink of one line lies within its ascent and descent, so its first and last rows are
        // less than height() apart. Only a wrapped second line reaches this distance.
        QVERIFY(inkBottom - inkTop >=
                s.form2().page(1).question->fontMetrics().height());  // a second line

        // Brings up page 2, whose question was emptied above; every pixel of its memo must then be
        // the page's own.
        s.answer(1, 1);
        const QImage empty = painted(s.form2().page(2).question);
        for (int y = 0; y < empty.height(); ++y)
            for (int x = 0; x < empty.width(); ++x) QCOMPARE(empty.pixelColor(x, y), face);
    }

    void twoDigitCaptionsFitTheirNarrowTabs() {
        TestSession s(0);
        QTabBar* strip = s.form2().PageControl1->tabBar();
        // Asks the style how much room it leaves for the text of a tab 20 pixels wide, the width
        // the pages' tabs have, and compares that with the width of "50". A style with wide
        // margins would cut the caption short.
        QStyleOptionTab option;
        option.initFrom(strip);
        // The style takes the side the tabs are on from the shape, so it must be that of the real
        // strip.
        option.shape = strip->shape();
        option.rect = QRect(0, 0, 20, strip->tabRect(0).height());
        option.text = QStringLiteral("50");
        const QRect textRect =
            strip->style()->subElementRect(QStyle::SE_TabBarTabText, &option, strip);
        QVERIFY2(textRect.width() >= strip->fontMetrics().horizontalAdvance(option.text),
                 qPrintable(QString::number(textRect.width())));
    }

    void checkMarkGlyphHasANormalAndADisabledImage() {
        const QImage strip = testprogram::checkMarkGlyph().toImage();
        // Two images of 16 by 16 side by side, the normal one on the left and the disabled one on
        // the right.
        QCOMPARE(strip.size(), QSize(32, 16));
        QCOMPARE(qAlpha(strip.pixel(0, 0)), 0);  // transparent ground
        QCOMPARE(qAlpha(strip.pixel(15, 15)), 0);
        const QColor normal = strip.pixelColor(6, 12);  // the tick's lowest point
        QVERIFY(normal.red() > 200 && normal.green() < 60 && normal.blue() < 60);
        // The same point of the tick, moved 16 pixels into the right half.
        const QColor disabled = strip.pixelColor(16 + 6, 12);
        QVERIFY(disabled.alpha() > 0);
        QVERIFY(qAbs(disabled.red() - disabled.green()) < 16);  // grey, not red
        const QIcon icon = testprogram::checkMarkIcon();
        // The icon must have taken its two modes from the two halves; one image used for both
        // would pass the pixel checks above but not this one.
        QVERIFY(icon.pixmap(16, QIcon::Normal).toImage() !=
                icon.pixmap(16, QIcon::Disabled).toImage());
    }

    // Start-up leaves the fifty pages for the first idle moment after the registration window
    // has been painted; "Да" pressed before that moment still shows the whole window, with
    // question 1 on its first page.
    void pagesFollowTheRegistrationWindow_data() {
        QTest::addColumn<bool>("yesAtOnce");
        QTest::newRow("built when idle") << false;
        QTest::newRow("\"Да\" before that") << true;
    }
    void pagesFollowTheRegistrationWindow() {
        QFETCH(bool, yesAtOnce);
        TestSession s(50);
        // The global pointer is used in place of s.form2(), since the test is about a window that
        // nothing has completed yet.
        testprogram::TForm2* window = testprogram::Form2;  // as it stands, nothing completed
        QVERIFY(!window->pagesBuilt());
        QVERIFY(!s.dm1().Q(2)->isParsed());
        if (yesAtOnce) {
            // The handler and the click are called directly, with no return to the event loop, so
            // the idle moment cannot come between the check above and the press.
            s.form4().Edit4Enter();
            s.form4().BitBtn1->click();
            QVERIFY(window->isVisible());
        } else {
            // QTRY_VERIFY runs the event loop while it waits, which gives the program its idle
            // moment; the window must be built by then but not shown.
            QTRY_VERIFY(window->pagesBuilt());
            QVERIFY(!window->isVisible());
        }
        // The question texts are parsed in that moment too, so that no answer parses one.
        for (int n = 1; n <= db::kQuestionCount; ++n) QTRY_VERIFY(s.dm1().Q(n)->isParsed());
        QCOMPARE(window->PageControl1->count(), 50);
        QCOMPARE(window->PageControl1->currentIndex(), 0);
        // Building the pages does not load a question: the text is there only after "Да".
        QCOMPARE(window->page(1).question->text(),
                 yesAtOnce ? QStringLiteral("Вопрос 1") : QString());
    }

    // That moment also makes the answers' writes ready: from "Да" on, an answer compiles no
    // statement, and reads no journal row (Edit finds the row as the program wrote it).
    void answersCompileNothingAndReadNoJournalRow() {
        TestSession s;
        // The idle work has to be over before the counts are taken, or statements made ready late
        // would be charged to the answers.
        QTRY_VERIFY(testprogram::Form2->pagesBuilt());
        s.registerCandidate();
        // Taken after the registration, so that only the work of the ten answers lies between the
        // two readings.
        const db::FileWorkCounts before = db::fileWorkCounts();
        s.answerAll(1, 10, 2);
        QCOMPARE(db::fileWorkCounts().statementsPrepared, before.statementsPrepared);
        QCOMPARE(db::fileWorkCounts().rowsRead, before.rowsRead);
        // Shows that the ten answers really went through; equal counts alone would also come from
        // answers that did nothing.
        QCOMPARE(s.currentPage(), 11);
        QCOMPARE(s.stored(QStringLiteral("Q10")), QVariantList{2.0});
    }

    void formCreateShowsTheLastRowAndPageOne() {
        auto database = bank(50);
        for (const char* fam : {"Антонов", "Борисов", "Власов"})
            database->exec(
                QStringLiteral("test.db"),
                QStringLiteral("INSERT INTO test (Fam) VALUES ('%1')").arg(QString::fromUtf8(fam)));
        TestSession s(std::move(database));
        QCOMPARE(s.table1().fieldByName(QStringLiteral("Fam")).asString(),
                 QStringLiteral("Власов"));
        QCOMPARE(s.form2().DBText1->text(), QStringLiteral("Власов"));
        QCOMPARE(s.form2().PageControl1->currentIndex(), 0);
        QCOMPARE(s.currentPage(), 1);
        QVERIFY(s.boxes().boxes.isEmpty());
    }

    void answerStoresTheWeightOfThatAnswer_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("answer 2: 5") << 2 << QVariant(5.0);
        QTest::newRow("answer 1: 0 is a number, not empty") << 1 << QVariant(0.0);
        QTest::newRow("answer 3: 9") << 3 << QVariant(9.0);
    }
    void answerStoresTheWeightOfThatAnswer() {
        QFETCH(int, answer);
        QFETCH(QVariant, stored);
        // Only question 7 has weights of its own, so a value of 5 or 9 in the journal can have
        // come from nowhere else.
        TestSession s(bank(50, {{7, {"0", "5", "9"}}}));
        s.registerCandidate();
        // Each answer loads the next question, so question 7 has its weights only after the six
        // before it are answered.
        s.answerAll(1, 6, 1);
        s.answer(7, answer);
        QVERIFY(s.boxes().boxes.isEmpty());
        // Comparing with a list of one value also fails when stored() gives more than one.
        QCOMPARE(s.stored(QStringLiteral("Q7")), QVariantList{stored});
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(s.stored(QStringLiteral("Q%1").arg(n)), QVariantList{1.0});
        // Questions not yet reached stay null, which is not the same as the 0 that answer 1 of
        // question 7 stores.
        for (int n = 8; n <= 50; ++n)
            QVERIFY(s.stored(QStringLiteral("Q%1").arg(n)).first().isNull());
        for (const char* unchanged : {"Summ", "Itog", "Prim"})
            QVERIFY(s.stored(QString::fromLatin1(unchanged)).first().isNull());
        QCOMPARE(s.stored(QStringLiteral("Fam")), QVariantList{QStringLiteral("Иванов")});
    }

    void eachAnswerHidesItsTabAndLoadsTheNextQuestion() {
        TestSession s;
        testprogram::TForm2& f = s.form2();
        s.registerCandidate();
        QList<int> all;
        for (int n = 1; n <= 50; ++n) all << n;
        QCOMPARE(s.shownTabs(), all);

        s.answer(1, 1);
        // mid(1) drops the first entry, leaving pages 2 to 50.
        QCOMPARE(s.shownTabs(), all.mid(1));
        QCOMPARE(s.currentPage(), 2);
        QCOMPARE(f.PageControl1->currentIndex(), 1);  // TabIndex counts the hidden page
        QCOMPARE(f.PageControl1->tabBar()->currentIndex(), 1);
        // One query is open at a time while the test runs: the answered question's is closed and
        // the next one's opened.
        QVERIFY(!s.dm1().Q(1)->isActive());
        QVERIFY(s.dm1().Q(2)->isActive());
        QCOMPARE(f.page(2).question->text(), QStringLiteral("Вопрос 2"));
        // answers counts from 0 while the texts count from 1, so index 2 is the third answer.
        QCOMPARE(f.page(2).answers[2]->text(), QStringLiteral("Ответ 2.3"));
        // Number 5 is 3 * (2 - 1) + 2, the weight of answer 2 on page 2.
        QCOMPARE(f.DBEdit(5)->text(), QStringLiteral("2"));
        QVERIFY(f.page(1).question->text().isEmpty());  // its query is closed

        s.answerAll(2, 49, 1);
        QCOMPARE(s.shownTabs(), QList<int>{50});
        QCOMPARE(s.currentPage(), 50);
        // The result window must wait for the fiftieth answer, even with a single tab left.
        QVERIFY(!testprogram::Form5->isVisible());

        // With no next question to load, the last answer hides the last tab and shows the result
        // window, while the test window stays open behind it.
        s.answer(50, 1);
        QVERIFY(s.shownTabs().isEmpty());
        QCOMPARE(s.currentPage(), 0);  // the page area is blank
        QVERIFY(f.isVisible());
        QVERIFY(s.form5().isVisible());
        for (int n = 1; n <= 50; ++n) QVERIFY(!s.dm1().Q(n)->isActive());
        QVERIFY(s.boxes().boxes.isEmpty());
        QCOMPARE(s.stored(QStringLiteral("Q50")), QVariantList{1.0});
    }

    void scoreFollowsEveryAnswer() {
        TestSession s(bank(50, {{1, {"1", "0", "2"}}, {2, {"1", "0", "2"}}, {3, {"1", "0", "2"}}}));
        s.registerCandidate();
        QCOMPARE(s.form2().DBEdit151->text(), QStringLiteral("0"));
        // The weights are 1, 0, 2: answer 1 gives a score of 1, answer 2 adds 0 and leaves it at
        // 1, and answer 3 adds 2, making 3.
        const std::pair<int, const char*> steps[] = {{1, "1"}, {2, "1"}, {3, "3"}};
        for (int n = 1; n <= 3; ++n) {
            s.answer(n, steps[n - 1].first);
            QCOMPARE(s.form2().DBEdit151->text(), QString::fromLatin1(steps[n - 1].second));
        }
        // The score is never stored while the test runs.
        QVERIFY(s.stored(QStringLiteral("Summ")).first().isNull());
    }

    // The controls bound to the header and to the two pages an answer changes follow it once
    // each, however many notifications its steps (Edit, Set, Post; the query closed; the next
    // one closed, prepared and opened) give; the header shows the row as stored.
    void controlsFollowEachAnswerOnce_data() {
        QTest::addColumn<int>("page");  // 0: the header
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("after");  // its text after answer 3 of question 1
        QTest::newRow("header: score, which the answer changes") << 0 << "ball"
                                                                 << "3";
        QTest::newRow("header: surname, which it leaves") << 0 << "Fam"
                                                          << "Иванов";
        QTest::newRow("page 1: its query closed") << 1 << "B2"
                                                  << "";
        QTest::newRow("page 2: its query run") << 2 << "B2"
                                               << "2";
    }
    void controlsFollowEachAnswerOnce() {
        QFETCH(int, page);
        QFETCH(QString, field);
        QFETCH(QString, after);
        TestSession s;
        s.registerCandidate();
        // Made after the registration, so that the refreshes it causes are not counted, and before
        // the answer, so that none of the answer's are missed.
        testing::RefreshCounter counter(page == 0 ? s.dm1().DTS1 : s.dm1().DataSource(page), field);
        s.answer(1, 3);
        QCOMPARE(s.currentPage(), 2);
        // Exactly one: 0 would mean a control left out of date, 2 or more that it was drawn again
        // for the steps in between.
        QCOMPARE(counter.shows, 1);
        QCOMPARE(counter.shown, after);
        QCOMPARE(s.form2().DBEdit151->text(), QStringLiteral("3"));
        QCOMPARE(s.form2().DBText1->text(), QStringLiteral("Иванов"));
        QCOMPARE(s.form2().DBText4->text(), QStringLiteral("101"));
    }

    void scoreIsSummedAtExtendedPrecisionAndRoundedOnce() {
        // Ten times 0.1 adds up to 0.9999999999999999 in doubles, to 1 when rounded once.
        auto database = bank(1);
        // Builds matching lists of columns and values, ", Q1, Q2" beside ", 0.1, 0.1"; each part
        // starts with a comma because Fam and its value come first.
        QString columns, values;
        for (int n = 1; n <= 10; ++n) {
            columns += QStringLiteral(", Q%1").arg(n);
            values += QStringLiteral(", 0.1");
        }
        database->exec(
            QStringLiteral("test.db"),
            QStringLiteral("INSERT INTO test (Fam%1) VALUES ('Дробный'%2)").arg(columns, values));
        TestSession s(std::move(database));
        // Compared with == because QCOMPARE allows doubles a small relative difference and would
        // accept 0.9999999999999999 as 1.
        QVERIFY(s.dm1().Table1ball->asFloat() == 1.0);
        QCOMPARE(s.form2().DBEdit151->text(), QStringLiteral("1"));
    }

    void invalidWeightIsRefusedAndThePageStays_data() {
        QTest::addColumn<QString>("weight");
        QTest::newRow("empty") << QString();
        QTest::newRow("letter") << QStringLiteral("x");
        QTest::newRow("blank") << QStringLiteral(" ");
    }
    void invalidWeightIsRefusedAndThePageStays() {
        QFETCH(QString, weight);
        // Only the first weight of question 4 is bad; answers 2 and 3 stay valid, so the same page
        // can be answered afterwards.
        TestSession s(bank(50, {{4, {weight, "2", "3"}}}));
        s.registerCandidate();
        s.answerAll(1, 3, 1);
        s.answer(4, 1);
        QCOMPARE(s.boxes().texts(), QStringList{invalidValue(4)});  // no full stop after a quote
        QCOMPARE(s.boxes().boxes.first().caption, QStringLiteral("Тест"));
        QCOMPARE(s.currentPage(), 4);
        // The tab of a refused answer stays, and its query stays open, so that the candidate can
        // choose again.
        QCOMPARE(s.shownTabs().first(), 4);
        QVERIFY(s.dm1().Q(4)->isActive());
        QCOMPARE(s.table1().state(), db::DatasetState::Edit);  // the change stays open
        QVERIFY(s.stored(QStringLiteral("Q4")).first().isNull());

        s.answer(4, 2);  // continues the same change and posts it
        // Still the one box from the refusal: the second answer gives no message of its own.
        QCOMPARE(s.boxes().boxes.size(), 1);
        QCOMPARE(s.stored(QStringLiteral("Q4")), QVariantList{2.0});
        QCOMPARE(s.currentPage(), 5);
        QCOMPARE(s.table1().state(), db::DatasetState::Browse);
    }

    void answerOnAnotherTabsPageStoresNothing() {
        TestSession s;
        s.registerCandidate();
        s.answerAll(1, 2, 1);
        QTabBar* strip = s.form2().PageControl1->tabBar();
        // Tab indexes count from 0 and include the hidden tabs, so index 9 is page 10 even though
        // pages 1 and 2 are gone.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(9).center());
        QCOMPARE(s.currentPage(), 10);
        // Going to a tab does not load its question. Only question 3 is open here, so page 10 has
        // neither text nor weights, and number 28, its first weight, is empty.
        QVERIFY(s.form2().page(10).question->text().isEmpty());
        QVERIFY(s.form2().DBEdit(28)->text().isEmpty());
        s.answer(10, 1);
        // The missing weight is refused in the same way as an invalid one, and names question 10,
        // not the question that is due.
        QCOMPARE(s.boxes().texts(), QStringList{invalidValue(10)});
        QVERIFY(s.stored(QStringLiteral("Q10")).first().isNull());
        QVERIFY(s.shownTabs().contains(10));

        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(2).center());
        QCOMPARE(s.currentPage(), 3);
        s.answer(3, 3);
        QCOMPARE(s.stored(QStringLiteral("Q3")), QVariantList{3.0});
        QCOMPARE(s.currentPage(), 4);
        // The refused answer must not be posted along with the valid one that follows it.
        QVERIFY(s.stored(QStringLiteral("Q10")).first().isNull());
    }

    void ctrlTabStepsOverAnsweredPages() {
        TestSession s;
        s.registerCandidate();
        s.answerAll(1, 2, 1);
        QWidget* pages = s.form2().PageControl1;
        // Starts on page 3 with pages 1 and 2 hidden: forward to 4, back to 3, back again past the
        // hidden pages round to 50, and forward from 50 round to 3.
        const std::pair<Qt::KeyboardModifiers, int> steps[] = {
            {Qt::ControlModifier, 4},
            {Qt::ControlModifier | Qt::ShiftModifier, 3},
            {Qt::ControlModifier | Qt::ShiftModifier, 50},
            {Qt::ControlModifier, 3}};
        for (const auto& [modifiers, page] : steps) {
            QTest::keyClick(pages, Qt::Key_Tab, modifiers);
            QCOMPARE(s.currentPage(), page);
        }
    }

    void questionMissingFromTheBankStopsTheTest() {
        TestSession s(3);
        s.registerCandidate();
        s.answerAll(1, 3, 2);
        QCOMPARE(s.currentPage(), 4);
        // The query for question 4 opens but finds no row, so the page comes up blank and each of
        // its three answers is refused.
        QVERIFY(s.dm1().Q(4)->isActive());
        QVERIFY(s.form2().page(4).question->text().isEmpty());
        for (int a = 1; a <= 3; ++a) s.answer(4, a);
        QCOMPARE(s.boxes().texts(), QStringList(3, invalidValue(4)));
        QCOMPARE(s.currentPage(), 4);
        // Closing the window is the way out of a test that cannot go on; the answers given so far
        // stay in the journal.
        s.form2().close();
        QVERIFY(s.ended());
        QCOMPARE(s.stored(QStringLiteral("Q3")), QVariantList{2.0});
        QVERIFY(s.stored(QStringLiteral("Q4")).first().isNull());
    }

    void rowLockedElsewhereRefusesTheAnswerUntilReleased() {
        TestSession s;
        s.registerCandidate();
        QProcess peer;
        peer.start(QStringLiteral(DB_PEER_PATH),
                   {QStringLiteral("edit"), QStringLiteral("test.db")});
        QVERIFY(peer.waitForReadyRead(10000));
        // The peer reports when it is ready; answering before that could get in ahead of its lock.
        QCOMPARE(peer.readLine().trimmed(), QByteArray("ready"));
        s.answer(1, 1);
        QCOMPARE(s.boxes().boxes.size(), 1);
        QCOMPARE(s.currentPage(), 1);
        // Browse, unlike after an invalid weight, where the change stays open: here no edit of the
        // row is left behind.
        QCOMPARE(s.table1().state(), db::DatasetState::Browse);
        QVERIFY(s.stored(QStringLiteral("Q1")).first().isNull());
        // Closing its input lets the peer finish, and waiting for its exit makes sure that the row
        // is free before the same answer is tried again.
        peer.closeWriteChannel();
        QVERIFY(peer.waitForFinished(10000));
        s.answer(1, 1);
        QCOMPARE(s.stored(QStringLiteral("Q1")), QVariantList{1.0});
        QCOMPARE(s.currentPage(), 2);
    }

    void secondClickOfADoubleClickDoesNotAnswerTheNextQuestion() {
        TestSession s;
        s.registerCandidate();
        // Set to a known value so that the waits of 550 ms are longer than it on every platform.
        QApplication::setDoubleClickInterval(500);
        QTest::qWait(550);  // page 1 has been shown for longer than that
        s.answer(1, 1);
        QCOMPARE(s.currentPage(), 2);
        // The second click of a double click lands on the same answer of page 2.
        QTest::mouseDClick(s.form2().SpeedButton(4), Qt::LeftButton);
        // A plain click this soon after the page changed is ignored too, without a message; number
        // 4 above is answer 1 of page 2.
        s.answer(2, 1);
        QVERIFY(s.stored(QStringLiteral("Q2")).first().isNull());
        QCOMPARE(s.currentPage(), 2);
        // Once the interval has passed, the same button answers as usual, so the page is only
        // guarded for a moment.
        QTest::qWait(550);
        s.answer(2, 1);
        QCOMPARE(s.stored(QStringLiteral("Q2")), QVariantList{1.0});
        QCOMPARE(s.currentPage(), 3);
        QVERIFY(s.boxes().boxes.isEmpty());
    }
};

// QTEST_MAIN calls initMain before it constructs the QApplication, which is why the style is
// chosen there and not in initTestCase.
QTEST_MAIN(TestWindowTest)
#include "tst_test_window.moc"
