#include "ui/application.h"

#include "ui/fonts.h"
#include "ui/message_boxes.h"
#include "ui/qt_translation.h"

#include <QApplication>

namespace zachet::ui {

Application::Application() : m_previousFont(QApplication::font()) {
    finishReadingFontConfiguration();
    // Only the main window ends the program; a last other window closing does not.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(defaultWindowFont());
    installQtTranslation(this);
}

Application::~Application() {
    // Does nothing after run(), which has emptied the list; it matters when run() was never
    // called.
    destroyAll();
    QApplication::setFont(m_previousFont);
}

bool Application::startUp(const std::function<void()>& step) {
    const std::optional<CaughtError> error = runCatching(step);
    if (!error) return true;
    m_startFailed = true;
    showFatalStartupError(error->kind, error->message);
    return false;
}

void Application::adopt(QObject* object, std::function<void()> forget) {
    m_created.push_back({std::unique_ptr<QObject>(object), std::move(forget)});
    // An object that is not a widget, such as a data module, is owned but never becomes the main
    // window.
    if (auto* window = qobject_cast<QWidget*>(object); window && !m_mainWindow) {
        m_mainWindow = window;
        window->installEventFilter(this);
    }
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_mainWindow || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    // The window's own close handler decides first; only a close it accepts ends the program.
    watched->event(event);
    if (event->isAccepted()) {
        // Quitting has no effect before the loop runs, so the flag lets run() skip the loop if the
        // window was closed during start-up.
        m_mainWindowClosed = true;
        QCoreApplication::quit();
    }
    // The window has already handled the event above; passing it on would run its close handler
    // twice.
    return true;
}

int Application::run() {
    int code = 1;
    if (!m_startFailed) {
        code = 0;
        if (m_mainWindow && !m_mainWindowClosed) {
            m_mainWindow->show();
            code = QApplication::exec();
        }
    }
    destroyAll();
    return code;
}

void Application::destroyAll() {
    if (m_mainWindow) m_mainWindow->removeEventFilter(this);
    while (!m_created.empty()) {
        Created last = std::move(m_created.back());
        m_created.pop_back();
        // The variable is cleared before the object dies, so code run by the destructor finds
        // nullptr there.
        last.forget();
        last.object.reset();
    }
}

}  // namespace zachet::ui
