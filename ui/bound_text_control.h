// What the bound edit and the bound memo share: a text control tied to a field by a FieldLink.
//
// The widget is writable only while its link is editing (the view in edit or insert mode, the
// field modifiable), so nothing but the keys that begin Edit can change it in browse mode:
//  - a key that changes text (edit_keys.h) first begins Edit; when Edit cannot begin the key
//    is swallowed, without a message;
//  - Esc puts back the record's value;
//  - cut, paste and undo from the context menu begin Edit first, the same way;
//  - the text goes into the field when the focus moves to another control of the window (not
//    when the window itself loses focus or a menu opens); a value the field refuses is shown
//    in the standard error box and the control keeps the focus.
#pragma once

#include "ui/data_source.h"
#include "ui/edit_keys.h"
#include "ui/field_link.h"
#include "ui/guard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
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
        if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
            return;
        if (runGuarded([this] { m_link.flush(); })) return;
        this->selectAll();
        QTimer::singleShot(0, this, [this] { this->setFocus(); });
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // Built as for a writable control, so that cut, paste and undo are offered whenever
        // the field could change; those three begin Edit before they act.
        setWritable(m_link.canModify());
        QMenu* menu = this->createStandardContextMenu();
        setWritable(m_link.isEditing());
        for (QAction* action : menu->actions()) rewire(action);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
    }

    FieldLink m_link;

private:
    void rewire(QAction* action) {
        const QString name = action->objectName();
        void (Base::*perform)() = nullptr;
        if (name == QLatin1String("edit-undo")) perform = &Base::undo;
        if (name == QLatin1String("edit-cut")) perform = &Base::cut;
        if (name == QLatin1String("edit-paste")) perform = &Base::paste;
        if (perform) {
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, this, [this, perform] {
                if (m_link.beginEdit()) (this->*perform)();
            });
        } else if (name == QLatin1String("edit-redo") || name == QLatin1String("edit-delete")) {
            action->setEnabled(action->isEnabled() && m_link.isEditing());
        }
    }
};

}  // namespace zachet::ui
