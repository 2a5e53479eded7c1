#include "database/storage/files/journal_rows.h"

#include "database/storage/files/wal_file.h"

#include <QMap>
#include <cstring>

namespace zachet::db::wal {

namespace {

constexpr int kTableLeaf = 13;

// Reads bytes of one page, never past its end.
class Page {
public:
    explicit Page(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    int size() const { return int(m_bytes.size()); }
    bool has(qint64 at, qint64 count) const {
        return at >= 0 && count >= 0 && at + count <= size();
    }
    unsigned byte(qint64 at) const {
        return has(at, 1) ? static_cast<unsigned char>(m_bytes[at]) : 0;
    }
    unsigned two(qint64 at) const { return byte(at) << 8 | byte(at + 1); }
    // A varint at `*at`, which moves past it; false when it runs off the page.
    bool varint(qint64* at, qint64* value) const {
        quint64 v = 0;
        for (int i = 0; i < 9; ++i) {
            if (!has(*at, 1)) return false;
            const unsigned b = byte((*at)++);
            if (i == 8) {
                v = v << 8 | b;
                break;
            }
            v = v << 7 | (b & 0x7f);
            if (!(b & 0x80)) break;
        }
        *value = qint64(v);
        return true;
    }
    qint64 integer(qint64 at, int size) const {
        qint64 v = (byte(at) & 0x80) ? -1 : 0;
        for (int i = 0; i < size; ++i) v = qint64(quint64(v) << 8 | byte(at + i));
        return v;
    }
    QByteArray bytes(qint64 at, qint64 count) const {
        return m_bytes.mid(qsizetype(at), qsizetype(count));
    }

private:
    QByteArray m_bytes;
};

int valueSize(qint64 type) {
    static const int sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type >= 0 && type <= 9) return sizes[type];
    return type >= 12 ? int((type - 12) / 2) : -1;
}

QVariant value(const Page& page, qint64 at, qint64 type) {
    if (type == 0) return QVariant();
    if (type >= 1 && type <= 6) return QVariant(page.integer(at, valueSize(type)));
    if (type == 7) {
        const quint64 raw = quint64(page.integer(at, 8));
        double d;
        std::memcpy(&d, &raw, sizeof d);
        return QVariant(d);
    }
    if (type == 8 || type == 9) return QVariant(qint64(type - 8));
    const QByteArray data = page.bytes(at, valueSize(type));
    return type % 2 ? QVariant(QString::fromUtf8(data)) : QVariant(data);
}

// The values of the record of `payload` bytes at `at`, or empty when it is not whole here.
QVector<QVariant> record(const Page& page, qint64 at, qint64 payload, int columns) {
    qint64 headerSize = 0, p = at;
    if (!page.varint(&p, &headerSize) || !page.has(at, payload) || headerSize > payload) return {};
    QVector<qint64> types;
    while (p < at + headerSize) {
        qint64 type = 0;
        if (!page.varint(&p, &type) || valueSize(type) < 0) return {};
        types << type;
    }
    if (types.size() != columns) return {};
    QVector<QVariant> values;
    qint64 v = at + headerSize;
    for (qint64 type : types) {
        if (v + valueSize(type) > at + payload) return {};
        values << value(page, v, type);
        v += valueSize(type);
    }
    return values;
}

// The rows of a table leaf page other than page 1 (which holds SQLite's own schema table).
void leafRows(const Page& page, int columns, QMap<qint64, JournalRow>* rows) {
    const qint64 header = 0;
    if (page.byte(header) != kTableLeaf) return;
    const qint64 usable = page.size();  // the engine keeps no reserved bytes at the page's end
    const qint64 maxLocal = usable - 35;
    for (unsigned i = 0, cells = page.two(header + 3); i < cells; ++i) {
        qint64 at = page.two(header + 8 + 2 * i), payload = 0, key = 0;
        if (!page.varint(&at, &payload) || !page.varint(&at, &key)) continue;
        JournalRow row{key, {}};
        // A record that goes on in overflow pages keeps only its key here.
        if (payload <= maxLocal) {
            row.values = record(page, at, payload, columns);
            if (row.values.isEmpty()) continue;  // another table's, or unreadable
        }
        rows->insert(key, row);
    }
}

}  // namespace

QList<JournalRow> rowsOf(const QByteArray& journal, int columns) {
    const Contents log = read(journal);
    QMap<std::uint32_t, qint64> lastImage;  // page -> where its last committed image begins
    for (const Frame& frame : log.frames) lastImage.insert(frame.page, frame.dataOffset);
    QMap<qint64, JournalRow> rows;
    for (auto it = lastImage.begin(); it != lastImage.end(); ++it)
        if (it.key() != 1)
            leafRows(Page(journal.mid(qsizetype(it.value()), qsizetype(log.pageSize))), columns,
                     &rows);
    return rows.values();
}

int committedFrames(const QByteArray& journal) { return int(read(journal).frames.size()); }

}  // namespace zachet::db::wal
