// The examiner program as its main block builds it, over a temporary database, for the tests
// that drive its window in this process.
//
// A session makes the database (TempDatabase: the three tables and the alias db), records
// every message box instead of showing it, and creates Form2, DM1 and QR3 through the
// application frame exactly as main() does. It does not run the event loop unless run() is
// called; either way, everything it created is destroyed with it.
#pragma once

#include "programs/examiner/unit2.h"
#include "programs/examiner/unit4.h"
#include "recording_presenter.h"
#include "tests/support/temp_database.h"
#include "ui/application.h"

#include <QAction>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zachet::report {
class PreviewWindow;
}

namespace zachet::testing {

class ExaminerSession {
public:
    // The engine's refusal to empty the results journal while another view or program holds
    // it open, as its box says it.
    static inline const QString kJournalInUse =
        QStringLiteral("Table 'test.DB' is open in another program or view and cannot be emptied.");

    // `questions` rows are put into the question bank before the program starts.
    explicit ExaminerSession(int questions = 3);
    // Starts the program on `database`, which the caller has filled (or left without tables).
    explicit ExaminerSession(std::unique_ptr<TempDatabase> database);
    ~ExaminerSession();

    // Ends the program in `session` (if any), then starts a new one and shows its window.
    // One program at a time: ending a session clears the instance variables Form2, DM1 and
    // QR3. True when the new one started and its window became active. End the earlier
    // session before making `database`: a TempDatabase's end puts the engine configuration
    // back to what it was before that database was made.
    static bool restart(std::unique_ptr<ExaminerSession>& session, int questions = 3);
    static bool restart(std::unique_ptr<ExaminerSession>& session,
                        std::unique_ptr<TempDatabase> database);

    TempDatabase& database() { return *m_database; }
    RecordingPresenter& boxes() { return m_boxes; }
    ui::Application& app() { return *m_app; }
    bool started() const { return examiner::Form2 && examiner::DM1; }

    examiner::TForm2& form() const { return *examiner::Form2; }
    db::Table& table1() const { return *examiner::DM1->Table1; }
    db::DatasetState mode() const { return table1().state(); }

    // The control of Form2 with this objectName, or nullptr.
    template <class T = QWidget>
    T* control(const QString& name) const {
        return examiner::Form2 ? examiner::Form2->findChild<T*>(name) : nullptr;
    }

    // Shows Form2 and waits until it is the active window, so that focus moves as for a user.
    bool show();
    // Presses the named button with the mouse.
    void click(const QString& button);
    // Types `text` into the named control, key by key.
    void type(const QString& control, const QString& text);
    // Presses one key in the named control.
    void key(const QString& control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // What the named data-aware control shows.
    QString text(const QString& control) const;

    // Runs the program as main() does: shows Form2 and processes events until it closes;
    // `whileRunning` is called once the loop runs (it should close the window). Returns the
    // exit code.
    int run(const std::function<void()>& whileRunning);

    // Triggers `command`, which opens a report's preview and returns when it closes; once the
    // preview is up, runs `whileOpen` on it and closes it. False when no preview opened.
    bool withPreview(QAction* command,
                     const std::function<void(report::PreviewWindow&)>& whileOpen);

    // Every question as stored: one line per row, "Id|Nom|Q|Ans1|B1|Ans2|B2|Ans3|B3".
    QStringList storedQuestions() const;
    // The rows of the results journal as stored.
    int journalRowCount() const;

private:
    void start();

    std::unique_ptr<TempDatabase> m_database;
    RecordingPresenter m_boxes;
    std::unique_ptr<ui::Application> m_app;
};

}  // namespace zachet::testing
