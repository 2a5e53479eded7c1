// Editing the question bank in the examiner window: beginning an edit by the button or by
// typing, copying the boxes into the record, storing, paging with and without a change, Esc,
// the weight and number boxes, closing with a change pending, and the empty and the read-only
// question bank.
#include "database/database.h"
#include "examiner_session.h"
#include "tests/support/error_of.h"
#include "tests/support/views.h"
#include "ui/application_title.h"
#include "ui/classic_style.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <unistd.h>

using zachet::db::DatasetState;
using zachet::testing::ExaminerSession;
using zachet::testing::tableView;
using zachet::testing::TempDatabase;

namespace {

// The stored question `n` (from 1) as ExaminerSession::storedQuestions() gives it, with the
// fields `changes` (column index -> text) replaced.
QString storedLine(int n, const QMap<int, QString>& changes = {}) {
    // Column 0 is the row's own number and column 1 the question's number as a real; the question
    // is column 2, the answers are 3, 5 and 7, and their weights 4, 6 and 8. Question 2 gives
    // "2|2.0|Вопрос 2|Ответ 2.1|1|Ответ 2.2|2|Ответ 2.3|3".
    QStringList f{QString::number(n),
                  QStringLiteral("%1.0").arg(n),
                  QStringLiteral("Вопрос %1").arg(n),
                  QStringLiteral("Ответ %1.1").arg(n),
                  QStringLiteral("1"),
                  QStringLiteral("Ответ %1.2").arg(n),
                  QStringLiteral("2"),
                  QStringLiteral("Ответ %1.3").arg(n),
                  QStringLiteral("3")};
    // The keys index the list directly, so they must lie between 0 and 8.
    for (auto it = changes.begin(); it != changes.end(); ++it) f[it.key()] = it.value();
    return f.join(QLatin1Char('|'));
}

// Whether another view of this process may lock the first question now: locks conflict
// between two descriptors of one process as they do between programs.
QString editFirstQuestionElsewhere() {
    // The view stands on the first question once opened, so edit() tries to lock that one.
    // cancel() gives the lock back, so that a successful probe does not itself block the session
    // under test.
    auto other = tableView(QStringLiteral("que.db"), QStringLiteral("Other"));
    return zachet::testing::errorOf([&] {
        other->open();
        other->edit();
        other->cancel();
    });
}

// Must equal the text errorOf() returns when nothing is thrown. The tests compare with it both
// ways: equal means the question is free, different means it is locked.
const QString kNoError = QStringLiteral("<no error>");

}  // namespace

class QuestionEditorTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private:
    // Replaced before every test function and data row, so each starts from a freshly filled bank
    // in browse mode.
    std::unique_ptr<ExaminerSession> s;

    // Puts the caret behind the text, so that what is typed next is appended. Moving the caret is
    // not an edit and leaves the dataset in browse mode.
    void moveToEnd(const QString& control) { s->key(control, Qt::Key_End, Qt::ControlModifier); }

private slots:
    // Without a count, restart() gives a bank of three questions; the paging tests rely on
    // question 3 being the last.
    void init() { QVERIFY(ExaminerSession::restart(s)); }
    void cleanup() { s.reset(); }

    // Nothing has begun an edit, so the store fails inside the dataset. The error must reach the
    // user as one box and leave both the mode and the stored rows as they were.
    void storeInBrowseModeIsRefused() {
        const QStringList before = s->storedQuestions();
        s->click(QStringLiteral("BitBtn3"));
        QCOMPARE(s->boxes().boxes.size(), 1);
        const auto& box = s->boxes().boxes.first();
        QCOMPARE(box.text, QStringLiteral("Table1: Dataset not in edit or insert mode."));
        QCOMPARE(box.caption, zachet::ui::applicationTitle());
        QCOMPARE(box.icon, zachet::ui::MessageIcon::Error);
        QCOMPARE(s->mode(), DatasetState::Browse);
        QCOMPARE(s->storedQuestions(), before);
    }

    void pagingStopsAtTheEnds() {
        s->click(QStringLiteral("BitBtn5"));  // "<<" on the first question
        QCOMPARE(s->text(QStringLiteral("DBMemo1")), QStringLiteral("Вопрос 1"));
        s->click(QStringLiteral("BitBtn2"));
        s->click(QStringLiteral("BitBtn2"));
        QCOMPARE(s->text(QStringLiteral("DBEdit1")), QStringLiteral("3"));
        s->click(QStringLiteral("BitBtn2"));  // ">>" on the last question
        QCOMPARE(s->text(QStringLiteral("DBEdit1")), QStringLiteral("3"));
        QCOMPARE(s->text(QStringLiteral("DBMemo1")), QStringLiteral("Вопрос 3"));
        // A single step back from the end must give question 2, which shows that the extra ">>"
        // above did not count.
        s->click(QStringLiteral("BitBtn5"));
        QCOMPARE(s->text(QStringLiteral("DBEdit1")), QStringLiteral("2"));
        QVERIFY(s->boxes().boxes.isEmpty());
        QCOMPARE(s->mode(), DatasetState::Browse);
    }

    // The column is the index into storedLine() where the typed text must turn up. The last row
    // pages backwards, so it edits question 2 instead of question 1.
    void typingBeginsEditAndPagingStoresIt_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("button");
        QTest::newRow("question, >>") << "DBMemo1" << 2 << "BitBtn2";
        QTest::newRow("answer 1, >>") << "DBMemo2" << 3 << "BitBtn2";
        QTest::newRow("answer 3, >>") << "DBMemo4" << 7 << "BitBtn2";
        QTest::newRow("answer 2, <<") << "DBMemo3" << 5 << "BitBtn5";
    }
    void typingBeginsEditAndPagingStoresIt() {
        QFETCH(QString, control);
        QFETCH(int, column);
        QFETCH(QString, button);
        const bool back = button == QLatin1String("BitBtn5");
        // "<<" on the first question goes nowhere, so the backward row first moves on by one. The
        // text in `before` must be read after this step.
        if (back) s->click(QStringLiteral("BitBtn2"));  // start on question 2
        const int n = back ? 2 : 1;
        const QString before = s->text(control);
        moveToEnd(control);
        QCOMPARE(s->mode(), DatasetState::Browse);
        s->type(control, QStringLiteral(" ещё"));
        QCOMPARE(s->mode(), DatasetState::Edit);
        QCOMPARE(s->text(control), before + QStringLiteral(" ещё"));
        s->click(button);
        QCOMPARE(s->mode(), DatasetState::Browse);
        QCOMPARE(s->text(QStringLiteral("DBEdit1")), QString::number(back ? 1 : 2));
        // The list counts from 0 and questions from 1. In the "<<" row n is 2 and column 5 must
        // hold "Ответ 2.2 ещё", with every other field untouched.
        QCOMPARE(s->storedQuestions().at(n - 1),
                 storedLine(n, {{column, before + QStringLiteral(" ещё")}}));
        QVERIFY(s->boxes().boxes.isEmpty());
        QCOMPARE(editFirstQuestionElsewhere(), kNoError);  // the store released the lock
    }

    // The counterpart of typing and then paging: the edit is begun by the button and nothing is
    // changed, so paging gives the edit up instead of writing the record.
    void editThenPagingStoresNothing() {
        const QStringList before = s->storedQuestions();
        s->click(QStringLiteral("BitBtn1"));
        QCOMPARE(s->mode(), DatasetState::Edit);
        // Shows that the lock was really taken; without this the check after paging would pass
        // even if editing never locked anything.
        QVERIFY(editFirstQuestionElsewhere() != kNoError);  // locked while being edited
        s->click(QStringLiteral("BitBtn2"));
        QCOMPARE(s->mode(), DatasetState::Browse);
        QCOMPARE(s->text(QStringLiteral("DBMemo1")), QStringLiteral("Вопрос 2"));
        QCOMPARE(s->storedQuestions(), before);
        QCOMPARE(editFirstQuestionElsewhere(), kNoError);  // abandoned, and the lock with it
        QVERIFY(s->boxes().boxes.isEmpty());
    }

    void storeCopiesEveryBox() {
        s->click(QStringLiteral("BitBtn1"));
        QMap<int, QString> changes;
        // Every new value differs from the one stored before and from the other new values, so a
        // box copied into the wrong column, or not copied at all, shows in the comparison.
        const struct {
            const char* control;
            int column;
            const char* text;
        } edits[] = {{"DBMemo1", 2, "Сколько?"}, {"DBMemo2", 3, "Один"}, {"DBMemo3", 5, "Два"},
                     {"DBMemo4", 7, "Три"},      {"DBEdit2", 4, "0"},    {"DBEdit3", 6, "9"},
                     {"DBEdit4", 8, "5"}};
        for (const auto& e : edits) {
            const QString name = QString::fromLatin1(e.control);
            s->key(name, Qt::Key_A, Qt::ControlModifier);  // select all, then type over it
            s->type(name, QString::fromUtf8(e.text));
            changes[e.column] = QString::fromUtf8(e.text);
        }
        s->click(QStringLiteral("BitBtn3"));
        QCOMPARE(s->mode(), DatasetState::Browse);
        QVERIFY(s->boxes().boxes.isEmpty());
        // Columns 0 and 1 are not among the changes, so this also checks that storing leaves the
        // question's number alone.
        QCOMPARE(s->storedQuestions().first(), storedLine(1, changes));
        QCOMPARE(s->text(QStringLiteral("DBMemo1")), QStringLiteral("Сколько?"));
        QCOMPARE(s->text(QStringLiteral("DBEdit3")), QStringLiteral("9"));
        QCOMPARE(editFirstQuestionElsewhere(), kNoError);
    }

    // Follows a text through its three places: the box while typing, the record's field once the
    // focus leaves, and the database only after a store.
    void leavingABoxCopiesItIntoTheRecord() {
        QWidget* memo = s->control(QStringLiteral("DBMemo2"));
        // The copy is set off by losing the focus, so the box must really have it first. Focus can
        // arrive late from the window system, hence the wait.
        memo->setFocus();
        QTRY_VERIFY(memo->hasFocus());
        moveToEnd(QStringLiteral("DBMemo2"));
        s->type(QStringLiteral("DBMemo2"), QStringLiteral("!"));
        // The edit has begun, but the field still has the old text; the new one is only in the
        // box.
        QCOMPARE(s->table1().fieldByName(QStringLiteral("Ans1")).asString(),
                 QStringLiteral("Ответ 1.1"));
        // Tab moves on to DBMemo3, the next stop in the tab order, and is not typed into the memo.
        s->key(QStringLiteral("DBMemo2"), Qt::Key_Tab);
        QTRY_VERIFY(s->control(QStringLiteral("DBMemo3"))->hasFocus());
        QCOMPARE(s->table1().fieldByName(QStringLiteral("Ans1")).asString(),
                 QStringLiteral("Ответ 1.1!"));
        QCOMPARE(s->storedQuestions().first(), storedLine(1));  // in the record, not yet stored
        QCOMPARE(s->mode(), DatasetState::Edit);
    }

    // Esc undoes only the box, which takes the field's value again. The edit itself and its lock
    // stay until the record is stored or left.
    void escPutsBackTheRecordsValue() {
        moveToEnd(QStringLiteral("DBMemo3"));
        s->type(QStringLiteral("DBMemo3"), QStringLiteral("xyz"));
        QCOMPARE(s->mode(), DatasetState::Edit);
        s->key(QStringLiteral("DBMemo3"), Qt::Key_Escape);
        QCOMPARE(s->text(QStringLiteral("DBMemo3")), QStringLiteral("Ответ 1.2"));
        QCOMPARE(s->mode(), DatasetState::Edit);  // the mode does not change
        s->click(QStringLiteral("BitBtn2"));      // nothing left to store
        QCOMPARE(s->storedQuestions().first(), storedLine(1));
    }

    // For "57" the selected 1 is replaced by 5, and the 7 is then refused because the box is full.
    void weightBoxTakesOneCharacter_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");  // keys after selecting all; "\b" types Backspace
        QTest::addColumn<QString>("stored");
        QTest::newRow("two digits typed") << "DBEdit2" << 4 << "57"
                                          << "5";
        QTest::newRow("a letter") << "DBEdit4" << 8 << "ab"
                                  << "a";
        QTest::newRow("emptied") << "DBEdit3" << 6 << "\b"
                                 << "";
        // U+1F600 takes two UTF-16 units, a surrogate pair. A limit counted in units would cut it
        // in half, so the limit has to count whole characters.
        QTest::newRow("an emoji, one character of two UTF-16 units")
            << "DBEdit3" << 6 << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600");
    }
    void weightBoxTakesOneCharacter() {
        QFETCH(QString, control);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // The box already holds its one character, so the typed key finds room only by replacing
        // the selection.
        s->key(control, Qt::Key_A, Qt::ControlModifier);
        s->type(control, typed);
        QCOMPARE(s->text(control), stored);
        // Typing or deleting has already begun the edit, so the button can store without BitBtn1
        // being clicked first.
        s->click(QStringLiteral("BitBtn3"));
        QVERIFY(s->boxes().boxes.isEmpty());
        QCOMPARE(s->storedQuestions().first(), storedLine(1, {{column, stored}}));
        QCOMPARE(s->text(control), stored);
    }

    void numberBoxNeverChanges_data() {
        QTest::addColumn<bool>("editing");
        QTest::newRow("browse mode") << false;
        QTest::newRow("edit mode") << true;
    }
    void numberBoxNeverChanges() {
        QFETCH(bool, editing);
        const QString box = QStringLiteral("DBEdit1");
        if (editing) s->click(QStringLiteral("BitBtn1"));
        // Gives the paste keys below something to insert, so that an unchanged box shows that
        // pasting is refused and not that the clipboard was empty.
        QGuiApplication::clipboard()->setText(QStringLiteral("42"));
        s->control(box)->setFocus();
        s->type(box, QStringLiteral("7"));
        s->key(box, Qt::Key_Backspace);
        s->key(box, Qt::Key_Delete);
        // Both paste shortcuts are tried, and then select all with cut, which would empty the box
        // if it took changes.
        s->key(box, Qt::Key_V, Qt::ControlModifier);
        s->key(box, Qt::Key_Insert, Qt::ShiftModifier);
        s->key(box, Qt::Key_A, Qt::ControlModifier);
        s->key(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(s->text(box), QStringLiteral("1"));
        // Unlike the other boxes, this one must not begin an edit when keys are typed into it.
        QCOMPARE(s->mode(), editing ? DatasetState::Edit : DatasetState::Browse);
        // Only the editing row stores, since in browse mode this button would show an error box
        // and spoil the next check.
        if (editing) s->click(QStringLiteral("BitBtn3"));
        QVERIFY(s->boxes().boxes.isEmpty());
        QCOMPARE(s->storedQuestions().first(), storedLine(1));
    }

    void closingInEditModeLosesTheChange_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("Выход") << true;
        QTest::newRow("close box") << false;
    }
    // Closing is the one way out that drops a typed change without storing it or asking; paging
    // would have stored it.
    void closingInEditModeLosesTheChange() {
        QFETCH(bool, byButton);
        const QStringList before = s->storedQuestions();
        bool wasEditing = false;
        // The whole sequence runs in the event loop, because closing the window ends the program
        // and run() returns its exit code.
        const int code = s->run([&] {
            moveToEnd(QStringLiteral("DBMemo1"));
            s->type(QStringLiteral("DBMemo1"), QStringLiteral(" (черновик)"));
            s->type(QStringLiteral("DBEdit2"), QString());
            // Noted now and checked after run(), when the window and the data module no longer
            // exist.
            wasEditing = s->mode() == DatasetState::Edit;
            if (byButton)
                s->click(QStringLiteral("BitBtn4"));
            else
                s->form().close();
        });
        QCOMPARE(code, 0);
        QVERIFY(wasEditing);
        QVERIFY(!zachet::examiner::Form2 && !zachet::examiner::DM1);  // the program has ended
        QVERIFY(s->boxes().boxes.isEmpty());
        // The rows and the lock are examined after the program has ended: the draft was not
        // written, and the abandoned edit keeps nothing locked.
        QCOMPARE(s->storedQuestions(), before);
        QCOMPARE(editFirstQuestionElsewhere(), kNoError);
    }

    // Pairs both ways of beginning a record, the button and typing, with the ways of storing it.
    // Paging counts as one, as the new record has been changed.
    void emptyBankBeginsANewQuestion_data() {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<QString>("storeWith");
        QTest::newRow("Изменить, Сохранить") << true << "BitBtn3";
        QTest::newRow("typing, Сохранить") << false << "BitBtn3";
        QTest::newRow("typing, >>") << false << "BitBtn2";
        QTest::newRow("Изменить, <<") << true << "BitBtn5";
    }
    void emptyBankBeginsANewQuestion() {
        QFETCH(bool, byButton);
        QFETCH(QString, storeWith);
        // Replaces the session made by init() with one whose bank has no questions.
        QVERIFY(ExaminerSession::restart(s, 0));
        for (const char* box : {"DBMemo1", "DBEdit1", "DBMemo2", "DBMemo3", "DBMemo4", "DBEdit2",
                                "DBEdit3", "DBEdit4"})
            QCOMPARE(s->text(QString::fromLatin1(box)), QString());
        if (byButton) s->click(QStringLiteral("BitBtn1"));
        s->type(QStringLiteral("DBMemo1"), QStringLiteral("Новый вопрос"));
        // With no record to edit, both the button and typing begin a new one, so the mode is
        // Insert where a filled bank would give Edit.
        QCOMPARE(s->mode(), DatasetState::Insert);
        s->type(QStringLiteral("DBEdit3"), QStringLiteral("4"));
        s->type(QStringLiteral("DBEdit1"), QStringLiteral("9"));  // the number stays unset
        s->click(storeWith);
        QCOMPARE(s->mode(), DatasetState::Browse);
        QVERIFY(s->boxes().boxes.isEmpty());
        // Only columns 2 and 6 hold typed values, from DBMemo1 and DBEdit3. Column 0 is filled for
        // the new row, while column 1 stays empty because the number box ignored the 9.
        QCOMPARE(s->storedQuestions(), QStringList{QStringLiteral("1||Новый вопрос||||4||")});
        QCOMPARE(s->text(QStringLiteral("DBMemo1")), QStringLiteral("Новый вопрос"));
        QCOMPARE(s->text(QStringLiteral("DBEdit1")), QString());
    }

    void readOnlyBank() {
        // The session from init() stands on a writable bank and is not needed here; it is dropped
        // before a child process is started or another database made.
        s.reset();
        if (::geteuid() == 0) {
            // Root may write any file: run this same test as another user, who may not.
            if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
                QSKIP("setpriv not installed");
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            // Naming the function on the command line makes Qt Test run that one alone. The
            // child's user id is not 0, so it goes past this branch and does not start another
            // child.
            child.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                         QStringLiteral("readOnlyBank")});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray said = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     said.constData());
            // The exit code counts failures only, so a child that skipped the test would also
            // return 0. The PASS line shows that the checks were really carried out.
            QVERIFY2(said.contains("PASS   : QuestionEditorTest::readOnlyBank()"),
                     said.constData());
            return;
        }
        auto database = std::make_unique<TempDatabase>();
        database->addQuestions(2);
        // The file is filled first, then made read-only, and only then opened by the session,
        // which must meet it in that state from the start.
        QVERIFY(QFile::setPermissions(database->filePath(QStringLiteral("que.db")),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(ExaminerSession::restart(s, std::move(database)));
        const QStringList before = s->storedQuestions();

        s->click(QStringLiteral("BitBtn1"));
        QCOMPARE(s->boxes().texts(),
                 QStringList{QStringLiteral("Table1: Cannot modify a read-only dataset.")});
        QCOMPARE(s->mode(), DatasetState::Browse);

        for (const char* box : {"DBMemo1", "DBMemo3", "DBEdit2"}) {
            const QString name = QString::fromLatin1(box);
            const QString shown = s->text(name);
            // With everything selected, a single accepted key would wipe the text, so the
            // comparison below notices any change.
            s->key(name, Qt::Key_A, Qt::ControlModifier);
            s->type(name, QStringLiteral("x"));
            s->key(name, Qt::Key_Backspace);
            QCOMPARE(s->text(name), shown);
        }
        // The one box is still that of the button clicked above.
        QCOMPARE(s->boxes().boxes.size(), 1);  // typing shows nothing
        QCOMPARE(s->mode(), DatasetState::Browse);
        // Paging must still work, as no edit is pending and nothing has to be written.
        s->click(QStringLiteral("BitBtn2"));
        QCOMPARE(s->text(QStringLiteral("DBEdit1")), QStringLiteral("2"));
        QCOMPARE(s->storedQuestions(), before);
    }
};

QTEST_MAIN(QuestionEditorTest)
#include "tst_question_editor.moc"
