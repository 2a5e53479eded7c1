#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtDebug>

namespace zachet::ui {

namespace {

// The texts of Qt 6's QAbstractFileIconProvider, which Qt 6.4's qtbase_ru.qm does not have
// yet (in Qt 5 they belonged to QFileIconProvider): the "Type" column of a file dialog would
// call every folder "Folder".
class FileTypeTexts final : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        static const QHash<QByteArray, QString> texts{
            {"Folder", QStringLiteral("Папка")},    {"File", QStringLiteral("Файл")},
            {"%1 File", QStringLiteral("Файл %1")}, {"Drive", QStringLiteral("Диск")},
            {"Shortcut", QStringLiteral("Ярлык")},  {"Unknown", QStringLiteral("Неизвестно")},
        };
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        return texts.value(QByteArray(sourceText));
    }
};

}  // namespace

QTranslator* installQtTranslation(QObject* owner) {
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(owner);
    if (!translator->load(QStringLiteral("qtbase_ru"), directory) ||
        !QCoreApplication::installTranslator(translator)) {
        qWarning().noquote() << "Qt's Russian translation qtbase_ru.qm was not found in"
                             << directory << "- Qt's own dialogs and menus stay in English";
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(new FileTypeTexts(translator));
    return translator;
}

}  // namespace zachet::ui
