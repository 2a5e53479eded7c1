/*
 * Turns a description of fields and rows into a Paradox table through pxlib, and derives such
 * field descriptions from the engine's own table definitions. The order and sizes of the fields
 * are the layout that the steps share: they define the file, the length of the record buffer and
 * the offset at which a value is put. The file is created first, then its header values and memo
 * file are set, then the rows are encoded and appended in order, and the document is closed and
 * freed last. A failed check ends the whole program, so the functions return no status.
 */
#include "tests/tools/paradox_writer.h"

#include "tests/tools/pxlib.h"
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <cstdlib>
#include <cstring>

namespace zachet::testing {

namespace {

// The 10 bytes that ParadoxFieldSpec sets apart leave 60 - 10 = 50 for the leading part of the
// text.
constexpr int kMemoFieldSize = 60;

// An ordinary function, not an assertion macro, so calls with side effects can stand in its
// argument and run in release builds too.
void check(bool ok, const char* what) {
    if (!ok) qFatal("pxlib: %s failed", what);
}

}  // namespace

// Keeps the order of the table's fields, because writeParadoxTable matches values to fields by
// index. A new db::FieldType needs its own case here, or its fields are silently left out and
// later values shift.
QList<ParadoxFieldSpec> paradoxFieldsOf(const db::TableDefinition& table) {
    using paradox::FieldType;
    QList<ParadoxFieldSpec> fields;
    for (const db::FieldDef& f : table.fields) {
        switch (f.type) {
            case db::FieldType::AutoInc: fields.append({f.name, FieldType::AutoInc, 4}); break;
            case db::FieldType::Integer: fields.append({f.name, FieldType::Long, 4}); break;
            case db::FieldType::Number: fields.append({f.name, FieldType::Number, 8}); break;
            case db::FieldType::Text: fields.append({f.name, FieldType::Alpha, f.size}); break;
            case db::FieldType::Memo:
                fields.append({f.name, FieldType::Memo, kMemoFieldSize});
                break;
            case db::FieldType::Date: fields.append({f.name, FieldType::Date, 4}); break;
        }
    }
    return fields;
}

void writeParadoxTable(const QString& dbPath, const ParadoxTableSpec& layout) {
    pxdoc_t* px = PX_new();
    check(px, "PX_new");
    // pxlib keeps the field array and frees it (and the names) in PX_delete.
    const int count = int(layout.fields.size());
    // Zeroed memory gives a defined value to the members of pxfield_t that the loop below does not
    // set.
    auto* fields = static_cast<pxfield_t*>(std::calloc(count, sizeof(pxfield_t)));
    bool hasMemo = false;
    int recordSize = 0;
    for (int i = 0; i < count; ++i) {
        const ParadoxFieldSpec& f = layout.fields.at(i);
        // The Latin-1 bytes are a temporary that dies with this statement, so pxlib needs a heap
        // copy.
        fields[i].px_fname = strdup(f.name.toLatin1().constData());
        fields[i].px_ftype = char(f.type);
        fields[i].px_flen = f.size;
        hasMemo = hasMemo || f.type == paradox::FieldType::Memo;
        // Fields lie in the record without gaps: sizes 4, 20 and 60 make 84 bytes, with the third
        // field at offset 24.
        recordSize += f.size;
    }
    const QByteArray path = dbPath.toLocal8Bit();
    check(PX_create_file(px, fields, count, path.constData(),
                         layout.primaryKeyFields ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) == 0,
          "PX_create_file");
    // Only labels the file. The texts are encoded by textEncoding below, so a table can claim one
    // code page and hold another.
    check(PX_set_value(px, "codepage", float(layout.headerCodePage)) == 0, "codepage");
    check(PX_set_value(px, "numprimkeys", float(layout.primaryKeyFields)) == 0, "numprimkeys");
    if (hasMemo) {
        const QFileInfo db(dbPath);
        // completeBaseName drops only the last suffix: "a.b.db" gets "a.b.mb".
        const QByteArray mb =
            db.dir().filePath(db.completeBaseName() + QStringLiteral(".mb")).toLocal8Bit();
        check(PX_set_blob_file(px, mb.constData()) == 0, "PX_set_blob_file");
    }

    QStringEncoder encode(layout.textEncoding.toLatin1().constData());
    check(encode.isValid(), "text encoding");
    QByteArray record(recordSize, '\0');
    for (const QVariantList& row : layout.rows) {
        // The buffer is reused and null values are skipped, so without this a null field would
        // show the previous row's bytes.
        record.fill('\0');
        char* at = record.data();
        for (int i = 0; i < count; ++i) {
            const ParadoxFieldSpec& f = layout.fields.at(i);
            // A row needs at least as many values as there are fields, nulls included.
            const QVariant& v = row.at(i);
            if (!v.isNull()) {
                switch (f.type) {
                    case paradox::FieldType::AutoInc:
                    case paradox::FieldType::Long: PX_put_data_long(px, at, 4, v.toInt()); break;
                    case paradox::FieldType::Short:
                        PX_put_data_short(px, at, 2, short(v.toInt()));
                        break;
                    case paradox::FieldType::Number:
                        PX_put_data_double(px, at, 8, v.toDouble());
                        break;
                    case paradox::FieldType::Date: {
                        const QDate d = v.toDate();
                        // Converts the serial day number to Paradox's count, where 1 January of
                        // year 1 is day 1: 1721426 - 1721425 = 1.
                        PX_put_data_long(
                            px, at, 4,
                            int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425));
                        break;
                    }
                    case paradox::FieldType::Alpha: {
                        QByteArray text = encode.encode(v.toString());
                        // The call below gets the width of the field but not the length of the
                        // text, so the text must carry its own end.
                        text.append('\0');
                        PX_put_data_alpha(px, at, f.size, text.data());
                        break;
                    }
                    case paradox::FieldType::Memo: {
                        QByteArray text = encode.encode(v.toString());
                        PX_put_data_blob(px, at, f.size, text.data(), int(text.size()));
                        break;
                    }
                    // Reached only for a non-null value: a field of another type passes as long as
                    // it is null in each row.
                    default: qFatal("writeParadoxTable: no writer for field type %d", int(f.type));
                }
            }
            // Outside the null test, so that a skipped field still moves the position on to the
            // next one.
            at += f.size;
        }
        check(PX_put_record(px, record.data()) >= 0, "PX_put_record");
    }
    // Closing comes first, since PX_delete frees the document that PX_close works on.
    PX_close(px);
    PX_delete(px);
}

}  // namespace zachet::testing
