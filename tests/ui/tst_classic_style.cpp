// The classic style draws every pixel as Qt's "Windows" style does, its savings included: a
// window of the controls the programs use, rendered in both, is the same image, painted once
// and painted again (the second time from the laid-out captions).
#include "ui/classic_style.h"
#include "ui/fonts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

using zachet::ui::ClassicStyle;

namespace {

// A window of the programs' kinds of controls, every one in `style`.
std::unique_ptr<QWidget> sampleWindow(QStyle* style) {
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    window->setFont(zachet::ui::screenFont(QStringLiteral("MS Sans Serif"), 11));
    auto* pages = new QTabWidget(window.get());
    pages->setGeometry(4, 4, 250, 150);
    pages->setTabPosition(QTabWidget::South);
    for (int n = 1; n <= 20; ++n) pages->addTab(new QWidget, QString::number(n));
    auto* box = new QGroupBox(QStringLiteral("Вопрос"), window.get());
    box->setGeometry(260, 4, 130, 80);
    auto* edit = new QLineEdit(QStringLiteral("5"), box);
    edit->setGeometry(8, 20, 40, 21);
    auto* label = new QLabel(QStringLiteral("Подумай  и выбери правильный ответ !"), window.get());
    label->setGeometry(4, 160, 300, 16);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto* right = new QLabel(QStringLiteral("Группа №"), window.get());
    right->setGeometry(4, 180, 120, 20);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* button = new QPushButton(QStringLiteral("Сохранить"), window.get());
    button->setGeometry(4, 210, 80, 25);
    auto* disabled = new QPushButton(QStringLiteral("Да"), window.get());
    disabled->setGeometry(90, 210, 75, 25);
    disabled->setEnabled(false);
    auto* tool = new QToolButton(window.get());
    tool->setText(QStringLiteral("Результат"));
    tool->setGeometry(170, 210, 81, 22);
    const auto all = window->findChildren<QWidget*>();
    window->setStyle(style);
    for (QWidget* w : all) w->setStyle(style);
    return window;
}

}  // namespace

class ClassicStyleTest : public QObject {
    Q_OBJECT
private slots:
    void drawsAsTheWindowsStyle() {
        std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
        ClassicStyle classic;
        const QImage expected = sampleWindow(windows.get())->grab().toImage();
        auto window = sampleWindow(&classic);
        QVERIFY(window->grab().toImage() == expected);
        QVERIFY(window->grab().toImage() == expected);
    }

    void isTheWindowsStyleUnderneath() {
        ClassicStyle classic;
        QCOMPARE(classic.baseStyle()->name(), QStringLiteral("windows"));
    }
};

QTEST_MAIN(ClassicStyleTest)
#include "tst_classic_style.moc"
