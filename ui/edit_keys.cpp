#include "ui/edit_keys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace zachet::ui {
namespace {

Qt::KeyboardModifiers significant(const QKeyEvent& e) {
    return e.modifiers() &
           (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool isPrintable(const QKeyEvent& e) {
    const Qt::KeyboardModifiers mods = significant(e);
    // Ctrl or Alt with a key is a command (Alt+letter opens a menu); Ctrl+Alt together is how
    // some layouts type a character.
    if (bool(mods & Qt::ControlModifier) != bool(mods & Qt::AltModifier)) return false;
    if (mods & Qt::MetaModifier) return false;
    // The first character, not its first UTF-16 unit: an emoji is printable, half of it is not.
    const QList<uint> text = e.text().toUcs4();
    return !text.isEmpty() && QChar::isPrint(char32_t(text.first()));
}

bool isPasteOrCut(const QKeyEvent& e) {
    const Qt::KeyboardModifiers mods = significant(e);
    if (mods == Qt::ControlModifier && (e.key() == Qt::Key_V || e.key() == Qt::Key_X)) return true;
    if (mods == Qt::ShiftModifier && e.key() == Qt::Key_Insert) return true;
    return e.matches(QKeySequence::Paste) || e.matches(QKeySequence::Cut);
}

}  // namespace

bool isNewLineKey(const QKeyEvent& e) {
    if (e.key() != Qt::Key_Return && e.key() != Qt::Key_Enter) return false;
    const Qt::KeyboardModifiers mods = significant(e);
    return mods == Qt::NoModifier || mods == Qt::ControlModifier || mods == Qt::ShiftModifier;
}

KeyEffect keyEffect(const QKeyEvent& e, bool multiLine) {
    if (e.key() == Qt::Key_Escape && significant(e) == Qt::NoModifier)
        return KeyEffect::RestoresRecord;
    if (e.key() == Qt::Key_Backspace || e.key() == Qt::Key_Delete) return KeyEffect::Changes;
    if (isPasteOrCut(e)) return KeyEffect::Changes;
    if (multiLine && isNewLineKey(e)) return KeyEffect::Changes;
    if (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter || e.key() == Qt::Key_Tab ||
        e.key() == Qt::Key_Backtab)
        return KeyEffect::None;
    return isPrintable(e) ? KeyEffect::Changes : KeyEffect::None;
}

}  // namespace zachet::ui
