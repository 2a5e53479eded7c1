// The program's title, the full-stop rule and the boxes built on them.
#include "recording_presenter.h"
#include "ui/application_title.h"
#include "ui/message_boxes.h"

#include <QCoreApplication>
#include <QTest>

using namespace zachet;
using testing::RecordingPresenter;

// Checks how message boxes get their caption and text, from the helpers up to the finished boxes.
// The title functions turn an executable path into a caption unless the program has set its own,
// and the full-stop function finishes the text. The box functions combine these and hand a
// MessageRequest to the current presenter, which a RecordingPresenter replaces for as long as it
// lives. The title is global, so cleanup clears it after each test and the next one starts from
// the executable's name.
class MessagesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ui::setApplicationTitle(QString()); }

    void titleFromExecutable_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain name") << "/usr/lib/zachet/examiner"
                                    << "Examiner";
        QTest::newRow("upper case with extension") << "C:/Test/EXAMINER.EXE"
                                                   << "Examiner";
        // The first letter is raised and the rest lowered, so the capital A inside the name is
        // lost.
        QTest::newRow("mixed case") << "/opt/zachet-Admin"
                                    << "Zachet-admin";
        // Only ".bin" is cut off; the earlier dot belongs to the name.
        QTest::newRow("only the last extension goes") << "/tmp/my.tool.bin"
                                                      << "My.tool";
        QTest::newRow("cyrillic") << "/tmp/ТЕСТ.exe"
                                  << "Тест";
        QTest::newRow("one letter") << "/tmp/t"
                                    << "T";
    }
    void titleFromExecutable() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ui::titleFromExecutable(path), title);
    }

    void titleSetByProgramWins() {
        const QString fromExecutable =
            ui::titleFromExecutable(QCoreApplication::applicationFilePath());
        // Holds only while no title is set, which cleanup ensures for tests that ran before.
        QCOMPARE(ui::applicationTitle(), fromExecutable);
        ui::setApplicationTitle(QStringLiteral("Тест"));
        QCOMPARE(ui::applicationTitle(), QStringLiteral("Тест"));
        // An empty title counts as none, so the name of the executable comes back.
        ui::setApplicationTitle(QString());
        QCOMPARE(ui::applicationTitle(), fromExecutable);
    }

    // The rows fix the rule by the code of the last character: a stop is added only when it lies
    // above the full stop, U+002E. The hyphen, U+002D, gets none and the slash, U+002F, gets one.
    // Blank, exclamation mark, apostrophe and closing parenthesis lie below; digits, colon,
    // question mark and letters, Cyrillic included, lie above.
    void fullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Table1: Dataset not in edit or insert mode"
                                << "Table1: Dataset not in edit or insert mode.";
        QTest::newRow("cyrillic letter") << "Запись занята"
                                         << "Запись занята.";
        QTest::newRow("digit") << "code 5"
                               << "code 5.";
        QTest::newRow("quote closing a name") << "Field 'Q7'"
                                              << "Field 'Q7'";  // ' is U+0027
        QTest::newRow("full stop itself") << "Done."
                                          << "Done.";
        QTest::newRow("exclamation mark") << "Все записи удалены!"
                                          << "Все записи удалены!";
        QTest::newRow("closing parenthesis") << "busy (locked)"
                                             << "busy (locked)";
        QTest::newRow("hyphen, just below") << "a -"
                                            << "a -";
        QTest::newRow("slash, just above") << "dir/"
                                           << "dir/.";
        QTest::newRow("colon") << "Error:"
                               << "Error:.";
        // A question mark is U+003F, above the full stop, so it gets one as well, while the
        // exclamation mark, U+0021, does not.
        QTest::newRow("question mark") << "Why?"
                                       << "Why?.";
        QTest::newRow("trailing blank") << "text "
                                        << "text ";
        // With no last character to look at, the text stays empty.
        QTest::newRow("empty") << ""
                               << "";
    }
    void fullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ui::withFullStop(message), shown);
    }

    void standardErrorBox() {
        RecordingPresenter boxes;
        ui::setApplicationTitle(QStringLiteral("Тест"));
        ui::showErrorMessage(
            QStringLiteral("Table1: Cannot perform this operation on a closed dataset"));
        QCOMPARE(boxes.boxes.size(), 1);
        // A reference into the recorder's list, so show no further box while it is in use.
        const ui::MessageRequest& box = boxes.boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Тест"));
        QCOMPARE(box.text,
                 QStringLiteral("Table1: Cannot perform this operation on a closed dataset."));
        QCOMPARE(box.icon, ui::MessageIcon::Error);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    }

    void errorBoxCaptionIsExecutableTitleWhenNoneSet() {
        RecordingPresenter boxes;
        ui::showErrorMessage(QStringLiteral("x"));
        // This is the test's own executable name put through titleFromExecutable, so renaming the
        // test program means changing this text.
        QCOMPARE(boxes.boxes.first().caption, QStringLiteral("Tst_ui_messages"));
    }

    void informationDialog() {
        RecordingPresenter boxes;
        ui::setApplicationTitle(QStringLiteral("Examiner"));
        ui::showInformation(QStringLiteral("Information"), QStringLiteral("Все записи удалены!"));
        const ui::MessageRequest& box = boxes.boxes.first();
        // The caption is the one passed in, although a program title is set.
        QCOMPARE(box.caption, QStringLiteral("Information"));
        QCOMPARE(box.text, QStringLiteral("Все записи удалены!"));
        QCOMPARE(box.icon, ui::MessageIcon::Information);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    }

    void fatalStartupBox() {
        RecordingPresenter boxes;
        ui::setApplicationTitle(QStringLiteral("Тест"));
        ui::showFatalStartupError(QStringLiteral("EngineError"),
                                  QStringLiteral("Alias 'db' is not defined"));
        const ui::MessageRequest& box = boxes.boxes.first();
        // A fixed caption here, again not the title set above. The text joins the two arguments
        // with a colon and a blank, then gets its full stop.
        QCOMPARE(box.caption, QStringLiteral("Application Error"));
        QCOMPARE(box.text, QStringLiteral("EngineError: Alias 'db' is not defined."));
        QCOMPARE(box.icon, ui::MessageIcon::Error);
    }

    // Presenters nest: each recorder becomes current when created and gives way to the one before
    // it when destroyed, so they must end in reverse order, as the scopes here ensure.
    void installingRestoresThePreviousPresenter() {
        ui::MessagePresenter* original = &ui::MessagePresenter::current();
        {
            RecordingPresenter outer;
            QCOMPARE(&ui::MessagePresenter::current(), &outer);
            {
                RecordingPresenter inner;
                ui::showErrorMessage(QStringLiteral("to inner"));
                QCOMPARE(inner.boxes.size(), 1);
            }
            ui::showErrorMessage(QStringLiteral("to outer"));
            // One box, not two: the message shown to the inner recorder did not reach the outer
            // one.
            QCOMPARE(outer.boxes.size(), 1);
        }
        QCOMPARE(&ui::MessagePresenter::current(), original);
        // Installing null does not leave the program without a presenter; current() gives the
        // original one again.
        ui::MessagePresenter::install(nullptr);
        QCOMPARE(&ui::MessagePresenter::current(), original);
    }
};

// No GUI is needed, as the boxes are only recorded, but the core application object must exist for
// applicationFilePath.
QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
