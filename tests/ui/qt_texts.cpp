/*
 * Collects the texts that Qt's own menus and dialogs show and tests whether they are Russian.
 * Menus and modal dialogs may block the caller in a loop of their own, so timers started
 * beforehand read and close them from inside that loop. The lists gathered this way can go to
 * notRussian(), which returns the first problem as a message.
 */
#include "qt_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

namespace zachet::testing {

namespace {

QString shownText(QString text) {
    // Menu texts may carry the shortcut after a tab: "&Copy\tCtrl+C" becomes "Copy". Of a doubled
    // ampersand the second is removed, so "A && B" reads "A & B", as on screen.
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

}  // namespace

QStringList contextMenuTexts(QWidget* widget) {
    QStringList texts;
    bool seen = false;
    const auto readMenu = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The function may be called twice, by the timer and directly after the event; seen keeps
        // the texts from being added again.
        if (seen || !menu) return;
        seen = true;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) texts << shownText(action->text());
        menu->close();
    };
    // A menu that waits in its own loop (a spin box's) is read from inside that loop.
    QTimer inMenuLoop;
    inMenuLoop.setSingleShot(true);
    QObject::connect(&inMenuLoop, &QTimer::timeout, readMenu);
    inMenuLoop.start(0);
    const QPoint at = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    // For a menu that was shown without waiting: sendEvent() has returned and the timer has had no
    // loop to fire in.
    readMenu();
    return texts;
}

QStringList fileDialogTexts(const QFileDialog& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << shownText(label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty()) texts << shownText(button->text());
        if (!button->toolTip().isEmpty()) texts << shownText(button->toolTip());
    }
    if (const auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QAbstractItemModel* model = list->header()->model();
        for (int column = 0; model && column < model->columnCount(); ++column)
            texts << model->headerData(column, Qt::Horizontal).toString();
    }
    return texts;
}

bool readModalDialog(const std::function<void()>& open, const std::function<void(QWidget*)>& read) {
    bool seen = false;
    QTimer inDialog;
    inDialog.setInterval(10);
    QObject::connect(&inDialog, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before read() runs, so an event loop inside read() cannot bring this handler in
        // again. The reject() afterwards ends the dialog's wait and lets open() return.
        inDialog.stop();
        seen = true;
        read(dialog);
        dialog->reject();
    });
    inDialog.start();
    open();
    return seen;
}

QStringList latinTexts(const QStringList& texts) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QStringList out;
    for (const QString& text : texts)
        if (text.contains(latin)) out << text;
    return out;
}

QString notRussian(const QStringList& texts, const QStringList& expected) {
    const QString all = QLatin1String(" in: ") + texts.join(QLatin1String(" | "));
    // Tested first, because an empty list has no Latin text and would pass if nothing was
    // expected.
    if (texts.isEmpty()) return QStringLiteral("nothing was read");
    if (const QStringList latin = latinTexts(texts); !latin.isEmpty())
        return QLatin1String("not translated: ") + latin.join(QLatin1String(" | ")) + all;
    for (const QString& text : expected)
        if (!texts.contains(text)) return QLatin1String("missing: ") + text + all;
    return {};
}

}  // namespace zachet::testing
