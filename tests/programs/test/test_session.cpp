/*
 * Drives the program's own windows inside the test process with simulated mouse clicks and reads
 * the results back from the database. Both constructors end in start(), which creates the windows
 * through createProgram and shows Form4. The input methods then press controls on Form4, Form2 and
 * Form5, and a candidate has to be filled in before "Да" can be clicked. stored() and rowCount()
 * go past the windows and query test.db itself, so they tell what was really written.
 */
#include "test_session.h"

#include "programs/test/program.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace zachet::testing {

// qobject_cast gives null for a widget of another class and for a null pointer, so both fall
// through to the empty binding.
Binding bindingOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const ui::DataLabel*>(control))
        return {label->dataField(), label->dataSource()};
    if (const auto* edit = qobject_cast<const ui::DataEdit*>(control))
        return {edit->dataField(), edit->dataSource()};
    if (const auto* block = qobject_cast<const ui::DataTextBlock*>(control))
        return {block->dataField(), block->dataSource()};
    return {};
}

TestSession::TestSession(int questions) : m_database(std::make_unique<TempDatabase>()) {
    if (questions > 0) m_database->addQuestions(questions);
    start();
}

TestSession::TestSession(std::unique_ptr<TempDatabase> database) : m_database(std::move(database)) {
    start();
}

// The interval belongs to the whole QApplication, so it is put back for the next session in the
// same process.
TestSession::~TestSession() {
    m_app.reset();  // closes DM1's views before the database directory goes
    m_database.reset();
    QApplication::setDoubleClickInterval(m_previousDoubleClickInterval);
}

void TestSession::start() {
    m_previousDoubleClickInterval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(0);
    m_app = std::make_unique<ui::Application>();
    testprogram::createProgram(*m_app);
    if (testprogram::Form4 && !m_app->startFailed()) testprogram::Form4->show();
}

bool TestSession::activate() {
    form4().activateWindow();
    return QTest::qWaitForWindowActive(&form4());
}

void TestSession::fill(const Candidate& candidate) {
    if (!form4().isActiveWindow() && !activate()) qFatal("Form4 does not become the active window");
    const std::pair<QLineEdit*, QString> edits[] = {{form4().Edit1, candidate.fam},
                                                    {form4().Edit2, candidate.im},
                                                    {form4().Edit3, candidate.otch},
                                                    {form4().Edit4, candidate.grupp}};
    // The click moves the focus and setText then replaces the whole text. Edit4 has to stay last,
    // because its gaining the focus enables BitBtn1.
    for (const auto& [edit, text] : edits) {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->setText(text);
    }
}

void TestSession::clickYes() { QTest::mouseClick(form4().BitBtn1, Qt::LeftButton); }

void TestSession::registerCandidate(const Candidate& candidate) {
    fill(candidate);
    clickYes();
}

void TestSession::answer(int n, int a) {
    QToolButton* button = form2().SpeedButton(testprogram::answerControlNumber(n, a));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestSession::answerAll(int from, int to, int a) {
    for (int n = from; n <= to; ++n) answer(n, a);
}

void TestSession::clickResult() { QTest::mouseClick(form5().SpeedButton1, Qt::LeftButton); }

void TestSession::clickFinish() { QTest::mouseClick(form5().SpeedButton152, Qt::LeftButton); }

QList<int> TestSession::shownTabs() const {
    QList<int> tabs;
    for (int i = 0; i < form2().PageControl1->count(); ++i)
        if (form2().PageControl1->isTabVisible(i)) tabs << i + 1;
    return tabs;
}

// isVisibleTo asks whether the page would show if Form2 did, so the answer is right even while
// Form2 is still hidden.
int TestSession::currentPage() const {
    for (int n = 1; n <= db::kQuestionCount; ++n)
        if (form2().TabSheet(n)->isVisibleTo(&form2())) return n;
    return 0;
}

// The zero timer can fire only inside a running event loop. If a window is still open, it fires at
// once, sets looped and quits, and the result is false. If run() returns without looping, looped
// stays false and the exit code decides.
bool TestSession::ended() {
    bool looped = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&looped] {
        looped = true;
        QCoreApplication::quit();
    });
    watchdog.start(0);
    const int code = m_app->run();
    return !looped && code == 0;
}

QVariantList TestSession::stored(const QString& column) const {
    return m_database->column(QStringLiteral("test.db"),
                              QStringLiteral("SELECT \"%1\" FROM test ORDER BY Id").arg(column));
}

qint64 TestSession::rowCount() const {
    return m_database
        ->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT COUNT(*) FROM test"))
        .toLongLong();
}

}  // namespace zachet::testing
