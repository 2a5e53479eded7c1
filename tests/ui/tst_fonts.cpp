// The windows' fonts: the old families are drawn in Liberation Sans at the same pixel height.
#include "ui/fonts.h"

#include <QFontInfo>
#include <QTest>

using namespace zachet;

// Runs ui::screenFont over a table of family names and pixel heights and checks each font twice.
// QFont gives back only what was asked for, while QFontInfo reports the font the system matched,
// so a machine without the Liberation fonts fails on the second pair of checks.
class FontsTest : public QObject {
    Q_OBJECT
private slots:
    void screenFont_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelHeight");
        QTest::addColumn<QString>("shownIn");
        QTest::newRow("window font") << "MS Sans Serif" << 11 << "Liberation Sans";
        QTest::newRow("number box") << "MS Sans Serif" << 13 << "Liberation Sans";
        QTest::newRow("any letter case") << "ms sans serif" << 11 << "Liberation Sans";
        QTest::newRow("report font") << "Arial" << 16 << "Liberation Sans";
        QTest::newRow("other family kept") << "Liberation Serif" << 12 << "Liberation Serif";
    }
    void screenFont() {
        QFETCH(QString, family);
        QFETCH(int, pixelHeight);
        QFETCH(QString, shownIn);
        const QFont font = ui::screenFont(family, pixelHeight);
        QCOMPARE(font.family(), shownIn);
        QCOMPARE(font.pixelSize(), pixelHeight);
        // The font is installed and really used (fonts-liberation2).
        const QFontInfo used(font);
        QCOMPARE(used.family(), shownIn);
        QCOMPARE(used.pixelSize(), pixelHeight);
    }
};

// QFontInfo needs a GUI application object to match fonts against, so the guiless main won't do
// here.
QTEST_MAIN(FontsTest)
#include "tst_fonts.moc"
