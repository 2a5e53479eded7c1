/*
 * Binds a label to a field for display only.
 */
#include "ui/data_label.h"

namespace zachet::ui {

DataLabel::DataLabel(QWidget* parent) : QLabel(parent), m_link(*this, this) {
    // Under Qt's default format, a value with HTML tags would be rendered.
    setTextFormat(Qt::PlainText);
    m_link.setReadOnly(true);
}

}  // namespace zachet::ui
