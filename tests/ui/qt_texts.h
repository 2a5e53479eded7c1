// What a user reads in Qt's own dialogs and menus, for the tests of the programs' language:
// the items of a context menu, the labels, buttons, tool tips and column headings of a file
// dialog, and the modal dialog a call opens.
#pragma once

#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

namespace zachet::testing {

// The items of the menu `widget` shows on a right click, without their accelerator marks and
// shortcuts, whether it shows the menu and returns at once or waits in the menu's own loop;
// the menu is closed again. Empty when no menu appeared.
QStringList contextMenuTexts(QWidget* widget);

// The texts of a file dialog drawn by Qt (not the platform's): its labels, buttons, the tool
// tips of its tool buttons and the headings of its file list, without accelerator marks.
QStringList fileDialogTexts(const QFileDialog& dialog);

// Calls `open`, which opens a modal dialog and waits in it; `read` gets the dialog from inside
// that wait, after which the dialog is rejected. False when no modal dialog appeared.
bool readModalDialog(const std::function<void()>& open, const std::function<void(QWidget*)>& read);

// The texts among `texts` that contain a Latin letter: an English text left untranslated.
QStringList latinTexts(const QStringList& texts);

// What is wrong with `texts` as the Russian texts of a dialog or menu that shows `expected`
// (among others): nothing read, a text with Latin letters, an expected text missing. Empty
// when nothing is.
QString notRussian(const QStringList& texts, const QStringList& expected);

}  // namespace zachet::testing
