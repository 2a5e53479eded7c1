// The moment a window is first on the screen for the user: its first paint.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>

namespace zachet::ui {

// Calls `action` once, from inside `window`'s first paint event, just before the window paints
// itself. Of several actions on one window, the one asked for last runs first.
inline void atFirstPaint(QWidget* window, std::function<void()> action) {
    class Watch : public QObject {
    public:
        Watch(QWidget* window, std::function<void()> action)
            : QObject(window), m_action(std::move(action)) {
            window->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint) return false;
            watched->removeEventFilter(this);
            deleteLater();
            m_action();
            return false;
        }

    private:
        std::function<void()> m_action;
    };
    new Watch(window, std::move(action));
}

}  // namespace zachet::ui
