// The prepared-sheet file: what is saved comes back the same, and a file that is not a sheet
// (or no longer a whole one) is refused with a message instead of half a sheet.
#include "report/sheet_file.h"
#include "tests/report/results_sheet_fixture.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zachet::report;

namespace {

// The fixed date makes the result depend on `rows` alone, so two calls with the same count give
// equal sheets.
LaidOutSheet sheetOf(int rows) {
    return layOutSheet(zachet::testing::resultsSheetDefinition(),
                       zachet::testing::journalRows(rows), QDate(2024, 5, 20));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Closes the file on return, so a following loadSheet() sees all the bytes. A failed check leaves
// only this helper: the test is marked as failed but its caller goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

// Each test works on `path` in a directory of its own: it saves a sheet or writes bytes there,
// then checks what loadSheet() makes of them.
class SheetFileTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    // Only a name after init(); the file appears when a test writes it.
    QString path;

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath(QStringLiteral("sheet.zqs"));
    }

    void aSavedSheetLoadsBackUnchanged_data() {
        QTest::addColumn<int>("rows");
        // Even without rows the sheet has one page, with a detail band whose row is -1, so a
        // negative row number must survive the file too.
        QTest::newRow("empty journal") << 0;
        QTest::newRow("three pages") << 100;
    }
    void aSavedSheetLoadsBackUnchanged() {
        QFETCH(int, rows);
        const LaidOutSheet sheet = sheetOf(rows);
        QString error;
        QVERIFY2(saveSheet(sheet, path, &error), qPrintable(error));
        const std::optional<LaidOutSheet> loaded = loadSheet(path, &error);
        QVERIFY2(loaded.has_value(), qPrintable(error));
        // Compared on its own first, because a mismatch then prints both counts; the comparison of
        // whole sheets only says that they differ.
        QCOMPARE(loaded->pages.size(), sheet.pages.size());
        QVERIFY(*loaded == sheet);
    }

    void aBarChartAndTheTextsRoomComeBack() {
        const LaidOutSheet sheet = zachet::testing::sheetWithBarChart(3);
        QString error;
        QVERIFY2(saveSheet(sheet, path, &error), qPrintable(error));
        const std::optional<LaidOutSheet> loaded = loadSheet(path, &error);
        QVERIFY2(loaded.has_value(), qPrintable(error));
        QVERIFY(*loaded == sheet);
    }

    // A file of the first format (without the room of texts and the bar charts) still loads;
    // a bar chart in it is no sheet of that format.
    void aFileOfTheFirstFormatStillLoads_data() {
        QTest::addColumn<bool>("withBars");
        QTest::newRow("texts and rules") << false;
        QTest::newRow("a bar chart") << true;
    }
    void aFileOfTheFirstFormatStillLoads() {
        QFETCH(bool, withBars);
        const LaidOutSheet sheet = sheetOf(2);
        // Written by hand in the order in which the first format is read: page size, page count,
        // then for each page its bands and its items, each list after a 32-bit count. Changing a
        // type or the order here would shift all the fields that follow.
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        // Fixes how the stream encodes its types, whatever Qt version runs the test.
        out.setVersion(QDataStream::Qt_6_4);
        out << sheet.pageWidthMm << sheet.pageHeightMm << quint32(sheet.pages.size());
        for (const LaidOutPage& page : sheet.pages) {
            out << quint32(page.bands.size());
            for (const PlacedBand& band : page.bands)
                out << quint8(band.kind) << band.topMm << qint32(band.row);
            out << quint32(page.items.size());
            for (const PlacedItem& item : page.items) {
                // With bars, each item claims to be a chart while carrying the fields of a text or
                // rule, which the first format must refuse.
                const quint8 kind = withBars ? quint8(PlacedItem::Kind::Bars) : quint8(item.kind);
                out << kind << item.xMm << item.yMm << item.x2Mm << qint32(item.penWidthPx)
                    << item.text.toUtf8() << item.font.family.toUtf8() << item.font.pointSize
                    << item.font.bold << item.font.italic;
            }
        }
        QByteArray header = sheetFileHeader(payload);
        // Byte 9 holds the format's version. The checksum covers the payload alone, so the header
        // stays valid after this change.
        header[9] = 1;
        writeAll(path, header + payload);
        QString error;
        const std::optional<LaidOutSheet> loaded = loadSheet(path, &error);
        // The sheet compares equal although y2Mm, widthMm, values and marks were not written:
        // loading has to leave them as the layout does for texts and rules.
        QCOMPARE(loaded.has_value(), !withBars);
        if (loaded)
            QVERIFY(*loaded == sheet);
        else
            QVERIFY2(error.contains(QStringLiteral("повреждён")), qPrintable(error));
    }

    // `damage` selects a branch in the test; `message` is only a part of the expected error text.
    void aBadFileIsRefusedWithAMessage_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing"
                                 << "Не удалось открыть файл";
        QTest::newRow("empty") << "empty"
                               << "не является сохранённой ведомостью";
        QTest::newRow("another kind of file") << "text"
                                              << "не является сохранённой ведомостью";
        QTest::newRow("newer format") << "version"
                                      << "в неизвестном формате (версия 3)";
        QTest::newRow("header cut short") << "header"
                                          << "повреждён";
        QTest::newRow("cut short") << "truncate"
                                   << "повреждён";
        QTest::newRow("a byte changed") << "flip"
                                        << "повреждён";
        QTest::newRow("bytes appended") << "append"
                                        << "повреждён";
        QTest::newRow("sound checksum over no sheet") << "junk"
                                                      << "повреждён";
    }
    void aBadFileIsRefusedWithAMessage() {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        // The error pointer may be null when the caller wants no message.
        QVERIFY(saveSheet(sheetOf(5), path, nullptr));
        QByteArray bytes = readAll(path);
        // The header takes 52 bytes: 12 fixed, 8 for the payload's size and 32 for its SHA-256.
        // Cutting the file to 30 bytes therefore ends inside the checksum, while chopping 10 bytes
        // shortens the payload. The exclusive-or with 0x20 turns over one bit, so the byte changes
        // whatever its value was.
        if (damage == QLatin1String("missing"))
            QFile::remove(path);
        else if (damage == QLatin1String("empty"))
            bytes.clear();
        else if (damage == QLatin1String("text"))
            bytes = QByteArray("Фамилия;Имя\n");
        else if (damage == QLatin1String("version"))
            bytes[9] = 3;
        else if (damage == QLatin1String("header"))
            bytes.truncate(30);
        else if (damage == QLatin1String("truncate"))
            bytes.chop(10);
        else if (damage == QLatin1String("flip"))
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
        else if (damage == QLatin1String("append"))
            bytes.append("more");
        else if (damage == QLatin1String("junk")) {
            // A header that vouches for a payload in which no sheet is written.
            const QByteArray junk(64, '\x7f');
            // Keeps the start of a real header, version included; size, checksum and payload are
            // then replaced, 12 + 8 + 32 + 64 = 116 bytes in all.
            bytes.truncate(12);
            // The temporary stream is gone at the end of this statement, before the array is
            // extended directly.
            QDataStream(&bytes, QIODevice::Append) << quint64(junk.size());
            bytes += QCryptographicHash::hash(junk, QCryptographicHash::Sha256) + junk;
        }
        // Writing in the missing case would create the removed file again.
        if (damage != QLatin1String("missing")) writeAll(path, bytes);

        QString error;
        QVERIFY(!loadSheet(path, &error).has_value());
        QVERIFY2(error.contains(message), qPrintable(error));
        // The message has to name the file as well as the reason.
        QVERIFY2(error.contains(QStringLiteral("sheet.zqs")), qPrintable(error));
    }

    void aFailedSaveKeepsTheFileThatWasThere() {
        QVERIFY(saveSheet(sheetOf(3), path, nullptr));
        const QByteArray before = readAll(path);
        // A directory cannot be replaced by a file: the save fails before touching anything.
        const QString blocked = dir->filePath(QStringLiteral("blocked.zqs"));
        // The directory takes the very name the save is given, beside the good file whose bytes
        // are compared at the end.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("blocked.zqs")));
        QString error;
        QVERIFY(!saveSheet(sheetOf(3), blocked, &error));
        QVERIFY2(error.contains(QStringLiteral("Не удалось сохранить файл")), qPrintable(error));
        QCOMPARE(readAll(path), before);
    }
};

// Creates a QCoreApplication only: these tests show no windows.
QTEST_GUILESS_MAIN(SheetFileTest)
#include "tst_sheet_file.moc"
