/*
 * Moves text both ways between a control and its field. Signals from the source reach dataEvent or
 * fieldEvent, and reset() then puts the record's value into the control. A user's change goes the
 * other way: beginEdit, markModified, then flush. m_modified marks text not yet written, and
 * m_showing keeps the control's own change signal during reset() from setting that mark.
 */
#include "ui/field_link.h"

#include "database/dataset.h"
#include "database/names.h"
#include "ui/data_source.h"
#include "ui/guard.h"

namespace zachet::ui {

FieldLink::FieldLink(Control& control, QObject* parent) : QObject(parent), m_control(control) {}

FieldLink::~FieldLink() {
    if (m_source) m_source->detachLink(this);
}

void FieldLink::setDataSource(DataSource* source) {
    if (source == m_source) return;
    if (m_source) {
        m_source->detachLink(this);
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_source = source;
    if (source) {
        source->attachLink(this);
        connect(source, &DataSource::stateChanged, this, &FieldLink::dataEvent);
        connect(source, &DataSource::recordChanged, this, &FieldLink::dataEvent);
        connect(source, &DataSource::fieldChanged, this, &FieldLink::fieldEvent);
        // The QPointer is already null when this signal arrives, so field() gives nullptr and the
        // control is shown an empty text.
        connect(source, &QObject::destroyed, this, &FieldLink::dataEvent);
    }
    dataEvent();
}

void FieldLink::setFieldName(const QString& name) {
    m_fieldName = name;
    dataEvent();
}

void FieldLink::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    m_control.editingChanged();
}

db::Field* FieldLink::field() const {
    db::Dataset* view = m_source ? m_source->dataSet() : nullptr;
    if (!view || m_fieldName.isEmpty()) return nullptr;
    // Where the field stood last time is checked first: a control asks for its field many times
    // for every move, and a view's fields rarely change places. What stands there now, not a
    // pointer kept from before, decides, so a view that defined its fields anew is still right.
    const auto named = [&](int i) { return db::sameName(view->field(i).name(), m_fieldName); };
    // An index of 5 kept from a wider view fails the range check when 3 fields remain, and the
    // loop searches again.
    if (m_lastIndex < view->fieldCount() && named(m_lastIndex)) return &view->field(m_lastIndex);
    for (int i = 0; i < view->fieldCount(); ++i) {
        if (!named(i)) continue;
        m_lastIndex = i;
        return &view->field(i);
    }
    return nullptr;
}

bool FieldLink::canModify() const {
    const db::Field* f = field();
    return f && !m_readOnly && !f->isReadOnly() && !f->isCalculated() && f->dataset().canModify();
}

bool FieldLink::isEditing() const { return canModify() && field()->dataset().isEditing(); }

int FieldLink::maxLength() const {
    const db::Field* f = field();
    return f && f->type() == db::FieldType::Text ? f->size() : 0;
}

bool FieldLink::beginEdit() {
    if (!canModify()) return false;
    if (isEditing()) return true;
    if (!m_source->autoEdit()) return false;
    db::Dataset& view = field()->dataset();
    // Success needs both an edit() without an error and a view that is in an editing mode
    // afterwards.
    return runGuarded([&view] { view.edit(); }) && isEditing();
}

void FieldLink::markModified() {
    if (!m_showing && isEditing()) m_modified = true;
}

void FieldLink::flush() {
    if (!m_modified) return;
    // Once the view has left edit or insert mode, the pending text has no edit to join and is
    // dropped.
    if (!isEditing()) {
        m_modified = false;
        return;
    }
    field()->setAsString(m_control.controlText());
    m_modified = false;
}

void FieldLink::reset() {
    const db::Field* f = field();
    m_showing = true;
    m_control.showFieldText(f ? f->displayText() : QString());
    m_showing = false;
    m_modified = false;
}

void FieldLink::dataEvent() {
    // Mode and size limit come first, so the new text is shown under the new field's settings.
    m_control.editingChanged();
    reset();
}

void FieldLink::fieldEvent(const db::Field* changed) {
    // A change to another field must not discard text still being typed here.
    if (changed == field()) reset();
}

}  // namespace zachet::ui
