// Numbers and texts between the user and the fields: the general numeric form and reading a
// typed number, under a decimal-point and a decimal-comma locale.
#include "database/field.h"
#include "database/formats.h"

#include <QtTest>

using namespace zachet::db;

class FormatsTest : public QObject {
    Q_OBJECT
private slots:
    void generalForm_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QString en = QStringLiteral("en_US"), ru = QStringLiteral("ru_RU");
        QTest::newRow("zero") << en << 0.0 << "0";
        QTest::newRow("integer") << en << 37.0 << "37";
        QTest::newRow("max score") << en << 450.0 << "450";
        QTest::newRow("half, point") << en << 4.5 << "4.5";
        QTest::newRow("half, comma") << ru << 4.5 << "4,5";
        QTest::newRow("negative") << ru << -2.25 << "-2,25";
        QTest::newRow("no thousands separator") << ru << 1234567.0 << "1234567";
        QTest::newRow("15 significant digits") << en << 0.1 + 0.2 << "0.3";
        QTest::newRow("one third") << en << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("small") << en << 0.0001 << "0.0001";
        QTest::newRow("tiny goes scientific") << en << 1e-7 << "1E-7";
        QTest::newRow("huge goes scientific") << ru << 1.5e20 << "1,5E+20";
    }
    void generalForm() {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(generalNumberText(value, QLocale(locale)), text);
    }

    void parseNumber_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        const QString en = QStringLiteral("en_US"), ru = QStringLiteral("ru_RU");
        QTest::newRow("digit") << en << "7" << true << 7.0;
        QTest::newRow("zero") << ru << "0" << true << 0.0;
        QTest::newRow("blanks around") << en << " 5 " << true << 5.0;
        QTest::newRow("point locale") << en << "4.5" << true << 4.5;
        QTest::newRow("comma locale") << ru << "4,5" << true << 4.5;
        QTest::newRow("point under comma locale") << ru << "4.5" << false << 0.0;
        QTest::newRow("comma under point locale") << en << "4,5" << false << 0.0;
        QTest::newRow("signed") << en << "-3" << true << -3.0;
        QTest::newRow("exponent") << en << "1e3" << true << 1000.0;
        QTest::newRow("empty") << en << "" << false << 0.0;
        QTest::newRow("blank") << en << " " << false << 0.0;
        QTest::newRow("letter") << ru << "а" << false << 0.0;
        QTest::newRow("thousands") << en << "1,000" << false << 0.0;
        QTest::newRow("two separators") << ru << "1,2,3" << false << 0.0;
        QTest::newRow("inf") << en << "inf" << false << 0.0;
    }
    void parseNumber() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto got = parseLocaleNumber(text, QLocale(locale));
        QCOMPARE(got.has_value(), ok);
        if (ok) QCOMPARE(*got, value);
    }

    void leftCharactersCountsCharacters() {
        QCOMPARE(leftCharacters(QStringLiteral("Константинопольский-Длинный"), 25),
                 QStringLiteral("Константинопольский-Длинн"));
        // A character outside the basic plane is two UTF-16 units but one character.
        const QString clef = QString::fromUcs4(U"𝄞ab");
        QCOMPARE(leftCharacters(clef, 1), QString::fromUcs4(U"𝄞"));
        QCOMPARE(leftCharacters(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    }

    void shortDateFormatIsProcessWide() {
        setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(shortDateText(QDate(2026, 3, 7)), QStringLiteral("07.03.2026"));
        QCOMPARE(shortDateText(QDate()), QString());
        setShortDateFormat(QString());
    }
};

QTEST_GUILESS_MAIN(FormatsTest)
#include "tst_formats.moc"
