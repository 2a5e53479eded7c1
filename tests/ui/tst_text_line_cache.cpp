// The text line cache draws a line exactly as QPainter::drawText does, the first time and from
// the cache, and declines what it does not keep, drawing nothing then.
#include "ui/fonts.h"
#include "ui/text_line_cache.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using zachet::ui::TextLineCache;

namespace {

// Draws the same line twice on equal blank images, once with QPainter::drawText and once through
// the cache, and requires identical pixels. drawnByPainter and drawnByCache share blank and
// prepare, so the cache is the only difference between their images. Accepted lines are checked
// for their pixels and for the number of entries kept. Declined lines must return false and leave
// the image blank, so that a caller can fall back to drawText on the same painter. The remaining
// tests cover the painter's own state and the behaviour at full capacity.
constexpr QSize kImage{120, 40};

QImage blank() {
    QImage image(kImage, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 233, 216));
    return image;
}

// The font and the pen are both set here because the two ways of drawing must start from the same
// painter state to be compared.
void prepare(QPainter& painter, const QFont& font) {
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 120));
}

QImage drawnByPainter(const QFont& font, const QRect& rect, int flags, const QString& text) {
    QImage image = blank();
    QPainter painter(&image);
    prepare(painter, font);
    painter.drawText(rect, flags, text);
    return image;
}

// The image is returned even when the cache declines, so the caller can check that nothing was
// painted; the answer itself goes to drawn.
QImage drawnByCache(TextLineCache& cache, const QFont& font, const QRect& rect, int flags,
                    const QString& text, bool* drawn) {
    QImage image = blank();
    QPainter painter(&image);
    prepare(painter, font);
    *drawn = cache.draw(painter, rect, flags, text);
    return image;
}

QFont font(int pixelHeight, bool bold) {
    QFont f = zachet::ui::screenFont(QStringLiteral("MS Sans Serif"), pixelHeight);
    f.setBold(bold);
    return f;
}

}  // namespace

class TextLineCacheTest : public QObject {
    Q_OBJECT
private slots:
    void drawsWhereDrawTextDraws_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QFont>("font");
        // Asking for mnemonics does not by itself rule a line out: these captions have no
        // ampersand and are kept, while "&Файл" with the same flag is declined below.
        const int centred = Qt::AlignCenter | Qt::TextShowMnemonic;
        QTest::newRow("tab caption 7") << "7" << QRect(2, 2, 16, 16) << centred << font(11, false);
        QTest::newRow("tab caption 50")
            << "50" << QRect(22, 2, 16, 16) << centred << font(11, false);
        // An odd width and height can leave half pixels when the text is centred, so the rounding
        // has to agree with drawText too.
        QTest::newRow("two digits, odd place")
            << "37" << QRect(41, 5, 15, 17) << centred << font(11, false);
        // Both blanks must keep their width; merging them into one would shift the last word.
        QTest::newRow("prompt, two blanks")
            << "Подумай  и" << QRect(0, 0, 120, 16) << int(Qt::AlignLeft | Qt::AlignVCenter)
            << font(13, true);
        QTest::newRow("top left, header") << "Иванов" << QRect(3, 4, 100, 25)
                                          << int(Qt::AlignLeft | Qt::AlignTop) << font(16, true);
        QTest::newRow("bottom right") << "Группа №" << QRect(0, 0, 118, 38)
                                      << int(Qt::AlignRight | Qt::AlignBottom) << font(11, false);
        // With no tab character in the text the flag changes nothing, so the line is still
        // accepted.
        QTest::newRow("label, tabs expanded")
            << "Группа №" << QRect(0, 0, 118, 20)
            << int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs) << font(16, true);
        // The blank at the end can affect the width used for centring, and the result must match
        // drawText in that as well.
        QTest::newRow("trailing blank, centred")
            << "Да " << QRect(10, 10, 60, 20) << centred << font(11, false);
        // The text runs past the 40 pixels on purpose. Qt::TextDontClip is what makes it
        // acceptable; the same text and rectangle without the flag are declined as "needs
        // clipping".
        QTest::newRow("wider than the rect, no clip")
            << "Результат тестирования" << QRect(0, 0, 40, 16)
            << int(Qt::AlignLeft | Qt::TextDontClip) << font(11, false);
    }
    void drawsWhereDrawTextDraws() {
        QFETCH(QString, text);
        QFETCH(QRect, rect);
        QFETCH(int, flags);
        QFETCH(QFont, font);
        const QImage expected = drawnByPainter(font, rect, flags, text);
        TextLineCache cache;
        // Both passes use one cache, so the second finds the line kept by the first; the pass name
        // tells in a failure which of the two went wrong.
        for (const char* pass : {"laid out", "from the cache"}) {
            bool drawn = false;
            const QImage image = drawnByCache(cache, font, rect, flags, text, &drawn);
            QVERIFY2(drawn, pass);
            QVERIFY2(image == expected, pass);
        }
        // Still one entry after two passes: the second did not add the line again.
        QCOMPARE(cache.size(), 1);
    }

    void keepsOneLineForEachFont() {
        TextLineCache cache;
        bool drawn = false;
        // The fourth font is built anew but equals the first, so it must find the existing line.
        // Four drawings therefore leave three entries: 11 plain, 11 bold and 13 plain.
        for (const QFont& f : {font(11, false), font(11, true), font(13, false), font(11, false)}) {
            const QImage image = drawnByCache(cache, f, {0, 0, 100, 20}, Qt::AlignCenter,
                                              QStringLiteral("42"), &drawn);
            QVERIFY(drawn);
            QVERIFY(image ==
                    drawnByPainter(f, {0, 0, 100, 20}, Qt::AlignCenter, QStringLiteral("42")));
        }
        QCOMPARE(cache.size(), 3);
    }

    void declinesWhatItDoesNotKeep_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<int>("flags");
        QTest::newRow("empty") << "" << QRect(0, 0, 100, 20) << int(Qt::AlignLeft);
        QTest::newRow("mnemonic") << "&Файл" << QRect(0, 0, 100, 20)
                                  << int(Qt::AlignLeft | Qt::TextShowMnemonic);
        QTest::newRow("line break") << "две\nстроки" << QRect(0, 0, 100, 40) << int(Qt::AlignLeft);
        QTest::newRow("tab") << "a\tb" << QRect(0, 0, 100, 20) << int(Qt::AlignLeft);
        QTest::newRow("word wrap")
            << "слово" << QRect(0, 0, 100, 20) << int(Qt::AlignLeft | Qt::TextWordWrap);
        QTest::newRow("needs clipping")
            << "Результат тестирования" << QRect(0, 0, 40, 16) << int(Qt::AlignLeft);
        QTest::newRow("right to left") << "שלום" << QRect(0, 0, 100, 20) << int(Qt::AlignLeft);
        // The blank stands at the left, yet with right alignment the line is declined, unlike the
        // trailing blank of a centred line, which is accepted above.
        QTest::newRow("right, leading blank")
            << " 5" << QRect(0, 0, 100, 20) << int(Qt::AlignRight);
    }
    void declinesWhatItDoesNotKeep() {
        QFETCH(QString, text);
        QFETCH(QRect, rect);
        QFETCH(int, flags);
        TextLineCache cache;
        // Starts as true, so only the cache's own answer can make it false.
        bool drawn = true;
        const QImage image = drawnByCache(cache, font(11, false), rect, flags, text, &drawn);
        QVERIFY(!drawn);
        QVERIFY(image == blank());
    }

    void declinesAScaledOrUnderlinedPainter() {
        TextLineCache cache;
        QImage image = blank();
        QPainter painter(&image);
        prepare(painter, font(11, false));
        // Here the text and flags are harmless, and the refusal has to come from the painter's
        // transform.
        painter.scale(2, 2);
        QVERIFY(!cache.draw(painter, {0, 0, 50, 20}, Qt::AlignLeft, QStringLiteral("1")));
        // With the scale gone, the underline is the only reason left for the second refusal.
        painter.resetTransform();
        QFont underlined = font(11, false);
        underlined.setUnderline(true);
        painter.setFont(underlined);
        QVERIFY(!cache.draw(painter, {0, 0, 50, 20}, Qt::AlignLeft, QStringLiteral("1")));
    }

    void emptiesItselfAtItsCapacity() {
        TextLineCache cache;
        QImage image = blank();
        QPainter painter(&image);
        prepare(painter, font(11, false));
        // Every number is a new text, so this fills the cache exactly to kCapacity without
        // emptying it. The next new line is the one that finds it full: all the kept lines go and
        // only "one more" stays. Each call must still return true, since emptying must not cost
        // the line being drawn.
        for (int i = 0; i < TextLineCache::kCapacity; ++i)
            QVERIFY(cache.draw(painter, {0, 0, 100, 20}, Qt::AlignLeft, QString::number(i)));
        QCOMPARE(cache.size(), TextLineCache::kCapacity);
        QVERIFY(cache.draw(painter, {0, 0, 100, 20}, Qt::AlignLeft, QStringLiteral("one more")));
        QCOMPARE(cache.size(), 1);
    }
};

// Fonts are used here, even while the data rows are built, so the test needs the GUI application
// this macro creates first.
QTEST_MAIN(TextLineCacheTest)
#include "tst_text_line_cache.moc"
