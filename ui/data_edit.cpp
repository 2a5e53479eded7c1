/*
 * Passes the field's text and size limit to a line edit, and reports each text change back to the
 * link.
 */
#include "ui/data_edit.h"

namespace zachet::ui {

DataEdit::DataEdit(QWidget* parent) : BoundTextControl(parent), m_limit(new CharacterLimit(this)) {
    setValidator(m_limit);
    connect(this, &QLineEdit::textChanged, this, [this] { noteTextChange(); });
    editingChanged();
}

void DataEdit::showFieldText(const QString& text) {
    // Setting an equal text would still move the cursor and clear the undo history.
    if (text != this->text()) setText(text);
}

void DataEdit::editingChanged() {
    m_limit->setLimit(m_link.maxLength());
    BoundTextControl::editingChanged();
}

}  // namespace zachet::ui
