// Reading a Paradox table (.DB, with its memo file .MB) of file versions 3.0 to 7.
//
// A ParadoxTable reads both files into memory when it is opened, read-only, and never writes
// them. Everything it reports comes from bounds-checked reads of those bytes: a damaged file
// (cut short, a header or a pointer past the end, a block chain that loops) is a ParadoxError
// naming the file and what is wrong, never a crash or a read outside the buffer. The byte
// layout is described in paradox_format.h.
//
//   auto table = ParadoxTable::open("/data/que.db");          // code page from the header
//   for (const ParadoxField& f : table.fields()) ...
//   table.forEachRow([](const QVariantList& row) { ... });    // in block chain order
//
// Values (a null QVariant when the field is empty, never 0 or 0001-01-01):
//   alpha, memo, formatted memo (its text)   QString, decoded from the table's code page
//   short, long, autoincrement               int
//   number, currency                         double
//   logical                                  bool
//   date, time, timestamp                    QDate, QTime, QDateTime (no time zone)
//   bytes                                    QByteArray
// BCD, graphic, OLE and binary blob fields are recognised but not read: reading a row of a
// table that has one is an error naming the field. A type code the reader does not know
// makes open() fail naming the field and the code.
#pragma once

#include "tools/paradox/paradox_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace zachet::paradox {

enum class FieldType : quint8 {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

// "alpha", "short", "long", "number", "autoincrement", "memo", ...
QString fieldTypeName(FieldType type);
bool isMemoType(FieldType type);  // stored partly or wholly in the .MB file

struct ParadoxField {
    QString name;
    FieldType type = FieldType::Alpha;
    int size = 0;    // bytes in the record
    int offset = 0;  // where it starts in the record
};

struct ParadoxHeader {
    int recordSize = 0;   // bytes
    int headerSize = 0;   // bytes; block 1 starts here
    int blockSize = 0;    // bytes
    int fileBlocks = 0;   // blocks in the file, used or free
    int firstBlock = 0;   // 1-based; 0 when the table has no block
    int recordCount = 0;  // as the header states it
    int versionCode = 0;  // the header's byte: 3 .. 12
    bool keyed = false;   // has a primary key (and so a .PX beside it)
    int codePage = 0;     // the header's code page; 0 when it names none (versions 3.x)
    qint32 autoIncrement = 0;
    QString tableName;
};

// "3.0", "3.5", "4.x", "5.x", "7.x"
QString versionName(int versionCode);

class ParadoxTable {
public:
    // Opens `dbPath` (a .DB file; its .MB is found beside it in any letter case when a field
    // needs it). `codePage` overrides the header's ("cp1251", "1251", "windows-1251", "cp866",
    // "IBM866", ...); empty keeps the header's. Throws ParadoxError.
    static ParadoxTable open(const QString& dbPath, const QString& codePage = {});
    // The same over bytes already in memory (tests, fuzzing); `mb` is the memo file, nullopt
    // when there is none. `name` stands for the .DB file in messages.
    static ParadoxTable fromBytes(const QString& name, QByteArray db, std::optional<QByteArray> mb,
                                  const QString& codePage = {});

    ParadoxTable(ParadoxTable&&) noexcept;
    ParadoxTable& operator=(ParadoxTable&&) noexcept;
    ~ParadoxTable();

    const QString& fileName() const;
    const ParadoxHeader& header() const;
    const QList<ParadoxField>& fields() const;
    int fieldIndex(const QString& name) const;  // case-insensitive; -1 when absent
    QString codePageName() const;               // the converter's name in use, e.g. "windows-1251"

    // The number of records in the block chain (checked against the header when opened).
    int rowCount() const;
    // Calls `visit` with each row's values in field order, in block chain order. Throws
    // ParadoxError at the first value that cannot be read (a memo pointer past the end of the
    // .MB, an unsupported field type); rows already visited stay visited.
    void forEachRow(const std::function<void(const QVariantList&)>& visit) const;
    QList<QVariantList> readAll() const;

private:
    struct Data;
    explicit ParadoxTable(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

}  // namespace zachet::paradox
