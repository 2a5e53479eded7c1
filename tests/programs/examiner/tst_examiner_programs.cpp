// The examiner next to other programs, each a real process: the write lock on the question
// being edited, in both directions and however its holder lets go (SIGKILL included), and
// emptying the results journal while another program (db_peer, or the test program waiting at
// its registration window) holds it open.
#include "examiner_session.h"
#include "other_program.h"
#include "ui/classic_style.h"

#include <QTest>

using zachet::db::DatasetState;
using zachet::testing::ExaminerSession;
using zachet::testing::OtherProgram;

namespace {

// Row 1 is the question these tests leave current, since none of them moves to another. The
// expected texts are built from this one: the peer reports it after "error: ", the examiner's box
// shows it with a full stop added.
const QString kLocked = QStringLiteral("Record locked by another user: table 'que.db', row 1");
const QString kEmptied = QStringLiteral("Все записи удалены!");

}  // namespace

// Most tests pair the in-process examiner with a separate process and check who gets the lock or
// the table. The peer's first answer, "ready" or "error: ...", tells whether it succeeded, and the
// examiner's side is read from its dataset mode and its recorded message boxes. Those boxes
// accumulate within a test, so later checks list the earlier messages too.
class ExaminerProgramsTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private:
    // Replaced in init() and destroyed in cleanup(), so no data row inherits locks, boxes or
    // journal rows from the one before.
    std::unique_ptr<ExaminerSession> s;

    // Numbers the candidates from 1, so addResults(3) inserts Кандидат1 to Кандидат3 and the
    // journal then counts 3 rows.
    void addResults(int count) {
        for (int i = 1; i <= count; ++i)
            s->database().exec(
                QStringLiteral("test.db"),
                QStringLiteral("INSERT INTO test (Fam, Date, Q1, Summ) VALUES ('Кандидат%1', "
                               "'2024-05-15', 5, 5)")
                    .arg(i));
    }

private slots:
    void init() { QVERIFY(ExaminerSession::restart(s)); }
    void cleanup() { s.reset(); }

    void anotherProgramCannotEditTheQuestionBeingEdited_data() {
        QTest::addColumn<QString>("letGo");
        QTest::newRow("stores") << "stores";
        QTest::newRow("abandons") << "abandons";
        QTest::newRow("closes") << "closes";
    }
    void anotherProgramCannotEditTheQuestionBeingEdited() {
        QFETCH(QString, letGo);
        if (letGo == QLatin1String("stores")) {
            s->type(QStringLiteral("DBMemo2"), QStringLiteral("x"));  // automatic edit
        } else {
            // The button starts the edit explicitly, with nothing typed, so the lock must come
            // from entering edit mode and not from a changed field.
            s->click(QStringLiteral("BitBtn1"));
        }
        // Both ways in must have reached edit mode before the peer starts, otherwise its refusal
        // would prove nothing.
        QCOMPARE(s->mode(), DatasetState::Edit);
        {
            // The inner scope destroys this refused peer before the examiner lets go, so the later
            // one starts as a new process.
            OtherProgram second;
            QCOMPARE(second.startPeer(QStringLiteral("edit"), QStringLiteral("que.db")),
                     "error: " + kLocked);
        }
        if (letGo == QLatin1String("stores")) s->click(QStringLiteral("BitBtn3"));
        if (letGo == QLatin1String("abandons")) s->click(QStringLiteral("BitBtn2"));
        // Closing goes through run(), which hands back the program's exit code; 0 means that it
        // ended normally with the edit still pending.
        if (letGo == QLatin1String("closes"))
            QCOMPARE(s->run([&] { s->click(QStringLiteral("BitBtn4")); }), 0);
        QVERIFY(s->boxes().boxes.isEmpty());

        OtherProgram second;
        // "ready" is the proof that the lock is gone: the same request on the same table was
        // refused above.
        QCOMPARE(second.startPeer(QStringLiteral("edit"), QStringLiteral("que.db")),
                 QStringLiteral("ready"));
        QVERIFY(second.end());
        QCOMPARE(second.exitCode(), 0);
    }

    void theExaminerCannotEditAQuestionAnotherProgramEdits_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("the other ends") << false;
        QTest::newRow("the other is killed") << true;
    }
    void theExaminerCannotEditAQuestionAnotherProgramEdits() {
        QFETCH(bool, killed);
        OtherProgram first;
        QCOMPARE(first.startPeer(QStringLiteral("edit"), QStringLiteral("que.db")),
                 QStringLiteral("ready"));

        // The peer has already answered "ready", so it holds the lock before this click.
        s->click(QStringLiteral("BitBtn1"));
        QCOMPARE(s->boxes().texts(), QStringList{kLocked + '.'});
        QCOMPARE(s->mode(), DatasetState::Browse);
        s->type(QStringLiteral("DBMemo3"),
                QStringLiteral("x"));  // the automatic edit meets the same lock
        QCOMPARE(s->boxes().texts(), (QStringList{kLocked + '.', kLocked + '.'}));
        // The refused keystroke must leave the stored answer on display, not a text that could
        // never be saved.
        QCOMPARE(s->text(QStringLiteral("DBMemo3")), QStringLiteral("Ответ 1.2"));
        QCOMPARE(s->mode(), DatasetState::Browse);

        // Either ending has to succeed before the next click, which then shows that the lock went
        // with its holder, even one that had no chance to release it.
        QVERIFY(killed ? first.killHard() : first.end());
        s->click(QStringLiteral("BitBtn1"));
        QCOMPARE(s->mode(), DatasetState::Edit);
        // Still the two refusals from before: the successful edit added no third box.
        QCOMPARE(s->boxes().boxes.size(), 2);
    }

    void emptyingFailsWhileAnotherProgramHasTheJournalOpen_data() {
        QTest::addColumn<bool>("testProgram");
        QTest::newRow("db_peer") << false;
        QTest::newRow("test program at its registration window") << true;
    }
    void emptyingFailsWhileAnotherProgramHasTheJournalOpen() {
        QFETCH(bool, testProgram);
        addResults(3);
        OtherProgram other;
        if (testProgram) {
            // Without a path to the test program this data row is skipped, while the db_peer row
            // still runs.
            if (QStringLiteral(ZACHET_TEST_EXECUTABLE).isEmpty())
                QSKIP("the test program is not part of this build");
            QVERIFY(other.startTestProgram(s->database()));
        } else {
            QCOMPARE(other.startPeer(QStringLiteral("open"), QStringLiteral("test.db")),
                     QStringLiteral("ready"));
        }
        // Emptying must not start before the other process really holds the table, or it could
        // succeed and fail the test by timing alone. On failure the other program's error output
        // is printed.
        QVERIFY2(zachet::testing::waitUntilTableHeldOpen(
                     s->database().filePath(QStringLiteral("test.db"))),
                 qPrintable(other.errorOutput()));

        s->form().N4->trigger();
        QCOMPARE(s->boxes().texts(), QStringList{ExaminerSession::kJournalInUse});
        QCOMPARE(s->journalRowCount(), 3);
        // The refused attempt must not leave the examiner's own table open, since that would also
        // stand in the way of the retry below.
        QVERIFY(!zachet::examiner::DM1->Table2->isActive());
        QVERIFY(other.isRunning());

        QVERIFY(other.end());
        // The same command now succeeds with the same session, so the earlier refusal left nothing
        // behind. The box list grows from one text to two.
        s->form().N4->trigger();
        QCOMPARE(s->boxes().texts(), (QStringList{ExaminerSession::kJournalInUse, kEmptied}));
        QCOMPARE(s->journalRowCount(), 0);
    }

    void afterEmptyingTheExaminerHoldsTheJournalOpenUntilItEnds() {
        // So that a second examiner's emptying fails meanwhile, as a test program's would.
        const QString journal = s->database().filePath(QStringLiteral("test.db"));
        s->form().N4->trigger();
        QCOMPARE(s->boxes().texts(), QStringList{kEmptied});
        QVERIFY(zachet::testing::tableHeldOpen(journal));
        // The session object outlives this call, so the check after it shows that the program's
        // end releases the journal, not the cleanup of the test.
        QCOMPARE(s->run([&] { s->form().close(); }), 0);
        QVERIFY(!zachet::testing::tableHeldOpen(journal));
    }
};

QTEST_MAIN(ExaminerProgramsTest)
#include "tst_examiner_programs.moc"
