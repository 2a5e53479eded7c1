// What the bound edit and the bound memo share: a text control tied to a field by a FieldLink.
//
// The widget is writable only while its link is editing (the view in edit or insert mode, the
// field modifiable), so nothing but the keys that begin Edit can change it in browse mode:
//  - a key that changes text (edit_keys.h) first begins Edit; when Edit cannot begin the key
//    is swallowed, without a message;
//  - Esc puts back the record's value;
//  - cut, paste and undo from the context menu (the platform's edit menu, in Russian) begin
//    Edit first, the same way;
//  - the text goes into the field when the focus moves to another control of the window (not
//    when the window itself loses focus or a menu opens); a value the field refuses is shown
//    in the standard error box and the control keeps the focus.
#pragma once

#include "ui/data_source.h"
#include "ui/edit_keys.h"
#include "ui/field_link.h"
#include "ui/guard.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

namespace zachet::ui {

template <class Base>
class BoundTextControl : public Base, protected FieldLink::Control {
public:
    void setDataSource(DataSource* source) { m_link.setDataSource(source); }
    DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }

    // The control's own read-only setting (a box that shows a value and never changes it).
    // It stands beside the widget's read-only state, which follows the view's mode.
    void setReadOnly(bool readOnly) { m_link.setReadOnly(readOnly); }
    bool isReadOnly() const { return m_link.isReadOnly(); }

protected:
    explicit BoundTextControl(QWidget* parent) : Base(parent), m_link(*this, this) {}

    // Lets the user change the text, or not.
    virtual void setWritable(bool writable) = 0;
    // A key the control takes once it is known to be allowed.
    virtual void acceptKey(QKeyEvent* event) { Base::keyPressEvent(event); }
    virtual bool isMultiLine() const = 0;
    // What the edit menu needs to know of the widget, and the one thing it cannot call by name.
    virtual bool hasSelection() const = 0;
    virtual bool canUndo() const = 0;
    virtual void removeSelection() = 0;

    void editingChanged() override { setWritable(m_link.isEditing()); }
    void noteTextChange() { m_link.markModified(); }

    void keyPressEvent(QKeyEvent* event) override {
        switch (keyEffect(*event, isMultiLine())) {
            case KeyEffect::RestoresRecord:
                m_link.reset();
                this->selectAll();
                event->accept();
                return;
            case KeyEffect::Changes:
                if (!m_link.beginEdit()) {
                    event->accept();
                    return;
                }
                break;
            case KeyEffect::None: break;
        }
        acceptKey(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        Base::focusOutEvent(event);
        if (event->reason() == Qt::ActiveWindowFocusReason ||
            event->reason() == Qt::PopupFocusReason)
            return;
        if (runGuarded([this] { m_link.flush(); })) return;
        this->selectAll();
        QTimer::singleShot(0, this, [this] { this->setFocus(); });
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = createContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
    }

    // The edit menu of the platform's text boxes. Undo, cut and paste are offered whenever the
    // field could change, and begin Edit before they act; delete only while editing.
    QMenu* createContextMenu() {
        const bool could = m_link.canModify();
        const bool now = m_link.isEditing();
        setWritable(could);  // so that the widget tells what it could undo
        auto* menu = new QMenu(this);
        const auto add = [this, menu](const char* name, const QString& text,
                                      QKeySequence::StandardKey key, bool enabled, auto perform) {
            QAction* action = menu->addAction(text + QLatin1Char('\t') +
                                              QKeySequence(key).toString(QKeySequence::NativeText));
            action->setObjectName(QLatin1String(name));
            action->setEnabled(enabled);
            QObject::connect(action, &QAction::triggered, this, perform);
        };
        const auto changing = [this](void (Base::*change)()) {
            return [this, change] {
                if (m_link.beginEdit()) (this->*change)();
            };
        };
        const bool selection = hasSelection();
        add("edit-undo", QStringLiteral("&Отменить"), QKeySequence::Undo, could && canUndo(),
            changing(&Base::undo));
        menu->addSeparator();
        add("edit-cut", QStringLiteral("Вы&резать"), QKeySequence::Cut, could && selection,
            changing(&Base::cut));
        add("edit-copy", QStringLiteral("&Копировать"), QKeySequence::Copy, selection,
            [this] { this->copy(); });
        add("edit-paste", QStringLiteral("Вст&авить"), QKeySequence::Paste,
            could && !QGuiApplication::clipboard()->text().isEmpty(), changing(&Base::paste));
        add("edit-delete", QStringLiteral("&Удалить"), QKeySequence::Delete, now && selection,
            [this] { removeSelection(); });
        menu->addSeparator();
        add("select-all", QStringLiteral("Выделить &все"), QKeySequence::SelectAll,
            !controlText().isEmpty(), [this] { this->selectAll(); });
        setWritable(now);
        return menu;
    }

    FieldLink m_link;
};

}  // namespace zachet::ui
