/*
 * Runs the examiner program inside the test process and drives its window with synthetic mouse and
 * key events. A constructor has the temporary database ready first; start() then builds the
 * application frame and the program's windows over it. Controls are looked up by name under the
 * global Form2, so one session at a time can exist, and restart() ends the old one before making
 * the next. The stored rows are read from the table files and not from the form, so tests can
 * compare what is shown with what was saved.
 */
#include "examiner_session.h"

#include "programs/examiner/program.h"
#include "report/preview_window.h"
#include "ui/data_edit.h"
#include "ui/data_memo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace zachet::testing {

ExaminerSession::ExaminerSession(int questions) : m_database(std::make_unique<TempDatabase>()) {
    // The questions go in before start(), so the program finds them when it opens its tables; with
    // 0 nothing is added.
    if (questions > 0) m_database->addQuestions(questions);
    start();
}

ExaminerSession::ExaminerSession(std::unique_ptr<TempDatabase> database)
    : m_database(std::move(database)) {
    start();
}

ExaminerSession::~ExaminerSession() {
    m_app.reset();  // closes DM1's views before the database directory goes
    m_database.reset();
}

bool ExaminerSession::restart(std::unique_ptr<ExaminerSession>& session, int questions) {
    // Assigning the new session straight away would construct it first and destroy the old one
    // afterwards, which would clear the instance variables the new one had just set.
    session.reset();
    session = std::make_unique<ExaminerSession>(questions);
    return session->started() && session->show();
}

bool ExaminerSession::restart(std::unique_ptr<ExaminerSession>& session,
                              std::unique_ptr<TempDatabase> database) {
    session.reset();
    session = std::make_unique<ExaminerSession>(std::move(database));
    return session->started() && session->show();
}

// Called from the constructor bodies, when m_boxes already exists, so boxes raised during the
// start can be recorded.
void ExaminerSession::start() {
    m_app = std::make_unique<ui::Application>();
    examiner::createProgram(*m_app);
}

bool ExaminerSession::show() {
    if (!examiner::Form2) return false;
    examiner::Form2->show();
    examiner::Form2->activateWindow();
    return QTest::qWaitForWindowActive(examiner::Form2);
}

void ExaminerSession::click(const QString& button) {
    auto* b = control<QPushButton>(button);
    // A wrong name is a mistake in the test itself, so it aborts the run instead of failing one
    // check.
    if (!b) qFatal("no button %s", qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

void ExaminerSession::type(const QString& name, const QString& text) {
    QWidget* w = control(name);
    if (!w) qFatal("no control %s", qPrintable(name));
    // QTest's own typing knows only ASCII; a Cyrillic letter comes as the key of that letter
    // carrying its text, as a keyboard with a Russian layout sends it, and a character outside
    // the Basic Multilingual Plane (an emoji) as one key carrying both halves of its pair.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            QTest::keyClick(w, char(c));
            continue;
        }
        // The key code is the capital letter's, while the event's text keeps the case: "я" is sent
        // as the key of "Я" carrying "я".
        const auto code = Qt::Key(QChar::toUpper(c));
        const QString one = QString::fromUcs4(&c, 1);
        QTest::sendKeyEvent(QTest::Press, w, code, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, code, one, Qt::NoModifier);
    }
}

void ExaminerSession::key(const QString& name, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* w = control(name);
    if (!w) qFatal("no control %s", qPrintable(name));
    QTest::keyClick(w, key, modifiers);
}

QString ExaminerSession::text(const QString& name) const {
    if (auto* memo = control<QPlainTextEdit>(name)) return memo->toPlainText();
    if (auto* edit = control<QLineEdit>(name)) return edit->text();
    qFatal("no text control %s", qPrintable(name));
}

int ExaminerSession::run(const std::function<void()>& whileRunning) {
    // The zero timer fires once run() below processes events, and having m_app as its context
    // cancels it if the application goes first.
    QTimer::singleShot(0, m_app.get(), whileRunning);
    return m_app->run();
}

// The command blocks in the preview's own event loop, so the work on the preview has to come from
// a timer that fires inside that loop.
bool ExaminerSession::withPreview(QAction* command,
                                  const std::function<void(report::PreviewWindow&)>& whileOpen) {
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<report::PreviewWindow*>(w);
            if (!window || !window->isVisible()) continue;
            // Stopped before whileOpen runs: if that processes events, another tick would find the
            // same window and enter it again.
            poll.stop();
            opened = true;
            if (whileOpen) whileOpen(*window);
            window->close();
            return;
        }
    });
    poll.start();
    command->trigger();  // returns when the preview has closed
    return opened;
}

QStringList ExaminerSession::storedQuestions() const {
    QStringList rows;
    // In SQL, joining with NULL gives NULL, so without ifnull one empty field would blank the
    // entire line. Null and empty text therefore look the same here.
    const QString sql = QStringLiteral(
        "SELECT Id || '|' || ifnull(Nom, '') || '|' || ifnull(Q, '') || '|' || ifnull(Ans1, '') || "
        "'|' || "
        "ifnull(B1, '') || '|' || ifnull(Ans2, '') || '|' || ifnull(B2, '') || '|' || ifnull(Ans3, "
        "'') || '|' || "
        "ifnull(B3, '') FROM que ORDER BY Id");
    for (const QVariant& v : m_database->column(QStringLiteral("que.db"), sql))
        rows << v.toString();
    return rows;
}

int ExaminerSession::journalRowCount() const {
    return m_database
        ->scalar(QStringLiteral("test.db"), QStringLiteral("SELECT count(*) FROM test"))
        .toInt();
}

}  // namespace zachet::testing
