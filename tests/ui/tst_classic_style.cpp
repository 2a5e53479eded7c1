// The classic style draws every pixel as Qt's "Windows" style does, its savings included: a
// window of the controls the programs use, rendered in both, is the same image, painted once
// and painted again (the second time from the laid-out captions and the kept tab images), and
// so is a strip of narrow tabs with one metric of its own.
#include "ui/classic_style.h"
#include "ui/fonts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

using zachet::ui::ClassicStyle;

namespace {

// A window of the programs' kinds of controls, every one in `style` but a strip of narrow tabs
// at the bottom in `narrow`.
std::unique_ptr<QWidget> sampleWindow(QStyle* style, QStyle* narrow) {
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    window->setFont(zachet::ui::screenFont(QStringLiteral("MS Sans Serif"), 11));
    auto* pages = new QTabWidget(window.get());
    pages->setGeometry(4, 4, 250, 150);
    pages->setTabPosition(QTabWidget::South);
    for (int n = 1; n <= 20; ++n) pages->addTab(new QWidget, QString::number(n));
    pages->setTabEnabled(3, false);
    pages->setCurrentIndex(2);
    auto* strip = new QTabBar(window.get());
    strip->setShape(QTabBar::RoundedSouth);
    strip->setUsesScrollButtons(true);
    strip->setElideMode(Qt::ElideNone);
    strip->setGeometry(4, 250, 392, 24);
    for (int n = 1; n <= 30; ++n) strip->addTab(QString::number(n));
    strip->setCurrentIndex(5);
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
    for (QWidget* w : all) w->setStyle(w == strip ? narrow : style);
    return window;
}

}  // namespace

class ClassicStyleTest : public QObject {
    Q_OBJECT
private slots:
    void drawsAsTheWindowsStyle() {
        const zachet::ui::PixelMetrics narrowTabs{{QStyle::PM_TabBarTabHSpace, 4}};
        std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
        zachet::ui::AdjustedStyle windowsNarrow(QStyleFactory::create(QStringLiteral("Windows")),
                                                narrowTabs);
        ClassicStyle classic;
        ClassicStyle classicNarrow(narrowTabs);
        auto reference = sampleWindow(windows.get(), &windowsNarrow);
        auto window = sampleWindow(&classic, &classicNarrow);
        const QImage expected = reference->grab().toImage();
        QVERIFY(window->grab().toImage() == expected);
        QVERIFY(window->grab().toImage() == expected);
        // Another tab selected: each tab is drawn in its other state, and then back again.
        for (int current : {7, 2}) {
            for (QWidget* w : {reference.get(), window.get()}) {
                w->findChild<QTabWidget*>()->setCurrentIndex(current);
                w->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly)
                    ->setCurrentIndex(current + 10);
            }
            QVERIFY(window->grab().toImage() == reference->grab().toImage());
        }
    }

    // The extension buttons' arrows, which the style loads only when they are first drawn, are
    // the Windows style's, either way round.
    void extensionArrowsAreTheWindowsStyles() {
        std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
        ClassicStyle classic;
        QStyleOption rightToLeft;
        rightToLeft.direction = Qt::RightToLeft;
        for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                 QStyle::SP_ToolBarVerticalExtensionButton})
            for (const QStyleOption* option : {static_cast<QStyleOption*>(nullptr), &rightToLeft}) {
                const QIcon icon = classic.standardIcon(which, option);
                QVERIFY(!icon.isNull());
                QCOMPARE(icon.pixmap(16, 16).toImage(),
                         windows->standardIcon(which, option).pixmap(16, 16).toImage());
            }
    }

    void isTheWindowsStyleUnderneath() {
        ClassicStyle classic;
        QCOMPARE(classic.baseStyle()->name(), QStringLiteral("windows"));
    }
};

QTEST_MAIN(ClassicStyleTest)
#include "tst_classic_style.moc"
