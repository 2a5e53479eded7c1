#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtDebug>

namespace zachet::ui {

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
    return translator;
}

}  // namespace zachet::ui
