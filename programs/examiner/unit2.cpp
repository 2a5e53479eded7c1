/*
 * Builds the examiner window in code and turns its menu items and buttons into calls on DM1's
 * views and on the report QR3. The constructor leaves the data controls unbound; bindDataSource
 * attaches them later, and the handlers need DM1, and N6Click also QR3, to exist by then. Paging
 * and editing act on Table1. Printing reruns Q46 and emptying goes through Table2, while the
 * export and the statistics take only the database name from Q46, so it need not be open for them.
 */
#include "programs/examiner/unit2.h"

#include "database/database.h"
#include "exchange/question_stats_report.h"
#include "exchange/results_export.h"
#include "programs/examiner/unit4.h"
#include "programs/examiner/unit5.h"
#include "report/preview_window.h"
#include "ui/bound_control_factory.h"
#include "ui/data_edit.h"
#include "ui/data_memo.h"
#include "ui/fonts.h"
#include "ui/guard.h"
#include "ui/message_boxes.h"
#include "ui/window_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace zachet::examiner {

TForm2* Form2 = nullptr;

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kPurple(0x80, 0x00, 0x80);

// The number box: "MS Sans Serif" 10 pt, 13 pixels high.
constexpr int kNumberFontPixels = 13;
constexpr int kToolBarHeight = 33;
// The answers and their weight boxes repeat every 56 pixels down the group.
constexpr int kAnswerPitch = 56;

}  // namespace

// Builds everything while the window is hidden. The order counts: the groups must come after the
// tool bar to lie over it, and chainTabOrder needs every control to exist.
TForm2::TForm2(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Модуль экзаменатора"));
    // With CustomizeWindowHint only the title bar parts listed here are asked for, so there is no
    // maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(ui::defaultWindowFont());

    buildMenu();
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    ToolBar1 = new QToolBar(client);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(kToolBarHeight);
    // The tool bar alone is docked: along the top edge, across the full width. Every other
    // control keeps its own position whatever the window's size.
    auto* dock = new QVBoxLayout(client);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(0);
    dock->addWidget(ToolBar1);
    dock->addStretch();
    // Made after the tool bar, so that the question group lies over its lower part.
    buildQuestionGroup(client);
    buildAnswerGroup(client);
    buildButtons(client);
    setCentralWidget(client);
    chainTabOrder();

    // The frame takes 8 x 34 of the 416 x 389 pixels, leaving 408 x 355. Less the 19 of the menu
    // bar, the client area is 336 high, and the buttons end at 304 + 25 = 329.
    resize(ui::clientSizeOf(kOuterSize));
    ui::centreWhenShown(this);
    // Place the menu bar, the client area and the tool bar now, while still hidden.
    layout()->activate();
    client->layout()->activate();
    DBMemo1->setFocus();
}

TForm2::~TForm2() = default;

void TForm2::buildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setFixedHeight(kMenuBarHeight);
    N1 = MainMenu1->addMenu(QStringLiteral("Администрирование"));
    N1->setObjectName(QStringLiteral("N1"));
    // A menu and its action are two objects; naming both lets a search by object name find either
    // type.
    N1->menuAction()->setObjectName(QStringLiteral("N1"));
    N6 = N1->addAction(QStringLiteral("Печать ведомости"));
    N6->setObjectName(QStringLiteral("N6"));
    N4 = N1->addAction(QStringLiteral("Удалить  все результаты"));
    N4->setObjectName(QStringLiteral("N4"));
    ui::connectHandler(N6, &QAction::triggered, this, &TForm2::N6Click);
    N7 = N1->addSeparator();
    N7->setObjectName(QStringLiteral("N7"));
    N8 = N1->addAction(QStringLiteral("Сохранить в Excel…"));
    N8->setObjectName(QStringLiteral("N8"));
    ui::connectHandler(N4, &QAction::triggered, this, &TForm2::N4Click);
    ui::connectHandler(N8, &QAction::triggered, this, &TForm2::N8Click);
    N9 = N1->addAction(QStringLiteral("Статистика вопросов…"));
    N9->setObjectName(QStringLiteral("N9"));
    ui::connectHandler(N9, &QAction::triggered, this, &TForm2::N9Click);
    setMenuBar(MainMenu1);
}

void TForm2::buildQuestionGroup(QWidget* client) {
    GroupBox1 = new QGroupBox(QStringLiteral("Вопрос"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 393, 89);
    ui::setTextColor(GroupBox1, kNavy);

    DBMemo1 = ui::boundControl<ui::DataMemo>(GroupBox1, QStringLiteral("DBMemo1"),
                                             QStringLiteral("Q"), {8, 16, 329, 65});

    DBEdit1 = ui::boundControl<ui::DataEdit>(GroupBox1, QStringLiteral("DBEdit1"),
                                             QStringLiteral("Nom"), {344, 16, 33, 21});
    DBEdit1->setReadOnly(true);
    DBEdit1->setFrame(false);
    DBEdit1->setFont(ui::windowFont(kNumberFontPixels, true));
    QPalette number = DBEdit1->palette();
    number.setColor(QPalette::Text, kPurple);
    number.setColor(QPalette::Base, number.color(QPalette::Window));  // the window's face
    DBEdit1->setPalette(number);
}

void TForm2::buildAnswerGroup(QWidget* client) {
    GroupBox2 = new QGroupBox(QStringLiteral("Ответы"), client);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 104, 393, 193);
    ui::setTextColor(GroupBox2, kNavy);

    // For n = 3 the offset is 112: DBMemo4 on Ans3 spans 128 to 177 of the group's 193 pixels, and
    // DBEdit4 on B3 spans 152 to 173.
    for (int n = 1; n <= 3; ++n) {
        const int offset = (n - 1) * kAnswerPitch;
        // Answer n is DBMemo(n+1) on Ans(n); its weight box DBEdit(n+1) on B(n) stands to the
        // right of the memo's lower half.
        answerMemos[n - 1] = ui::boundControl<ui::DataMemo>(
            GroupBox2, QStringLiteral("DBMemo%1").arg(n + 1), QStringLiteral("Ans%1").arg(n),
            {8, 16 + offset, 329, 49});
        weightEdits[n - 1] = ui::boundControl<ui::DataEdit>(
            GroupBox2, QStringLiteral("DBEdit%1").arg(n + 1), QStringLiteral("B%1").arg(n),
            {344, 40 + offset, 33, 21});
    }
}

void TForm2::buildButtons(QWidget* client) {
    // Each row holds a reference to the member pointer, so the loop's assignment to b.button fills
    // BitBtn1 to BitBtn5 themselves although the table is const.
    const struct {
        QPushButton*& button;
        const char* name;
        QString text;
        QRect geometry;
        bool bold;
        void (TForm2::*click)();
    } buttons[] = {
        {BitBtn5, "BitBtn5", QStringLiteral("<<"), {8, 304, 67, 25}, true, &TForm2::BitBtn5Click},
        {BitBtn2, "BitBtn2", QStringLiteral(">>"), {80, 304, 65, 25}, true, &TForm2::BitBtn2Click},
        {BitBtn1,
         "BitBtn1",
         QStringLiteral("Изменить"),
         {152, 304, 80, 25},
         false,
         &TForm2::BitBtn1Click},
        {BitBtn3,
         "BitBtn3",
         QStringLiteral("Сохранить"),
         {236, 304, 80, 25},
         false,
         &TForm2::BitBtn3Click},
        {BitBtn4,
         "BitBtn4",
         QStringLiteral("Выход"),
         {320, 304, 80, 25},
         false,
         &TForm2::BitBtn4Click},
    };
    for (const auto& b : buttons) {
        b.button = new QPushButton(b.text, client);
        b.button->setObjectName(QString::fromLatin1(b.name));
        b.button->setGeometry(b.geometry);
        b.button->setAutoDefault(false);
        b.button->setFont(ui::windowFont(ui::kDefaultFontPixelHeight, b.bold));
        ui::setTextColor(b.button, kNavy);
        ui::connectHandler(b.button, &QPushButton::clicked, this, b.click);
    }
}

// Links neighbours pair by pair from the front of the list, 12 calls for 13 controls. All three
// answers come before the weights, and the buttons follow by number, so "<<" is last although it
// stands leftmost.
void TForm2::chainTabOrder() {
    const QList<QWidget*> order{DBMemo1,        DBEdit1,        answerMemos[0], answerMemos[1],
                                answerMemos[2], weightEdits[0], weightEdits[1], weightEdits[2],
                                BitBtn1,        BitBtn2,        BitBtn3,        BitBtn4,
                                BitBtn5};
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm2::bindDataSource(ui::DataSource* source) {
    DBMemo1->setDataSource(source);
    DBEdit1->setDataSource(source);
    for (int i = 0; i < 3; ++i) {
        answerMemos[i]->setDataSource(source);
        weightEdits[i]->setDataSource(source);
    }
}

// Reached from the title bar's close button and from BitBtn4Click, since close() sends the same
// event. The base class accepts it before the program is told to quit.
void TForm2::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    FormClose();
}

void TForm2::BitBtn1Click() { DM1->Table1->edit(); }

void TForm2::BitBtn2Click() { DM1->Table1->next(); }

void TForm2::BitBtn3Click() { DM1->Table1->post(); }

void TForm2::BitBtn4Click() { close(); }

void TForm2::BitBtn5Click() { DM1->Table1->prior(); }

// Closing first makes open() run the query again, so the sheet includes results added since the
// last preview. Preview() needs Q46 open, and nothing here closes it afterwards.
void TForm2::N6Click() {
    DM1->Q46->close();
    DM1->Q46->prepare();
    DM1->Q46->open();
    QR3->Preview();
}

// An exception from archiveAndEmptyTable skips both the reopening and the message, so the message
// appears only once the emptying has returned. The next call starts with close() again, whichever
// state Table2 was left in.
void TForm2::N4Click() {
    DM1->Table2->close();
    DM1->Table2->archiveAndEmptyTable();  // a copy of every result first, in archive/
    DM1->Table2->open();
    ui::showInformation(QStringLiteral("Information"), QStringLiteral("Все записи удалены!"));
}

QString TForm2::chooseResultsFile() {
    const QString excel = QStringLiteral("Книга Excel (*.xlsx)");
    const QString csv = QStringLiteral("Текст CSV (*.csv)");
    QString filter = excel;
    QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить в Excel"), QString(),
                                     excel + QStringLiteral(";;") + csv, &filter);
    // A path whose ending sheetFormatOf knows is kept, whichever filter is chosen. Otherwise the
    // filter decides: "sheet" becomes "sheet.csv" under the CSV filter and "sheet.xlsx" under the
    // other. A cancelled dialog gives an empty path, which must stay empty for N8Click to stop.
    if (!path.isEmpty() && !exchange::sheetFormatOf(path))
        path += filter == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    return path;
}

void TForm2::N8Click() {
    const QString path = m_chooseResultsFile ? m_chooseResultsFile() : chooseResultsFile();
    if (path.isEmpty()) return;
    // The fallback serves a chooser set from outside, whose path may have an ending sheetFormatOf
    // does not know; such a file is written as Xlsx.
    const auto format = exchange::sheetFormatOf(path).value_or(exchange::SheetFormat::Xlsx);
    exchange::writeResults(path, exchange::readResultsSheet(DM1->Q46->databaseName()), format);
}

void TForm2::N9Click() {
    const exchange::QuestionStatistics stats =
        exchange::readQuestionStatistics(DM1->Q46->databaseName());
    QList<int> numbers;  // the question of each row
    for (const exchange::QuestionFigures& q : stats.questions) numbers << q.number;
    report::PreviewWindow window;
    window.setWindowTitle(QStringLiteral("Статистика вопросов"));
    window.setReport(exchange::statisticsReport(stats), exchange::statisticsRows(stats));
    // The row passed in is an index from 0 into numbers, so statisticsRows must keep the order of
    // stats.questions: if the third row is question 17, numbers.at(2) has to be 17.
    window.setRowCommand(QStringLiteral("actionGoToQuestion"), QStringLiteral("К вопросу"),
                         [this, numbers](int row) { showQuestion(numbers.at(row)); });
    window.showAndWait();
}

void TForm2::showQuestion(int number) {
    db::Table& bank = *DM1->Table1;
    // Tests the current row anew on each call; an empty bank or a null number never matches.
    auto shown = [&] {
        const db::Field& nom = bank.fieldByName(QStringLiteral("Nom"));
        return !bank.isEmpty() && !nom.isNull() && nom.asFloat() == number;
    };
    // The row already shown is tested first, so asking for it moves nothing. Otherwise the scan
    // starts at the first row and stops at the first match or at the end of the table.
    if (!shown()) {
        bank.first();
        while (!shown() && !bank.eof()) bank.next();
    }
    if (!shown()) {
        ui::showErrorMessage(QStringLiteral("Вопроса %1 нет в банке вопросов").arg(number));
        return;
    }
    // The request can come from the preview window, so this window has to be raised and activated
    // before the focus is of use.
    show();
    raise();
    activateWindow();
    DBMemo1->setFocus();
}

void TForm2::FormClose() {
    // Closing the main window ends the program; the frame then destroys every window and DM1,
    // whose views close and so drop a question still being edited, releasing its lock.
    QCoreApplication::quit();
}

}  // namespace zachet::examiner
