// The application frame: creation in order and hidden, creation handlers through the guard,
// the main window alone shown, its close ending the program, everything destroyed after, an
// error escaping start-up ending it with exit code 1 before any window is shown, and the
// windows' default font as the application's while the frame exists.
#include "database/error.h"
#include "memory_dataset.h"
#include "recording_presenter.h"
#include "ui/application.h"
#include "ui/application_title.h"
#include "ui/data_module.h"
#include "ui/fonts.h"

#include <QCloseEvent>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace zachet;
using testing::RecordingPresenter;

namespace {

// These fixtures are globals because the frame constructs the windows and the data module with no
// arguments, so a test has no other way to reach into them.
QStringList g_log;    // constructions, creation handlers and destructions, in order
QStringList g_shown;  // windows as they were shown
// Compared whole with a step's name: "create DM1" fails only that step, not "create DM1 (engine)".
// Empty, as init() leaves it, matches no step.
QString g_failIn;     // where the next failure is raised
std::shared_ptr<testing::MemoryTable> g_table;

// Logs before it may throw, so a failing step still appears in g_log. Which type is thrown depends
// on the step's name, because the frame words its box by the type of error.
void step(const QString& where) {
    g_log << where;
    if (where != g_failIn) return;
    // The comparison is case-sensitive: "Form4.FormCreate" and "DM1.DataModuleCreate" match, while
    // the constructors' "create Form4" does not.
    if (where.endsWith(QLatin1String("Create")))
        db::throwDatasetError(QStringLiteral("Table1"),
                              QString::fromLatin1(db::msg::kDatasetClosed));
    if (where == QLatin1String("create DM1 (engine)"))
        db::throwEngineError(QStringLiteral("Alias 'db' is not defined"));
    if (where == QLatin1String("create DM1 (view)"))
        db::throwDatasetError(QStringLiteral("Table1"), QStringLiteral("Field 'Nom' not found"));
    throw std::runtime_error("out of sorts");
}

class Window : public QWidget {
public:
    // The name has to be set before step() is called. If step() throws, the Window destructor does
    // not run and no "destroy" entry is logged.
    explicit Window(const QString& name) {
        setObjectName(name);
        step(QStringLiteral("create ") + name);
    }
    ~Window() override { g_log << QStringLiteral("destroy ") + objectName(); }
    bool refuseClose = false;

protected:
    void showEvent(QShowEvent*) override { g_shown << objectName(); }
    // An unaccepted close event leaves the window open; this is how a test makes the main window
    // refuse to go.
    void closeEvent(QCloseEvent* e) override { e->setAccepted(!refuseClose); }
};

class TForm4 : public Window {
public:
    TForm4() : Window(QStringLiteral("Form4")) {}
    void FormCreate() { step(QStringLiteral("Form4.FormCreate")); }
};

class TForm2 : public Window {
public:
    TForm2() : Window(QStringLiteral("Form2")) {}
    void FormCreate() { step(QStringLiteral("Form2.FormCreate")); }
};

class TDM1 : public ui::DataModule {
public:
    // The three steps stand at the same point of construction and differ only in the error each
    // can raise: a plain exception, an engine error or a dataset error. A throw here leaves the
    // object unfinished, so "destroy DM1" is not logged.
    TDM1() {
        setObjectName(QStringLiteral("DM1"));
        Table1 = new testing::MemoryDataset({{QStringLiteral("Name"), db::FieldType::Text, 10}},
                                            g_table, this);
        Table1->setObjectName(QStringLiteral("Table1"));
        step(QStringLiteral("create DM1"));
        step(QStringLiteral("create DM1 (engine)"));
        step(QStringLiteral("create DM1 (view)"));
    }
    ~TDM1() override { g_log << QStringLiteral("destroy DM1"); }
    void DataModuleCreate() { step(QStringLiteral("DM1.DataModuleCreate")); }
    testing::MemoryDataset* Table1;
};

// The frame fills these variables and sets them back to null when it destroys the objects. The
// tests check both, and the next test starts from null again.
TForm4* Form4 = nullptr;
TDM1* DM1 = nullptr;
TForm2* Form2 = nullptr;

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT
private slots:
    // The table is made anew for each test, data rows included, so neither a write nor a failure
    // set in one test reaches the next. The tests keep it through g_table and can inspect it after
    // the data module is gone.
    void init() {
        g_log.clear();
        g_shown.clear();
        g_failIn.clear();
        g_table = std::make_shared<testing::MemoryTable>();
        g_table->rows = {{QStringLiteral("stored")}};
        ui::setApplicationTitle(QStringLiteral("Тест"));
    }
    void cleanup() { ui::setApplicationTitle(QString()); }

    void createsHiddenInOrderAndShowsOnlyTheMainWindow() {
        RecordingPresenter boxes;
        ui::Application app;
        app.createForm(Form4);
        app.createDataModule(DM1);
        app.createForm(Form2);
        QCOMPARE(g_log, (QStringList{"create Form4", "Form4.FormCreate", "create DM1",
                                     "create DM1 (engine)", "create DM1 (view)",
                                     "DM1.DataModuleCreate", "create Form2", "Form2.FormCreate"}));
        QVERIFY(g_shown.isEmpty());
        QCOMPARE(app.mainWindow(), Form4);
        QVERIFY(Form4 && DM1 && Form2);

        QStringList shownAtStart;
        // Fires only once run() is processing events, so it sees what run() itself has shown
        // before the close begins.
        QTimer::singleShot(0, this, [&] {
            shownAtStart = g_shown;
            Form4->close();
        });
        // Drops the creation entries, so the comparison after run() sees destructions alone,
        // expected in reverse order of creation.
        g_log.clear();
        QCOMPARE(app.run(), 0);
        QCOMPARE(shownAtStart, QStringList{QStringLiteral("Form4")});
        QCOMPARE(g_log, (QStringList{"destroy Form2", "destroy DM1", "destroy Form4"}));
        QVERIFY(!Form4 && !DM1 && !Form2);
        QVERIFY(boxes.boxes.isEmpty());
    }

    void windowsDefaultFontIsTheApplicationsWhileTheFrameExists() {
        QFont before = QApplication::font();
        // A size unlike the frame's 11 pixels, so the last comparison can tell a restored font
        // from one left behind.
        before.setPixelSize(23);
        QApplication::setFont(before);
        {
            ui::Application app;
            QCOMPARE(QApplication::font(), ui::defaultWindowFont());
            QCOMPARE(QApplication::font().pixelSize(), 11);
            app.createForm(Form4);
            QCOMPARE(Form4->font(), ui::defaultWindowFont());
        }
        QCOMPARE(QApplication::font(), before);
    }

    // Qt by default ends the event loop when the last visible window is closed. Hiding Form4 and
    // closing Form2 creates just that case, and the loop must survive it.
    void onlyTheMainWindowsCloseEndsTheProgram() {
        ui::Application app;
        app.createForm(Form4);
        app.createForm(Form2);
        QTimer::singleShot(0, this, [&] {
            Form2->show();
            Form4->hide();
            Form2->close();  // the last visible window, but not the main one
            // The delay gives a wrongly requested quit time to take effect. In that case the inner
            // function would not run and "still running" would be missing from the log.
            QTimer::singleShot(20, this, [&] {
                g_log << QStringLiteral("still running");
                Form2->show();
                Form4->close();  // ends the program although Form2 is open
            });
        });
        QCOMPARE(app.run(), 0);
        QVERIFY(g_log.contains(QStringLiteral("still running")));
        QVERIFY(!Form4 && !Form2);
    }

    void aRefusedCloseDoesNotEndTheProgram() {
        ui::Application app;
        app.createForm(Form4);
        Form4->refuseClose = true;
        QTimer::singleShot(0, this, [&] {
            Form4->close();
            // Waits as above for a quit that must not come, then lifts the refusal; without the
            // second close run() would not return.
            QTimer::singleShot(20, this, [&] {
                g_log << QStringLiteral("still running");
                QVERIFY(Form4->isVisible());
                Form4->refuseClose = false;
                Form4->close();
            });
        });
        QCOMPARE(app.run(), 0);
        QVERIFY(g_log.contains(QStringLiteral("still running")));
    }

    void creationHandlerErrorIsShownAndStartUpGoesOn_data() {
        QTest::addColumn<QString>("failIn");
        QTest::newRow("data module") << "DM1.DataModuleCreate";
        QTest::newRow("window") << "Form4.FormCreate";
    }
    // Both rows fail with the same dataset error, so one expected text serves them. Form2 is
    // created last and shows that creation went on after the failure.
    void creationHandlerErrorIsShownAndStartUpGoesOn() {
        QFETCH(QString, failIn);
        g_failIn = failIn;
        RecordingPresenter boxes;
        ui::Application app;
        app.createForm(Form4);
        app.createDataModule(DM1);
        app.createForm(Form2);
        QVERIFY(!app.startFailed());
        QVERIFY(Form2);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().caption, QStringLiteral("Тест"));
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("Table1: Cannot perform this operation on a closed dataset."));
        QTimer::singleShot(0, this, [] { Form4->close(); });
        QCOMPARE(app.run(), 0);
        QCOMPARE(g_shown, QStringList{QStringLiteral("Form4")});
    }

    // The expected text is a prefix for the kind of error, the message, and a full stop: "out of
    // sorts" becomes "Exception: out of sorts."
    void errorEscapingStartUpIsFatal_data() {
        QTest::addColumn<QString>("failIn");
        QTest::addColumn<QString>("text");
        QTest::newRow("engine") << "create DM1 (engine)"
                                << "EngineError: Alias 'db' is not defined.";
        QTest::newRow("view") << "create DM1 (view)"
                              << "DatabaseError: Table1: Field 'Nom' not found.";
        QTest::newRow("other") << "create DM1"
                               << "Exception: out of sorts.";
    }
    void errorEscapingStartUpIsFatal() {
        QFETCH(QString, failIn);
        QFETCH(QString, text);
        g_failIn = failIn;
        RecordingPresenter boxes;
        ui::Application app;
        app.createForm(Form4);
        QVERIFY(!app.createDataModule(DM1));
        // After the failure the frame refuses further creation without calling the constructor,
        // which is why "create Form2" must be missing from the log.
        QVERIFY(!app.createForm(Form2));
        QVERIFY(app.startFailed());
        QVERIFY(!g_log.contains(QStringLiteral("create Form2")));
        QVERIFY(!DM1 && !Form2);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().caption, QStringLiteral("Application Error"));
        QCOMPARE(boxes.boxes.first().text, text);
        QCOMPARE(boxes.boxes.first().icon, ui::MessageIcon::Error);

        // With a failed start run() returns 1 and shows no window, yet it still destroys Form4,
        // which was created before the failure.
        QCOMPARE(app.run(), 1);
        QVERIFY(g_shown.isEmpty());
        QVERIFY(g_log.contains(QStringLiteral("destroy Form4")));
        QVERIFY(!Form4);
    }

    void endingDropsAChangeNotYetPosted() {
        ui::Application app;
        app.createForm(Form4);
        app.createDataModule(DM1);
        // The edit is made inside the running loop, so the program ends with the view still in
        // Edit and nothing posted. The write count and the stored value then show that ending did
        // not post it.
        QTimer::singleShot(0, this, [] {
            DM1->Table1->open();
            DM1->Table1->edit();
            DM1->Table1->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("changed"));
            Form4->close();
        });
        QCOMPARE(app.run(), 0);
        QCOMPARE(g_table->writes, 0);
        QCOMPARE(g_table->rows.first().first().toString(), QStringLiteral("stored"));
    }
};

// One QApplication serves the whole run, so each test builds its own ui::Application on it and
// calls run() again.
QTEST_MAIN(ApplicationTest)
#include "tst_application.moc"
