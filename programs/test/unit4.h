// Unit4: the registration window TForm4 (instance Form4), the program's main window.
//
// The candidate sets the date and types surname, first name, patronymic and group; entering
// the group edit enables "Да", which appends the candidate's row to the results journal, shows
// the test window and loads question 1. "Нет" ends the program. Its own creation touches no
// data: it is built before the data module exists.
//
//   Fresh       start-up                              "Да" disabled, today's date, empty edits
//   Ready       Edit4 gets the focus (Edit4Enter)     "Да" enabled for the rest of the run
//   Registered  BitBtn1Click completed                the test window in front
#pragma once

#include "programs/test/date_picker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace zachet::testprogram {

class TForm4 : public QWidget {
    Q_OBJECT
public:
    TForm4();

    void FormCreate();
    void Edit4Enter();
    void BitBtn1Click();
    void BitBtn2Click();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    DatePicker* DateTimePicker1;
    QLineEdit* Edit1;      // surname
    QLineEdit* Edit2;      // first name
    QLineEdit* Edit3;      // patronymic
    QLineEdit* Edit4;      // group
    QPushButton* BitBtn1;  // "Да"
    QPushButton* BitBtn2;  // "Нет"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void emptyEdits();
};

extern TForm4* Form4;

}  // namespace zachet::testprogram
