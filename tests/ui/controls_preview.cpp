// A small window with every bound control over an in-memory view, to look at under a real X
// server: xvfb-run -s '-screen 0 1280x1024x24' ./ui_controls_preview 3000 & import -window root
// shot.png. The argument is how long the window stays, in milliseconds (default: until closed).
#include "memory_dataset.h"
#include "ui/data_edit.h"
#include "ui/data_label.h"
#include "ui/data_memo.h"
#include "ui/data_source.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace zachet;

int main(int argc, char* argv[]) {
    QApplication qt(argc, argv);
    auto table = std::make_shared<testing::MemoryTable>();
    // One row, its seven values in the order of the field list given to the view below: Id, Nom,
    // Q, Ans1, Ans2, B1, B2. The two lists have to be changed together, as values are matched to
    // fields by position.
    table->rows = {
        {qint64(1), 7.0,
         QStringLiteral("Какой прибор измеряет атмосферное давление? Выберите один ответ из трёх."),
         QStringLiteral("Барометр"), QStringLiteral("Термометр"), QStringLiteral("5"),
         QStringLiteral("0")}};
    testing::MemoryDataset view({{QStringLiteral("Id"), db::FieldType::AutoInc, 0, true},
                                 {QStringLiteral("Nom"), db::FieldType::Number, 0, true},
                                 {QStringLiteral("Q"), db::FieldType::Memo},
                                 {QStringLiteral("Ans1"), db::FieldType::Memo},
                                 {QStringLiteral("Ans2"), db::FieldType::Memo},
                                 {QStringLiteral("B1"), db::FieldType::Text, 1},
                                 {QStringLiteral("B2"), db::FieldType::Text, 1}},
                                table);
    // The order of these locals matters at the end of main: the window goes first and takes its
    // controls with it, then the source, then the view, so nothing bound outlives what it is bound
    // to.
    ui::DataSource source;
    source.setDataSet(&view);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Связанные поля"));
    window.setFont(ui::screenFont(QStringLiteral("MS Sans Serif"), 11));
    window.setFixedSize(408, 250);
    // Binds a control and returns it with its own type, so the caller can go on with calls such as
    // setFrame(). The parent is set first because the geometry is relative to it; the parent also
    // takes ownership, which is why the callers use plain new.
    const auto place = [&](auto* w, QWidget* parent, const QString& field, QRect at) {
        w->setParent(parent);
        w->setDataSource(&source);
        w->setDataField(field);
        w->setGeometry(at);
        return w;
    };
    auto* question = new QGroupBox(QStringLiteral("Вопрос"), &window);
    question->setGeometry(8, 8, 393, 89);
    place(new ui::DataMemo, question, QStringLiteral("Q"), {8, 16, 329, 65});
    auto* number = place(new ui::DataEdit, question, QStringLiteral("Nom"), {344, 16, 33, 21});
    number->setReadOnly(true);
    number->setFrame(false);
    QFont bold = ui::screenFont(QStringLiteral("MS Sans Serif"), 13);
    bold.setBold(true);
    number->setFont(bold);
    auto* answers = new QGroupBox(QStringLiteral("Ответы"), &window);
    answers->setGeometry(8, 104, 393, 105);
    place(new ui::DataMemo, answers, QStringLiteral("Ans1"), {8, 16, 329, 37});
    place(new ui::DataMemo, answers, QStringLiteral("Ans2"), {8, 60, 329, 37});
    place(new ui::DataEdit, answers, QStringLiteral("B1"), {344, 32, 33, 21});
    place(new ui::DataEdit, answers, QStringLiteral("B2"), {344, 76, 33, 21});
    auto* caption = new QLabel(QStringLiteral("Ответ 1:"), &window);
    caption->setGeometry(8, 220, 60, 21);
    // Bound to the same field as the first answer's memo, so one value can be seen in two kinds of
    // control.
    place(new ui::DataLabel, &window, QStringLiteral("Ans1"), {70, 220, 200, 21});
    (new QPushButton(QStringLiteral("Сохранить"), &window))->setGeometry(320, 218, 80, 25);

    // Opened after all controls are bound, so they go through the change from a closed view to an
    // open one.
    view.open();
    window.show();
    // Without an argument no timer is set and the program runs until the window is closed. Text
    // that is not a number gives 0, which quits as soon as the event loop starts.
    if (argc > 1)
        QTimer::singleShot(QString::fromLocal8Bit(argv[1]).toInt(), &qt, &QApplication::quit);
    return qt.exec();
}
