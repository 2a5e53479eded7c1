// The two commands on the results journal, in this process: "Удалить  все результаты" (N4)
// empties it and says so, or shows the engine's refusal and keeps every row; "Печать
// ведомости" (N6) reads the journal afresh and previews the sheet sorted by surname, returning
// when the preview closes.
#include "database/database.h"
#include "examiner_session.h"
#include "programs/examiner/unit5.h"
#include "report/preview_window.h"
#include "report/sheet_layout.h"
#include "tests/report/results_sheet_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/views.h"
#include "ui/application_title.h"
#include "ui/classic_style.h"
#include "ui/message_boxes.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

using zachet::db::DatasetState;
using zachet::report::BandKind;
using zachet::report::LaidOutSheet;
using zachet::report::PlacedItem;
using zachet::report::PreviewWindow;
using zachet::testing::ExaminerSession;
using zachet::testing::TempDatabase;

namespace {

std::unique_ptr<zachet::db::Table> journalView(const QString& name) {
    return zachet::testing::tableView(QStringLiteral("test.db"), name);
}

}  // namespace

class ExaminerResultsTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private:
    std::unique_ptr<ExaminerSession> s;

    void addResult(const QString& fam, const QString& summ = QStringLiteral("37"),
                   const QString& itog = QStringLiteral("4")) {
        s->database().exec(
            QStringLiteral("test.db"),
            QStringLiteral("INSERT INTO test (Fam, Im, Otch, Grupp, Date, Summ, Itog, Prim) VALUES "
                           "('%1', 'Иван', 'Петрович', '101', '2024-05-15', %2, %3, 'хорошо')")
                .arg(fam, summ, itog));
    }
    zachet::db::Table& table2() const { return *zachet::examiner::DM1->Table2; }

    void emptyJournal() { s->form().N4->trigger(); }

    // Chooses "Печать ведомости"; once its preview is up, runs `whileOpen` and closes it.
    // Returns the sheet the preview showed, or nullopt when none opened.
    std::optional<LaidOutSheet> preview(const std::function<void(PreviewWindow&)>& whileOpen = {}) {
        std::optional<LaidOutSheet> seen;
        s->withPreview(s->form().N6, [&](PreviewWindow& window) {
            seen = window.sheet();
            if (whileOpen) whileOpen(window);
        });
        return seen;
    }

    // The surnames of the sheet's rows, in print order: 10 pt texts at the left margin.
    static QStringList surnames(const LaidOutSheet& sheet) {
        QStringList out;
        for (const auto& page : sheet.pages)
            for (const PlacedItem& item : page.items)
                if (item.kind == PlacedItem::Kind::Text && qFuzzyCompare(item.xMm, 10.0) &&
                    item.font.pointSize == 10)
                    out << item.text;
        return out;
    }
    // The texts printed on the line that starts with `surname`, as "x:text".
    static QStringList lineOf(const LaidOutSheet& sheet, const QString& surname) {
        for (const auto& page : sheet.pages) {
            std::optional<double> y;
            QStringList line;
            for (const PlacedItem& item : page.items) {
                if (item.kind != PlacedItem::Kind::Text) continue;
                if (!y && item.text == surname && item.font.pointSize == 10) y = item.yMm;
                if (y && qFuzzyCompare(item.yMm, *y))
                    line << QStringLiteral("%1:%2").arg(item.xMm).arg(item.text);
            }
            if (y) return line;
        }
        return {};
    }
    static int bandCount(const LaidOutSheet& sheet, BandKind kind) {
        int n = 0;
        for (const auto& page : sheet.pages)
            for (const auto& band : page.bands) n += band.kind == kind;
        return n;
    }

private slots:
    void init() { QVERIFY(ExaminerSession::restart(s)); }
    void cleanup() { s.reset(); }

    void emptyingDeletesEveryRow_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("three results") << 3;
        QTest::newRow("already empty") << 0;
    }
    void emptyingDeletesEveryRow() {
        QFETCH(int, rows);
        for (int i = 0; i < rows; ++i) addResult(QStringLiteral("Фамилия%1").arg(i));
        s->database().addGrade(37, QStringLiteral("хорошо"), 4);
        const QStringList questions = s->storedQuestions();
        QVERIFY(!table2().isActive());

        emptyJournal();
        QCOMPARE(s->boxes().boxes.size(), 1);
        const auto& box = s->boxes().boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Information"));
        QCOMPARE(box.text, QStringLiteral("Все записи удалены!"));
        QCOMPARE(box.icon, zachet::ui::MessageIcon::Information);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(s->journalRowCount(), 0);
        QCOMPARE(table2().state(), DatasetState::Browse);  // open again, idle
        QCOMPARE(s->storedQuestions(), questions);
        QCOMPARE(s->database()
                     .scalar(QStringLiteral("Res.db"), QStringLiteral("SELECT count(*) FROM Res"))
                     .toInt(),
                 1);
    }

    void emptyingTwiceInARowSucceedsBothTimes() {
        addResult(QStringLiteral("Первый"));
        emptyJournal();
        addResult(QStringLiteral("Второй"));  // a candidate came meanwhile
        emptyJournal();
        QCOMPARE(s->boxes().texts(), QStringList(2, QStringLiteral("Все записи удалены!")));
        QCOMPARE(s->journalRowCount(), 0);
    }

    void emptyingIsRefusedWhileTheJournalIsOpen_data() {
        QTest::addColumn<bool>("emptiedBefore");
        QTest::newRow("Table2 closed") << false;
        QTest::newRow("Table2 left open by an earlier run") << true;
    }
    void emptyingIsRefusedWhileTheJournalIsOpen() {
        QFETCH(bool, emptiedBefore);
        if (emptiedBefore) emptyJournal();
        s->boxes().boxes.clear();
        for (const char* fam : {"Иванов", "Петров"}) addResult(QString::fromUtf8(fam));
        auto other = journalView(QStringLiteral("Other"));
        other->open();

        emptyJournal();
        QCOMPARE(s->boxes().texts(), QStringList{ExaminerSession::kJournalInUse});
        QCOMPARE(s->boxes().boxes.first().caption, zachet::ui::applicationTitle());
        QCOMPARE(s->journalRowCount(), 2);
        QVERIFY(!table2().isActive());  // closed, whatever it was before

        other.reset();
        emptyJournal();  // a later attempt starts over and succeeds
        QCOMPARE(s->boxes().texts().last(), QStringLiteral("Все записи удалены!"));
        QCOMPARE(s->journalRowCount(), 0);
    }

    void withoutAJournalBothCommandsFail() {
        s.reset();  // before the new database: the old one's end restores the old configuration
        auto database = std::make_unique<TempDatabase>(
            QStringList{QStringLiteral("que.db"), QStringLiteral("Res.db")});
        QVERIFY(ExaminerSession::restart(s, std::move(database)));
        // The engine's own message for the missing file, as the box shows it.
        const auto probe = journalView(QStringLiteral("Probe"));
        probe->setTableName(QStringLiteral("test.DB"));
        const QString missing =
            zachet::ui::withFullStop(zachet::testing::errorOf([&] { probe->emptyTable(); }));
        QVERIFY2(missing.startsWith(QStringLiteral("Table 'test.DB' not found")),
                 qPrintable(missing));

        emptyJournal();
        QCOMPARE(s->boxes().texts(), QStringList{missing});
        QVERIFY(!table2().isActive());

        QVERIFY(!preview());
        QCOMPARE(s->boxes().texts(), (QStringList{missing, missing}));
    }

    void sheetListsTheRowsBySurname() {
        // Byte order would put capitals before small letters and Ё before А.
        for (const char* fam : {"Яковлев", "Ёлкин", "абрамов", "Жуков", "Емельянов", "Борисов"})
            addResult(QString::fromUtf8(fam));
        addResult(QStringLiteral("Без оценки"), QStringLiteral("NULL"), QStringLiteral("NULL"));
        const auto sheet = preview();
        QVERIFY(sheet);
        QCOMPARE(surnames(*sheet), (QStringList{"абрамов", "Без оценки", "Борисов", "Ёлкин",
                                                "Емельянов", "Жуков", "Яковлев"}));
        QCOMPARE(sheet->pages.size(), 1);
        QCOMPARE(bandCount(*sheet, BandKind::ColumnHeader), 1);
        QCOMPARE(bandCount(*sheet, BandKind::Summary), 1);

        // Whole lines: every value where the sheet prints it (mm from the paper's left edge);
        // an empty score and grade print nothing.
        const QString date = zachet::db::shortDateText(QDate(2024, 5, 15));
        QCOMPARE(lineOf(*sheet, QStringLiteral("абрамов")),
                 (QStringList{"10:абрамов", "35.4:Иван", "56.6:Петрович", "90.4:101",
                              "109.5:" + date, "134.9:37", "151.8:4", "160.3:хорошо"}));
        QCOMPARE(lineOf(*sheet, QStringLiteral("Без оценки")),
                 (QStringList{"10:Без оценки", "35.4:Иван", "56.6:Петрович", "90.4:101",
                              "109.5:" + date, "160.3:хорошо"}));

        QVERIFY(s->boxes().boxes.isEmpty());
        QVERIFY(zachet::examiner::DM1->Q46->isActive());  // open, with the rows it read
        emptyJournal();                                   // which hold nothing open
        QCOMPARE(s->boxes().texts(), QStringList{QStringLiteral("Все записи удалены!")});
    }

    void theWindowStaysUsableWhileThePreviewIsOpen() {
        addResult(QStringLiteral("Иванов"));
        QString shownMeanwhile;
        const auto sheet = preview([&](PreviewWindow&) {
            s->click(QStringLiteral("BitBtn2"));
            shownMeanwhile = s->text(QStringLiteral("DBEdit1"));
        });
        QVERIFY(sheet);
        QCOMPARE(shownMeanwhile, QStringLiteral("2"));
    }

    void closingTheWindowEndsTheProgramPreviewIncluded() {
        addResult(QStringLiteral("Иванов"));
        bool previewWasOpen = false;
        const int code = s->run([&] {
            QTimer::singleShot(50, this, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    previewWasOpen |= qobject_cast<PreviewWindow*>(w) && w->isVisible();
                s->form().close();
            });
            s->form().N6->trigger();  // returns once the program is ending
        });
        QCOMPARE(code, 0);
        QVERIFY(previewWasOpen);
        QVERIFY(!zachet::examiner::Form2 && !zachet::examiner::DM1 && !zachet::examiner::QR3);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<PreviewWindow*>(w));
    }

    void eachPreviewReadsTheJournalAfresh() {
        addResult(QStringLiteral("Иванов"));
        QCOMPARE(surnames(*preview()), QStringList{QStringLiteral("Иванов")});
        addResult(QStringLiteral("Алексеев"));
        QCOMPARE(surnames(*preview()),
                 (QStringList{QStringLiteral("Алексеев"), QStringLiteral("Иванов")}));
    }

    void afterEmptyingTheSheetShowsNoRows() {
        for (const char* fam : {"Иванов", "Петров"}) addResult(QString::fromUtf8(fam));
        emptyJournal();
        const auto sheet = preview();
        QVERIFY(sheet);
        QCOMPARE(sheet->pages.size(), 1);
        QCOMPARE(bandCount(*sheet, BandKind::ColumnHeader), 0);
        QCOMPARE(bandCount(*sheet, BandKind::Detail), 1);  // one empty line, its rule alone
        QCOMPARE(sheet->pages.first().bands.at(1).row, -1);
        QCOMPARE(bandCount(*sheet, BandKind::Summary), 1);
        QVERIFY(surnames(*sheet).isEmpty());
    }

    void theReportIsTheResultsSheetItemForItem() {
        // The report pack's tests lay out the sheet from their own copy of the definition; both
        // must give the same pages, across a page break.
        const QDate day(2024, 5, 20);
        const auto rows = zachet::testing::journalRows(90);
        QCOMPARE(zachet::report::layOutSheet(zachet::examiner::TQR3::definition(), rows, day),
                 zachet::report::layOutSheet(zachet::testing::resultsSheetDefinition(), rows, day));
    }
};

QTEST_MAIN(ExaminerResultsTest)
#include "tst_examiner_results.moc"
