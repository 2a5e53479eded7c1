// A test program killed with SIGKILL in the middle of a test: every answer given before is in
// the candidate's row, nothing after it, the journal file is sound, and the row's write lock
// died with the process. The program is a real process (test_program_driver) that builds the
// windows as the executable does, answers and then kills itself.
#include "database/database.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_database.h"
#include "tests/support/views.h"

#include <QProcess>
#include <QTest>

using namespace zachet;
using testing::tableView;
using testing::TempDatabase;

class CrashTest : public QObject {
    Q_OBJECT
private slots:
    void killedAfterAnAnswerKeepsExactlyTheAnswersGiven_data() {
        QTest::addColumn<int>("answered");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("after question 1") << 1 << QStringList();
        QTest::newRow("after question 17") << 17 << QStringList();
        QTest::newRow("after the result") << 50 << QStringList{QStringLiteral("--result")};
        QTest::newRow("with a refused answer pending")
            << 5 << QStringList{QStringLiteral("--pending")};
    }
    void killedAfterAnAnswerKeepsExactlyTheAnswersGiven() {
        QFETCH(int, answered);
        QFETCH(QStringList, extra);
        TempDatabase database;
        database.addQuestions(50);
        database.addGrade(50, QStringLiteral("удовлетворительно"), 3);

        QProcess driver;
        driver.setProcessEnvironment(testing::programEnvironment(database));
        driver.start(QStringLiteral(DRIVER_PATH),
                     QStringList{QString::number(answered)} + extra + QStringList{"--kill"});
        QVERIFY(driver.waitForFinished(60000));
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        QCOMPARE(driver.readAllStandardOutput().trimmed(),
                 QStringLiteral("answered %1").arg(answered).toUtf8());
        const QString boxes = QString::fromUtf8(driver.readAllStandardError());
        // The refused answer left the row in edit mode, its lock held, when the process died.
        if (extra.contains(QStringLiteral("--pending")))
            QVERIFY2(boxes.contains(QStringLiteral("[Тест] Invalid value for field 'Q50'")),
                     qPrintable(boxes));

        QCOMPARE(
            database.scalar(QStringLiteral("test.db"), QStringLiteral("PRAGMA integrity_check"))
                .toString(),
            QStringLiteral("ok"));
        QCOMPARE(
            database.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test"))
                .toInt(),
            1);
        for (int n = 1; n <= 50; ++n) {
            const QVariant q = database.scalar(QStringLiteral("test.db"),
                                               QStringLiteral("SELECT Q%1 FROM test").arg(n));
            if (n <= answered)
                QCOMPARE(q, QVariant(1.0));
            else
                QVERIFY2(q.isNull(), qPrintable(QStringLiteral("Q%1").arg(n)));
        }
        const QVariant summ =
            database.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Summ FROM test"));
        QCOMPARE(summ, extra.contains(QStringLiteral("--result")) ? QVariant(50.0) : QVariant());

        // The lock on the row went with the process: another program may change the row now.
        auto table = tableView(QStringLiteral("test.db"), QStringLiteral("Table1"));
        table->open();
        table->edit();
        table->fieldByName(QStringLiteral("Prim")).setAsString(QStringLiteral("проверено"));
        table->post();
        table->close();
        QCOMPARE(database.scalar(QStringLiteral("test.db"), QStringLiteral("SELECT Prim FROM test"))
                     .toString(),
                 QStringLiteral("проверено"));
    }
};

QTEST_GUILESS_MAIN(CrashTest)
#include "tst_test_crash.moc"
