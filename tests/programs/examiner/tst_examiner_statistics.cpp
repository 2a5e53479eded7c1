// "Статистика вопросов…" (N9), in this process: the preview titled "Статистика вопросов" over
// the journal as it is when chosen, a row per question, and from a question's row (a double
// click, or "К вопросу") the examiner window on that question, ready to correct it; nothing of
// the journal is held open meanwhile.
#include "examiner_session.h"
#include "report/page_view.h"
#include "report/preview_window.h"
#include "tests/exchange/statistics_journal.h"
#include "ui/classic_style.h"
#include "ui/data_memo.h"

#include <QAction>
#include <QTest>
#include <functional>

using zachet::report::BandKind;
using zachet::report::PageView;
using zachet::report::PreviewWindow;
using zachet::testing::ExaminerSession;
using zachet::testing::TempDatabase;

class ExaminerStatisticsTest : public QObject {
    Q_OBJECT
public:
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private:
    std::unique_ptr<ExaminerSession> s;

    // Chooses N9; once its preview is up, runs `whileOpen` and closes it. False when no
    // preview opened.
    bool statistics(const std::function<void(PreviewWindow&)>& whileOpen) {
        return s->withPreview(s->form().N9, whileOpen);
    }

    // Where the middle of the band of row `row` lies in the page view, when on the page shown.
    static QPoint rowPoint(PreviewWindow& window, int row) {
        auto* view = window.findChild<PageView*>(QStringLiteral("pageView"));
        for (int p = 0; p < window.pageCount(); ++p) {
            for (const auto& band : window.sheet().pages.at(p).bands) {
                if (band.kind != BandKind::Detail || band.row != row) continue;
                window.showPage(p);
                const double px = view->logicalDpiX() / 25.4 * window.zoomFactor();
                return QPoint(int(40 * px), int((band.topMm + 2) * px));
            }
        }
        return {};
    }
    static PageView* viewOf(PreviewWindow& window) {
        return window.findChild<PageView*>(QStringLiteral("pageView"));
    }

private slots:
    void init() {
        s.reset();
        auto database = std::make_unique<TempDatabase>();
        zachet::testing::fillStatisticsDatabase(*database);
        QVERIFY(ExaminerSession::restart(s, std::move(database)));
    }
    void cleanup() { s.reset(); }

    void thePreviewShowsEveryQuestion() {
        QString title;
        QList<int> rows;
        QStringList firstPage;
        QVERIFY(statistics([&](PreviewWindow& window) {
            title = window.windowTitle();
            for (const auto& page : window.sheet().pages)
                for (const auto& band : page.bands)
                    if (band.kind == BandKind::Detail) rows << band.row;
            for (const auto& item : window.sheet().pages.first().items) firstPage << item.text;
        }));
        QCOMPARE(title, QStringLiteral("Статистика вопросов"));
        QCOMPARE(rows.size(), 50);
        QVERIFY(firstPage.contains(QStringLiteral("Кандидатов: 5")));
        QVERIFY(firstPage.contains(QStringLiteral("Незавершённых тестов: 2")));
        QVERIFY(firstPage.contains(QStringLiteral("Вопрос 2")));
        QVERIFY(s->boxes().boxes.isEmpty());
    }

    void aQuestionsRowTakesTheWindowToIt() {
        QStringList shown;
        bool focused = false;
        QVERIFY(statistics([&](PreviewWindow& window) {
            QTest::mouseDClick(viewOf(window), Qt::LeftButton, {}, rowPoint(window, 5));
            shown << s->text(QStringLiteral("DBEdit1")) << s->text(QStringLiteral("DBMemo1"));
            focused = s->form().focusWidget() == s->control(QStringLiteral("DBMemo1"));
            // Back up the bank: a click chooses question 3, "К вопросу" goes there.
            QTest::mouseClick(viewOf(window), Qt::LeftButton, {}, rowPoint(window, 2));
            QAction* go = window.findChild<QAction*>(QStringLiteral("actionGoToQuestion"));
            QVERIFY(go && go->isEnabled());
            QCOMPARE(go->text(), QStringLiteral("К вопросу"));
            go->trigger();
            shown << s->text(QStringLiteral("DBEdit1"));
        }));
        QCOMPARE(shown, (QStringList{"6", "Вопрос 6", "3"}));
        QVERIFY(focused);
        QVERIFY(s->boxes().boxes.isEmpty());
    }

    void aChangedQuestionIsStoredBeforeMoving() {
        s->type(QStringLiteral("DBMemo1"), QStringLiteral("Исправлен. "));
        QVERIFY(s->mode() == zachet::db::DatasetState::Edit);
        QVERIFY(statistics([&](PreviewWindow& window) {
            QTest::mouseDClick(viewOf(window), Qt::LeftButton, {}, rowPoint(window, 7));
        }));
        QCOMPARE(s->text(QStringLiteral("DBEdit1")), QStringLiteral("8"));
        QCOMPARE(s->mode(), zachet::db::DatasetState::Browse);
        QCOMPARE(
            s->database()
                .scalar(QStringLiteral("que.db"), QStringLiteral("SELECT Q FROM que WHERE Nom = 1"))
                .toString(),
            QStringLiteral("Исправлен. Вопрос 1"));
    }

    void aQuestionMissingFromTheBankIsSaidSo() {
        QVERIFY(statistics([&](PreviewWindow& window) {
            QTest::mouseDClick(viewOf(window), Qt::LeftButton, {}, rowPoint(window, 8));
        }));
        QCOMPARE(s->boxes().texts(),
                 QStringList{QStringLiteral("Вопроса 9 нет в банке вопросов.")});
    }

    // The statistics read the journal once and hold nothing open: the journal can be emptied
    // while their preview is up.
    void theJournalCanBeEmptiedMeanwhile() {
        QVERIFY(statistics([&](PreviewWindow&) { s->form().N4->trigger(); }));
        QCOMPARE(s->boxes().texts(), QStringList{QStringLiteral("Все записи удалены!")});
        QCOMPARE(s->journalRowCount(), 0);
    }

    void withoutAJournalNoPreviewOpens() {
        s.reset();
        auto database = std::make_unique<TempDatabase>(
            QStringList{QStringLiteral("que.db"), QStringLiteral("Res.db")});
        QVERIFY(ExaminerSession::restart(s, std::move(database)));
        QVERIFY(!statistics([](PreviewWindow&) {}));
        QCOMPARE(s->boxes().boxes.size(), 1);
        QVERIFY2(
            s->boxes().texts().first().contains(QStringLiteral("test.db"), Qt::CaseInsensitive),
            qPrintable(s->boxes().texts().first()));
    }
};

QTEST_MAIN(ExaminerStatisticsTest)
#include "tst_examiner_statistics.moc"
