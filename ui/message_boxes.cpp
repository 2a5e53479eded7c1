/*
 * Each box becomes one MessageRequest for the current presenter, with the request's default single
 * OK button; only the error texts pass through withFullStop.
 */
#include "ui/message_boxes.h"

#include "ui/application_title.h"
#include "ui/message_presenter.h"

namespace zachet::ui {

QString withFullStop(const QString& message) {
    // The emptiness test comes first because back() needs a character. A closing space (U+0020)
    // also prevents the stop, while "?" (U+003F) gets one.
    if (message.isEmpty() || message.back().unicode() <= u'.') return message;
    return message + u'.';
}

void showErrorMessage(const QString& message) {
    MessagePresenter::current().present(
        {applicationTitle(), withFullStop(message), MessageIcon::Error});
}

void showInformation(const QString& caption, const QString& text) {
    MessagePresenter::current().present({caption, text, MessageIcon::Information});
}

void showFatalStartupError(const QString& kind, const QString& message) {
    MessagePresenter::current().present({QStringLiteral("Application Error"),
                                         QStringLiteral("%1: %2").arg(kind, withFullStop(message)),
                                         MessageIcon::Error});
}

}  // namespace zachet::ui
