// Starting the real examiner executable: a question bank that cannot be opened ends it with the
// fatal start-up box and exit code 1 before any window is shown; a sound database keeps it
// running on its window.
#include "database/error.h"
#include "programs/examiner/unit4.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_database.h"
#include "ui/application_title.h"
#include "ui/message_boxes.h"

#include <QProcess>
#include <QtTest>
#include <memory>

using zachet::testing::programEnvironment;
using zachet::testing::TempDatabase;

namespace {

// The fatal box for what building DM1 raises here and now, as the printing presenter shows it.
QString fatalBoxFor() {
    try {
        zachet::examiner::TDM1 dm;
    } catch (const zachet::db::DatabaseError& e) {
        return QStringLiteral("[Application Error] %1: %2")
            .arg(e.kindName(), zachet::ui::withFullStop(e.message()));
    }
    return QString();
}

}  // namespace

class ExaminerStartupTest : public QObject {
    Q_OBJECT
private slots:
    void questionBankThatCannotBeOpened_data() {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<bool>("alias");
        QTest::addColumn<QString>("breakage");  // SQL run on que.db before the start
        QTest::addColumn<QString>("message");   // the start of the engine's message
        const QStringList all{"que.db", "test.db", "Res.db"};
        QTest::newRow("no alias db") << all << false << ""
                                     << "Alias 'db'";
        QTest::newRow("que.db missing") << QStringList{"test.db", "Res.db"} << true << ""
                                        << "Table 'que.db' not found";
        QTest::newRow("a field missing") << all << true << "ALTER TABLE que DROP COLUMN B3"
                                         << "Table1: Field 'B3' not found";
    }
    void questionBankThatCannotBeOpened() {
        QFETCH(QStringList, tables);
        QFETCH(bool, alias);
        QFETCH(QString, breakage);
        QFETCH(QString, message);
        TempDatabase db(tables, alias);
        if (!breakage.isEmpty()) db.exec(QStringLiteral("que.db"), breakage);
        const QString expected = fatalBoxFor();
        QVERIFY2(expected.contains(QStringLiteral(": ") + message), qPrintable(expected));

        QProcess program;
        program.setProcessEnvironment(programEnvironment(db));
        program.start(QStringLiteral(EXAMINER_PATH), {});
        // Had a window been shown, the event loop would run and the program would not end.
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.contains(expected + QLatin1Char('\n')), qPrintable(err));
        QCOMPARE(err.count(QStringLiteral("\n[")) + err.startsWith(QLatin1Char('[')),
                 1);  // that box alone
    }

    void executableAndTitle() {
        // The boxes' caption comes from the file's name, the program setting no title.
        QVERIFY(QStringLiteral(EXAMINER_PATH).endsWith(QStringLiteral("/examiner/examiner")));
        QCOMPARE(zachet::ui::titleFromExecutable(QStringLiteral(EXAMINER_PATH)),
                 QStringLiteral("Examiner"));
    }

    void soundDatabaseKeepsItRunning() {
        TempDatabase db;
        db.addQuestions(2);
        QProcess program;
        program.setProcessEnvironment(programEnvironment(db));
        program.start(QStringLiteral(EXAMINER_PATH), {});
        QVERIFY(program.waitForStarted(10000));
        QVERIFY(!program.waitForFinished(1500));  // on its window, waiting for the examiner
        const QString err = QString::fromUtf8(program.readAllStandardError());
        program.kill();
        program.waitForFinished(10000);
        QVERIFY2(!err.contains(QLatin1Char('[')), qPrintable(err));  // no box at all
    }
};

QTEST_GUILESS_MAIN(ExaminerStartupTest)
#include "tst_examiner_startup.moc"
