// The test program as its benchmarks drive it: built over the database under alias "db", with
// a candidate registered and question 1 shown, and answered one click at a time.
#pragma once

#include "programs/test/program.h"
#include "programs/test/unit2.h"
#include "programs/test/unit4.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace zachet::bench {

class RegisteredProgram {
public:
    RegisteredProgram() {
        testprogram::createProgram(m_app);
        using testprogram::Form4;
        Form4->show();
        // A candidate takes seconds to fill the window in: the idle moment after its first
        // paint, which builds the question pages, has passed before "Да" is pressed.
        const QDeadlineTimer limit(10000);
        while (!testprogram::Form2->pagesBuilt() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Form4->Edit1->setText(QStringLiteral("Замеров"));
        Form4->Edit4Enter();
        Form4->BitBtn1->click();
        QCoreApplication::processEvents();
    }

private:
    ui::Application m_app;
};

// Question n answered with its first answer, and the events that follow the click handled
// (the next page painted).
inline void answer(int n) {
    testprogram::Form2->SpeedButton(3 * (n - 1) + 1)->click();
    QCoreApplication::processEvents();
}

}  // namespace zachet::bench
