// The Paradox reader on real tables written by Paradox engines (read where they lie), checked
// against their known contents and against pxlib as an independent reader; on tables pxlib's
// writer makes with Cyrillic memos; and on damaged copies, each of which must fail cleanly.

#include "tests/tools/paradox_writer.h"
#include "tools/paradox/paradox_table.h"

#include "tests/tools/pxlib.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace zachet::paradox;
using zachet::testing::ParadoxFieldSpec;
using zachet::testing::ParadoxTableSpec;
using zachet::testing::writeParadoxTable;

namespace {

// The build passes this path in as a string macro. The tables lie in its subdirectories "fields"
// and "db", and the tests below leave them unchanged by damaging copies or bytes in memory.
const QString kFixtures = QStringLiteral(ZACHET_PARADOX_FIXTURES);

QString fixture(const QString& name) { return kFixtures + QLatin1Char('/') + name; }

// Gives the values of one field in the order in which the reader delivers the rows, so a
// comparison checks the row order too. The index is found once, before the rows are read.
QVariantList column(const ParadoxTable& table, const QString& field) {
    const int index = table.fieldIndex(field);
    // A wrong name is a mistake in the test itself. The helper returns a value, so it cannot use
    // QVERIFY, and it ends the whole program instead.
    if (index < 0) qFatal("no field %s", qPrintable(field));
    QVariantList values;
    table.forEachRow([&](const QVariantList& row) { values.append(row.at(index)); });
    return values;
}

// Reads the file whole, so tests can change its bytes in memory and leave the fixture alone.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate drops old contents, so a shortened table does not keep the tail of a longer one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed when `f` goes out of scope, so the bytes are written out before the
    // reader opens the path.
    f.write(bytes);
}

// Overwrites two bytes in place, low byte first, the order of the header numbers changed below.
// Both positions must lie inside the array. Putting 0xF000 at 0x02 stores 00 at 0x02 and F0 at
// 0x03.
void putU16(QByteArray& bytes, qsizetype at, quint16 v) {
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
}

void putU32(QByteArray& bytes, qsizetype at, quint32 v) {
    // The low half comes first, so 0x00700001 is stored as 01 00 70 00. The four bytes from `at`
    // on must exist.
    putU16(bytes, at, quint16(v & 0xFFFF));
    putU16(bytes, at + 2, quint16(v >> 16));
}

// A null value stands for an empty field, which the reader must not turn into 0, false or a day of
// its own choosing.
const QVariant kEmpty;
// Returns a QVariant so that dates and kEmpty can stand side by side in one list of expected
// values.
QVariant date(int y, int m, int d) { return QDate(y, m, d); }

// A small question bank in cp1251: memos longer than the 50 bytes the record keeps, one memo
// of several KiB (a block of its own in the .MB), an empty weight and an empty memo.
ParadoxTableSpec cyrillicQuestions() {
    using zachet::paradox::FieldType;
    ParadoxTableSpec spec;
    // The memo size of 60 is made of the 50 bytes of text kept in the record and the 10 bytes at
    // the end that hold the pointer and the length.
    spec.fields = {{QStringLiteral("Id"), FieldType::AutoInc, 4},
                   {QStringLiteral("Nom"), FieldType::Number, 8},
                   {QStringLiteral("Q"), FieldType::Memo, 60},
                   {QStringLiteral("B1"), FieldType::Alpha, 1}};
    // The second memo has 8 letters, 8 bytes in cp1251, and fits in the record. The third has 5000
    // letters and a 5-letter ending, 5005 bytes, so a lost tail shows at once. Id 7 follows 2, so
    // the Ids must be read and not counted.
    spec.rows = {
        {1, 1.0,
         QStringLiteral("Сколько будет дважды два? Ответьте, пожалуйста, одной цифрой: ёлки, "
                        "Ёж и щётка тут ни при чём."),
         QStringLiteral("9")},
        {2, 2.0, QStringLiteral("Короткий"), kEmpty},
        {7, 3.0, QString(5000, QChar(0x0416)) + QStringLiteral("конец"), QStringLiteral("0")},
        {8, 4.0, kEmpty, QStringLiteral("5")},
    };
    // The header's code page is left at the writer's default; codePageOverride() sets a wrong one
    // on its own copy.
    return spec;
}

}  // namespace

// The tests share no state. Each opens its own table from the fixtures, from bytes in memory or
// from a temporary directory, so they can run alone and in any order.
class TestParadoxReader : public QObject {
    Q_OBJECT

private slots:
    void headerOfRealTables_data();
    void headerOfRealTables();
    void knownColumnsOfRealTables_data();
    void knownColumnsOfRealTables();
    void memosOfRealTables();
    void everyNonMemoFieldAgreesWithPxlib();

    void cyrillicMemosFromPxlibsWriter();
    void codePageOverride();
    void unknownCodePageIsAnError();

    void damagedFilesFailCleanly_data();
    void damagedFilesFailCleanly();
    void unknownFieldTypeNamesFieldAndCode();
    void unsupportedFieldTypeIsAnErrorWhenRead();
    void readingNeverWritesTheFiles();
};

void TestParadoxReader::headerOfRealTables_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("types");

    // Two rows use this list. Inside this function the name hides the date() helper above.
    const QStringList date = {QStringLiteral("date")};
    // The 3.5 table gives the code page 0, unlike the later versions, so the reader has to accept
    // a table that names none.
    QTest::newRow("3.5 date") << "fields/date35.db"
                              << "3.5" << 0 << 3 << QStringList{"DATE"} << date;
    QTest::newRow("4.x date") << "fields/date4.db"
                              << "4.x" << 850 << 3 << QStringList{"DATE"} << date;
    // The first row here with two fields, so names and types must also come in the right order.
    QTest::newRow("5.x date and time")
        << "fields/date5.db"
        << "5.x" << 850 << 3 << QStringList{"DATE", "TIME"} << QStringList{"date", "time"};
    QTest::newRow("logical, cp1252")
        << "fields/logical.db"
        << "5.x" << 1252 << 4 << QStringList{"BOOL"} << QStringList{"logical"};
    QTest::newRow("memo") << "fields/memo.db"
                          << "5.x" << 850 << 2 << QStringList{"Id", "MEMO"}
                          << QStringList{"autoincrement", "memo"};
    QTest::newRow("formatted memo") << "fields/fmemo.db"
                                    << "5.x" << 850 << 2 << QStringList{"Id", "FMEMO"}
                                    << QStringList{"autoincrement", "formatted memo"};
    // Both lists have ten entries in step: entry 9 is Comments with the type memo, and entry 10 is
    // DateEntered with the type date.
    QTest::newRow("7.x CUSTOMER, four blocks")
        << "db/CUSTOMER.DB"
        << "7.x" << 1252 << 20
        << QStringList{"CustNo", "FirstName",  "LastName",        "EMail",    "Street",
                       "City",   "State/Prov", "Zip/Postal Code", "Comments", "DateEntered"}
        << QStringList{"autoincrement", "alpha", "alpha", "alpha", "alpha",
                       "alpha",         "alpha", "alpha", "memo",  "date"};
}

void TestParadoxReader::headerOfRealTables() {
    QFETCH(QString, file);
    QFETCH(QString, version);
    QFETCH(int, codePage);
    QFETCH(int, records);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, types);

    // open() throws on failure, and nothing here catches it, so a table that cannot be opened
    // fails the row.
    const ParadoxTable table = ParadoxTable::open(fixture(file));
    QCOMPARE(versionName(table.header().versionCode), version);
    QCOMPARE(table.header().codePage, codePage);
    QCOMPARE(table.header().recordCount, records);
    // rowCount() has to agree with the number stored in the header, both being 20 for CUSTOMER.
    QCOMPARE(table.rowCount(), records);
    QStringList names, typeNames;
    // Collects names and types into two lists, so one comparison covers the number of fields,
    // their order and their spelling.
    for (const ParadoxField& f : table.fields()) {
        names << f.name;
        typeNames << fieldTypeName(f.type);
    }
    QCOMPARE(names, fields);
    QCOMPARE(typeNames, types);
}

void TestParadoxReader::knownColumnsOfRealTables_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariantList>("values");

    // 1 February and 2 January are both present, so a reader that swapped day and month would give
    // them in the wrong order.
    const QVariantList dates = {date(2018, 1, 1), date(2018, 2, 1), date(2018, 1, 2)};
    QTest::newRow("3.5 dates") << "fields/date35.db"
                               << "DATE" << dates;
    QTest::newRow("4.x dates") << "fields/date4.db"
                               << "DATE" << dates;
    QTest::newRow("5.x dates") << "fields/date5.db"
                               << "DATE" << dates;
    // The fourth row is empty and a real date follows it, so the empty value must neither end the
    // reading nor shift the rows.
    QTest::newRow("empty date stays empty")
        << "fields/date7.db"
        << "DATE"
        << QVariantList{date(2018, 1, 1), date(2018, 2, 1), date(2018, 1, 2), kEmpty,
                        date(2018, 1, 1)};
    // The empty time stands between two real ones. Read as zero it would become midnight, which is
    // a valid time and would go unnoticed without this row.
    QTest::newRow("times, one empty")
        << "fields/time.db"
        << "Time" << QVariantList{QTime(1, 0, 1), kEmpty, QTime(3, 0, 3)};
    QTest::newRow("timestamps, one empty")
        << "fields/timestamp.db"
        << "Timestamp" << QVariantList{kEmpty, QDateTime(QDate(2020, 2, 1), QTime(1, 0, 1))};
    // False is a stored value here and must stay apart from an empty field.
    QTest::newRow("logical") << "fields/logical.db"
                             << "BOOL" << QVariantList{true, false, true, true};
    QTest::newRow("autoincrement") << "fields/long.db"
                                   << "Id" << QVariantList{1, 2, 3};
    // The third value is empty, while the Id of the same row is 3, so the row itself must still be
    // delivered.
    QTest::newRow("long, one empty, not 0") << "fields/long.db"
                                            << "LONG" << QVariantList{1, 2, kEmpty};
    // The 20 records lie in four blocks. Numbers in unbroken order show that the reader follows
    // the chain from block to block without losing or repeating a record.
    QTest::newRow("CUSTOMER CustNo, first rows")
        << "db/CUSTOMER.DB"
        << "CustNo"
        << QVariantList{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
}

void TestParadoxReader::knownColumnsOfRealTables() {
    QFETCH(QString, file);
    QFETCH(QString, field);
    QFETCH(QVariantList, values);
    // The whole column is compared at once, so a missing or an extra row fails as well as a wrong
    // value.
    QCOMPARE(column(ParadoxTable::open(fixture(file)), field), values);
}

void TestParadoxReader::memosOfRealTables() {
    const QVariantList memo = column(ParadoxTable::open(fixture("fields/memo.db")), "MEMO");
    // The size is checked before at(0) and at(1) are used, since at() must not go past the end.
    QCOMPARE(memo.size(), 2);
    QCOMPARE(memo.at(0).toString().size(), 555);  // a sub-allocated block of the .MB
    QVERIFY(memo.at(0).toString().startsWith(QLatin1String("01234567890012345678900")));
    QCOMPARE(memo.at(1).toString(), QStringLiteral("01234567890\n"));  // within the record

    // The README's 169 and 726 are the stored lengths, formatting included; the texts are
    // "123" and 560 characters of digit lines.
    const QVariantList fmemo = column(ParadoxTable::open(fixture("fields/fmemo.db")), "FMEMO");
    // The formatting stored with the text must be left out, or the length would be far above three
    // characters.
    QCOMPARE(fmemo.at(0).toString(), QStringLiteral("123"));
    QCOMPARE(fmemo.at(1).toString().size(), 560);
    QVERIFY(fmemo.at(1).toString().startsWith(QLatin1String("0123456789001234567890")));
    // Checking the end as well as the length shows that the text was cut at the right place and
    // that its last line break survived.
    QVERIFY(fmemo.at(1).toString().endsWith(QLatin1String("1234567890\r\n")));

    const ParadoxTable customer = ParadoxTable::open(fixture("db/CUSTOMER.DB"));
    // Rows are kept in a list because the checks below jump between rows and fields. The list
    // counts from 0, so at(3) is the fourth customer.
    const QList<QVariantList> rows = customer.readAll();
    // Looking the fields up by name keeps the checks independent of their position in the table.
    const int email = customer.fieldIndex("EMail");
    const int comments = customer.fieldIndex("Comments");
    QCOMPARE(rows.at(0).at(email).toString(), QStringLiteral("luke@fun.com"));
    QCOMPARE(rows.at(1).at(email).toString(), QStringLiteral("fmallory@freeport.org"));
    QCOMPARE(rows.at(2).at(email).toString(), QStringLiteral("lpetzold@earthenwear.com"));
    QCOMPARE(rows.at(0).at(comments).toString(),
             QStringLiteral("Small comment (less 100 symbols)"));
    QCOMPARE(rows.at(3).at(comments).toString().size(), 56864);  // a block of its own
    QVERIFY(
        rows.at(3).at(comments).toString().contains(QLatin1String("The PARADOX File Structure")));
    // A customer without a comment gives a null, not an empty text.
    QVERIFY(rows.at(5).at(comments).isNull());
    QCOMPARE(rows.at(0).at(customer.fieldIndex("DateEntered")), date(1996, 2, 2));
}

// pxlib reads every record of every real table; each non-memo field must give the same value.
void TestParadoxReader::everyNonMemoFieldAgreesWithPxlib() {
    QStringList files;
    // Keeps the subdirectory in front of the name, as fixture() takes paths relative to the
    // fixture root.
    for (const QString& dir : {QStringLiteral("fields"), QStringLiteral("db")})
        for (const QString& name : QDir(fixture(dir)).entryList({"*.db", "*.DB"}, QDir::Files))
            files << dir + QLatin1Char('/') + name;
    // With a wrong path the list would be empty and the loop below would pass without comparing
    // anything.
    QVERIFY(files.size() >= 10);

    int compared = 0;
    for (const QString& file : files) {
        const ParadoxTable ours = ParadoxTable::open(fixture(file));
        const QList<QVariantList> rows = ours.readAll();

        // A document object belongs to one file, so each pass makes one and releases it at the
        // end.
        pxdoc_t* px = PX_new();
        QVERIFY(PX_open_file(px, fixture(file).toLocal8Bit().constData()) == 0);
        // The counts must agree before the loop asks pxlib for records by the row numbers of our
        // list.
        QCOMPARE(PX_get_num_records(px), rows.size());
        // pxlib copies the raw record into this buffer, so it needs the full record size. It is
        // filled again for each row.
        QByteArray record(PX_get_recordsize(px), '\0');
        for (int r = 0; r < rows.size(); ++r) {
            QVERIFY(PX_get_record(px, r, record.data()) != nullptr);
            for (int f = 0; f < ours.fields().size(); ++f) {
                const ParadoxField& field = ours.fields().at(f);
                // Uses the offset our reader worked out inside the record pxlib delivered, so a
                // wrong offset shows as a wrong value.
                char* at = record.data() + field.offset;
                // Emptiness from the bytes: pxlib's own test for an empty long reads 8 bytes of
                // its 4-byte copy on 64-bit systems.
                const bool empty = std::all_of(at, at + field.size, [](char c) { return !c; });
                // Stays null unless a branch below sets it.
                QVariant theirs;
                long l = 0;
                double d = 0;
                short s = 0;
                char b = 0;
                char* text = nullptr;
                int y = 0, m = 0, dd = 0;
                // Chooses the pxlib call by the type our reader found. The numbers passed are the
                // field widths in bytes: 2 for short, 4 for long, date and time, 8 for number and
                // timestamp, 1 for logical.
                switch (field.type) {
                    case FieldType::Alpha:
                        // A result of 0 or less means there is no text, and the value then stays
                        // null.
                        if (PX_get_data_alpha(px, at, field.size, &text) > 0) {
                            theirs = QString::fromLatin1(text);  // the fixtures' texts are ASCII
                            // pxlib allocated the text through the document, so it is released
                            // through the same document and not with free() or delete.
                            px->free(px, text);
                        }
                        break;
                    case FieldType::Short:
                        PX_get_data_short(px, at, 2, &s);
                        // Widened to int, so the comparison and the failure message deal with an
                        // ordinary integer.
                        theirs = int(s);
                        break;
                    case FieldType::Long:
                    case FieldType::AutoInc:
                        PX_get_data_long(px, at, 4, &l);
                        theirs = int(l);
                        break;
                    case FieldType::Date:
                        PX_get_data_long(px, at, 4, &l);
                        // Paradox counts 1 January of year 1 as day 1, and the calendar function
                        // wants a serial day number. Day 1 becomes 1721426, the number of that
                        // date.
                        PX_SdnToGregorian(l + 1721425, &y, &m, &dd);
                        theirs = QDate(y, m, dd);
                        break;
                    case FieldType::Time:
                        PX_get_data_long(px, at, 4, &l);
                        // The stored number is milliseconds since midnight: 01:00:01 is 3601000.
                        theirs = QTime::fromMSecsSinceStartOfDay(int(l));
                        break;
                    case FieldType::Number:
                        PX_get_data_double(px, at, 8, &d);
                        theirs = d;
                        break;
                    case FieldType::Timestamp: {
                        PX_get_data_double(px, at, 8, &d);
                        // A timestamp is kept as a double that counts milliseconds. There are
                        // 86400000 in a day, so the quotient is the day number, handled as for
                        // dates, and the remainder is the time of day.
                        const qint64 ms = qint64(d);
                        PX_SdnToGregorian(ms / 86400000 + 1721425, &y, &m, &dd);
                        theirs = QDateTime(QDate(y, m, dd),
                                           QTime::fromMSecsSinceStartOfDay(int(ms % 86400000)));
                        break;
                    }
                    case FieldType::Logical:
                        PX_get_data_byte(px, at, 1, &b);
                        theirs = b != 0;
                        break;
                    // The `continue` belongs to the field loop, so a memo is neither compared nor
                    // counted. memosOfRealTables() checks those.
                    default: continue;  // memos: pxlib is not trusted with .MB files
                }
                // Comes after the switch because the branches turn an empty field into some value
                // such as 0 or false, and this puts the null back.
                if (empty) theirs = QVariant();
                // The message gives the type beside the value, since two values may print alike
                // and differ only in type.
                QVERIFY2(
                    rows.at(r).at(f) == theirs,
                    qPrintable(QStringLiteral("%1 row %2 field %3: ours %4, pxlib %5")
                                   .arg(file)
                                   .arg(r + 1)
                                   .arg(field.name,
                                        rows.at(r).at(f).typeName() + rows.at(r).at(f).toString(),
                                        theirs.typeName() + theirs.toString())));
                // Counts the comparisons made, so the check at the end can tell that the loops did
                // not skip nearly everything.
                ++compared;
            }
        }
        // Closes the file before the document that holds it is deleted.
        PX_close(px);
        PX_delete(px);
    }
    QVERIFY(compared > 200);
}

void TestParadoxReader::cyrillicMemosFromPxlibsWriter() {
    QTemporaryDir dir;
    const QString path = dir.filePath("QUE.DB");
    const ParadoxTableSpec spec = cyrillicQuestions();
    writeParadoxTable(path, spec);

    const ParadoxTable table = ParadoxTable::open(path);
    // The name comes from the header, so this also shows that the page the writer put there by
    // default is cp1251.
    QCOMPARE(table.codePageName(), QStringLiteral("windows-1251"));
    // Compares nulls and numbers along with the texts. The row with Id 7 covers the memo of 5005
    // bytes, and the one with Id 8 covers the empty memo.
    QCOMPARE(table.readAll(), spec.rows);
}

void TestParadoxReader::codePageOverride() {
    QTemporaryDir dir;
    const QString path = dir.filePath("que.db");
    ParadoxTableSpec spec = cyrillicQuestions();
    spec.headerCodePage = 1252;  // the header lies: the texts are cp1251
    writeParadoxTable(path, spec);

    // Index 2 is Q, the memo field, so the override is tested on text that comes from the .MB file
    // as well.
    const QString asStored = ParadoxTable::open(path).readAll().at(0).at(2).toString();
    QVERIFY(asStored.startsWith(QStringLiteral("Ñêîëüêî")));  // cp1251 bytes shown as cp1252
    // A code page may be given with the prefix cp, with windows-, as a bare number or in capitals.
    // The file is opened anew for each, because the page is chosen at opening.
    for (const char* name : {"cp1251", "1251", "windows-1251", "CP1251"})
        QCOMPARE(ParadoxTable::open(path, name).readAll(), spec.rows);
}

void TestParadoxReader::unknownCodePageIsAnError() {
    try {
        // The table has no text fields among those tested here, but the wrong name must be refused
        // at opening and not only when a text is decoded.
        ParadoxTable::open(fixture("fields/long.db"), "cp-nonsense");
        QFAIL("no error");
    } catch (const ParadoxError& e) {
        // Both parts are needed to act on the message: which file it was and which name was not
        // understood.
        QVERIFY2(e.message().contains("long.db") && e.message().contains("cp-nonsense"),
                 qPrintable(e.message()));
    }
}

// Each damage is made on a copy in a temporary directory; opening and reading the copy must
// end in a ParadoxError whose message names the file and says what is wrong.
using Damage = std::function<void(QByteArray& db, QByteArray& mb, bool& keepMb)>;
// Lets QtTest store the damage functions in a data column and hand them to the test.
Q_DECLARE_METATYPE(Damage)

void TestParadoxReader::damagedFilesFailCleanly_data() {
    // The values in each row below must follow this order. For memo damage the file to be named is
    // mostly the .MB, although the table was the one opened.
    QTest::addColumn<QString>("file");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("names");    // the file the message must name
    QTest::addColumn<QString>("problem");  // and a part of what it must say

    const QString customer = QStringLiteral("db/CUSTOMER.DB");
    // Makes a damage that keeps the first `size` bytes of the table. The size is captured by value
    // because the damage runs after this function has returned.
    const auto cut = [](qsizetype size) {
        return Damage([size](QByteArray& db, QByteArray&, bool&) { db.truncate(size); });
    };
    QTest::newRow("empty file") << customer << cut(0) << "CUSTOMER.DB"
                                << "too short";
    QTest::newRow("cut inside the common header") << customer << cut(0x40) << "CUSTOMER.DB"
                                                  << "too short";
    // The cut at 0x150 leaves 336 bytes, so the fixed start of the header is whole but the rest it
    // announces is not.
    QTest::newRow("cut inside the field names") << customer << cut(0x150) << "CUSTOMER.DB"
                                                << "points past the end";
    // Block 1 begins at 0x800, or 2048. With 2047 bytes the header lacks its last byte, so the
    // complaint is still about the header and not about a block.
    QTest::newRow("cut just before block 1") << customer << cut(0x7FF) << "CUSTOMER.DB"
                                             << "points past the end";
    // Leaves the header whole and 256 bytes of the first block.
    QTest::newRow("cut inside block 1") << customer << cut(0x900) << "CUSTOMER.DB"
                                        << "truncated";
    // The header and four blocks of 2048 bytes each make 10240, so a single missing byte must
    // already be noticed.
    QTest::newRow("cut one byte short") << customer << cut(10239) << "CUSTOMER.DB"
                                        << "truncated";
    // 0xF000 is 61440, while the whole file has 10240 bytes. The reader must compare the two
    // before it uses the size.
    QTest::newRow("header size past the end")
        << customer << Damage([](QByteArray& db, QByteArray&, bool&) { putU16(db, 0x02, 0xF000); })
        << "CUSTOMER.DB"
        << "header size 61440 points past the end";
    QTest::newRow("field count past the header")
        << customer << Damage([](QByteArray& db, QByteArray&, bool&) { putU16(db, 0x21, 900); })
        << "CUSTOMER.DB"
        << "field list";
    // The real record has 394 bytes. The field sizes add up to that, so the reader can notice that
    // 390 is wrong.
    QTest::newRow("record size disagrees with the fields")
        << customer << Damage([](QByteArray& db, QByteArray&, bool&) { putU16(db, 0x00, 390); })
        << "CUSTOMER.DB"
        << "record size is 390";
    // Blocks start at 0x800 and are 0x800 bytes long, so block 4 starts at 0x800 + 3 * 0x800 =
    // 0x2000. Its first two bytes name the next block. With 1 there the reader would go round
    // without end unless it remembers where it has been.
    QTest::newRow("chain loops back to block 1")
        << customer
        << Damage([](QByteArray& db, QByteArray&, bool&) { putU16(db, 0x800 + 3 * 0x800, 1); })
        << "CUSTOMER.DB"
        << "loops: block 4 leads back to block 1";
    // The shortest loop, which must be caught without a second block taking part.
    QTest::newRow("block points to itself")
        << customer << Damage([](QByteArray& db, QByteArray&, bool&) { putU16(db, 0x800, 1); })
        << "CUSTOMER.DB"
        << "loops: block 1 leads back to block 1";
    // Block 77 would lie far outside the file, so the number is checked before it is turned into
    // an offset.
    QTest::newRow("chain past the last block")
        << customer << Damage([](QByteArray& db, QByteArray&, bool&) { putU16(db, 0x800, 77); })
        << "CUSTOMER.DB"
        << "block 77, past the file's 4 blocks";
    // The chain is whole and holds all 20 records; only the header says 19. The reader has to
    // compare the two counts and not trust either alone.
    QTest::newRow("record count disagrees with the chain")
        << customer << Damage([](QByteArray& db, QByteArray&, bool&) { putU32(db, 0x06, 19); })
        << "CUSTOMER.DB"
        << "counts 19 records but the block chain holds 20";
    // 394 * 6 is 2364 bytes, more than the 2048 bytes of a block, so reading on would run into the
    // next one.
    QTest::newRow("block claims more records than fit")
        << customer
        << Damage([](QByteArray& db, QByteArray&, bool&) { putU16(db, 0x804, 394 * 6); })
        << "CUSTOMER.DB"
        << "cannot hold";
    // Row 2's Comments (518 bytes) lives in a sub-allocated block; its pointer sits in the
    // record's last 10 bytes of the field (offset 280 + 100 of a 394-byte record).
    const qsizetype row2Pointer = 0x800 + 6 + 394 + 280 + 100;
    // The low byte of the pointer is the entry number and the rest is the offset. 0x00700001 gives
    // entry 1 at offset 0x700000, which is 7340032 and far beyond the 65536 bytes of the file.
    QTest::newRow("memo pointer past the end of the .MB")
        << customer
        << Damage([=](QByteArray& db, QByteArray&, bool&) { putU32(db, row2Pointer, 0x00700001); })
        << "CUSTOMER.MB"
        << "past the end of the file (65536 bytes)";
    // Leaves an offset of 0, which lies inside the file, so a check against the file's end alone
    // would not stop it.
    QTest::newRow("memo pointer to the .MB's header")
        << customer
        << Damage([=](QByteArray& db, QByteArray&, bool&) { putU32(db, row2Pointer, 0x0000FF); })
        << "CUSTOMER.MB"
        << "points to offset 0, the memo file's own header";
    // Changes only the low byte, the entry number. The block is still the right one, but its entry
    // 40 holds nothing.
    QTest::newRow("memo pointer to a free entry")
        << customer << Damage([=](QByteArray& db, QByteArray&, bool&) { db[row2Pointer] = 40; })
        << "CUSTOMER.MB"
        << "unused entry";
    // The length follows the 4-byte pointer. The true length is 518, and the units set aside for
    // the entry cannot hold 5000 bytes.
    QTest::newRow("memo length beyond its sub-allocated entry")
        << customer
        << Damage([=](QByteArray& db, QByteArray&, bool&) { putU32(db, row2Pointer + 4, 5000); })
        << "CUSTOMER.MB"
        << "units for 5000 bytes";
    // The table is untouched, so it opens as usual and the error comes up only when a memo beyond
    // byte 9000 is wanted.
    QTest::newRow("memo file cut short")
        << customer << Damage([](QByteArray&, QByteArray& mb, bool&) { mb.truncate(9000); })
        << "CUSTOMER.MB"
        << "past the end of the file (9000 bytes)";
    // The message names the table and the file it lacks, as there is no .MB to blame.
    QTest::newRow("memo file missing")
        << customer << Damage([](QByteArray&, QByteArray&, bool& keepMb) { keepMb = false; })
        << "CUSTOMER.DB"
        << "memo file CUSTOMER.MB is missing";
    QTest::newRow("not a table: file type of an index")
        << customer << Damage([](QByteArray& db, QByteArray&, bool&) { db[0x04] = 1; })
        << "CUSTOMER.DB"
        << "not a Paradox table";
    // The message gives the code in decimal, so 0x20 appears as 32.
    QTest::newRow("unknown file version")
        << customer << Damage([](QByteArray& db, QByteArray&, bool&) { db[0x39] = 0x20; })
        << "CUSTOMER.DB"
        << "unknown Paradox file version code 32";
    QTest::newRow("encrypted") << customer << Damage([](QByteArray& db, QByteArray&, bool&) {
        putU32(db, 0x5C, 0x1234);
    }) << "CUSTOMER.DB"
                               << "password-protected";
    // The first block begins at 0x800 and its header takes 6 bytes, so 0x806 is the date of row 1.
    // The bytes become 00 00 00 7F, which are not all zero, so the field cannot pass for an empty
    // one.
    QTest::newRow("invalid date value")
        << "fields/date4.db"
        << Damage([](QByteArray& db, QByteArray&, bool&) { putU32(db, 0x806, 0x7F000000); })
        << "date4.db"
        << "field 'DATE' of row 1: day number";
}

void TestParadoxReader::damagedFilesFailCleanly() {
    QFETCH(QString, file);
    QFETCH(Damage, damage);
    QFETCH(QString, names);
    QFETCH(QString, problem);

    QTemporaryDir dir;
    const QString source = fixture(file);
    // The copy keeps the file name, because the expected messages contain it.
    const QString copy = dir.filePath(QFileInfo(source).fileName());
    QByteArray db = readFile(source);
    // The last two letters are swapped in the same case: CUSTOMER.DB gives CUSTOMER.MB and
    // date4.db gives date4.mb.
    const QString mbSource = source.left(source.size() - 2) + (source.endsWith("DB") ? "MB" : "mb");
    QByteArray mb = QFile::exists(mbSource) ? readFile(mbSource) : QByteArray();
    // A table without a memo file gives an empty array, and then no memo file is written beside
    // the copy.
    bool keepMb = !mb.isEmpty();
    // The damage gets all three by reference and may change the table, the memo file or the choice
    // to write the latter, so it must run before the copies are saved.
    damage(db, mb, keepMb);
    writeFile(copy, db);
    if (keepMb) writeFile(copy.left(copy.size() - 2) + (copy.endsWith("DB") ? "MB" : "mb"), mb);

    try {
        // Opening and reading stand in one try block, since damage in the header shows at opening
        // but damage behind a memo pointer shows only when the rows are read.
        ParadoxTable::open(copy).readAll();
        QFAIL("the damaged file was read without an error");
    } catch (const ParadoxError& e) {
        // Two checks, so a failure tells whether the file name or the description was missing.
        // Another type of exception is not caught and fails the test.
        QVERIFY2(e.message().contains(names), qPrintable(e.message()));
        QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
    }
}

void TestParadoxReader::unknownFieldTypeNamesFieldAndCode() {
    QByteArray db = readFile(fixture("fields/long.db"));
    // Each field takes two bytes from 0x78 on, type and then size, so the type of the second field
    // is at 0x78 + 2.
    db[0x78 + 2] = char(0x33);  // the second field, LONG
    try {
        // fromBytes() gets the name only for its messages. This table has no memo fields, so no
        // memo data is passed.
        ParadoxTable::fromBytes("long.db", db, std::nullopt);
        QFAIL("no error");
    } catch (const ParadoxError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("long.db: field 'LONG' has the unknown type code 0x33"));
    }
}

void TestParadoxReader::unsupportedFieldTypeIsAnErrorWhenRead() {
    QByteArray db = readFile(fixture("fields/fmemo.db"));
    // Turns FMEMO into a graphic field. Unlike 0x33 in the test above, this is a type the reader
    // knows by name but does not read.
    db[0x78 + 2] = char(FieldType::Graphic);
    const ParadoxTable table =
        ParadoxTable::fromBytes("fmemo.db", db, readFile(fixture("fields/fmemo.mb")));
    // Opening succeeds and shows the true type, so the structure of such a table can still be
    // listed. Only reading the rows is an error.
    QCOMPARE(table.fields().at(1).type, FieldType::Graphic);
    try {
        table.readAll();
        QFAIL("no error");
    } catch (const ParadoxError& e) {
        // The message gives the field, the name of its type and the code, 0x10 for graphic.
        QVERIFY2(e.message().contains("'FMEMO' is of type graphic (code 0x10)"),
                 qPrintable(e.message()));
    }
}

void TestParadoxReader::readingNeverWritesTheFiles() {
    QTemporaryDir dir;
    const QString db = dir.filePath("CUSTOMER.DB");
    const QString mb = dir.filePath("CUSTOMER.MB");
    QFile::copy(fixture("db/CUSTOMER.DB"), db);
    // The memo file has to lie beside the table, as CUSTOMER has a memo field and could not be
    // read without it.
    QFile::copy(fixture("db/CUSTOMER.MB"), mb);
    for (const QString& f : {db, mb})
        QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    // Taken after the permissions are set and before the first read, so later changes come from
    // the reader alone.
    const QDateTime before = QFileInfo(db).lastModified();
    QCOMPARE(ParadoxTable::open(db).readAll().size(), 20);  // opens read-only files
    // Compares the bytes too, since a write within the resolution of the clock would not show in
    // the time.
    QCOMPARE(readFile(db), readFile(fixture("db/CUSTOMER.DB")));
    QCOMPARE(readFile(mb), readFile(fixture("db/CUSTOMER.MB")));
    QCOMPARE(QFileInfo(db).lastModified(), before);
}

QTEST_GUILESS_MAIN(TestParadoxReader)
#include "tst_paradox_reader.moc"
