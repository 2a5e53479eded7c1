// The default presenter and the slot that holds the current one.
//
// The default shows a modal QMessageBox with exactly the caller's caption, text and buttons.
// With ZACHET_MESSAGE_BOXES=print it writes "[caption] text" to stderr instead and returns at
// once, so that a real executable can be run by a test without anyone to press OK.
#include "ui/message_presenter.h"

#include <QMessageBox>
#include <cstdio>

namespace zachet::ui {
namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Warning: return QMessageBox::Warning;
    }
    return QMessageBox::NoIcon;
}

bool printsBoxes() { return qgetenv("ZACHET_MESSAGE_BOXES") == "print"; }

class DefaultPresenter final : public MessagePresenter {
public:
    void present(const MessageRequest& request) override {
        if (printsBoxes()) {
            const QByteArray line =
                QStringLiteral("[%1] %2\n").arg(request.caption, request.text).toUtf8();
            std::fputs(line.constData(), stderr);
            std::fflush(stderr);
            return;
        }
        QMessageBox box(boxIcon(request.icon), request.caption, request.text);
        for (const QString& text : request.buttons) box.addButton(text, QMessageBox::AcceptRole);
        box.exec();
    }
};

DefaultPresenter& defaultPresenter() {
    static DefaultPresenter presenter;
    return presenter;
}

MessagePresenter* g_installed = nullptr;

}  // namespace

MessagePresenter& MessagePresenter::current() {
    return g_installed ? *g_installed : defaultPresenter();
}

MessagePresenter* MessagePresenter::install(MessagePresenter* presenter) {
    MessagePresenter* previous = &current();
    g_installed = presenter;
    return previous;
}

}  // namespace zachet::ui
