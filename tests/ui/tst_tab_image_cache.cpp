// Kept tab images: a tab copied from its image is the same as the tab drawn in place, for every
// state a strip's tab can be in and wherever it stands; a tab with an icon or the focus frame is
// never kept (the frame's dots follow the window, not the tab, when a widget paints).
#include "ui/fonts.h"
#include "ui/tab_image_cache.h"

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QTabBar>
#include <QTest>
#include <memory>

using zachet::ui::TabImageCache;

namespace {

// Compares tabs painted through the cache with tabs painted directly by the Windows style, pixel
// by pixel on equal grounds. tabOption and ground supply matching inputs, and each test hands the
// cache a callback that does the real drawing. Whether that callback runs shows if the cache drew
// afresh or copied, while the returned flag and size() show what it accepted and kept. The
// callback for an expected copy or refusal fails the test if it is called at all.
constexpr QSize kImage{64, 40};

// One palette for all tabs, as a strip gives its tabs its own: a palette made anew is another
// palette to the cache even with the same colours.
const QPalette& stripPalette() {
    static const QPalette palette(QColor(236, 233, 216));
    return palette;
}

// Only text, state and place vary between calls; size, shape, position and palette stay the same,
// so a second image in the cache can come only from the text or the state.
QStyleOptionTab tabOption(const QString& text, QStyle::State state, QPoint at) {
    QStyleOptionTab option;
    option.state = state;
    option.direction = Qt::LeftToRight;
    option.rect = QRect(at, QSize(20, 18));
    option.palette = stripPalette();
    option.shape = QTabBar::RoundedSouth;
    option.text = text;
    option.position = QStyleOptionTab::Middle;
    return option;
}

// The ground differs in colour from the tabs' palette, so pixels that a tab leaves unpainted, or a
// copy wrongly covers, can show in the comparison.
QImage ground() {
    QImage image(kImage, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(212, 208, 200));
    return image;
}

}  // namespace

// The Windows style is created with the test object, after QTEST_MAIN has made the application,
// and is shared by all tests as the reference.
class TabImageCacheTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QStyle> windows{QStyleFactory::create(QStringLiteral("Windows"))};

    void drawInPlace(QPainter& painter, const QStyleOptionTab& option) const {
        windows->drawControl(QStyle::CE_TabBarTab, &option, &painter);
    }

private slots:
    void copyIsTheTabDrawnInPlace_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QPoint>("at");
        // The last two states each drop one of these flags: "disabled" lacks State_Enabled and
        // "inactive window" lacks State_Active.
        const QStyle::State on = QStyle::State_Enabled | QStyle::State_Active;
        const struct {
            const char* name;
            QStyle::State state;
        } states[] = {{"plain", on},
                      {"selected", on | QStyle::State_Selected},
                      {"hovered", on | QStyle::State_MouseOver},
                      {"disabled", QStyle::State_Active},
                      {"inactive window", QStyle::State_Enabled}};
        // Five states at three places make 15 rows. The places off the origin would reveal a copy
        // that mixes up the tab's own coordinates with the window's.
        for (const auto& s : states)
            for (QPoint at : {QPoint(0, 0), QPoint(3, 5), QPoint(24, 2)})
                QTest::addRow("%s at %d,%d", s.name, at.x(), at.y()) << int(s.state) << at;
    }
    void copyIsTheTabDrawnInPlace() {
        QFETCH(int, state);
        QFETCH(QPoint, at);
        const QFont font = zachet::ui::screenFont(QStringLiteral("MS Sans Serif"), 11);
        const QStyleOptionTab option = tabOption(QStringLiteral("37"), QStyle::State(state), at);
        QImage expected = ground();
        {
            QPainter painter(&expected);
            painter.setFont(font);
            drawInPlace(painter, option);
        }
        TabImageCache cache;
        // Kept where it stands elsewhere first, so that the copy is not just the first drawing.
        QImage elsewhere = ground();
        QPainter first(&elsewhere);
        first.setFont(font);
        const auto draw = [this](QPainter& into, const QStyleOptionTab& o) {
            drawInPlace(into, o);
        };
        // At (40, 20) a tab of 20 by 18 ends at 60 by 38, still whole inside the 64 by 40 image.
        QVERIFY(cache.draw(first, tabOption(QStringLiteral("37"), QStyle::State(state), {40, 20}),
                           draw));
        first.end();
        QImage copied = ground();
        {
            QPainter painter(&copied);
            painter.setFont(font);
            // QFAIL returns from the lambda only, but it still records the failure, so a redraw
            // cannot pass unnoticed even if the pixels agree.
            QVERIFY(cache.draw(painter, option,
                               [](QPainter&, const QStyleOptionTab&) { QFAIL("drawn again"); }));
        }
        // Two places but one image: the position is not part of what tells kept tabs apart.
        QCOMPARE(cache.size(), 1);
        QVERIFY(copied == expected);
    }

    void eachTextAndStateHasAnImageOfItsOwn() {
        TabImageCache cache;
        QImage image = ground();
        QPainter painter(&image);
        int drawn = 0;
        const auto draw = [this, &drawn](QPainter& into, const QStyleOptionTab& o) {
            ++drawn;
            drawInPlace(into, o);
        };
        const QStyle::State on = QStyle::State_Enabled;
        // The first "1" and the "2" are drawn, the second "1" is copied, and the selected "1"
        // below is drawn again as another state: three drawings and three images from four calls.
        for (const char* text : {"1", "2", "1"})
            cache.draw(painter, tabOption(QString::fromLatin1(text), on, {}), draw);
        cache.draw(painter, tabOption(QStringLiteral("1"), on | QStyle::State_Selected, {}), draw);
        QCOMPARE(drawn, 3);
        QCOMPARE(cache.size(), 3);
    }

    void tabsWithAnIconOrTheFocusAreDrawnInPlace() {
        TabImageCache cache;
        QImage image = ground();
        QPainter painter(&image);
        QStyleOptionTab withIcon = tabOption(QStringLiteral("1"), QStyle::State_Enabled, {});
        QPixmap glyph(16, 16);
        glyph.fill(Qt::red);
        withIcon.icon = QIcon(glyph);
        const QStyleOptionTab focused =
            tabOption(QStringLiteral("2"),
                      QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus, {});
        // A refusal returns false without calling the callback, which leaves the drawing to the
        // caller.
        for (const QStyleOptionTab& option : {withIcon, focused})
            QVERIFY(!cache.draw(painter, option,
                                [](QPainter&, const QStyleOptionTab&) { QFAIL("kept"); }));
        QCOMPARE(cache.size(), 0);
    }

    void emptiesItselfAtItsCapacity() {
        TabImageCache cache;
        QImage image = ground();
        QPainter painter(&image);
        const auto draw = [this](QPainter& into, const QStyleOptionTab& o) {
            drawInPlace(into, o);
        };
        // The loop runs kCapacity + 1 times with a new text each time. The last tab finds the
        // cache full, so the others are dropped and it alone remains, giving a size of 1.
        for (int i = 0; i <= TabImageCache::kCapacity; ++i)
            QVERIFY(cache.draw(painter, tabOption(QString::number(i), QStyle::State_Enabled, {}),
                               draw));
        QCOMPARE(cache.size(), 1);
    }
};

QTEST_MAIN(TabImageCacheTest)
#include "tst_tab_image_cache.moc"
