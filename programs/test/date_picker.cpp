/*
 * Sets up a date edit that Tab leaves at once.
 */
#include "programs/test/date_picker.h"

namespace zachet::testprogram {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(false);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

// Calls QWidget's version directly, passing over the spin box's stepping between sections.
bool DatePicker::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

}  // namespace zachet::testprogram
