// Numbers and texts between the user and the fields: the general numeric form and reading a
// typed number, under a decimal-point and a decimal-comma locale.
#include "database/conversion.h"
#include "database/field.h"
#include "database/formats.h"

#include <QtTest>

using namespace zachet::db;

// Checks how numbers, dates and texts are converted between what a user sees and what fields hold,
// mostly as tables: a _data() function adds rows and Qt Test runs the matching function once for
// each of them, fetching the columns by name. The number functions get their locale as an
// argument. The date and conversion checks instead set the default locale and the short date
// format, which belong to the whole process, and set the C locale and an empty format again at
// their end so that later tests start from the same state.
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
        // QLocale groups digits by default, so the general form has to suppress that to give
        // 1234567 without blanks.
        QTest::newRow("no thousands separator") << ru << 1234567.0 << "1234567";
        // As a double the sum is 0.30000000000000004. Rounded to 15 significant digits it is 0.3
        // followed by zeros, and the zeros are dropped.
        QTest::newRow("15 significant digits") << en << 0.1 + 0.2 << "0.3";
        QTest::newRow("one third") << en << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("small") << en << 0.0001 << "0.0001";
        // The exponent has a capital E and no padding zero, 1E-7 and not 1e-07, while 0.0001 in
        // the row before stays in plain decimals.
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
        // The point is not dropped or taken as a decimal sign here: reading 4.5 as 45 would be
        // worse than refusing it. The 0.0 in refused rows is a filler that is not compared.
        QTest::newRow("point under comma locale") << ru << "4.5" << false << 0.0;
        QTest::newRow("comma under point locale") << en << "4,5" << false << 0.0;
        QTest::newRow("signed") << en << "-3" << true << -3.0;
        QTest::newRow("exponent") << en << "1e3" << true << 1000.0;
        QTest::newRow("empty") << en << "" << false << 0.0;
        QTest::newRow("blank") << en << " " << false << 0.0;
        QTest::newRow("letter") << ru << "а" << false << 0.0;
        // The comma is this locale's group separator, which QLocale accepts by default, yet the
        // text must be refused and not read as 1000.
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
        // A failed QCOMPARE returns from the test, so when ok is true here the optional is known
        // to hold a value.
        if (ok) QCOMPARE(*got, value);
    }

    void leftCharactersCountsCharacters() {
        // The 27 characters lose their last two. Counting UTF-8 bytes would cut much earlier, as
        // each Cyrillic letter takes two.
        QCOMPARE(leftCharacters(QStringLiteral("Константинопольский-Длинный"), 25),
                 QStringLiteral("Константинопольский-Длинн"));
        // A character outside the basic plane is two UTF-16 units but one character.
        const QString clef = QString::fromUcs4(U"𝄞ab");
        // Cutting after one UTF-16 unit would leave half of a surrogate pair, which is no
        // character at all.
        QCOMPARE(leftCharacters(clef, 1), QString::fromUcs4(U"𝄞"));
        QCOMPARE(leftCharacters(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    }

    // The conversion rules of fields and conditions (conversion.h), the two uses side by side,
    // under a decimal-comma locale and the short date dd.MM.yyyy.
    void conversionRules_data() {
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<int>("size");
        // Both expected columns use the words that describe() in conversionRules builds: "refused"
        // for no result, "empty" for an invalid QVariant, otherwise the type and the value. A
        // right value of the wrong type therefore fails too.
        QTest::addColumn<QString>("forField");
        QTest::addColumn<QString>("forCondition");
        const QString refused = QStringLiteral("refused"), day = QStringLiteral("date 2024-01-15");
        // Size 3 cuts Иванова to Ива for storage. A condition cut the same way would match a
        // stored Ива, which is not what was asked for.
        QTest::newRow("text cut for a field, whole for a condition")
            << QVariant("Иванова") << FieldType::Text << 3 << "text Ива"
            << "text Иванова";
        QTest::newRow("empty text: empty field, a text to compare with")
            << QVariant("") << FieldType::Memo << 0 << "empty"
            << "text ";
        QTest::newRow("locale number text")
            << QVariant("4,5") << FieldType::Number << 0 << "number 4.5"
            << "number 4.5";
        QTest::newRow("point number text in a comma locale")
            << QVariant("4.5") << FieldType::Number << 0 << refused << refused;
        QTest::newRow("empty text is no number")
            << QVariant("") << FieldType::Number << 0 << refused << refused;
        QTest::newRow("fraction is no integer")
            << QVariant("1,5") << FieldType::AutoInc << 0 << refused << refused;
        QTest::newRow("whole double is an integer")
            << QVariant(7.0) << FieldType::Integer << 0 << "integer 7"
            << "integer 7";
        QTest::newRow("short date text")
            << QVariant("15.01.2024") << FieldType::Date << 0 << day << day;
        QTest::newRow("ISO date text: a statement's literal only")
            << QVariant("2024-01-15") << FieldType::Date << 0 << refused << day;
        QTest::newRow("blank date text: empty field, no date to compare with")
            << QVariant(" ") << FieldType::Date << 0 << "empty" << refused;
        QTest::newRow("date and time keeps the day")
            << QVariant(QDateTime(QDate(2024, 1, 15), QTime(13, 5))) << FieldType::Date << 0 << day
            << day;
        // This variant has a type but holds no valid date, so it is refused, unlike the typeless
        // null of the next row, which means an empty field.
        QTest::newRow("invalid date")
            << QVariant(QDate()) << FieldType::Date << 0 << refused << refused;
        QTest::newRow("null empties every type") << QVariant() << FieldType::Number << 0 << "empty"
                                                 << "empty";
    }
    void conversionRules() {
        QFETCH(QVariant, given);
        QFETCH(FieldType, type);
        QFETCH(int, size);
        QFETCH(QString, forField);
        QFETCH(QString, forCondition);
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
        const auto describe = [&](ConversionFor use) {
            const auto got = convertedValue(given, type, size, use);
            if (!got) return QStringLiteral("refused");
            switch (got->typeId()) {
                // An empty field is a result that holds an invalid QVariant, which differs from
                // the missing result returned as "refused" above.
                case QMetaType::UnknownType: return QStringLiteral("empty");
                case QMetaType::QString: return QStringLiteral("text ") + got->toString();
                case QMetaType::Double:
                    return QStringLiteral("number ") + QString::number(got->toDouble());
                case QMetaType::LongLong:
                    return QStringLiteral("integer ") + QString::number(got->toLongLong());
                case QMetaType::QDate:
                    return QStringLiteral("date ") + got->toDate().toString(Qt::ISODate);
                default: return QStringLiteral("other ") + QString::fromLatin1(got->typeName());
            }
        };
        const QString field = describe(ConversionFor::Field);
        const QString condition = describe(ConversionFor::Condition);
        // The settings are put back before the comparisons because a failing QCOMPARE leaves the
        // function at once and would carry them into the next row or test.
        setShortDateFormat(QString());
        QLocale::setDefault(QLocale::c());
        QCOMPARE(field, forField);
        QCOMPARE(condition, forCondition);
    }

    void shortDateFormatIsProcessWide() {
        setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(shortDateText(QDate(2026, 3, 7)), QStringLiteral("07.03.2026"));
        QCOMPARE(shortDateText(QDate()), QString());
        // The same day again follows a new format, and the locale's own when none is set.
        setShortDateFormat(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(shortDateText(QDate(2026, 3, 7)), QStringLiteral("2026-03-07"));
        setShortDateFormat(QString());
        // From here only the default locale changes, and the same day must go from 07.03.2026 to
        // 3/7/26. A text remembered for a day is thus valid only for the locale and format it was
        // made with.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(shortDateText(QDate(2026, 3, 7)), QStringLiteral("07.03.2026"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(shortDateText(QDate(2026, 3, 7)), QStringLiteral("3/7/26"));
        QLocale::setDefault(QLocale::c());
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_GUILESS_MAIN(FormatsTest)
#include "tst_formats.moc"
