// Qt's own texts in the examiner, on a system set to English: the file dialogs of the results
// sheet's preview, and the context menu of their file name edit, are Russian.
#include "examiner_session.h"
#include "qt_texts.h"
#include "report/preview_window.h"
#include "ui/classic_style.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace zachet;
using testing::ExaminerSession;
using testing::notRussian;

// Runs the examiner's print command for one file action at a time and collects what the resulting
// dialog shows. The print command blocks until the preview closes, so a timer set up beforehand
// finds the preview, opens the dialog, reads its texts and closes the preview. The collected texts
// are compared after control has returned to the test.
class ExaminerQtTextsTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private slots:
    // Set once before any session exists, so Russian texts cannot come from the default locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The action column is the object name looked up in the preview; accept is the label expected
    // on the confirming button, which differs between saving and loading.
    void previewFileDialogs_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("accept");
        QTest::newRow("save the sheet") << "actionSaveSheet"
                                        << "Сохранить ведомость"
                                        << "Сохранить";
        QTest::newRow("load a sheet") << "actionLoadSheet"
                                      << "Открыть ведомость"
                                      << "Открыть";
        QTest::newRow("save as PDF") << "actionSavePdf"
                                     << "Сохранить в PDF"
                                     << "Сохранить";
    }
    // "Печать ведомости", then the file command of the preview: its dialog as the teacher sees it.
    void previewFileDialogs() {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(QString, accept);
        ExaminerSession s;
        QVERIFY(s.show());

        // Filled by reference inside the timer's callback and checked at the end, because a
        // failing QVERIFY in a lambda would leave just the lambda, not the test.
        QString shownCaption;
        QStringList dialogTexts, menuTexts;
        bool previewSeen = false, dialogSeen = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* preview = qobject_cast<report::PreviewWindow*>(w);
                // A preview that is not visible yet is passed over, and the next tick, 10 ms
                // later, looks again.
                if (!preview || !preview->isVisible()) continue;
                // Stopped before the dialog opens: its modal loop keeps timers running, and
                // another tick would trigger the action a second time.
                poll.stop();
                previewSeen = true;
                dialogSeen = testing::readModalDialog(
                    [&] { preview->findChild<QAction*>(action)->trigger(); },
                    [&](QWidget* dialog) {
                        auto* files = qobject_cast<QFileDialog*>(dialog);
                        // Any other kind of dialog leaves the caption empty, so the comparison
                        // below fails.
                        if (!files) return;
                        shownCaption = files->windowTitle();
                        dialogTexts = testing::fileDialogTexts(*files);
                        // fileNameEdit is the object name Qt's own file dialog gives its name
                        // field.
                        menuTexts = testing::contextMenuTexts(
                            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")));
                    });
                // Closing the preview is what lets the print command below return.
                preview->close();
                return;
            }
        });
        // Must be running before the trigger, which blocks.
        poll.start();
        s.form().N6->trigger();  // returns when the preview has closed

        QVERIFY(previewSeen);
        QVERIFY(dialogSeen);
        QCOMPARE(shownCaption, caption);
        // An empty result means that nothing was wrong; otherwise it becomes the failure message.
        // For "load a sheet", for example, the expected button is "Открыть".
        QString wrong =
            notRussian(dialogTexts, {QStringLiteral("Имя файла:"), QStringLiteral("Типы файлов:"),
                                     accept, QStringLiteral("Отмена")});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        wrong = notRussian(menuTexts, {QStringLiteral("Копировать"), QStringLiteral("Вставить")});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_MAIN(ExaminerQtTextsTest)
#include "tst_examiner_qt_texts.moc"
