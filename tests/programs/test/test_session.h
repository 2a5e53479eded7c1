// The test program as its main block builds it, over a temporary database, for the tests that
// drive its windows in this process.
//
// A session makes the database (TempDatabase: the three tables and the alias db, or one the
// caller prepared), records every message box instead of showing it, and creates Form4, DM1,
// Form2 and Form5 through the application frame exactly as main() does; then it shows Form4
// as the event loop's start would. It never runs the event loop on its own; ended() runs it
// just long enough to see whether the program has already ended. Answers count at once:
// the double-click interval is 0 for the session's lifetime (the double-click test sets its
// own).
#pragma once

#include "database/database.h"
#include "programs/test/unit1.h"
#include "programs/test/unit2.h"
#include "programs/test/unit4.h"
#include "programs/test/unit5.h"
#include "recording_presenter.h"
#include "tests/support/temp_database.h"
#include "ui/application.h"

#include <QString>
#include <memory>

namespace zachet::testing {

struct Candidate {
    QString fam = QStringLiteral("Иванов");
    QString im = QStringLiteral("Иван");
    QString otch = QStringLiteral("Иванович");
    QString grupp = QStringLiteral("101");
};

// What a data-aware label, edit or text block is bound to; an empty field and no source for other widgets.
struct Binding {
    QString field;
    const ui::DataSource* source = nullptr;
    bool operator==(const Binding&) const = default;
};
Binding bindingOf(const QWidget* control);

class TestSession {
public:
    // `questions` rows (weights 1, 2, 3) in the question bank before the program starts.
    explicit TestSession(int questions = db::kQuestionCount);
    // Starts the program on `database`, which the caller has filled (or left without tables).
    explicit TestSession(std::unique_ptr<TempDatabase> database);
    ~TestSession();

    TempDatabase& database() { return *m_database; }
    RecordingPresenter& boxes() { return m_boxes; }
    ui::Application& app() { return *m_app; }

    testprogram::TForm4& form4() const { return *testprogram::Form4; }
    // The test window as the candidate first sees it: with its pages, which the program
    // builds once the registration window shows.
    testprogram::TForm2& form2() const {
        testprogram::Form2->buildPages();
        return *testprogram::Form2;
    }
    testprogram::TForm5& form5() const { return *testprogram::Form5; }
    testprogram::TDM1& dm1() const { return *testprogram::DM1; }
    db::Table& table1() const { return *testprogram::DM1->Table1; }

    // Makes Form4 the active window, so that focus moves as it does for a user.
    bool activate();
    // Activates Form4 and types the candidate into Edit1..Edit4 (the focus ends in Edit4,
    // which enables "Да").
    void fill(const Candidate& candidate);
    void clickYes();
    // fill() and "Да".
    void registerCandidate(const Candidate& candidate = {});
    // Presses answer `a` (1..3) of page `n` with the mouse.
    void answer(int n, int a);
    // Answers questions from..to with answer `a`.
    void answerAll(int from, int to, int a);
    void clickResult();
    void clickFinish();

    // The 1-based numbers of the pages whose tabs are shown, in order.
    QList<int> shownTabs() const;
    // The page shown, 1..50, or 0 when none is.
    int currentPage() const;

    // True when the program has ended: the main window closed, so the frame's run() returns
    // at once without running the event loop. Afterwards everything is destroyed.
    bool ended();

    // One column of the candidate rows, in Id order, read from the file.
    QVariantList stored(const QString& column) const;
    qint64 rowCount() const;

private:
    void start();

    std::unique_ptr<TempDatabase> m_database;
    RecordingPresenter m_boxes;
    std::unique_ptr<ui::Application> m_app;
    int m_previousDoubleClickInterval;
};

}  // namespace zachet::testing
