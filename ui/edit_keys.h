// Which keystrokes change a bound control's text, and so begin Edit on its view first.
//
// Changes: a printable character, Backspace, Delete (with any modifier), Ctrl+V, Ctrl+X,
// Shift+Insert and the platform's paste and cut keys; in a multi-line control also Enter and
// Ctrl+Enter (and Shift+Enter). RestoresRecord: Esc. Everything else (arrows, Home, End, Tab,
// Ctrl+C, Ctrl+A, function keys ...) leaves the text as it is and begins nothing.
#pragma once

class QKeyEvent;

namespace zachet::ui {

enum class KeyEffect {
    None,
    Changes,
    RestoresRecord
};

KeyEffect keyEffect(const QKeyEvent& event, bool multiLine);

// Enter in a multi-line control, with or without Ctrl or Shift: the key that starts a new line.
bool isNewLineKey(const QKeyEvent& event);

}  // namespace zachet::ui
