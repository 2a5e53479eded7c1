// The on-disk layout of a Paradox table (.DB) and its memo file (.MB), as far as the reader
// uses it. Every number is little-endian unless it is a field value (see "Field values").
//
// .DB file
// --------
//   [0, headerSize)                  the header
//   headerSize + (n - 1) * blockSize data block n, n = 1 .. fileBlocks; blockSize = 1 KiB *
//                                    the byte at 0x05 (1, 2, 3, 4, 8, 16 or 32)
//
// Header, common part (0x58 bytes):
//   0x00 u16 recordSize            bytes of one record (the sum of the field sizes)
//   0x02 u16 headerSize            where block 1 starts
//   0x04 u8  fileType              0 keyed table, 2 table without key (others: index files)
//   0x05 u8  maxTableSize          block size in KiB
//   0x06 u32 numRecords
//   0x0C u16 fileBlocks            blocks in the file, used or free
//   0x0E u16 firstBlock            first block of the chain (0: none)
//   0x21 u16 numFields
//   0x25 u32 encryption1           0, or 0xFF00FF00 when encryption2 says (tables of 4.x and up)
//   0x39 u8  fileVersionID         3: 3.0, 4: 3.5, 5..9: 4.x, 10..11: 5.x, 12: 7.x
//   0x49 u32 autoInc               the last value given out by an autoincrement field
// Data header, only when fileVersionID >= 5 (0x20 bytes, so the common part goes on at 0x78):
//   0x5C u32 encryption2
//   0x6A u16 dosCodePage           e.g. 866, 1251, 1252; the code page of the table's texts
// Then, at 0x58 or 0x78:
//   numFields x { u8 type, u8 size }       field types (see FieldType) and sizes in bytes
//   u32                                    table name pointer (a memory address; ignored)
//   numFields x u32                        field name pointers (ignored)
//   table name, 79 bytes (261 when fileVersionID is 12), NUL padded
//   numFields x NUL-terminated field name, in the table's code page
//   (field numbers and the sort order's name follow; not read)
//
// Data block:
//   0x00 u16 nextBlock             next block of the chain, 0 after the last
//   0x02 u16 prevBlock
//   0x04 s16 addDataSize           (records in the block - 1) * recordSize; -recordSize: empty
//   0x06 the records, each recordSize bytes, the fields in header order
//
// Field values (in a record, size bytes each; all zero bytes mean empty):
//   alpha      size bytes of text, NUL padded
//   short      2 bytes, long and autoincrement 4 bytes: big-endian two's complement with the
//              sign bit flipped (so 0 is 80 00, 1 is 80 01, -1 is 7F FF)
//   number,    8 bytes: a big-endian IEEE double; positive values have the sign bit flipped,
//   currency   negative values have every bit flipped
//   logical    1 byte: 0x80 false, 0x81 true
//   date       as long: days, day 1 is 0001-01-01
//   time       as long: milliseconds since midnight
//   timestamp  as number: milliseconds, 0001-01-01 00:00 is 86 400 000 (one day)
//   memo,      size - 10 bytes: the memo's leading bytes (the whole memo when it fits), then
//   formatted  u32 pointer: MB offset of the memo's block (low byte cleared) | index (low byte)
//   memo,      u32 length of the whole memo in bytes (0: empty)
//   blobs      u16 modification number
//
// .MB file: 4 KiB chunks; a block is one or more chunks starting on a chunk boundary.
//   0x00 u8 blockType              0 the file's header, 2 one memo, 3 sub-allocated, 4 free
//   0x01 u16 chunks                the block's length in 4 KiB chunks
// One memo (type 2), pointer index 0xFF:
//   0x03 u32 length, 0x07 u16 modification number, 0x09 the memo's bytes
// Sub-allocated (type 3, one chunk), pointer index 0..63 into a table at 0x0C of 64 entries:
//   { u8 offset / 16 from the block's start, u8 length in 16-byte units rounded up,
//     u16 modification number, u8 bytes used in the last unit (length = (units - 1) * 16 + it) }
//   An entry with offset 0 is unused.
//
// A formatted memo's bytes are a list of sections, the text (NUL-terminated) being section 0:
//   u16 count, count x { u16 section, u32 length }, then the sections in that order.
#pragma once

#include <QtGlobal>

namespace zachet::paradox::format {

inline constexpr int kCommonHeaderSize = 0x58;
inline constexpr int kDataHeaderSize = 0x20;  // after the common part, file versions 4.x and up

inline constexpr int kRecordSize = 0x00;
inline constexpr int kHeaderSize = 0x02;
inline constexpr int kFileType = 0x04;
inline constexpr int kMaxTableSize = 0x05;
inline constexpr int kNumRecords = 0x06;
inline constexpr int kFileBlocks = 0x0C;
inline constexpr int kFirstBlock = 0x0E;
inline constexpr int kNumFields = 0x21;
inline constexpr int kEncryption1 = 0x25;
inline constexpr int kFileVersionId = 0x39;
inline constexpr int kAutoInc = 0x49;
inline constexpr int kEncryption2 = 0x5C;
inline constexpr int kDosCodePage = 0x6A;

inline constexpr quint32 kEncryptionInDataHeader = 0xFF00FF00;
inline constexpr int kFirstVersionWithDataHeader = 5;
inline constexpr int kVersion7 = 12;
inline constexpr int kTableNameLength = 79;
inline constexpr int kTableNameLength7 = 261;

inline constexpr int kFileTypeKeyed = 0;
inline constexpr int kFileTypeUnkeyed = 2;

inline constexpr int kBlockHeaderSize = 6;
inline constexpr int kBlockNext = 0x00;
inline constexpr int kBlockAddDataSize = 0x04;

inline constexpr int kBlobTrailerSize = 10;

inline constexpr int kMbChunk = 4096;
inline constexpr quint8 kMbHeaderBlock = 0;
inline constexpr quint8 kMbSingleBlock = 2;
inline constexpr quint8 kMbSubAllocatedBlock = 3;
inline constexpr quint8 kMbFreeBlock = 4;
inline constexpr int kMbSingleHeaderSize = 9;
inline constexpr int kMbSingleLength = 0x03;
inline constexpr int kMbSubTable = 0x0C;
inline constexpr int kMbSubEntrySize = 5;
inline constexpr int kMbSubEntries = 64;
inline constexpr int kMbSubUnit = 16;
inline constexpr quint8 kSingleBlockIndex = 0xFF;

}  // namespace zachet::paradox::format
