// Unit5: the result window TForm5 (instance Form5), shown after the answer to question 50.
//
// "Результат" stores the score (the text of Form2->DBEdit151) in Summ and looks it up in the
// grade scale through DM1->Query3; the grade and the grade text appear in large red letters.
// "Завершить" stores the grade and the grade text in Itog and Prim and ends the program.
//
//   Shown     the last question answered           labels empty
//   Graded    SpeedButton1Click completed          grade and grade text of the first match
//   Finished  SpeedButton152Click completed        the program ends
#pragma once

#include "ui/data_edit.h"
#include "ui/data_label.h"

#include <QToolButton>
#include <QWidget>

namespace zachet::testprogram {

class TForm5 : public QWidget {
    Q_OBJECT
public:
    // Needs DM1.
    TForm5();

    void SpeedButton1Click();
    void SpeedButton152Click();

    ui::DataLabel* DBText2;       // the grade text (Data)
    ui::DataLabel* DBText1;       // the grade (Ocenka)
    ui::DataEdit* DBEdit2;        // hidden: Data
    ui::DataEdit* DBEdit1;        // hidden: Ocenka
    QToolButton* SpeedButton1;    // "Результат"
    QToolButton* SpeedButton152;  // "Завершить"
};

extern TForm5* Form5;

}  // namespace zachet::testprogram
