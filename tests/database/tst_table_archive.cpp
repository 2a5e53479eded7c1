// Copies of whole tables in the archive: their names, their order, and the copy a storage
// without a directory of its own makes through its reader.

#include "database/archives.h"
#include "database/error.h"
#include "database/storage/files/directory_storage.h"
#include "database/tables.h"
#include "tests/support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zachet::db;

// Qt runs the slots in the order they are declared and feeds namesParseBack from the slot with the
// _data ending. The first tests work on names and empty files, and only the last one copies a real
// table.
class TestTableArchive : public QObject {
    Q_OBJECT

private slots:
    void namesParseBack_data();
    void namesParseBack();
    void listIsNewestFirstAndByTable();
    void anyStorageCopiesThroughItsReader();
};

void TestTableArchive::namesParseBack_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isArchive");
    QTest::newRow("numbered") << "test-0012-20261222-113005.db" << true;
    // The number is padded to four digits but may grow longer, so its width cannot be used to find
    // where the date begins.
    QTest::newRow("numbered past 9999") << "que-12345-20261222-113005.db" << true;
    QTest::newRow("an earlier version's") << "test-20261222-113005.db" << true;
    QTest::newRow("an earlier version's second of a second") << "que-20261222-113005-2.db" << true;
    QTest::newRow("being written") << "test-20261222-113005.db.part" << false;
    QTest::newRow("its lock file") << "test-20261222-113005.db-lock" << false;
    QTest::newRow("a table") << "test.db" << false;
    // The shape is right and only the date is impossible, with month 13 and day 99, so the digits
    // have to be checked as a real date.
    QTest::newRow("no such day") << "test-20261399-113005.db" << false;
}

void TestTableArchive::namesParseBack() {
    QFETCH(QString, name);
    QFETCH(bool, isArchive);
    QCOMPARE(bool(archive::parse(name)), isArchive);
    if (!isArchive) return;
    const auto file = *archive::parse(name);
    // Only names with a number are built again from their parts. Stem "test", number 12 and the
    // parsed time give "test-0012-20261222-113005.db", so the upper-case ".DB" passed in comes out
    // in lower case.
    if (file.number > 0)
        QCOMPARE(archive::fileName(file.stem + QStringLiteral(".DB"), file.number, file.made),
                 name);
}

void TestTableArchive::listIsNewestFirstAndByTable() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(archive::kFolder)));
    // Copies an earlier version named by their dates, then numbered ones, one of them made
    // while the clock said 2000: the numbers order them, and all come after the earlier ones.
    for (const char* name :
         {"test-20261222-113005.db", "test-20261222-113005-2.db", "test-20251222-090000.db",
          "que-20261223-000000.db", "test-20261222-113005.db-lock", "notes.txt",
          "test-0001-20261224-080000.db", "test-0002-20000101-000512.db",
          "que-0003-20261224-090000.db", "test-0004-20000101-000000.db.part"})
        QFile(archive::folderOf(dir.path()) + QLatin1Char('/') + QLatin1String(name))
            .open(QIODevice::WriteOnly);
    QStringList all, journal;
    // Seven of the ten files are listed. The lock file, notes.txt and the unfinished .part file
    // are left out because their names do not parse.
    for (const auto& f : archive::list(dir.path())) all << f.fileName;
    for (const auto& f : archive::list(dir.path(), QStringLiteral("test.DB")))
        journal << f.fileName;
    // Numbers 3, 2 and 1 come first, although number 2 bears a date in 2000. The rest follow by
    // date, and of two copies made in the same second the one marked -2 counts as newer.
    QCOMPARE(all, (QStringList{"que-0003-20261224-090000.db", "test-0002-20000101-000512.db",
                               "test-0001-20261224-080000.db", "que-20261223-000000.db",
                               "test-20261222-113005-2.db", "test-20261222-113005.db",
                               "test-20251222-090000.db"}));
    QCOMPARE(journal, (QStringList{"test-0002-20000101-000512.db", "test-0001-20261224-080000.db",
                                   "test-20261222-113005-2.db", "test-20261222-113005.db",
                                   "test-20251222-090000.db"}));
    // The highest finished copy has number 3. The .part file with 0004 in its name does not use
    // that number up.
    QCOMPARE(archive::nextNumber(dir.path()), 4);
}

void TestTableArchive::anyStorageCopiesThroughItsReader() {
    // The storage's own copy (VACUUM INTO) set aside: the one every storage has.
    zachet::testing::TempDatabase database;
    QTemporaryDir data;
    // Copies go below the user's data directory, so this keeps them in a temporary one and lets
    // the test check the path.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    database.exec(QStringLiteral("test.db"),
                  QStringLiteral("INSERT INTO test (Id, Fam, Date, Q1, Summ) VALUES "
                                 "(7, 'Ёлкина', '2026-12-21', 9, 9.5), (3, 'Иванов', NULL, 0, 0)"));
    DirectoryStorage storage(database.path());
    // The qualified call goes past DirectoryStorage's own version to the one in the base class.
    const QString copy = storage.Storage::archiveTable(QStringLiteral("test.DB"));
    QVERIFY2(copy.startsWith(data.path() + QStringLiteral("/zachet/")), qPrintable(copy));

    const QFileInfo file(copy);
    QVERIFY(archive::parse(file.fileName()));
    // The copy must be alone in its folder, with no lock file or unfinished file left beside it.
    QCOMPARE(QDir(file.absolutePath()).entryList(QDir::Files), QStringList{file.fileName()});
    // The storage here is a temporary that ends with this statement, so the reader has to go on
    // working without it.
    auto reader = DirectoryStorage(file.absolutePath()).openReader(file.fileName());
    QVERIFY(reader->schema().idIsKey);
    const int fam = reader->schema().columnIndex(QStringLiteral("Fam"));
    const int summ = reader->schema().columnIndex(QStringLiteral("Summ"));
    const auto rows = reader->select({0, fam, summ}, std::nullopt);
    QCOMPARE(rows.size(), 2);
    // Rows come back by Id, 3 before 7, though they were inserted the other way round. The whole 0
    // stored in Summ is read as the floating-point 0.0.
    QCOMPARE(rows[0].values, (QVector<QVariant>{qint64(3), QStringLiteral("Иванов"), 0.0}));
    QCOMPARE(rows[1].values, (QVector<QVariant>{qint64(7), QStringLiteral("Ёлкина"), 9.5}));
    qunsetenv("XDG_DATA_HOME");
}

QTEST_GUILESS_MAIN(TestTableArchive)
#include "tst_table_archive.moc"
