// Drawing a page: a bar chart's bars, base line and marks where the layout put them, and a
// text given its room cut to it; looked at pixel by pixel on an image of 100 dots per inch.
#include "report/page_painter.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace zachet::report;

namespace {

constexpr double kDotsPerMm = 100 / 25.4;

QImage painted(const LaidOutPage& page) {
    QImage image(int(210 * kDotsPerMm), int(120 * kDotsPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(kDotsPerMm * 1000)));
    image.setDotsPerMeterY(int(std::lround(kDotsPerMm * 1000)));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page);
    return image;
}

QRgb at(const QImage& image, double xMm, double yMm) {
    return image.pixel(int(xMm * kDotsPerMm), int(yMm * kDotsPerMm));
}

// The rightmost column of `image` with a dark pixel between the heights, in mm.
double rightmostInk(const QImage& image, double topMm, double bottomMm) {
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = int(topMm * kDotsPerMm); y < int(bottomMm * kDotsPerMm); ++y)
            if (qGray(image.pixel(x, y)) < 128) return x / kDotsPerMm;
    return 0;
}

}  // namespace

class PagePainterTest : public QObject {
    Q_OBJECT

private slots:
    void barsStandInTheirBox() {
        PlacedItem bars;
        bars.kind = PlacedItem::Kind::Bars;
        bars.xMm = 20;
        bars.yMm = 20;
        bars.x2Mm = 110;  // three bars of 30 mm
        bars.y2Mm = 60;
        bars.values = {1, 0, 2};
        bars.marks = {65};
        const QImage image = painted(LaidOutPage{{}, {bars}});
        const QRgb grey = qRgb(0xc0, 0xc0, 0xc0), white = qRgb(0xff, 0xff, 0xff);
        QCOMPARE(at(image, 35, 50), grey);        // the lower half of the first bar
        QCOMPARE(at(image, 35, 30), white);       // above it: it is half as high as the third
        QCOMPARE(at(image, 95, 22), grey);        // the third, up to the box's top
        QCOMPARE(at(image, 57, 50), white);       // the second is 0: no bar
        QVERIFY(qGray(at(image, 50, 60)) < 128);  // the base line
        int dark = 0;  // the mark, dashed, from the top of the box to its base
        for (double y = 20.5; y < 59.5; y += 0.25) dark += qGray(at(image, 65, y)) < 128;
        QVERIFY2(dark > 20 && dark < 150, qPrintable(QString::number(dark)));

        bars.values = {std::numeric_limits<double>::quiet_NaN(), -3,
                       std::numeric_limits<double>::infinity()};
        const QImage odd = painted(LaidOutPage{{}, {bars}});  // draws the axes and no bar
        QCOMPARE(at(odd, 35, 50), white);
        QCOMPARE(at(odd, 95, 50), white);
    }

    void aTextIsCutToItsRoom() {
        PlacedItem text;
        text.text = QStringLiteral("Сколько минут в сутках и сколько секунд в одном часе?");
        text.xMm = 10;
        text.yMm = 80;
        const double whole = rightmostInk(painted(LaidOutPage{{}, {text}}), 78, 90);
        QVERIFY2(whole > 60, qPrintable(QString::number(whole)));
        text.widthMm = 30;
        const double cut = rightmostInk(painted(LaidOutPage{{}, {text}}), 78, 90);
        QVERIFY2(cut > 30 && cut <= 40, qPrintable(QString::number(cut)));
    }
};

QTEST_MAIN(PagePainterTest)
#include "tst_page_painter.moc"
