// Start-up and the registration window: what shows at start, the layout, Edit4Enter, the row
// that "Да" appends (and a second one), "Нет", a journal that cannot be opened, and the real
// executable without the alias db.
#include "test_session.h"
#include "tests/support/program_process.h"
#include "ui/classic_style.h"

#include "database/storage/files/directory_storage.h"

#include <QHelpEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolTip>

using namespace zachet;
using testing::Candidate;
using testing::TempDatabase;
using testing::TestSession;
using testprogram::TForm4;

// Makes the results journal of a database, in place of the usual one.
using JournalMaker = std::function<void(db::DirectoryStorage&)>;
// QTest keeps column values in a QVariant-like store looked up by type name, so a type of our own
// has to be declared before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Candidate)
Q_DECLARE_METATYPE(JournalMaker)

namespace {

const QString kClosed =
    QStringLiteral("Table1: Cannot perform this operation on a closed dataset.");

// Counts only top-level widgets with an object name, so that unnamed helper windows do not disturb
// the comparison with the program's forms.
QList<QWidget*> visibleWindows() {
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->objectName().isEmpty()) shown << w;
    return shown;
}

// The database is made with the question bank and Res.db but no test.db, and makeJournal then adds
// its own version to the same directory. A maker that does nothing leaves the journal missing. The
// storage object is gone before the caller starts a program on the result.
std::unique_ptr<TempDatabase> databaseWithJournal(const JournalMaker& makeJournal) {
    auto database = std::make_unique<TempDatabase>(
        QStringList{QStringLiteral("que.db"), QStringLiteral("Res.db")});
    database->addQuestions(db::kQuestionCount);
    db::DirectoryStorage storage(database->path());
    makeJournal(storage);
    return database;
}

// The journal's columns, with `change` applied to the list.
void createJournal(db::DirectoryStorage& storage,
                   const std::function<void(QList<db::ColumnInfo>&)>& change) {
    // Starts from the real journal definition, so that the one thing `change` alters is the only
    // reason the program can have to refuse the table.
    QList<db::ColumnInfo> columns;
    for (const db::FieldDef& f : db::resultsJournalTable().fields)
        columns << db::ColumnInfo{f.name, f.type, f.size};
    change(columns);
    storage.createTable(QStringLiteral("test.db"), columns);
}

// Writes over the first bytes of the table page of the question bank at `path`, as a bad sector
// would: the file stays there, but SQLite can read neither the page nor the bank.
void damageQuestionBank(const QString& path) {
    // QVERIFY returns from the function it stands in, so a failure here marks the test as failed
    // but the calling test still goes on to its next line.
    QFile bank(path);
    QVERIFY(bank.open(QIODevice::ReadWrite));
    const QByteArray header = bank.read(100);
    // The SQLite header keeps the page size in bytes 16 and 17, high byte first: 0x10 0x00 gives
    // 16 * 256 + 0 = 4096. Page 1 fills the offsets 0 to 4095, so page 2 begins exactly at the
    // page size. The uchar casts stop bytes from 0x80 up turning negative.
    const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    QVERIFY(bank.seek(pageSize));  // page 2: the table's own
    // A table page begins with its b-tree page type, and 0xff is no valid type, so SQLite reports
    // the file as corrupt when it reaches this page. The header on page 1 stays intact.
    bank.write(QByteArray(16, '\xff'));
}

// Checks the two parts the user needs, the path of the bank and the restore command with the
// database directory. The words between them are left free, since they may carry the engine's own
// reason.
bool sayItCannotBeRead(const QString& box, const TempDatabase& database) {
    return box.startsWith(QStringLiteral("Банк вопросов %1 не читается")
                              .arg(database.filePath(QStringLiteral("que.db")))) &&
           box.contains(
               QStringLiteral("zachet-admin restore КАТАЛОГ_КОПИИ %1").arg(database.path()));
}

}  // namespace

// Each test works on a database of its own, so rows, damage and message boxes do not carry over
// from one to the next, and the tests can run alone or in any order.
class RegistrationTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private slots:
    void startShowsOnlyTheFreshRegistrationWindow() {
        TestSession s;
        QVERIFY(s.activate());
        QCOMPARE(visibleWindows(), QList<QWidget*>{&s.form4()});
        QCOMPARE(s.form4().windowTitle(), QStringLiteral("Тест"));
        QCOMPARE(s.form4().DateTimePicker1->date(), QDate::currentDate());
        for (QLineEdit* e : {s.form4().Edit1, s.form4().Edit2, s.form4().Edit3, s.form4().Edit4})
            QVERIFY(e->text().isEmpty());
        // "Да" starts disabled and stays so until Edit4 first gets the focus; the tests below rely
        // on that.
        QVERIFY(!s.form4().BitBtn1->isEnabled());
        QVERIFY(s.form4().BitBtn2->isEnabled());
        QVERIFY(s.boxes().boxes.isEmpty());
        // FormCreate of Form2 already made the (empty) journal's view browse its last row.
        QCOMPARE(s.table1().state(), db::DatasetState::Browse);
    }

    void registrationWindowLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");  // an empty size: a label, only its place is given
        QTest::newRow("date") << "DateTimePicker1" << QRect(120, 8, 121, 21);
        QTest::newRow("surname") << "Edit1" << QRect(120, 32, 121, 21);
        QTest::newRow("first name") << "Edit2" << QRect(120, 56, 121, 21);
        QTest::newRow("patronymic") << "Edit3" << QRect(120, 80, 121, 21);
        QTest::newRow("group") << "Edit4" << QRect(120, 104, 121, 21);
        QTest::newRow("yes") << "BitBtn1" << QRect(80, 144, 75, 25);
        QTest::newRow("no") << "BitBtn2" << QRect(168, 144, 75, 25);
        QTest::newRow("date label") << "Label1" << QRect(72, 16, 0, 0);
        QTest::newRow("surname label") << "Label2" << QRect(48, 40, 0, 0);
        QTest::newRow("first name label") << "Label3" << QRect(72, 64, 0, 0);
        QTest::newRow("patronymic label") << "Label4" << QRect(48, 88, 0, 0);
        QTest::newRow("group label") << "Label5" << QRect(48, 112, 0, 0);
    }
    void registrationWindowLayout() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        // No questions are needed, because the test never goes past the registration window.
        TestSession s(0);
        auto* w = s.form4().findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), &s.form4());
        // QRect(72, 16, 0, 0) counts as empty, so for the labels only the position is compared.
        // Their size follows from the text and the font.
        if (rect.isEmpty())
            QCOMPARE(w->pos(), rect.topLeft());
        else
            QCOMPARE(w->geometry(), rect);
        // Every control fits into the client area of the 294 x 215 tool window.
        QVERIFY(QRect(QPoint(0, 0), s.form4().size()).contains(w->geometry()));
    }

    void registrationWindowTextsAndSettings() {
        TestSession s(0);
        const TForm4& f = s.form4();
        const std::pair<QString, QString> texts[] = {{f.Label1->text(), QStringLiteral("Дата")},
                                                     {f.Label2->text(), QStringLiteral("Фамилия")},
                                                     {f.Label3->text(), QStringLiteral("Имя")},
                                                     {f.Label4->text(), QStringLiteral("Отчество")},
                                                     {f.Label5->text(), QStringLiteral("№ группы")},
                                                     {f.BitBtn1->text(), QStringLiteral("Да")},
                                                     {f.BitBtn2->text(), QStringLiteral("Нет")},
                                                     {f.windowTitle(), QStringLiteral("Тест")}};
        for (const auto& [shown, expected] : texts) QCOMPARE(shown, expected);
        // size() leaves out the window frame, so this is the client area and is smaller than the
        // 294 x 215 of the whole window. The centring below is checked with the frame included.
        QCOMPARE(s.form4().size(), QSize(286, 188));
        QCOMPARE(s.form4().frameGeometry().center(),
                 s.form4().screen()->availableGeometry().center());
        QVERIFY(s.form4().windowFlags().testFlag(Qt::Tool));
        QVERIFY(s.form4().windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(s.form4().toolTip(), QStringLiteral("Заполните все поля !"));
        QCOMPARE(s.form4().font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(s.form4().font().pixelSize(), 11);
        QVERIFY(!s.form4().DateTimePicker1->calendarPopup());
        QCOMPARE(s.form4().DateTimePicker1->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        // The picker and the database layer have to write dates alike, as the header of the test
        // window shows the picked date through the latter.
        QCOMPARE(db::shortDateFormat(), QStringLiteral("dd.MM.yyyy"));
    }

    void windowHintShowsOverItsControls() {
        TestSession s(0);
        QVERIFY(s.activate());
        // A control without a hint of its own shows the window's.
        QWidget* edit = s.form4().Edit2;
        const QPoint inside(5, 5);
        QHelpEvent hover(QEvent::ToolTip, inside, edit->mapToGlobal(inside));
        // The edit has no hint and ignores the event, so QApplication passes it on to the parent,
        // Form4, which answers with its own. Sending it to Form4 directly would not test that
        // path.
        QApplication::sendEvent(edit, &hover);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Заполните все поля !"));
        // The tip is a window of its own, shared by the whole process, and would otherwise stay up
        // into the next test.
        QToolTip::hideText();
    }

    void tabOrderRunsFromTheButtonsThroughTheEdits() {
        TestSession s(0);
        QVERIFY(s.activate());
        TForm4& f = s.form4();
        // "Да" is disabled at start, so the focus begins on "Нет"; once Edit4 had the focus,
        // "Да" takes its place in the order.
        f.BitBtn2->setFocus();
        // Seven Tabs make the full circle back to "Нет". A disabled button is skipped by Tab, so
        // BitBtn1 can appear after Edit4 only because Edit4, on receiving the focus one step
        // earlier, has already enabled it.
        const QList<QWidget*> expected{f.DateTimePicker1, f.Edit1,   f.Edit2,  f.Edit3,
                                       f.Edit4,           f.BitBtn1, f.BitBtn2};
        for (QWidget* next : expected) {
            // The key goes to whichever widget has the focus now, so one wrong step stops the test
            // at once instead of shifting all the later ones.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void groupEditEnablesYes_data() {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("tab") << false;
        QTest::newRow("click") << true;
    }
    void groupEditEnablesYes() {
        QFETCH(bool, byMouse);
        TestSession s(0);
        QVERIFY(s.activate());
        QVERIFY(!s.form4().BitBtn1->isEnabled());
        if (byMouse) {
            QTest::mouseClick(s.form4().Edit4, Qt::LeftButton);
        } else {
            // Focus on another edit must not enable "Да"; that is checked before the Tab that
            // leads into Edit4.
            s.form4().Edit3->setFocus();
            QVERIFY(!s.form4().BitBtn1->isEnabled());
            QTest::keyClick(s.form4().Edit3, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), s.form4().Edit4);
        QVERIFY(s.form4().BitBtn1->isEnabled());
        // Leaving the edit again keeps "Да" enabled for the rest of the run.
        s.form4().Edit1->setFocus();
        QVERIFY(s.form4().BitBtn1->isEnabled());
    }

    void registrationAppendsOneRow_data() {
        QTest::addColumn<Candidate>("typed");
        QTest::addColumn<Candidate>("kept");
        const Candidate usual;
        QTest::newRow("usual") << usual << usual;
        const Candidate longOnes{QStringLiteral("Александровский-Преображенский"),
                                 QStringLiteral("Ёлка"), QString(), QStringLiteral("ПИ-2024/25бв")};
        // Makes sure the samples really exceed the fields: the surname of 30 characters is
        // expected back as its first 25, and the group "ПИ-2024/25бв" of 12 as the 10 of
        // "ПИ-2024/25". With shorter samples the row would pass without any cutting.
        QCOMPARE(longOnes.fam.size(), 30);
        QCOMPARE(longOnes.grupp.size(), 12);
        Candidate cut = longOnes;
        cut.fam = longOnes.fam.left(25);
        cut.grupp = longOnes.grupp.left(10);
        QTest::newRow("cut to the field sizes") << longOnes << cut;
        // The window does not insist on its fields: four empty texts still append a row.
        const Candidate empty{QString(), QString(), QString(), QString()};
        QTest::newRow("all empty") << empty << empty;
    }
    void registrationAppendsOneRow() {
        QFETCH(Candidate, typed);
        QFETCH(Candidate, kept);
        TestSession s;
        QVERIFY(s.activate());
        // A fixed leap day, so that a row stamped with today's date instead of the picker's cannot
        // pass.
        const QDate date(2024, 2, 29);
        s.form4().DateTimePicker1->setDate(date);
        s.registerCandidate(typed);
        QVERIFY(s.boxes().boxes.isEmpty());

        QCOMPARE(s.rowCount(), 1);
        // A null column is read as an empty text, so the test does not care which of the two an
        // empty edit stores. A missing row would look the same, which is why rowCount is checked
        // first.
        const auto text = [&](const char* column) {
            const QVariant v = s.stored(QString::fromLatin1(column)).value(0);
            return v.isNull() ? QString() : v.toString();
        };
        QCOMPARE(text("Fam"), kept.fam);
        QCOMPARE(text("Im"), kept.im);
        QCOMPARE(text("Otch"), kept.otch);
        QCOMPARE(text("Grupp"), kept.grupp);
        // The file keeps the date as ISO text, while the label on Form2 shows the same day as
        // 29.02.2024.
        QCOMPARE(text("Date"), QStringLiteral("2024-02-29"));
        // Null is the mark of a question without an answer, so a new row must hold no zero or
        // other default in Q1 to Q50, nor in Summ.
        for (int n = 1; n <= db::kQuestionCount; ++n)
            QVERIFY(s.stored(QStringLiteral("Q%1").arg(n)).value(0).isNull());
        QVERIFY(s.stored(QStringLiteral("Summ")).value(0).isNull());

        // The test window is in front with the row in its header and question 1 on page 1.
        QVERIFY(s.form2().isVisible());
        QCOMPARE(s.form2().DBText1->text(), kept.fam);
        QCOMPARE(s.form2().DBText4->text(), kept.grupp);
        QCOMPARE(s.form2().DBText5->text(), QStringLiteral("29.02.2024"));
        QCOMPARE(s.form2().DBEdit151->text(), QStringLiteral("0"));
        QVERIFY(s.dm1().Q(1)->isActive());
        QCOMPARE(s.form2().page(1).question->text(), QStringLiteral("Вопрос 1"));
        QCOMPARE(s.currentPage(), 1);
        // Nothing was checked or reset on the registration window.
        QVERIFY(s.form4().BitBtn1->isEnabled());
        // The edit still holds the full surname of 30 characters although the row has 25, so the
        // text is cut on its way to the table and not in the window.
        QCOMPARE(s.form4().Edit1->text(), typed.fam);
    }

    void secondYesAppendsASecondRowThatTakesTheAnswers() {
        TestSession s;
        QVERIFY(s.activate());
        s.registerCandidate();
        s.answer(1, 2);
        s.clickYes();
        QCOMPARE(s.rowCount(), 2);
        // The window is not reset: page 2 stays current, and question 1 was loaded again.
        QCOMPARE(s.currentPage(), 2);
        // The tab of page 1 was hidden by the first answer and the second "Да" does not bring it
        // back. Q1 of the second row can therefore stay null, as checked below.
        QCOMPARE(s.shownTabs().first(), 2);
        QVERIFY(s.dm1().Q(1)->isActive());
        s.answer(2, 3);
        QCOMPARE(s.stored(QStringLiteral("Fam")),
                 (QVariantList{QStringLiteral("Иванов"), QStringLiteral("Иванов")}));
        // Row 1 keeps the answer given before the second "Да" and row 2 gets only the one given
        // after it. The extra parentheses are needed because the macro would take the comma inside
        // the braces as the end of its argument.
        QCOMPARE(s.stored(QStringLiteral("Q1")), (QVariantList{2.0, QVariant()}));
        QCOMPARE(s.stored(QStringLiteral("Q2")), (QVariantList{QVariant(), 3.0}));
        QVERIFY(s.boxes().boxes.isEmpty());
    }

    void noBeforeYesEndsTheProgramWritingNothing() {
        TestSession s;
        QVERIFY(s.activate());
        // The empty braces mean the default candidate, not empty texts. The edits are thus filled
        // before "Нет", and finding them empty afterwards shows that the button clears them.
        s.fill({});
        QTest::mouseClick(s.form4().BitBtn2, Qt::LeftButton);
        QVERIFY(s.form4().Edit1->text().isEmpty());
        QVERIFY(s.form4().Edit4->text().isEmpty());
        // The windows are destroyed once this returns, so the edits have to be read before it. The
        // database belongs to the session and can still be queried.
        QVERIFY(s.ended());
        QCOMPARE(s.rowCount(), 0);
    }

    void closingDuringTheTestKeepsTheAnswersGiven_data() {
        QTest::addColumn<QString>("closed");
        QTest::newRow("Нет") << "BitBtn2";
        QTest::newRow("close box of Form4") << "Form4";
        QTest::newRow("close box of Form2") << "Form2";
    }
    void closingDuringTheTestKeepsTheAnswersGiven() {
        QFETCH(QString, closed);
        TestSession s;
        QVERIFY(s.activate());
        s.registerCandidate();
        // Three answers are given and the test is then broken off, so Q3 is the last column with a
        // value and Q4 the first without. Each answer must already be in the file, as no closing
        // path gets a chance to press "Результат".
        s.answerAll(1, 3, 1);
        if (closed == QLatin1String("BitBtn2"))
            s.form4().BitBtn2->click();
        else if (closed == QLatin1String("Form4"))
            s.form4().close();
        else
            s.form2().close();
        QVERIFY(s.ended());
        QCOMPARE(s.stored(QStringLiteral("Q3")), QVariantList{1.0});
        QCOMPARE(s.stored(QStringLiteral("Q4")), QVariantList{QVariant()});
        QCOMPARE(s.stored(QStringLiteral("Fam")), QVariantList{QStringLiteral("Иванов")});
    }

    void journalThatCannotBeOpened_data() {
        QTest::addColumn<JournalMaker>("makeJournal");
        QTest::addColumn<QString>("firstBox");
        // Only the beginning of the message is given, because the directory that follows it
        // differs from run to run.
        QTest::newRow("no test.db") << JournalMaker([](db::DirectoryStorage&) {})
                                    << QStringLiteral("Table 'test.db' not found in directory");
        // These rows change columns by position: index 0 is Id, the last is Prim and index 12 is
        // Q7. If the order in resultsJournalTable changes, the indexes here have to follow, or
        // another column is spoiled and the expected message no longer fits.
        QTest::newRow("no index on Id") << JournalMaker([](db::DirectoryStorage& st) {
            createJournal(st, [](QList<db::ColumnInfo>& c) { c[0].type = db::FieldType::Integer; });
        }) << QStringLiteral("Table1: No index for fields 'Id'");
        QTest::newRow("no Prim") << JournalMaker([](db::DirectoryStorage& st) {
            createJournal(st, [](QList<db::ColumnInfo>& c) { c.removeLast(); });
        }) << QStringLiteral("Table1: Field 'Prim' not found.");
        QTest::newRow("Q7 as text")
            << JournalMaker([](db::DirectoryStorage& st) {
                   createJournal(st, [](QList<db::ColumnInfo>& c) {
                       c[12] = {QStringLiteral("Q7"), db::FieldType::Text, 5};
                   });
               })
            << QStringLiteral(
                   "Table1: Type mismatch for field 'Q7', expecting: Float actual: String.");
    }
    void journalThatCannotBeOpened() {
        QFETCH(JournalMaker, makeJournal);
        QFETCH(QString, firstBox);
        TestSession s(databaseWithJournal(makeJournal));
        // Start-up goes on after the one box that says why; Form2's FormCreate says nothing
        // more about the closed view.
        QVERIFY(!s.app().startFailed());
        QVERIFY(testprogram::Form5);
        // The boxes pile up over the whole session, so the count of 1 here covers all of start-up
        // and the 2 below means that "Да" added exactly one.
        const QStringList texts = s.boxes().texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith(firstBox), qPrintable(texts[0]));
        QCOMPARE(s.boxes().boxes[0].caption, QStringLiteral("Тест"));
        QCOMPARE(s.currentPage(), 1);

        // "Да" is refused with the view's own message before the test window is shown.
        QVERIFY(s.activate());
        s.registerCandidate();
        QVERIFY(!s.form2().isVisible());
        QCOMPARE(s.boxes().texts().size(), 2);
        QCOMPARE(s.boxes().texts().last(), kClosed);
        // The first question was not opened either, so the closed journal stops the registration
        // before the bank is used.
        QVERIFY(!s.dm1().Q(1)->isActive());
    }

    void damagedQuestionBankRegistersNobody() {
        TestSession s;
        // The damage is done after start-up, so the program starts normally and meets the bad bank
        // only when "Да" is pressed. No row may be left behind then, as its candidate would have
        // no questions.
        damageQuestionBank(s.database().filePath(QStringLiteral("que.db")));
        QVERIFY(s.activate());
        s.registerCandidate();
        QCOMPARE(s.boxes().texts().size(), 1);
        QVERIFY2(sayItCannotBeRead(s.boxes().texts().first(), s.database()),
                 qPrintable(s.boxes().texts().first()));
        QVERIFY(!s.form2().isVisible());
        QCOMPARE(s.rowCount(), 0);
    }

    void questionBankDamagedDuringTheTestStoresNoAnswerAndNoScore() {
        TestSession s;
        QVERIFY(s.activate());
        s.registerCandidate();
        s.answer(1, 2);
        // The bank is put back by hand from a bad copy: the next question cannot be read.
        const QString bank = s.database().filePath(QStringLiteral("que.db"));
        // The copy is damaged and then renamed over the old name, so que.db becomes a different
        // file. On Unix a handle opened earlier would still read the old, good one; the test
        // passes only if the program notices the exchange.
        QVERIFY(QFile::copy(bank, bank + QStringLiteral(".bad")));
        damageQuestionBank(bank + QStringLiteral(".bad"));
        QVERIFY(QFile::remove(bank));
        QVERIFY(QFile::rename(bank + QStringLiteral(".bad"), bank));

        s.answer(2, 3);  // stored; question 3 cannot be read
        QCOMPARE(s.boxes().texts().size(), 1);
        QVERIFY2(sayItCannotBeRead(s.boxes().texts().last(), s.database()),
                 qPrintable(s.boxes().texts().last()));
        s.answer(3, 1);  // a page without its question stores nothing, and says why
        QCOMPARE(s.boxes().texts().size(), 2);
        QVERIFY2(sayItCannotBeRead(s.boxes().texts().last(), s.database()),
                 qPrintable(s.boxes().texts().last()));
        s.form5().SpeedButton1->click();  // nor is a score stored for such a test
        QCOMPARE(s.boxes().texts().size(), 3);
        // The three presses gave three boxes but different results: answer 2 was stored because
        // its question had been loaded before the exchange, while Q3 and Summ stay null.
        QCOMPARE(s.stored(QStringLiteral("Q2")), QVariantList{3.0});
        QCOMPARE(s.stored(QStringLiteral("Q3")), QVariantList{QVariant()});
        QCOMPARE(s.stored(QStringLiteral("Summ")), QVariantList{QVariant()});
    }

    void realExecutableWithoutTheAliasEndsWithCodeOne() {
        // Neither tables nor an alias exist here, and the environment built from this database is
        // what the child process sees. A separate process is needed, since the exit code and
        // standard error of the real main() are being tested.
        TempDatabase database({}, /*defineAlias=*/false);
        QProcess program;
        program.setProcessEnvironment(testing::programEnvironment(database));
        program.start(QStringLiteral(ZACHET_TEST_EXECUTABLE), {});
        // Had a window been shown, the event loop would run and the program would not end.
        QVERIFY(program.waitForFinished(20000));
        // exitCode() means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.contains(
                     QStringLiteral("[Application Error] EngineError: Alias 'db' is not defined")),
                 qPrintable(err));
        // The program's own boxes carry the caption "Тест". Its absence shows that the failure was
        // reported once, as an application error, and not again by a form.
        QVERIFY2(!err.contains(QStringLiteral("[Тест]")), qPrintable(err));
    }
};

QTEST_MAIN(RegistrationTest)
#include "tst_registration.moc"
