// The results sheet written as PDF and read back as text: what a printed sheet carries.
#include "database/formats.h"
#include "report/page_painter.h"
#include "tests/report/results_sheet_fixture.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace zachet::report;
using zachet::testing::pageTexts;

// Both tests write into one temporary directory that lives as long as the test object. The sheet
// goes through writePdf and comes back through the external pdftotext program, so the checks see
// the text a reader of the PDF would get.
class SheetPdfTest : public QObject {
    Q_OBJECT
    QString pdftotext;
    QTemporaryDir dir;

private slots:
    void initTestCase() {
        pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // A skip in initTestCase skips the whole class, so a machine without the tool reports no
        // failure.
        if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY(dir.isValid());
        // The date on the sheet is printed in this format; the search for "20.05.2024" below
        // depends on it.
        zachet::db::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    }

    void hundredRowsPrintInOrderUnderHeadingsAndEndWithTheSignature() {
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        const LaidOutSheet sheet =
            layOutSheet(zachet::testing::resultsSheetDefinition(),
                        zachet::testing::journalRows(100), QDate(2024, 5, 20));
        QString error;
        QVERIFY2(writePdf(sheet, pdf, &error), qPrintable(error));
        if (const QByteArray keep = qgetenv("ZACHET_REPORT_KEEP_PDF"); !keep.isEmpty()) {
            // QFile::copy refuses to overwrite, so a copy kept by an earlier run has to go first.
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(pdf, QString::fromLocal8Bit(keep));  // for a person to look at
        }

        const QStringList pages = pageTexts(pdftotext, pdf);
        // 100 rows fill the pages with 39, 42 and 19.
        QCOMPARE(pages.size(), 3);
        const QStringList headings{QStringLiteral("Фамилия"),    QStringLiteral("Имя"),
                                   QStringLiteral("Отчество"),   QStringLiteral("группа №"),
                                   QStringLiteral("Дата сдачи"), QStringLiteral("Баллы"),
                                   QStringLiteral("Оценка")};
        for (int p = 0; p < pages.size(); ++p) {
            for (const QString& heading : headings)
                QVERIFY2(pages[p].contains(heading),
                         qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(heading)));
            // The column headings repeat on each page, but the title may stand on the first one
            // only: the two sides are equal when the text is there for p == 0 and absent for the
            // rest.
            QCOMPARE(pages[p].contains(QStringLiteral("сдачи зачетов")), p == 0);
        }
        QVERIFY(pages[0].contains(QStringLiteral("20.05.2024")));

        // Every surname once, in order, across the pages; the signature after the last one.
        const QString all = pages.join(QLatin1Char('\f'));
        qsizetype at = 0;
        for (int i = 1; i <= 100; ++i) {
            // Padding to five digits gives Фамилия00001 to Фамилия00100, so no surname is the
            // beginning of another. Unpadded, Фамилия1 would also be found in Фамилия10, and the
            // count of one below would fail.
            const QString surname = QStringLiteral("Фамилия%1").arg(i, 5, 10, QLatin1Char('0'));
            const qsizetype found = all.indexOf(surname, at);
            QVERIFY2(found >= 0, qPrintable(surname + QStringLiteral(" missing or out of order")));
            QCOMPARE(all.count(surname), 1);
            // The next search starts behind this surname, so one printed too early is not found
            // and is reported as out of order.
            at = found + surname.size();
        }
        const qsizetype signature = all.indexOf(QStringLiteral("Преподаватель"));
        // After the loop `at` is the end of the hundredth surname, so this also fails if the word
        // is absent and indexOf gives -1.
        QVERIFY(signature > at);
        QVERIFY(all.indexOf(QStringLiteral("_______________________"), signature) > signature);
        QCOMPARE(all.count(QStringLiteral("Преподаватель")), 1);
        QVERIFY(pages.last().contains(QStringLiteral("Преподаватель")));
    }

    void aFileThatCannotBeWrittenIsReported() {
        const LaidOutSheet sheet = layOutSheet(zachet::testing::resultsSheetDefinition(),
                                               zachet::testing::journalRows(1), QDate(2024, 5, 20));
        QString error;
        // The parent directories do not exist, so the PDF cannot be opened for writing.
        QVERIFY(!writePdf(sheet, dir.filePath(QStringLiteral("no/such/dir/sheet.pdf")), &error));
        QVERIFY(error.contains(QStringLiteral("sheet.pdf")));
    }
};

// Painting text needs Qt's fonts, hence a GUI application instead of the guiless one.
QTEST_MAIN(SheetPdfTest)
#include "tst_sheet_pdf.moc"
