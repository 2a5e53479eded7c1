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
    const int limit = m_link.maxLength();
    setMaxLength(limit > 0 ? limit : kUnlimited);
    BoundTextControl::editingChanged();
}

}  // namespace zachet::ui
