// Where the programs' message boxes go.
//
// Every box a program shows (the standard error box, the information dialog, the fatal
// start-up box, a report's own notices) is one MessageRequest handed to the current presenter.
// The default presenter shows a modal QMessageBox. Tests install one that records the requests
// and returns at once, so no test ever waits on a modal box; when the environment variable
// ZACHET_MESSAGE_BOXES is "print", the default presenter prints each box on stderr instead of
// showing it, so a test can run a real executable without hanging.
#pragma once

#include <QString>
#include <QStringList>

namespace zachet::ui {

enum class MessageIcon {
    Error,
    Information,
    Warning
};

struct MessageRequest {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::Error;
    QStringList buttons{QStringLiteral("OK")};
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Shows the box and returns when it is closed.
    virtual void present(const MessageRequest& request) = 0;

    // The presenter in use; the default one unless another was installed.
    static MessagePresenter& current();
    // Installs `presenter` (not owned) in place of the current one; nullptr restores the
    // default. Returns the one that was in use.
    static MessagePresenter* install(MessagePresenter* presenter);
};

}  // namespace zachet::ui
