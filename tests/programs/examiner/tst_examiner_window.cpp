// The examiner window as it is drawn: sizes and positions of every control, colours and
// fonts, the menu, the tab order and the focus at start, and what it shows of the first
// question.
#include "examiner_session.h"
#include "ui/classic_style.h"
#include "ui/data_edit.h"

#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

using zachet::testing::ExaminerSession;

namespace {

// QColor equality also compares the colour specification and alpha, so the palettes must hold
// these exact opaque RGB values.
const QColor kNavy(0, 0, 128);
const QColor kPurple(128, 0, 128);

}  // namespace

class ExaminerWindowTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private:
    // init() makes a new session for each test function and each data row, so a test that resizes
    // or closes the window leaves nothing behind for the next one.
    std::unique_ptr<ExaminerSession> s;

private slots:
    // A failed check here makes Qt Test skip the test function, so the tests may use the form
    // without asking again whether it started.
    void init() {
        s = std::make_unique<ExaminerSession>(3);
        QVERIFY(s->started());
    }
    // Destroys the session before the next init(). Assigning a new session to a full pointer would
    // build the second one while the first still existed.
    void cleanup() { s.reset(); }

    // The sizes and flags are read while the window is still hidden, so they are what its
    // construction set. Only the last check, on the centring, needs it shown.
    void window() {
        QWidget& w = s->form();
        QCOMPARE(w.windowTitle(), QStringLiteral("Модуль экзаменатора"));
        QVERIFY(!w.isVisible());  // created hidden; the frame shows it
        // Client area 408 wide; the frame of 4 + caption of 26 + frame of 4 make 389 high.
        QCOMPARE(w.size(), QSize(408, 355));
        // The menu bar and the central widget share the client height: 19 + 336 = 355. Positions
        // of the controls are counted from the central widget, below the menu.
        QCOMPARE(s->form().MainMenu1->height(), 19);
        QCOMPARE(s->form().centralWidget()->size(), QSize(408, 336));
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.minimumSize() != w.maximumSize());  // the frame is sizeable
        QCOMPARE(w.font().pixelSize(), 11);
        QCOMPARE(w.font().family(), QStringLiteral("Liberation Sans"));
        // The frame's rectangle is compared, not the client area's, so the title bar counts
        // towards the centring. That rectangle takes in the frame only once the window is shown,
        // hence the order.
        QVERIFY(s->show());  // centred on the screen as it is first shown
        QCOMPARE(w.frameGeometry().center(), w.screen()->availableGeometry().center());
    }

    // Each rectangle is relative to the parent named in the same row. DBEdit1 at (344, 16) inside
    // GroupBox1 at (8, 8) therefore lies at (352, 24) in the client area.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "ClientArea" << QRect(8, 8, 393, 89);
        QTest::newRow("DBMemo1") << "DBMemo1"
                                 << "GroupBox1" << QRect(8, 16, 329, 65);
        QTest::newRow("DBEdit1") << "DBEdit1"
                                 << "GroupBox1" << QRect(344, 16, 33, 21);
        QTest::newRow("GroupBox2") << "GroupBox2"
                                   << "ClientArea" << QRect(8, 104, 393, 193);
        QTest::newRow("DBMemo2") << "DBMemo2"
                                 << "GroupBox2" << QRect(8, 16, 329, 49);
        QTest::newRow("DBMemo3") << "DBMemo3"
                                 << "GroupBox2" << QRect(8, 72, 329, 49);
        QTest::newRow("DBMemo4") << "DBMemo4"
                                 << "GroupBox2" << QRect(8, 128, 329, 49);
        QTest::newRow("DBEdit2") << "DBEdit2"
                                 << "GroupBox2" << QRect(344, 40, 33, 21);
        QTest::newRow("DBEdit3") << "DBEdit3"
                                 << "GroupBox2" << QRect(344, 96, 33, 21);
        QTest::newRow("DBEdit4") << "DBEdit4"
                                 << "GroupBox2" << QRect(344, 152, 33, 21);
        // The buttons form one row at y = 304, below GroupBox2, which ends at 104 + 193 = 297.
        // Their numbers do not follow their places from left to right: BitBtn5 comes first, then
        // BitBtn2.
        QTest::newRow("BitBtn5") << "BitBtn5"
                                 << "ClientArea" << QRect(8, 304, 67, 25);
        QTest::newRow("BitBtn2") << "BitBtn2"
                                 << "ClientArea" << QRect(80, 304, 65, 25);
        QTest::newRow("BitBtn1") << "BitBtn1"
                                 << "ClientArea" << QRect(152, 304, 80, 25);
        QTest::newRow("BitBtn3") << "BitBtn3"
                                 << "ClientArea" << QRect(236, 304, 80, 25);
        QTest::newRow("BitBtn4") << "BitBtn4"
                                 << "ClientArea" << QRect(320, 304, 80, 25);
        // The tool bar covers y from 0 to 33 while GroupBox1 starts at y = 8, so the two overlap
        // by 25 pixels and their stacking order matters.
        QTest::newRow("ToolBar1") << "ToolBar1"
                                  << "ClientArea" << QRect(0, 0, 408, 33);
    }
    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QWidget* w = s->control(name);
        // Stops the row with the control's name when the lookup fails, before the pointer is used
        // below.
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
    }

    // The positions are noted after the window is shown and compared after the resize, so only a
    // move caused by the resize can fail the test.
    void resizingMovesNothingButTheDockedToolBar() {
        QVERIFY(s->show());
        const QRect memo = s->control(QStringLiteral("DBMemo3"))->geometry();
        const QRect button = s->control(QStringLiteral("BitBtn4"))->geometry();
        s->form().resize(600, 500);
        // The layout may pass the new size on to the central widget later, from the event loop, so
        // the test waits for it before looking at the controls.
        QTRY_COMPARE(s->form().centralWidget()->width(), 600);
        QCOMPARE(s->control(QStringLiteral("DBMemo3"))->geometry(), memo);
        QCOMPARE(s->control(QStringLiteral("BitBtn4"))->geometry(), button);
        // Only the width follows the window, from 408 to 600; the height stays 33.
        QCOMPARE(s->form().ToolBar1->geometry(), QRect(0, 0, 600, 33));
        // The question group lies over the tool bar's lower part.
        const QObjectList& order = s->form().centralWidget()->children();
        // Qt paints sibling widgets in the order of their parent's child list, so the later index
        // is the one drawn on top.
        QVERIFY(order.indexOf(s->form().GroupBox1) > order.indexOf(s->form().ToolBar1));
    }

    // Only the two paging buttons are bold; the three with words keep the normal weight.
    void captionsAndColours_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("bold");
        QTest::newRow("<<") << "BitBtn5"
                            << "<<" << true;
        QTest::newRow(">>") << "BitBtn2"
                            << ">>" << true;
        QTest::newRow("Изменить") << "BitBtn1"
                                  << "Изменить" << false;
        QTest::newRow("Сохранить") << "BitBtn3"
                                   << "Сохранить" << false;
        QTest::newRow("Выход") << "BitBtn4"
                               << "Выход" << false;
    }
    void captionsAndColours() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(bool, bold);
        auto* b = s->control<QPushButton>(name);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);  // no accelerator, no picture
        QVERIFY(b->icon().isNull());
        QCOMPARE(b->font().bold(), bold);
        QCOMPARE(b->font().pixelSize(), 11);
        QCOMPARE(b->palette().color(QPalette::ButtonText), kNavy);
    }

    void groupsAndBoxes() {
        for (const char* group : {"GroupBox1", "GroupBox2"}) {
            auto* g = s->control<QGroupBox>(QString::fromLatin1(group));
            QCOMPARE(g->palette().color(QPalette::WindowText), kNavy);
        }
        QCOMPARE(s->form().GroupBox1->title(), QStringLiteral("Вопрос"));
        QCOMPARE(s->form().GroupBox2->title(), QStringLiteral("Ответы"));
        // DBEdit1 is left out of this list because its text is purple; it is checked on its own
        // below.
        for (const char* box :
             {"DBMemo1", "DBMemo2", "DBMemo3", "DBMemo4", "DBEdit2", "DBEdit3", "DBEdit4"})
            QCOMPARE(s->control(QString::fromLatin1(box))->palette().color(QPalette::Text), kNavy);

        // The number box is made to look like a label: no frame, read-only, and a background equal
        // to the window's own colour. A change to the window's palette must reach this box too.
        auto* number = s->control<zachet::ui::DataEdit>(QStringLiteral("DBEdit1"));
        QVERIFY(!number->hasFrame());
        QVERIFY(number->isReadOnly());
        QCOMPARE(number->font().pixelSize(), 13);
        QVERIFY(number->font().bold());
        QCOMPARE(number->palette().color(QPalette::Text), kPurple);
        QCOMPARE(number->palette().color(QPalette::Base),
                 s->form().palette().color(QPalette::Window));
    }

    // Each command is checked by position, object name and caption together, so inserting or
    // reordering an entry fails here.
    void menu() {
        QMenuBar* bar = s->form().MainMenu1;
        QCOMPARE(bar->objectName(), QStringLiteral("MainMenu1"));
        QCOMPARE(s->form().menuBar(), bar);
        const QList<QAction*> top = bar->actions();
        QCOMPARE(top.size(), 1);
        QCOMPARE(top[0]->text(), QStringLiteral("Администрирование"));
        const QList<QAction*> commands = s->form().N1->actions();
        // The count is checked first because the lines below index the list directly, up to
        // commands[4].
        QCOMPARE(commands.size(), 5);
        QCOMPARE(commands[0]->objectName(), QStringLiteral("N6"));
        QCOMPARE(commands[0]->text(), QStringLiteral("Печать ведомости"));
        QCOMPARE(commands[1]->objectName(), QStringLiteral("N4"));
        QCOMPARE(commands[1]->text(), QStringLiteral("Удалить  все результаты"));  // two blanks
        // After the two, a separator, the spreadsheet file and the questions' statistics.
        QVERIFY(commands[2]->isSeparator());
        QCOMPARE(commands[3]->objectName(), QStringLiteral("N8"));
        QCOMPARE(commands[3]->text(), QStringLiteral("Сохранить в Excel…"));
        QCOMPARE(commands[4]->objectName(), QStringLiteral("N9"));
        QCOMPARE(commands[4]->text(), QStringLiteral("Статистика вопросов…"));
        // The loop takes in the separator as well; it is an action like the others and has no
        // shortcut.
        for (QAction* a : commands) QVERIFY(a->shortcut().isEmpty());
    }

    // The first half reads the focus chain without showing the window or sending keys. The second
    // half needs a running, active window, because the focus exists only there.
    void tabOrderAndFocusAtStart() {
        QStringList chain;
        QWidget* w = s->control(QStringLiteral("DBMemo1"));
        // Each round records one widget and the loop step then moves off it. The inner loop passes
        // over widgets that Tab does not stop at, so just the 13 real stops are counted.
        for (int i = 0; i < 13; ++i, w = w->nextInFocusChain()) {
            while (!(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
            chain << w->objectName();
        }
        // The read-only DBEdit1 is still a stop. The buttons follow their numbers, not their
        // places on the screen, so BitBtn5, the leftmost one, comes last.
        QCOMPARE(chain, (QStringList{"DBMemo1", "DBEdit1", "DBMemo2", "DBMemo3", "DBMemo4",
                                     "DBEdit2", "DBEdit3", "DBEdit4", "BitBtn1", "BitBtn2",
                                     "BitBtn3", "BitBtn4", "BitBtn5"}));

        QString focusedAtStart;
        // The steps run inside the program's event loop. They must end by closing the window,
        // which lets run() return the exit code.
        const int code = s->run([&] {
            // No widget has the application's focus until the window is active. A timeout only
            // warns here; focusedAtStart then stays empty unless the focus came after all, and the
            // comparison below fails.
            if (!QTest::qWaitForWindowActive(&s->form())) qWarning("Form2 never became active");
            if (QWidget* f = QApplication::focusWidget()) focusedAtStart = f->objectName();
            s->form().close();
        });
        QCOMPARE(code, 0);
        QCOMPARE(focusedAtStart, QStringLiteral("DBMemo1"));
    }

    void showsTheFirstQuestion() {
        QCOMPARE(s->text(QStringLiteral("DBMemo1")), QStringLiteral("Вопрос 1"));
        QCOMPARE(s->text(QStringLiteral("DBEdit1")), QStringLiteral("1"));
        // Answer n belongs to the boxes numbered n + 1, since DBMemo1 and DBEdit1 hold the
        // question. For n = 2, DBMemo3 shows "Ответ 1.2" and DBEdit3 its weight, 2.
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(s->text(QStringLiteral("DBMemo%1").arg(n + 1)),
                     QStringLiteral("Ответ 1.%1").arg(n));
            QCOMPARE(s->text(QStringLiteral("DBEdit%1").arg(n + 1)), QString::number(n));
        }
        // Filling the boxes from the record must not count as typing, which would begin an edit.
        QCOMPARE(s->mode(), zachet::db::DatasetState::Browse);
        QVERIFY(s->boxes().boxes.isEmpty());
    }
};

// QTEST_MAIN calls initMain() before it makes the QApplication, which is what lets the style be
// chosen in time.
QTEST_MAIN(ExaminerWindowTest)
#include "tst_examiner_window.moc"
