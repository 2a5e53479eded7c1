// The boxes the programs show: the standard error box, the information dialog and the fatal
// start-up box. Each goes through MessagePresenter::current(), so a test sees what would have
// been shown instead of waiting on it.
#pragma once

#include <QString>

namespace zachet::ui {

// `message` with a full stop appended when its last character's code is above that of the
// full stop itself (U+002E): "…mode" gets one, "…удалены!" and "….." do not. The empty text
// stays empty.
QString withFullStop(const QString& message);

// The standard error box: the program's title as caption, the error icon, one OK button, and
// the message under the full-stop rule. Returns when the box is closed.
void showErrorMessage(const QString& message);

// The information dialog: `caption`, the information icon, `text` as it stands, one "OK".
void showInformation(const QString& caption, const QString& text);

// The box for an error that escaped start-up: caption "Application Error", the error icon, the
// error's kind (such as "EngineError", or "Exception") and its message.
void showFatalStartupError(const QString& kind, const QString& message);

}  // namespace zachet::ui
