/*
 * Reads bytes and numbers out of a view that it does not own. The member reads all go through
 * slice, which calls fail, and so throws, before any byte outside the view is touched; littleU16
 * and littleU32 leave the length to their caller.
 */
#include "tools/paradox/byte_reader.h"

namespace zachet::paradox {

QByteArrayView ByteReader::slice(qint64 offset, qint64 length, const QString& what) const {
    if (!contains(offset, length))
        fail(QStringLiteral("%1 (%2 bytes at offset %3) lies past the end of the file (%4 bytes)")
                 .arg(what)
                 .arg(length)
                 .arg(offset)
                 .arg(m_bytes.size()));
    return m_bytes.sliced(offset, length);
}

quint8 ByteReader::u8(qint64 offset, const QString& what) const {
    return quint8(slice(offset, 1, what).at(0));
}

quint16 ByteReader::u16(qint64 offset, const QString& what) const {
    return littleU16(slice(offset, 2, what), 0);
}

quint32 ByteReader::u32(qint64 offset, const QString& what) const {
    return littleU32(slice(offset, 4, what), 0);
}

void ByteReader::fail(const QString& problem) const {
    throw ParadoxError(QStringLiteral("%1: %2").arg(m_fileName, problem));
}

quint16 littleU16(QByteArrayView bytes, qsizetype at) {
    // Without the casts to quint8 a byte of 0x80 or more could sign-extend into the other half; E3
    // 04 gives 0x04E3.
    return quint16(quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8);
}

quint32 littleU32(QByteArrayView bytes, qsizetype at) {
    return quint32(littleU16(bytes, at)) | quint32(littleU16(bytes, at + 2)) << 16;
}

}  // namespace zachet::paradox
