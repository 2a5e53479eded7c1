// Unit2: the test window TForm2 (instance Form2), where the candidate answers the questions.
//
// A header panel shows the candidate's row of DM1->Table1; PageControl1 holds the fifty
// question pages (unit2_page.h). Pressing an answer stores its weight in the candidate's row,
// hides the page's tab and loads the next question; the answer to question 50 shows Form5.
//
// States of the window, and what makes each:
//
//   Created (hidden)   tabs 1..50, page 1 active, no question query open   start-up, FormCreate
//   Question n         tabs n..50, page n active, Q n open                 registration (n = 1)
//                                                                          or the answer to n-1
//   Finished           no tab, no page shown, no query open                the answer to 50
//
// Closing the window at any time closes Form4, which ends the program.
#pragma once

#include "database/tables.h"
#include "programs/test/bevel_panel.h"
#include "programs/test/page_control.h"
#include "programs/test/unit2_page.h"
#include "ui/data_label.h"
#include "ui/data_text_block.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>
#include <array>

namespace zachet::testprogram {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Needs DM1.
    TForm2();

    void FormCreate();
    void FormClose();
    // The handler of answer button k (1..150): answer k - 3(n-1) of page n.
    void SpeedButtonClick(int k);
    // Its first steps: Edit the candidate's row, set Q n from hidden weight edit k, Post.
    void storeAnswer(int k);

    BevelPanel* Panel1;
    ui::DataLabel* DBText1;  // Fam
    ui::DataLabel* DBText2;  // Im
    ui::DataLabel* DBText3;  // Otch
    ui::DataLabel* DBText4;  // Grupp
    ui::DataLabel* DBText5;  // Date
    QLabel* Label1;
    // The score `ball`: never shown and only read (Form5 reads its text), so a hidden text
    // block that holds its field's text as an edit would, without a line editor to lay it out
    // again at every answer.
    ui::DataTextBlock* DBEdit151;
    BevelPanel* Panel2;
    PageControl* PageControl1;

    // Page n (1..50) and its controls.
    // Builds the fifty question pages if they are not built yet. Start-up leaves them for the
    // first idle moment after the registration window has been painted (program.cpp); showing
    // this window, or asking for any of its pages, builds them at once.
    void buildPages();
    bool pagesBuilt() const { return m_pagesBuilt; }
    const QuestionPage& page(int n) const {
        const_cast<TForm2*>(this)->buildPages();  // a page asked for is a page built
        return m_pages.at(size_t(n - 1));
    }
    QWidget* TabSheet(int n) const { return page(n).tabSheet; }
    // Answer button and hidden weight edit number k (1..150).
    QToolButton* SpeedButton(int k) const;
    ui::DataTextBlock* DBEdit(int k) const;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildHeader();
    void buildPageControl();
    void answerClicked(int k);

    std::array<QuestionPage, db::kQuestionCount> m_pages{};
    bool m_pagesBuilt = false;
    QElapsedTimer m_pageShown;  // since the current page became current
};

extern TForm2* Form2;

}  // namespace zachet::testprogram
