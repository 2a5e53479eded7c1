// The preview window, offscreen: paging, zoom, the prepared-sheet file, PDF, printing without
// a printer, and the nested loop that a caller waits in.
#include "database/formats.h"
#include "report/page_view.h"
#include "report/preview_window.h"
#include "tests/report/results_sheet_fixture.h"
#include "tests/ui/recording_presenter.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace zachet::report;

namespace {

// The rows are built once and handed over as a read-only base pointer; shared ownership keeps them
// alive for as long as a preview refers to them.
std::shared_ptr<const ReportRows> rowsOf(int count) {
    return std::make_shared<TableRows>(zachet::testing::journalRows(count));
}

// A file that cannot be opened gives an empty array, so a comparison with the expected first bytes
// fails instead of crashing.
QByteArray head(const QString& path, int n) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

}  // namespace

// Each test starts from init(): no recorded boxes, a new directory and a shown preview of 100
// rows. Those rows fill three pages (39, 42 and 19 rows), which is where the page counts and
// indexes in the tests come from.
class PreviewWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<PreviewWindow> preview;
    // Replaced in init(); destroying the old object also deletes its directory from disk.
    std::unique_ptr<QTemporaryDir> dir;
    zachet::testing::RecordingPresenter presenter;  // the boxes of the current test

    // Looked up anew on each call, because tests replace `preview` and setRowCommand() adds an
    // action while a test runs. An unknown name ends the program, so callers may use the result
    // without a null check.
    QAction* action(const char* name) const {
        auto* a = preview->findChild<QAction*>(QString::fromLatin1(name));
        if (!a) qFatal("no action %s", name);
        return a;
    }
    PageView* view() const { return preview->findChild<PageView*>(QStringLiteral("pageView")); }
    QString label() const {
        return preview->findChild<QLabel*>(QStringLiteral("pageLabel"))->text();
    }
    // Answers the file commands with `path` instead of a dialog.
    void answerFilesWith(const QString& path) {
        // The path is captured by value because the chooser is called later, when a command runs.
        // The request is ignored, so saving, loading and PDF export all get the same answer; an
        // empty path stands for a cancelled choice.
        preview->setFileNameChooser([path](FileRequest) { return path; });
    }

private slots:
    // Runs once, before the first init() creates a report, because the date in the title is
    // formatted while the sheet is laid out.
    void initTestCase() { zachet::db::setShortDateFormat(QStringLiteral("dd.MM.yyyy")); }
    void init() {
        // The presenter lives as long as the test object, so boxes left from an earlier test would
        // spoil the counts here.
        presenter.boxes.clear();
        dir = std::make_unique<QTemporaryDir>();
        preview = std::make_unique<PreviewWindow>();
        preview->setReport(zachet::testing::resultsSheetDefinition(), rowsOf(100));
        // Larger than the 700 by 600 to which zoomCommandsSizeThePage() shrinks the window, so
        // that the fitted page has to become smaller there.
        preview->resize(800, 900);
        preview->show();
        // The zoom and mouse tests rely on the real sizes of shown widgets. If this fails, Qt Test
        // does not run the test function.
        QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
    }
    // Runs after a failed test too, and destroys the window while the directory and the presenter
    // still exist.
    void cleanup() { preview.reset(); }

    void opensOnTheFirstPage() {
        QCOMPARE(preview->pageCount(), 3);
        QCOMPARE(preview->currentPage(), 0);
        QCOMPARE(label(), QStringLiteral("Страница 1 из 3"));
        // Compares addresses: the view shows the page inside the preview's own sheet, not a copy
        // of it.
        QCOMPARE(view()->page(), &preview->sheet().pages.at(0));
        QVERIFY(!action("actionFirstPage")->isEnabled());
        QVERIFY(!action("actionPriorPage")->isEnabled());
        QVERIFY(action("actionNextPage")->isEnabled());
        // The third item of the title is the date of laying out. The preview uses today's, where
        // the layout tests pass a fixed one.
        QCOMPARE(preview->sheet().pages.at(0).items.at(2).text,
                 zachet::db::shortDateText(QDate::currentDate()));
        // Without the variable nothing is written; its value is the path of the image, whose
        // suffix selects the format.
        if (const QByteArray keep = qgetenv("ZACHET_REPORT_KEEP_SCREENSHOT"); !keep.isEmpty())
            preview->grab().save(QString::fromLocal8Bit(keep));  // for a person to look at
    }

    // `page` is the expected index, counted from 0, after the commands have run in order from the
    // first page. Three times "next" goes 0, 1, 2 and stays at 2.
    void pagingCommandsMoveWithinThePages_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("page");
        QTest::newRow("next") << QStringList{"actionNextPage"} << 1;
        QTest::newRow("next beyond the last")
            << QStringList{"actionNextPage", "actionNextPage", "actionNextPage"} << 2;
        QTest::newRow("last") << QStringList{"actionLastPage"} << 2;
        QTest::newRow("last, prior") << QStringList{"actionLastPage", "actionPriorPage"} << 1;
        QTest::newRow("last, first") << QStringList{"actionLastPage", "actionFirstPage"} << 0;
        QTest::newRow("prior before the first") << QStringList{"actionPriorPage"} << 0;
    }
    void pagingCommandsMoveWithinThePages() {
        QFETCH(QStringList, commands);
        QFETCH(int, page);
        // The temporary Latin-1 array lives until the end of the full expression, so the name is
        // still valid inside action().
        for (const QString& c : commands) action(c.toLatin1().constData())->trigger();
        QCOMPARE(preview->currentPage(), page);
        QCOMPARE(view()->page(), &preview->sheet().pages.at(page));
        QCOMPARE(label(), QStringLiteral("Страница %1 из 3").arg(page + 1));
        QCOMPARE(action("actionFirstPage")->isEnabled(), page > 0);
        QCOMPARE(action("actionPriorPage")->isEnabled(), page > 0);
        // 2 is the index of the last of three pages; on page 1 all four commands are enabled.
        QCOMPARE(action("actionNextPage")->isEnabled(), page < 2);
        QCOMPARE(action("actionLastPage")->isEnabled(), page < 2);
    }

    void zoomCommandsSizeThePage() {
        auto* scroll = preview->findChild<QScrollArea*>(QStringLiteral("pageScrollArea"));
        const QSizeF actual = view()->actualPageSize();

        action("actionActualSize")->trigger();
        QCOMPARE(preview->zoomMode(), ZoomMode::ActualSize);
        QCOMPARE(view()->size(), actual.toSize());

        action("actionPageWidth")->trigger();
        // At page width the page is taller than the window, so the vertical scroll bar takes its
        // share. maximumViewportSize() counts no scroll bars, hence the subtraction; 16 more
        // pixels stay free, and one pixel is allowed for rounding.
        const int room =
            scroll->maximumViewportSize().width() - scroll->verticalScrollBar()->sizeHint().width();
        QVERIFY2(std::abs(view()->width() - (room - 16)) <= 1,
                 qPrintable(QString::number(view()->width())));
        QVERIFY(view()->height() > scroll->viewport()->height());  // the rest of the page scrolls

        action("actionWholePage")->trigger();
        QVERIFY(action("actionWholePage")->isChecked());
        QVERIFY(!action("actionPageWidth")->isChecked());
        // A copy of the size, still needed after the resize below has changed the view.
        const QSize whole = view()->size();
        QVERIFY(whole.width() <= scroll->maximumViewportSize().width());
        QVERIFY(whole.height() <= scroll->maximumViewportSize().height());
        // In a window of 800 by 900 the height is what limits an upright page, so the height, not
        // the width, comes within a pixel of the room.
        QVERIFY(std::abs(whole.height() - (scroll->maximumViewportSize().height() - 16)) <= 1);

        // A fitting zoom follows the window's size.
        preview->resize(700, 600);
        // The new size may reach the view only through the event loop, so the condition is polled
        // instead of checked once.
        QTRY_VERIFY(view()->height() < whole.height());
        QVERIFY(view()->height() <= scroll->maximumViewportSize().height());

        // Set from outside, the tool bar shows the mode too.
        preview->setZoomMode(ZoomMode::ActualSize);
        QVERIFY(action("actionActualSize")->isChecked());
        QCOMPARE(view()->size(), actual.toSize());
    }

    void aSavedSheetLoadsIntoAnotherPreview() {
        const QString path = dir->filePath(QStringLiteral("sheet.zqs"));
        action("actionNextPage")->trigger();
        answerFilesWith(path);
        action("actionSaveSheet")->trigger();
        QVERIFY(QFile::exists(path));
        // A copy, taken before the window that owns the sheet is destroyed.
        const LaidOutSheet saved = preview->sheet();

        // The new window has had no report and no chooser, so it starts with 0 pages and has to be
        // given the path again.
        preview = std::make_unique<PreviewWindow>();
        QCOMPARE(preview->pageCount(), 0);
        answerFilesWith(path);
        action("actionLoadSheet")->trigger();
        QVERIFY(preview->sheet() == saved);
        QCOMPARE(preview->currentPage(), 0);
        QCOMPARE(label(), QStringLiteral("Страница 1 из 3"));
        QVERIFY(presenter.boxes.isEmpty());
    }

    void aBadFileLosesNothing() {
        const QString path = dir->filePath(QStringLiteral("notes.zqs"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a sheet at all");
        f.close();
        // Leaves page 0, so that a failed load which reset the position would be noticed.
        action("actionLastPage")->trigger();
        const LaidOutSheet before = preview->sheet();

        answerFilesWith(path);
        action("actionLoadSheet")->trigger();
        // A failed comparison returns from the test, so first() below is not reached with an empty
        // list.
        QCOMPARE(presenter.boxes.size(), 1);
        QCOMPARE(presenter.boxes.first().icon, zachet::ui::MessageIcon::Error);
        QVERIFY(presenter.boxes.first().text.contains(
            QStringLiteral("не является сохранённой ведомостью")));
        QVERIFY(preview->sheet() == before);
        QCOMPARE(preview->currentPage(), 2);
    }

    void aCancelledFileChoiceDoesNothing() {
        answerFilesWith(QString());
        action("actionSaveSheet")->trigger();
        action("actionLoadSheet")->trigger();
        action("actionSavePdf")->trigger();
        QVERIFY(presenter.boxes.isEmpty());
        QCOMPARE(preview->pageCount(), 3);
        // The directory was new in init(), so any entry would come from one of the three commands.
        QVERIFY(QDir(dir->path()).isEmpty());
    }

    void savesThePreparedSheetAsPdf() {
        const QString path = dir->filePath(QStringLiteral("sheet.pdf"));
        answerFilesWith(path);
        action("actionSavePdf")->trigger();
        QCOMPARE(head(path, 5), QByteArray("%PDF-"));
        QVERIFY(presenter.boxes.isEmpty());
    }

    void withoutAPrinterPrintingSaysSoAndKeepsTheSheet() {
        // With a default printer the commands would go on to real printing or a dialog, so the
        // test makes sense only without one.
        if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("a printer is installed here");
        const LaidOutSheet before = preview->sheet();
        action("actionPrint")->trigger();
        action("actionPrinterSetup")->trigger();
        QCOMPARE(presenter.boxes.size(), 2);
        for (const auto& request : presenter.boxes) {
            QVERIFY(request.text.startsWith(QStringLiteral("Принтер не установлен.")));
            QCOMPARE(request.buttons, QStringList{QStringLiteral("OK")});
        }
        QVERIFY(preview->sheet() == before);
        QVERIFY(preview->isVisible());
    }

    void printsOnTheGivenPrinter() {
        const QString path = dir->filePath(QStringLiteral("printed.pdf"));
        // A printer object that writes PDF to a file needs no installed printer; the preview takes
        // ownership of it.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        preview->setPrinter(std::move(printer));
        action("actionPrint")->trigger();
        QVERIFY(presenter.boxes.isEmpty());
        // Checked before the search for pdftotext, so it still counts on machines where the rest
        // is skipped.
        QCOMPARE(head(path, 5), QByteArray("%PDF-"));

        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        const QStringList pages = zachet::testing::pageTexts(pdftotext, path);
        QCOMPARE(pages.size(), 3);
        const QString text = pages.join(QLatin1Char('\f'));
        QVERIFY(text.contains(QStringLiteral("Фамилия00100")));
        // The signature must follow the last row. The check above proves the row is found at 0 or
        // later, so a missing signature (-1) fails here as well.
        QVERIFY(text.indexOf(QStringLiteral("Преподаватель")) >
                text.indexOf(QStringLiteral("Фамилия00100")));
    }

    // A click chooses the row under it (shaded), the command runs on the chosen row, and a
    // double click chooses and runs at once; elsewhere on the page nothing is chosen.
    void aRowCommandRunsOnTheRowClicked() {
        // The command holds a reference to this local list, so it must not run after the test
        // returns.
        QList<int> ran;
        preview->setRowCommand(QStringLiteral("actionRow"), QStringLiteral("К строке"),
                               [&ran](int row) { ran << row; });
        QAction* command = action("actionRow");
        QVERIFY(!command->isEnabled());
        // Where the middle of row `row`'s band is on the page shown, in the view's pixels.
        auto at = [&](int row) {
            // Searches the current page only; a row on another page gives (-1, -1), a point
            // outside the view.
            for (const PlacedBand& band : preview->sheet().pages.at(preview->currentPage()).bands)
                if (band.kind == BandKind::Detail && band.row == row) {
                    // Pixels per millimetre at the current zoom. At 96 dpi and zoom 1 that is
                    // about 3.78: row 5, whose band starts at 65.8 mm, is clicked at pixel (226,
                    // 260).
                    const double px = view()->logicalDpiX() / 25.4 * preview->zoomFactor();
                    return QPoint(int(60 * px), int((band.topMm + 3) * px));
                }
            return QPoint(-1, -1);
        };
        QTest::mouseClick(view(), Qt::LeftButton, {}, at(5));
        QCOMPARE(preview->chosenRow(), 5);
        QVERIFY(command->isEnabled());
        QVERIFY(view()->highlight().has_value());
        command->trigger();
        QCOMPARE(ran, QList<int>{5});

        QTest::mouseDClick(view(), Qt::LeftButton, {}, at(7));
        // A single 7 is added, so the clicks that make up a double click run the command once.
        QCOMPARE(ran, (QList<int>{5, 7}));
        QCOMPARE(preview->chosenRow(), 7);

        QTest::mouseClick(view(), Qt::LeftButton, {}, QPoint(5, 5));  // the top margin
        QCOMPARE(preview->chosenRow(), -1);
        QVERIFY(!command->isEnabled());
        QVERIFY(!view()->highlight().has_value());

        action("actionNextPage")->trigger();  // rows 39 onwards
        // Row numbers run through the whole report and do not restart on a page, so 39 is the
        // first row here.
        QTest::mouseDClick(view(), Qt::LeftButton, {}, at(39));
        QCOMPARE(ran, (QList<int>{5, 7, 39}));

        preview->setSheet(preview->sheet());  // a loaded sheet has no rows behind it
        QCOMPARE(preview->chosenRow(), -1);
        QCOMPARE(preview->rowAt(QPointF(60, 40)), -1);
    }

    void waitingEndsWhenTheWindowClosesAndOtherWindowsStayUsable() {
        QLineEdit other;
        other.setObjectName(QStringLiteral("otherWindow"));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // Hidden first, so that `visibleWhileWaiting` proves showAndWait() itself shows the
        // window.
        preview->hide();

        bool visibleWhileWaiting = false;
        // Fires once showAndWait() runs its event loop. The captured locals are still alive then,
        // because that call has not returned.
        QTimer::singleShot(0, this, [&] {
            visibleWhileWaiting = preview->isVisible();
            QTest::keyClicks(&other, QStringLiteral("abc"));  // not blocked by the preview
            action("actionClose")->trigger();
        });
        // If the close command did not end the wait, this closes the window after 10 seconds and
        // the test fails instead of hanging. A single-shot timer that has fired is no longer
        // active, which the check below uses.
        QTimer failsafe;
        failsafe.setSingleShot(true);
        connect(&failsafe, &QTimer::timeout, preview.get(), &QWidget::close);
        failsafe.start(10000);

        preview->showAndWait();
        QVERIFY(failsafe.isActive());  // returned by the close command, not by the failsafe
        QVERIFY(visibleWhileWaiting);
        QVERIFY(!preview->isVisible());
        QCOMPARE(other.text(), QStringLiteral("abc"));
    }
};

// Creates a QApplication, which the widgets need. The class is declared in a .cpp file, so its moc
// output has to be included after it.
QTEST_MAIN(PreviewWindowTest)
#include "tst_preview_window.moc"
