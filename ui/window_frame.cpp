#include "ui/window_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace zachet::ui {

namespace {

// Moves `window` so that its frame stands in the middle of the available area of its screen.
void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

// Centres the window it watches at its first Show event, then goes. At that moment the window
// is created and flagged visible but not yet mapped, so its frame is what the platform knows
// of it: exact where the platform draws the frame itself, the window's own size where the
// window manager adds the frame later.
class CentreAtFirstShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            centreOnScreen(static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void centreWhenShown(QWidget* window) { window->installEventFilter(new CentreAtFirstShow(window)); }

void fillWith(QWidget* widget, const QColor& ground) {
    // A palette of a widget's own makes each of its children work its palette out anew, which
    // for the test window's six hundred controls is a good part of start-up: set one only where
    // the colour differs from the window colour the widget has already.
    if (widget->palette().color(QPalette::Window) != ground) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, ground);
        widget->setPalette(palette);
    }
    widget->setAutoFillBackground(true);
}

void useButtonFace(QWidget* widget) { fillWith(widget, widget->palette().color(QPalette::Button)); }

}  // namespace zachet::ui
