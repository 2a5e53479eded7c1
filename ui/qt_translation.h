// Qt's own texts in Russian: the labels and buttons of file, print and page set-up dialogs, the
// edit menus of text boxes and spin boxes. The user interface is Russian on every system, so
// Qt's translation (qtbase_ru.qm, from Qt's translations directory) is loaded whatever the
// system's locale says. The few texts that file lacks are supplied here.
#pragma once

class QObject;
class QTranslator;

namespace zachet::ui {

// Installs Qt's Russian translation in the application, owned by `owner`: it is uninstalled
// when `owner` is destroyed. When the file is missing or unreadable, Qt's texts stay English;
// a warning names the file and nullptr is returned.
QTranslator* installQtTranslation(QObject* owner);

}  // namespace zachet::ui
