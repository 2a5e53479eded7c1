// The test window's tab strip fills each tab's style option itself, without measuring the
// caption: the option must be the one QTabBar gives, for every tab shown, in every state the
// strip can be in.
#include "programs/test/page_control.h"
#include "ui/classic_style.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <functional>

using zachet::testprogram::FixedWidthTabBar;

namespace {

// initStyleOption is protected in QTabBar, so a subclass has to open it to the test. Both methods
// ask the same bar in the same state, which leaves the way the option is filled as the one
// possible source of a difference.
class ProbeBar : public FixedWidthTabBar {
public:
    using FixedWidthTabBar::FixedWidthTabBar;
    QStyleOptionTab ours(int index) const {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        return option;
    }
    // Naming QTabBar explicitly switches off virtual dispatch. Without the qualifier this would
    // call the same function as ours() and the comparison would prove nothing.
    QStyleOptionTab qts(int index) const {
        QStyleOptionTab option;
        QTabBar::initStyleOption(&option, index);
        return option;
    }
};

class ProbePages : public QTabWidget {
public:
    ProbePages() {
        // setTabBar is protected in QTabWidget, hence the subclass, and it has to run before the
        // first addTab. The bar is a child of this widget and is deleted with it.
        bar = new ProbeBar(20, this);
        setTabBar(bar);
        setTabPosition(QTabWidget::South);
        for (int n = 1; n <= 50; ++n) addTab(new QWidget, QString::number(n));
        resize(493, 269);
    }
    ProbeBar* bar;
};

// Where the two options differ, as "field: ours / Qt's"; empty when they are the same.
QString difference(const QStyleOptionTab& a, const QStyleOptionTab& b) {
    QStringList out;
    // Every field is checked before returning, so one failure lists all the differences at once,
    // for example "row: 0 / 1; tabIndex: 3 / 4".
    const auto check = [&out](const char* what, bool same, const QString& ours,
                              const QString& qts) {
        if (!same) out << QStringLiteral("%1: %2 / %3").arg(QLatin1String(what), ours, qts);
    };
    const auto num = [](auto v) { return QString::number(qint64(v)); };
    const auto rect = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    check("state", a.state == b.state, num(int(a.state)), num(int(b.state)));
    check("rect", a.rect == b.rect, rect(a.rect), rect(b.rect));
    check("text", a.text == b.text, a.text, b.text);
    check("shape", a.shape == b.shape, num(a.shape), num(b.shape));
    check("row", a.row == b.row, num(a.row), num(b.row));
    check("position", a.position == b.position, num(a.position), num(b.position));
    check("selectedPosition", a.selectedPosition == b.selectedPosition, num(a.selectedPosition),
          num(b.selectedPosition));
    check("cornerWidgets", a.cornerWidgets == b.cornerWidgets, num(int(a.cornerWidgets)),
          num(int(b.cornerWidgets)));
    check("features", a.features == b.features, num(int(a.features)), num(int(b.features)));
    check("tabIndex", a.tabIndex == b.tabIndex, num(a.tabIndex), num(b.tabIndex));
    check("documentMode", a.documentMode == b.documentMode, num(a.documentMode),
          num(b.documentMode));
    // The sizes are compared whole but only the widths are printed. A difference in height alone
    // therefore shows two equal numbers.
    check("iconSize", a.iconSize == b.iconSize, num(a.iconSize.width()), num(b.iconSize.width()));
    // QIcon has no equality operator, so the icons are compared only by whether there is one.
    check("icon", a.icon.isNull() == b.icon.isNull(), num(a.icon.isNull()), num(b.icon.isNull()));
    check("leftButtonSize", a.leftButtonSize == b.leftButtonSize, num(a.leftButtonSize.width()),
          num(b.leftButtonSize.width()));
    check("rightButtonSize", a.rightButtonSize == b.rightButtonSize, num(a.rightButtonSize.width()),
          num(b.rightButtonSize.width()));
    // A palette has no short text form; a difference shows as the field's name with nothing on
    // either side. fontMetrics and styleObject are reported the same way.
    check("palette", a.palette == b.palette, QString(), QString());
    check("direction", a.direction == b.direction, num(a.direction), num(b.direction));
    check("fontMetrics", a.fontMetrics == b.fontMetrics, QString(), QString());
    check("styleObject", a.styleObject == b.styleObject, QString(), QString());
    return out.join(QStringLiteral("; "));
}

using Setup = std::function<void(ProbePages&)>;

}  // namespace

class PageControlTest : public QObject {
    Q_OBJECT
public:
    // QTEST_MAIN calls initMain before it makes the QApplication, which is when the style has to
    // be chosen.
    static void initMain() { zachet::ui::chooseClassicStyle(); }

private slots:
    void tabOptionsAreQtsOwn_data() {
        QTest::addColumn<Setup>("setup");
        // Leaves the strip as it is after that many answers: answered(20) hides indexes 0 to 19
        // and makes index 20, the tab "21", current. The count is captured by value because the
        // returned lambda outlives the call.
        const auto answered = [](int pages) {
            return [pages](ProbePages& p) {
                for (int i = 0; i < pages; ++i) p.setTabVisible(i, false);
                p.setCurrentIndex(pages);
            };
        };
        // The rows hold functions because the widget exists only once the test runs. The explicit
        // Setup(...) matters: the data table checks the value's type against the column, and a
        // bare lambda has a type of its own.
        QTest::newRow("first page") << Setup([](ProbePages&) {});
        QTest::newRow("a middle page, the earlier tabs hidden") << Setup(answered(20));
        QTest::newRow("the last page alone") << Setup(answered(49));
        QTest::newRow("a tab hidden after the current one") << Setup([](ProbePages& p) {
            // Hides the direct neighbour of the current tab and the last tab, so that a tab's
            // neighbours and the end of the row have to be found among the visible tabs, not by
            // index plus or minus one.
            p.setCurrentIndex(3);
            p.setTabVisible(4, false);
            p.setTabVisible(49, false);
        });
        QTest::newRow("the strip scrolled") << Setup([](ProbePages& p) { p.setCurrentIndex(40); });
        QTest::newRow("focus on the strip") << Setup([](ProbePages& p) {
            p.setCurrentIndex(2);
            p.bar->setFocus();
        });
        QTest::newRow("a disabled tab and a coloured caption") << Setup([](ProbePages& p) {
            p.setTabEnabled(1, false);
            p.bar->setTabTextColor(2, Qt::red);
        });
        QTest::newRow("the strip disabled") << Setup([](ProbePages& p) { p.setEnabled(false); });
        QTest::newRow("document mode and a corner widget") << Setup([](ProbePages& p) {
            p.setDocumentMode(true);
            p.setCornerWidget(new QLabel(QStringLiteral("x")), Qt::BottomRightCorner);
        });
        QTest::newRow("a button on a tab") << Setup([](ProbePages& p) {
            // setTabButton makes the widget a child of the bar, so nobody has to delete it here.
            // Its 8 x 8 size is what rightButtonSize should report for tab 5.
            auto* button = new QWidget;
            button->resize(8, 8);
            p.bar->setTabButton(5, QTabBar::RightSide, button);
        });
    }

    void tabOptionsAreQtsOwn() {
        QFETCH(Setup, setup);
        ProbePages pages;
        pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pages));
        setup(pages);
        // Hiding tabs or adding a corner widget only posts layout requests. They are handled here,
        // before the options are read, so that the rectangles belong to the final layout.
        QApplication::processEvents();
        int shown = 0;
        for (int i = 0; i < pages.count(); ++i) {
            if (!pages.isTabVisible(i)) continue;  // never painted
            ++shown;
            const QString diff = difference(pages.bar->ours(i), pages.bar->qts(i));
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("tab %1: %2").arg(i + 1).arg(diff)));
        }
        // Guards against a setup that hides everything, where the loop would compare nothing and
        // pass.
        QVERIFY(shown > 0);
    }

    // While a button is held on the strip, the pressed tab is drawn pressed as QTabBar draws it.
    void aPressedTabIsQtsOwnToo() {
        ProbePages pages;
        pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pages));
        const QPoint at = pages.bar->tabRect(3).center();
        QTest::mousePress(pages.bar, Qt::LeftButton, {}, at);
        // Compared between press and release, since the pressed state exists only while the button
        // is down.
        QCOMPARE(difference(pages.bar->ours(3), pages.bar->qts(3)), QString());
        QTest::mouseRelease(pages.bar, Qt::LeftButton, {}, at);
        QCOMPARE(pages.currentIndex(), 3);
        QCOMPARE(difference(pages.bar->ours(3), pages.bar->qts(3)), QString());
        // The two options would also agree if both stayed pressed, so the released state is
        // checked by itself.
        QVERIFY(!(pages.bar->ours(3).state & QStyle::State_Sunken));
    }
};

QTEST_MAIN(PageControlTest)
#include "tst_page_control.moc"
