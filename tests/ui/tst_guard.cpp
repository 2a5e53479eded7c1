// The guard: a handler stops at the failing step, what it did stays done, the message goes to
// the standard error box and the program goes on.
#include "database/error.h"
#include "recording_presenter.h"
#include "ui/application_title.h"
#include "ui/guard.h"

#include <QTest>
#include <stdexcept>

using namespace zachet;
using testing::RecordingPresenter;

namespace {

// Fires signals at handlers that throw and checks what the guard leaves behind: the steps already
// logged, the message box shown and a connection that still works. Sender supplies the signals,
// and Handlers logs its progress in steps and throws as its failure field says. A
// RecordingPresenter collects the boxes, so a test creates it before anything can throw. The
// program title is shared state, set before each test and cleared after it, because the captions
// depend on it.
class Sender : public QObject {
    Q_OBJECT
signals:
    void fired();
    void firedWith(int value, const QString& text);
};

enum class Failure {
    None,
    Dataset,
    Field,
    Engine,
    Standard,
    Other
};

class Handlers : public QObject {
    Q_OBJECT
public:
    QStringList steps;
    // Read at each call, so a test can change it between two signals without connecting again.
    Failure failure = Failure::None;

    // The failing call stands between two log entries, so steps tells where the handler stopped:
    // "first" alone after an exception, "first" and "second" after a full run.
    void Button1Click() {
        steps << QStringLiteral("first");
        fail();
        steps << QStringLiteral("second");
    }
    void Edit1Change(int value, const QString& text) {
        steps << QStringLiteral("%1 %2").arg(value).arg(text);
        fail();
    }

private:
    // Throws the kind of error chosen by failure, or returns for None. The cases need no break
    // because each one leaves by return or by exception.
    void fail() const {
        switch (failure) {
            case Failure::None: return;
            case Failure::Dataset:
                db::throwDatasetError(QStringLiteral("Table1"),
                                      QString::fromLatin1(db::msg::kNotEditing));
            case Failure::Field:
                db::throwFieldError(
                    QString::fromLatin1(db::msg::kInvalidFieldValue).arg(QStringLiteral("Q7")));
            case Failure::Engine:
                db::throwEngineError(QStringLiteral("Record locked by another user"));
            case Failure::Standard: throw std::runtime_error("bad alloc of sorts");
            // An int is not a std::exception, so only a catch-all handler can stop it.
            case Failure::Other: throw 42;
        }
    }
};

}  // namespace

class GuardTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ui::setApplicationTitle(QStringLiteral("Examiner")); }
    void cleanup() { ui::setApplicationTitle(QString()); }

    void handlerStopsAtTheFailingStep_data() {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("view") << Failure::Dataset << "Table1: Dataset not in edit or insert mode.";
        // The message ends in an apostrophe, so no full stop is added, unlike in the other rows.
        QTest::newRow("field") << Failure::Field << "Invalid value for field 'Q7'";
        QTest::newRow("engine") << Failure::Engine << "Record locked by another user.";
        QTest::newRow("std::exception") << Failure::Standard << "bad alloc of sorts.";
        // A thrown int carries no text, so the box shows a fixed one.
        QTest::newRow("anything else") << Failure::Other << "Unknown exception.";
    }
    void handlerStopsAtTheFailingStep() {
        QFETCH(Failure, failure);
        QFETCH(QString, shown);
        RecordingPresenter boxes;
        Sender sender;
        Handlers handlers;
        handlers.failure = failure;
        ui::connectHandler(&sender, &Sender::fired, &handlers, &Handlers::Button1Click);

        emit sender.fired();
        QCOMPARE(handlers.steps, QStringList{QStringLiteral("first")});
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().caption, QStringLiteral("Examiner"));
        QCOMPARE(boxes.boxes.first().text, shown);
        QCOMPARE(boxes.boxes.first().icon, ui::MessageIcon::Error);

        // The program goes on: the next event runs the handler again.
        handlers.failure = Failure::None;
        // Same connection, no failure: this run adds two steps to the one left by the failed run,
        // making three, and the box count stays at one.
        emit sender.fired();
        QCOMPARE(handlers.steps.size(), 3);
        QCOMPARE(boxes.boxes.size(), 1);
    }

    void handlerTakesTheSignalsArgumentsWhenItCan() {
        RecordingPresenter boxes;
        Sender sender;
        Handlers handlers;
        ui::connectHandler(&sender, &Sender::firedWith, &handlers, &Handlers::Edit1Change);
        // Button1Click takes no arguments, so the signal's two are dropped. Slots run in the order
        // they were connected, which is why "7 seven" comes before "first".
        ui::connectHandler(&sender, &Sender::firedWith, &handlers, &Handlers::Button1Click);
        emit sender.firedWith(7, QStringLiteral("seven"));
        QCOMPARE(handlers.steps, (QStringList{"7 seven", "first", "second"}));
        QVERIFY(boxes.boxes.isEmpty());
    }

    void callableHandler() {
        RecordingPresenter boxes;
        Sender sender;
        Handlers handlers;
        int ran = 0;
        ui::connectHandler(&sender, &Sender::fired, &handlers, [&ran] {
            ++ran;
            db::throwEngineError(QStringLiteral("no"));
        });
        emit sender.fired();
        QCOMPARE(ran, 1);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("no.")});
    }

    void connectionEndsWithTheReceiver() {
        Sender sender;
        int runs = 0;
        // On the heap, so that the test can destroy the receiver while the sender lives on.
        auto* receiver = new Handlers;
        const QMetaObject::Connection connection =
            ui::connectHandler(&sender, &Sender::fired, receiver, [&runs] { ++runs; });
        emit sender.fired();
        QCOMPARE(runs, 1);
        delete receiver;
        QVERIFY(!connection);  // ended with its receiver
        emit sender.fired();
        QCOMPARE(runs, 1);
    }

    void runGuardedTellsWhetherTheHandlerFinished() {
        RecordingPresenter boxes;
        // True means the handler ran to its end, false that an exception was caught. Only the
        // second call shows a box, hence the count of one.
        QVERIFY(ui::runGuarded([] {}));
        QVERIFY(!ui::runGuarded([] { throw std::logic_error("x"); }));
        QCOMPARE(boxes.boxes.size(), 1);
    }
};

QTEST_GUILESS_MAIN(GuardTest)
#include "tst_guard.moc"
