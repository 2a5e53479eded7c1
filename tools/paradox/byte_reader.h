// Bounds-checked little- and big-endian reads from a file held in memory. A read that would go
// past the end throws ParadoxError naming the file, what was being read and where.
#pragma once

#include "tools/paradox/paradox_error.h"

#include <QByteArrayView>
#include <QString>

namespace zachet::paradox {

class ByteReader {
public:
    ByteReader(QString fileName, QByteArrayView bytes)
        : m_fileName(std::move(fileName)), m_bytes(bytes) {}

    const QString& fileName() const { return m_fileName; }
    qsizetype size() const { return m_bytes.size(); }
    bool contains(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= m_bytes.size() &&
               length <= m_bytes.size() - offset;
    }

    // `length` bytes at `offset`; `what` names them in the message ("block 3").
    QByteArrayView slice(qint64 offset, qint64 length, const QString& what) const;
    quint8 u8(qint64 offset, const QString& what) const;
    quint16 u16(qint64 offset, const QString& what) const;
    qint16 s16(qint64 offset, const QString& what) const { return qint16(u16(offset, what)); }
    quint32 u32(qint64 offset, const QString& what) const;

    [[noreturn]] void fail(const QString& problem) const;

private:
    QString m_fileName;
    QByteArrayView m_bytes;
};

// Little-endian numbers in bytes known to be long enough.
quint16 littleU16(QByteArrayView bytes, qsizetype at);
quint32 littleU32(QByteArrayView bytes, qsizetype at);

}  // namespace zachet::paradox
