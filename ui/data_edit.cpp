#include "ui/data_edit.h"

namespace zachet::ui {
namespace {
constexpr int kUnlimited = 32767;  // QLineEdit's own default
}

DataEdit::DataEdit(QWidget* parent) : BoundTextControl(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { noteTextChange(); });
    editingChanged();
}

void DataEdit::showFieldText(const QString& text) {
    if (text != this->text()) setText(text);
}

void DataEdit::editingChanged() {
    // Setting the limit sets the text again, losing selection and undo: only on a change.
    const int limit = m_link.maxLength() > 0 ? m_link.maxLength() : kUnlimited;
    if (limit != maxLength()) setMaxLength(limit);
    BoundTextControl::editingChanged();
}

}  // namespace zachet::ui
