// The registration window's date picker: an up-down date edit without a drop-down calendar,
// from which Tab and Shift+Tab move on to the neighbouring controls, as on the windows it was
// drawn for. (QDateEdit would use them to step between day, month and year; the arrow keys
// still move between those, and Up and Down change the one at the cursor.)
#pragma once

#include <QDateEdit>

namespace zachet::testprogram {

class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

}  // namespace zachet::testprogram
