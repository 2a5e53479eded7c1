// Unit2: the examiner window Form2 ("Модуль экзаменатора"), the program's main window.
//
// It shows one question of the question bank at a time (DM1->Table1 through DM1->DS1): the
// question's text and number, the three answers and their one-character weights. The buttons
// page through the bank and edit and store the question shown; the menu "Администрирование"
// previews the results sheet, empties the results journal (keeping a copy of it in the
// archive folder first), saves the results as a spreadsheet file and previews the statistics
// of the questions, from which a question is opened here. Every handler runs through the
// guard, so a refused operation stops where it failed and its message goes to the standard
// error box.
//
// The controls are placed at fixed pixel positions in the client area below the menu bar and
// keep them when the window is resized. Each carries its given name as its objectName.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <array>
#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolBar;

namespace zachet::ui {
class DataEdit;
class DataMemo;
class DataSource;
}  // namespace zachet::ui

namespace zachet::examiner {

class TForm2 : public QMainWindow {
    Q_OBJECT
public:
    // The window's outer size, frame included, as the window was drawn: inside a sizeable
    // frame and a caption (ui/window_frame.h) the Qt window is 408 x 355, of which the menu bar
    // takes the top 19 pixels and the client area the rest.
    static constexpr QSize kOuterSize{416, 389};
    static constexpr int kMenuBarHeight = 19;

    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // Binds the eight data-aware controls to `source` (DM1->DS1), which shows the current
    // question in them. Done once DM1 exists.
    void bindDataSource(ui::DataSource* source);

    QMenuBar* MainMenu1;
    QMenu* N1;    // "Администрирование"
    QAction* N6;  // "Печать ведомости"
    QAction* N4;  // "Удалить  все результаты"
    QAction* N7;  // a separator
    QAction* N8;  // "Сохранить в Excel…"
    QAction* N9;  // "Статистика вопросов…"
    QToolBar* ToolBar1;
    QGroupBox* GroupBox1;
    ui::DataMemo* DBMemo1;  // Q
    ui::DataEdit* DBEdit1;  // Nom, never changed here
    QGroupBox* GroupBox2;
    std::array<ui::DataMemo*, 3> answerMemos{};  // DBMemo2..DBMemo4: Ans1..Ans3
    std::array<ui::DataEdit*, 3> weightEdits{};  // DBEdit2..DBEdit4: B1..B3
    QPushButton* BitBtn1;                        // "Изменить"
    QPushButton* BitBtn2;                        // ">>"
    QPushButton* BitBtn3;                        // "Сохранить"
    QPushButton* BitBtn4;                        // "Выход"
    QPushButton* BitBtn5;                        // "<<"

    void BitBtn1Click();  // begin editing the question shown
    void BitBtn2Click();  // the next question, storing a changed one first
    void BitBtn3Click();  // store the question
    void BitBtn4Click();  // close the window
    void BitBtn5Click();  // the previous question, storing a changed one first
    void N6Click();       // the results sheet; returns when its preview closes
    void N4Click();       // delete every row of the results journal, keeping a copy first
    void N8Click();       // the results journal to an .xlsx or .csv file the user names
    // The statistics of the questions in a preview window titled "Статистика вопросов";
    // returns when it closes. A double click on a question's row, or "К вопросу" with a row
    // chosen, shows that question here (showQuestion).
    void N9Click();
    // Moves to the question numbered `number`, as ">>" moves (a changed question is stored
    // first), brings this window to the front and puts the focus on the question's text.
    // Refused with the standard error box when the bank holds no such question.
    void showQuestion(int number);

    // Gives the path N8Click writes to, or the empty text when the user gave none; by default
    // a file dialog whose filter chooses .xlsx or .csv. Tests put their own in its place.
    using ResultsFileChooser = std::function<QString()>;
    void setResultsFileChooser(ResultsFileChooser chooser) {
        m_chooseResultsFile = std::move(chooser);
    }
    void FormClose();  // the window is closing: the program ends

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildQuestionGroup(QWidget* client);
    void buildAnswerGroup(QWidget* client);
    void buildButtons(QWidget* client);
    void chainTabOrder();
    QString chooseResultsFile();

    ResultsFileChooser m_chooseResultsFile;
};

extern TForm2* Form2;

}  // namespace zachet::examiner
