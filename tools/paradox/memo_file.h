// A Paradox memo file (.MB): where the memo, formatted memo and other blob fields of a table
// keep what does not fit into the record. The layout is in paradox_format.h.
#pragma once

#include "tools/paradox/byte_reader.h"

#include <QByteArray>

namespace zachet::paradox {

class MemoFile {
public:
    MemoFile(QString fileName, QByteArray bytes);

    // The whole value of a blob field whose `size` bytes in the record are `field`: empty when
    // its length is 0, its leading bytes when it fits there, else the block the pointer names.
    // `what` names the value in messages ("field 'Q' of row 3"). Throws ParadoxError when the
    // pointer leads outside the file or to a block that does not hold it.
    QByteArray read(QByteArrayView field, const QString& what) const;

private:
    QByteArrayView fromSingleBlock(qint64 block, quint32 length, int index,
                                   const QString& what) const;
    QByteArrayView fromSubAllocatedBlock(qint64 block, quint32 length, int index,
                                         const QString& what) const;

    QByteArray m_bytes;
    ByteReader m_reader;
};

// The text section of a formatted memo's bytes (without its closing NUL). Throws ParadoxError
// (prefixed with `what`) when the bytes do not have the section layout.
QByteArray formattedMemoText(QByteArrayView memo, const QString& what);

}  // namespace zachet::paradox
