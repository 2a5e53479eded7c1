#include "tools/paradox/paradox_table.h"

#include "tools/paradox/byte_reader.h"
#include "tools/paradox/code_page.h"
#include "tools/paradox/field_values.h"
#include "tools/paradox/file_names.h"
#include "tools/paradox/memo_file.h"
#include "tools/paradox/paradox_format.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace zachet::paradox {

using namespace format;

namespace {

// The text code page of tables that name none (3.x headers have no data header): the DOS
// default. A Russian DOS table needs "cp866" given explicitly.
constexpr int kDefaultCodePage = 437;

struct Block {
    qint64 offset = 0;
    int records = 0;
};

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ParadoxError(QStringLiteral("%1: cannot open: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ParadoxError(QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
    return bytes;
}

// The memo file beside `dbPath`: same base name, extension .mb in any letter case.
std::optional<QString> findMemoFile(const QString& dbPath) {
    const QFileInfo db(dbPath);
    return findFileIgnoringCase(db.absolutePath(), db.completeBaseName() + QStringLiteral(".mb"));
}

// The memo file's name for messages: the .DB's with the extension MB, in the same case.
QString memoFileName(const QString& dbName) {
    const QString suffix = QFileInfo(dbName).suffix();
    if (suffix.isEmpty()) return dbName + QStringLiteral(".mb");
    const QString base = dbName.left(dbName.size() - suffix.size());
    return base + (suffix == suffix.toUpper() ? QStringLiteral("MB") : QStringLiteral("mb"));
}

bool validBlockSize(int kib) {
    return kib == 1 || kib == 2 || kib == 3 || kib == 4 || kib == 8 || kib == 16 || kib == 32;
}

// The size in bytes a field of a type may have: `exact`, or from `min` to `max`.
struct SizeRule {
    int exact = 0;
    int min = 1;
    int max = 255;
};

std::optional<SizeRule> sizeRule(quint8 code) {
    switch (FieldType(code)) {
        case FieldType::Alpha:
        case FieldType::Bytes: return SizeRule{};
        case FieldType::Short: return SizeRule{2};
        case FieldType::Long:
        case FieldType::AutoInc:
        case FieldType::Date:
        case FieldType::Time: return SizeRule{4};
        case FieldType::Number:
        case FieldType::Currency:
        case FieldType::Timestamp: return SizeRule{8};
        case FieldType::Logical: return SizeRule{1};
        case FieldType::Bcd: return SizeRule{17};
        case FieldType::Memo:
        case FieldType::Blob:
        case FieldType::FormattedMemo:
        case FieldType::Ole:
        case FieldType::Graphic: return SizeRule{0, kBlobTrailerSize, 255};
    }
    return std::nullopt;
}

QByteArrayView untilNul(QByteArrayView bytes) {
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.first(end);
}

}  // namespace

QString versionName(int versionCode) {
    if (versionCode == 3) return QStringLiteral("3.0");
    if (versionCode == 4) return QStringLiteral("3.5");
    if (versionCode >= 5 && versionCode <= 9) return QStringLiteral("4.x");
    if (versionCode == 10 || versionCode == 11) return QStringLiteral("5.x");
    if (versionCode == kVersion7) return QStringLiteral("7.x");
    return QStringLiteral("unknown (%1)").arg(versionCode);
}

struct ParadoxTable::Data {
    QString fileName;
    QByteArray bytes;
    ParadoxHeader header;
    QList<ParadoxField> fields;
    QList<QByteArray> rawNames;  // field names as stored, decoded once the code page is known
    QList<Block> blocks;
    int rowCount = 0;
    std::optional<TextDecoder> text;
    std::optional<MemoFile> memo;

    ByteReader reader() const { return ByteReader(fileName, bytes); }
    void readHeader();
    void readFields(int count, qint64 at, const ByteReader& head);
    void walkChain();
    void chooseCodePage(const QString& codePage);
    bool needsMemoFile() const;
};

void ParadoxTable::Data::readHeader() {
    const ByteReader in = reader();
    if (bytes.size() < kCommonHeaderSize)
        in.fail(QStringLiteral("truncated: %1 bytes, too short for a Paradox table header (%2)")
                    .arg(bytes.size())
                    .arg(kCommonHeaderSize));
    const QByteArrayView all(bytes);
    ParadoxHeader& h = header;
    h.recordSize = littleU16(all, kRecordSize);
    h.headerSize = littleU16(all, kHeaderSize);
    const int fileType = quint8(all.at(kFileType));
    const int blockKib = quint8(all.at(kMaxTableSize));
    const quint32 records = littleU32(all, kNumRecords);
    h.fileBlocks = littleU16(all, kFileBlocks);
    h.firstBlock = littleU16(all, kFirstBlock);
    const int fieldCount = littleU16(all, kNumFields);
    h.versionCode = quint8(all.at(kFileVersionId));
    h.autoIncrement = qint32(littleU32(all, kAutoInc));
    h.keyed = fileType == kFileTypeKeyed;

    if (fileType != kFileTypeKeyed && fileType != kFileTypeUnkeyed)
        in.fail(QStringLiteral("not a Paradox table (file type %1, an index or another file)")
                    .arg(fileType));
    if (h.versionCode < 3 || h.versionCode > kVersion7)
        in.fail(QStringLiteral("unknown Paradox file version code %1").arg(h.versionCode));
    if (!validBlockSize(blockKib))
        in.fail(QStringLiteral("invalid block size of %1 KiB in the header").arg(blockKib));
    h.blockSize = blockKib * 1024;
    if (h.headerSize > bytes.size())
        in.fail(QStringLiteral("the header size %1 points past the end of the file (%2 bytes)")
                    .arg(h.headerSize)
                    .arg(bytes.size()));
    if (h.recordSize == 0 || h.recordSize > h.blockSize - kBlockHeaderSize)
        in.fail(QStringLiteral("invalid record size %1 for blocks of %2 bytes")
                    .arg(h.recordSize)
                    .arg(h.blockSize));
    if (records > quint32(h.fileBlocks) * quint32(h.blockSize / h.recordSize))
        in.fail(QStringLiteral("the header counts %1 records, more than its %2 blocks hold")
                    .arg(records)
                    .arg(h.fileBlocks));
    h.recordCount = int(records);
    if (fieldCount == 0) in.fail(QStringLiteral("the header lists no field"));

    // Everything else of the header must lie before headerSize: read it through a view cut there.
    const ByteReader head(fileName, all.first(h.headerSize));
    const QString why = QStringLiteral("the header (of %1 bytes)").arg(h.headerSize);
    const bool dataHeader = h.versionCode >= kFirstVersionWithDataHeader;
    const quint32 encryption = head.u32(kEncryption1, why);
    const quint32 encryption2 = dataHeader ? head.u32(kEncryption2, why) : 0;
    if ((encryption != 0 && encryption != kEncryptionInDataHeader) ||
        (encryption == kEncryptionInDataHeader && encryption2 != 0))
        in.fail(QStringLiteral("the table is password-protected (encrypted) and cannot be read"));
    h.codePage = dataHeader ? head.u16(kDosCodePage, why) : 0;
    readFields(fieldCount, dataHeader ? kCommonHeaderSize + kDataHeaderSize : kCommonHeaderSize,
               head);

    const qint64 needed = qint64(h.headerSize) + qint64(h.fileBlocks) * h.blockSize;
    if (bytes.size() < needed)
        in.fail(QStringLiteral("truncated: the header and its %1 blocks of %2 bytes need %3 "
                               "bytes, the file has %4")
                    .arg(h.fileBlocks)
                    .arg(h.blockSize)
                    .arg(needed)
                    .arg(bytes.size()));
}

// Field types and sizes, then (after the name pointers and the table name) the field names.
void ParadoxTable::Data::readFields(int count, qint64 at, const ByteReader& head) {
    const QString why =
        QStringLiteral("the field list (in a header of %1 bytes)").arg(header.headerSize);
    const QByteArrayView info = head.slice(at, qint64(count) * 2, why);
    const int nameLength = header.versionCode == kVersion7 ? kTableNameLength7 : kTableNameLength;
    const qint64 tableNameAt = at + qint64(count) * 2 + 4 + qint64(count) * 4;
    header.tableName = QString::fromLatin1(untilNul(head.slice(tableNameAt, nameLength, why)));

    qint64 nameAt = tableNameAt + nameLength;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArrayView rest = head.slice(nameAt, head.size() - nameAt, why);
        const qsizetype end = rest.indexOf('\0');
        if (end < 0)
            head.fail(
                QStringLiteral("the name of field %1 runs past the end of the header").arg(i + 1));
        ParadoxField field;
        field.name = QString::fromLatin1(rest.first(end));
        rawNames.append(rest.first(end).toByteArray());
        nameAt += end + 1;

        const quint8 code = quint8(info.at(i * 2));
        field.type = FieldType(code);
        field.size = quint8(info.at(i * 2 + 1));
        field.offset = offset;
        const std::optional<SizeRule> rule = sizeRule(code);
        if (!rule)
            head.fail(QStringLiteral("field '%1' has the unknown type code 0x%2")
                          .arg(field.name)
                          .arg(code, 2, 16, QLatin1Char('0')));
        const bool sizeOk = rule->exact ? field.size == rule->exact
                                        : field.size >= rule->min && field.size <= rule->max;
        if (!sizeOk)
            head.fail(QStringLiteral("field '%1' of type %2 has the invalid size %3")
                          .arg(field.name, fieldTypeName(field.type))
                          .arg(field.size));
        offset += field.size;
        fields.append(field);
    }
    if (offset != header.recordSize)
        head.fail(QStringLiteral("the fields take %1 bytes but the record size is %2")
                      .arg(offset)
                      .arg(header.recordSize));
}

// Follows the chain of data blocks from the first; each block is visited once at most, so a
// chain that loops is found instead of followed for ever.
void ParadoxTable::Data::walkChain() {
    const ByteReader in = reader();
    QList<bool> seen(header.fileBlocks + 1, false);
    const int perBlock = (header.blockSize - kBlockHeaderSize) / header.recordSize;
    int previous = 0;
    for (int n = header.firstBlock; n != 0;) {
        if (n > header.fileBlocks)
            in.fail(QStringLiteral("the block chain %1 block %2, past the file's %3 blocks")
                        .arg(previous ? QStringLiteral("goes from block %1 to").arg(previous)
                                      : QStringLiteral("starts at"))
                        .arg(n)
                        .arg(header.fileBlocks));
        if (seen[n])
            in.fail(QStringLiteral("the block chain loops: block %1 leads back to block %2")
                        .arg(previous)
                        .arg(n));
        seen[n] = true;
        const qint64 offset = header.headerSize + qint64(n - 1) * header.blockSize;
        const QString what = QStringLiteral("block %1").arg(n);
        const int lastRecord = in.s16(offset + kBlockAddDataSize, what);
        const int records = lastRecord < 0 ? 0 : lastRecord / header.recordSize + 1;
        if (lastRecord >= 0 && (lastRecord % header.recordSize != 0 || records > perBlock))
            in.fail(QStringLiteral("block %1 claims records up to byte %2, which blocks of %3 "
                                   "bytes with records of %4 cannot hold")
                        .arg(n)
                        .arg(lastRecord)
                        .arg(header.blockSize)
                        .arg(header.recordSize));
        blocks.append(Block{offset + kBlockHeaderSize, records});
        rowCount += records;
        previous = n;
        n = in.u16(offset + kBlockNext, what);
    }
    if (rowCount != header.recordCount)
        in.fail(QStringLiteral("the header counts %1 records but the block chain holds %2")
                    .arg(header.recordCount)
                    .arg(rowCount));
}

void ParadoxTable::Data::chooseCodePage(const QString& codePage) {
    const QString name = codePage.isEmpty()
                             ? converterName(header.codePage ? header.codePage : kDefaultCodePage)
                             : converterName(codePage);
    try {
        text.emplace(name);
    } catch (const ParadoxError& e) {
        reader().fail(codePage.isEmpty()
                          ? QStringLiteral("the header names code page %1, which has no converter "
                                           "here; give the code page explicitly")
                                .arg(header.codePage)
                          : e.message());
    }
    for (int i = 0; i < fields.size(); ++i) fields[i].name = text->decode(rawNames.at(i));
}

bool ParadoxTable::Data::needsMemoFile() const {
    for (const ParadoxField& f : fields)
        if (isMemoType(f.type)) return true;
    return false;
}

ParadoxTable::ParadoxTable(std::unique_ptr<Data> data) : d(std::move(data)) {}
ParadoxTable::ParadoxTable(ParadoxTable&&) noexcept = default;
ParadoxTable& ParadoxTable::operator=(ParadoxTable&&) noexcept = default;
ParadoxTable::~ParadoxTable() = default;

ParadoxTable ParadoxTable::open(const QString& dbPath, const QString& codePage) {
    QByteArray db = readWholeFile(dbPath);
    std::optional<QByteArray> mb;
    if (const std::optional<QString> mbPath = findMemoFile(dbPath)) mb = readWholeFile(*mbPath);
    return fromBytes(dbPath, std::move(db), std::move(mb), codePage);
}

ParadoxTable ParadoxTable::fromBytes(const QString& name, QByteArray db,
                                     std::optional<QByteArray> mb, const QString& codePage) {
    auto d = std::make_unique<Data>();
    d->fileName = name;
    d->bytes = std::move(db);
    d->readHeader();
    d->walkChain();
    d->chooseCodePage(codePage);
    if (d->needsMemoFile()) {
        const QString mbName = memoFileName(name);
        if (!mb)
            d->reader().fail(QStringLiteral("its memo file %1 is missing (the table has memo "
                                            "fields)")
                                 .arg(QFileInfo(mbName).fileName()));
        d->memo.emplace(mbName, std::move(*mb));
    }
    return ParadoxTable(std::move(d));
}

const QString& ParadoxTable::fileName() const { return d->fileName; }
const ParadoxHeader& ParadoxTable::header() const { return d->header; }
const QList<ParadoxField>& ParadoxTable::fields() const { return d->fields; }
QString ParadoxTable::codePageName() const { return d->text->name(); }
int ParadoxTable::rowCount() const { return d->rowCount; }

int ParadoxTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < d->fields.size(); ++i)
        if (d->fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void ParadoxTable::forEachRow(const std::function<void(const QVariantList&)>& visit) const {
    const QByteArrayView all(d->bytes);
    const ValueReader values{*d->text, d->memo ? &*d->memo : nullptr, d->fileName};
    int row = 0;
    for (const Block& block : d->blocks) {
        for (int r = 0; r < block.records; ++r) {
            ++row;
            const QByteArrayView record =
                all.sliced(block.offset + qint64(r) * d->header.recordSize, d->header.recordSize);
            QVariantList rowValues;
            rowValues.reserve(d->fields.size());
            for (const ParadoxField& f : d->fields)
                rowValues.append(values.read(f, record.sliced(f.offset, f.size), row));
            visit(rowValues);
        }
    }
}

QList<QVariantList> ParadoxTable::readAll() const {
    QList<QVariantList> rows;
    rows.reserve(d->rowCount);
    forEachRow([&](const QVariantList& row) { rows.append(row); });
    return rows;
}

}  // namespace zachet::paradox
