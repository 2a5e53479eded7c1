// Qt's own texts while the application frame exists: a file dialog drawn by Qt and the context
// menus of a text box and a date box are Russian on a system whose locale is English, and
// English again once the frame is gone.
#include "qt_texts.h"
#include "ui/application.h"

#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace zachet;
using testing::contextMenuTexts;
using testing::fileDialogTexts;
using testing::latinTexts;
using testing::notRussian;

namespace {

enum class Surface {
    FileDialog,
    FolderType,
    LineEditMenu,
    DateEditMenu
};

// The texts `surface` shows, read off a widget made for the purpose.
QStringList textsOf(Surface surface) {
    switch (surface) {
        case Surface::FileDialog: {
            QFileDialog dialog(nullptr, QStringLiteral("Сохранить в PDF"));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            return fileDialogTexts(dialog);
        }
        case Surface::FolderType:  // the "Type" column of a file dialog's list
            return {QFileIconProvider().type(QFileInfo(QDir::tempPath()))};
        case Surface::LineEditMenu: {
            QLineEdit edit(QStringLiteral("Иванов"));
            edit.show();
            return contextMenuTexts(&edit);
        }
        case Surface::DateEditMenu: {
            QDateEdit edit(QDate(2024, 5, 15));
            edit.show();
            return contextMenuTexts(&edit);
        }
    }
    return {};
}

}  // namespace

Q_DECLARE_METATYPE(Surface)

class QtTranslationTest : public QObject {
    Q_OBJECT
private slots:
    // The machine the tests run on may be set to any language; this one is English.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void qtTextsAreRussianWhileTheFrameExists_data() {
        QTest::addColumn<Surface>("surface");
        QTest::addColumn<QStringList>(
            "expected");  // some of the texts, as Qt's translation has them
        QTest::newRow("file dialog")
            << Surface::FileDialog
            << QStringList{QStringLiteral("Имя файла:"), QStringLiteral("Отмена"),
                           QStringLiteral("Сохранить")};
        QTest::newRow("file dialog: a folder's type")
            << Surface::FolderType << QStringList{QStringLiteral("Папка")};
        QTest::newRow("text box menu")
            << Surface::LineEditMenu
            << QStringList{QStringLiteral("Вырезать"), QStringLiteral("Копировать"),
                           QStringLiteral("Вставить"), QStringLiteral("Выделить всё")};
        QTest::newRow("date box menu")
            << Surface::DateEditMenu
            << QStringList{QStringLiteral("Копировать"), QStringLiteral("Шаг вверх"),
                           QStringLiteral("Шаг вниз")};
    }
    void qtTextsAreRussianWhileTheFrameExists() {
        QFETCH(Surface, surface);
        QFETCH(QStringList, expected);
        QStringList texts;
        {
            ui::Application frame;
            texts = textsOf(surface);
        }
        const QString wrong = notRussian(texts, expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        // Without the frame the same texts are English again: they were read as shown.
        QVERIFY(!latinTexts(textsOf(surface)).isEmpty());
    }
};

QTEST_MAIN(QtTranslationTest)
#include "tst_qt_translation.moc"
