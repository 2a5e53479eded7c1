// Qt's own texts in the test program, on a system set to English: the context menus of the
// registration window's edits and date picker, and a file dialog over its window, are Russian.
#include "qt_texts.h"
#include "test_session.h"
#include "ui/classic_style.h"

#include <QFileDialog>
#include <QTest>

using namespace zachet;
using testing::notRussian;
using testing::TestSession;

class TestProgramQtTextsTest : public QObject {
    Q_OBJECT
public:
    // The style the programs choose before their QApplication is made.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void registrationMenus_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("expected");
        const QStringList edit{QStringLiteral("Отменить действие"), QStringLiteral("Вырезать"),
                               QStringLiteral("Копировать"), QStringLiteral("Вставить"),
                               QStringLiteral("Выделить всё")};
        for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"})
            QTest::newRow(name) << name << edit;
        QTest::newRow("DateTimePicker1")
            << "DateTimePicker1"
            << QStringList{QStringLiteral("Копировать"), QStringLiteral("Шаг вверх"),
                           QStringLiteral("Шаг вниз")};
    }
    void registrationMenus() {
        QFETCH(QString, control);
        QFETCH(QStringList, expected);
        TestSession s;
        QVERIFY(s.activate());
        auto* widget = s.form4().findChild<QWidget*>(control);
        QVERIFY(widget);
        const QString wrong = notRussian(testing::contextMenuTexts(widget), expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void fileDialog() {
        TestSession s;
        QFileDialog dialog(&s.form4(), QStringLiteral("Открыть"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QString wrong =
            notRussian(testing::fileDialogTexts(dialog),
                       {QStringLiteral("Перейти к:"), QStringLiteral("Имя файла:"),
                        QStringLiteral("Открыть"), QStringLiteral("Отмена")});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_MAIN(TestProgramQtTextsTest)
#include "tst_test_qt_texts.moc"
