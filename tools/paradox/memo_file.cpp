/*
 * Fetches the value of a memo field, either from the record itself or from the block its trailer
 * points to. MemoFile::read splits the trailer, checks that the block's first chunk lies in the
 * file and hands over to one helper per block type. The helpers compare what the block says with
 * the length in the record, and any mismatch throws. formattedMemoText works on bytes already
 * fetched and needs no file.
 */
#include "tools/paradox/memo_file.h"

#include "tools/paradox/paradox_format.h"

namespace zachet::paradox {

using namespace format;

// The reader holds only a view of m_bytes, so m_bytes has to be declared, and thereby initialized,
// before it. An empty file already throws at the read of byte 0.
MemoFile::MemoFile(QString fileName, QByteArray bytes)
    : m_bytes(std::move(bytes)), m_reader(std::move(fileName), m_bytes) {
    if (m_reader.u8(0, QStringLiteral("the memo file's header")) != kMbHeaderBlock)
        m_reader.fail(QStringLiteral("not a Paradox memo file (its first block is no header)"));
}

QByteArray MemoFile::read(QByteArrayView field, const QString& what) const {
    // The field must have at least the 10 trailer bytes. In a field of 20 bytes the leader is 10
    // long, the pointer is at 10 and the length at 14.
    const qsizetype leader = field.size() - kBlobTrailerSize;
    const quint32 pointer = littleU32(field, leader);
    const quint32 length = littleU32(field, leader + 4);
    if (length == 0) return {};
    // The pointer is not looked at when the whole value lies in the record.
    if (length <= quint32(leader)) return field.first(length).toByteArray();

    // A pointer of 0x00001005 means the block at offset 4096 and index 5.
    const qint64 block = pointer & 0xFFFFFF00u;
    const int index = int(pointer & 0xFFu);
    const QString where = QStringLiteral("%1 points to offset %2").arg(what).arg(block);
    if (block == 0) m_reader.fail(QStringLiteral("%1, the memo file's own header").arg(where));
    // With a whole chunk known to be there, the helpers can read the block header and the entry
    // table directly: the table ends at 12 + 64 * 5 = 332.
    if (!m_reader.contains(block, kMbChunk))
        m_reader.fail(QStringLiteral("%1, past the end of the file (%2 bytes)")
                          .arg(where)
                          .arg(m_reader.size()));
    switch (const quint8 type = quint8(m_bytes.at(block))) {
        case kMbSingleBlock: return fromSingleBlock(block, length, index, where).toByteArray();
        case kMbSubAllocatedBlock:
            return fromSubAllocatedBlock(block, length, index, where).toByteArray();
        default:
            m_reader.fail(
                QStringLiteral("%1, a block of type %2 that holds no memo").arg(where).arg(type));
    }
}

QByteArrayView MemoFile::fromSingleBlock(qint64 block, quint32 length, int index,
                                         const QString& where) const {
    if (index != kSingleBlockIndex)
        m_reader.fail(QStringLiteral("%1 with index %2, but that block holds a single memo")
                          .arg(where)
                          .arg(index));
    const quint32 stored = littleU32(QByteArrayView(m_bytes), block + kMbSingleLength);
    if (stored != length)
        m_reader.fail(QStringLiteral("%1, a memo of %2 bytes where the record says %3")
                          .arg(where)
                          .arg(stored)
                          .arg(length));
    // The header's 9 bytes count too: one chunk holds up to 4087 memo bytes, so a memo of 5000
    // needs two.
    const qint64 chunks = littleU16(QByteArrayView(m_bytes), block + 1);
    if (kMbSingleHeaderSize + qint64(length) > chunks * kMbChunk)
        m_reader.fail(QStringLiteral("%1, a block of %2 chunks too short for its %3 bytes")
                          .arg(where)
                          .arg(chunks)
                          .arg(length));
    // So far only the first chunk is known to lie in the file, so slice has to check the rest of a
    // longer memo.
    return m_reader.slice(block + kMbSingleHeaderSize, length, where);
}

QByteArrayView MemoFile::fromSubAllocatedBlock(qint64 block, quint32 length, int index,
                                               const QString& where) const {
    if (index >= kMbSubEntries)
        m_reader.fail(QStringLiteral("%1 with index %2, past the block's %3 entries")
                          .arg(where)
                          .arg(index)
                          .arg(kMbSubEntries));
    // Entry 5 starts at 12 + 5 * 5 = 37 bytes into the block.
    const QByteArrayView entry(m_bytes.constData() + block + kMbSubTable + index * kMbSubEntrySize,
                               kMbSubEntrySize);
    const qint64 start = quint8(entry.at(0)) * qint64(kMbSubUnit);
    const qint64 units = quint8(entry.at(1));
    if (start == 0)
        m_reader.fail(QStringLiteral("%1 with index %2, an unused entry").arg(where).arg(index));
    // The entry counts 16-byte units; the record has the exact length, which must need them all.
    if (qint64(length) > units * kMbSubUnit || qint64(length) <= (units - 1) * kMbSubUnit)
        m_reader.fail(QStringLiteral("%1 with index %2, an entry of %3 units for %4 bytes")
                          .arg(where)
                          .arg(index)
                          .arg(units)
                          .arg(length));
    // A sub-allocated block is a single chunk. An entry at 4080 has room for 16 bytes; 17 would
    // end at 4097 and are refused.
    if (start + length > kMbChunk)
        m_reader.fail(QStringLiteral("%1 with index %2, whose memo runs past its block")
                          .arg(where)
                          .arg(index));
    return m_reader.slice(block + start, length, where);
}

QByteArray formattedMemoText(QByteArrayView memo, const QString& what) {
    const auto bad = [&] {
        return ParadoxError(QStringLiteral("%1: a formatted memo of an unknown layout").arg(what));
    };
    if (memo.size() < 2) throw bad();
    const qsizetype count = littleU16(memo, 0);
    // The sections start after the count and its 6-byte entries, at 14 for two sections.
    qsizetype offset = 2 + count * 6;
    if (offset > memo.size()) throw bad();
    for (qsizetype i = 0; i < count; ++i) {
        const quint16 section = littleU16(memo, 2 + i * 6);
        const quint32 length = littleU32(memo, 2 + i * 6 + 2);
        // Comparing with what is left keeps offset within the memo on every round, so the
        // subtraction cannot go negative.
        if (length > quint32(memo.size() - offset)) throw bad();
        if (section == 0) {
            QByteArrayView text = memo.sliced(offset, length);
            const qsizetype nul = text.indexOf('\0');
            return (nul < 0 ? text : text.first(nul)).toByteArray();
        }
        // Sections before the text are skipped by their length alone.
        offset += length;
    }
    // Reached when no section has number 0, also when the count is 0.
    throw bad();
}

}  // namespace zachet::paradox
