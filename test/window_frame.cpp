#include "test/window_frame.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace zachet::testprogram {

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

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

}  // namespace zachet::testprogram
