// The server storage's names and schema: which of its tables a name stands for, and a table's
// columns as the server's catalogue (pg_catalog, which shows a table's columns to a login
// without rights on it too) gives them, with what the login may do with the table.

#include "database/error.h"
#include "database/storage/refusals.h"
#include "database/storage/server/pg_session.h"
#include "database/storage/server/pg_storage.h"
#include "database/storage/server/server_table.h"
#include "database/storage/sql_identifier.h"
#include "database/tables.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

namespace zachet::db {

namespace {

// Keeps what stands before the first dot, in lower case: "QUE.DB" gives "que", and a name without
// a dot gives itself lower-cased. The name asked for and the names of the definitions both pass
// through here, so neither an extension nor letter case decides whether they match.
QString baseName(const QString& fileName) {
    return fileName.section(QLatin1Char('.'), 0, 0).toLower();
}

// The columns of the tables named in $1 (a text array), with what the login may do with each
// table: name, column, type, size of a text, identity, SELECT right; in column order.
const char kColumns[] =
    "SELECT c.relname, a.attname, format_type(a.atttypid, NULL), CASE WHEN a.atttypmod > 4 "
    "THEN a.atttypmod - 4 END, a.attidentity <> '', has_table_privilege(c.oid, 'SELECT') FROM "
    "pg_class c JOIN pg_attribute a ON a.attrelid = c.oid WHERE c.relname = ANY($1::text[]) AND "
    "c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND "
    "c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.relname, "
    "a.attnum";

// A text array of `names` as the server reads it ('{"que","test"}').
QString textArray(const QStringList& names) {
    // Each name is put in double quotes, so that a comma, a brace or the word NULL in it is read
    // as part of the name. Backslashes are doubled before quotes are escaped; in the other order
    // the backslash added in front of a quote would itself be doubled. An empty list gives "{}",
    // which matches no table.
    QStringList quoted;
    // The name is taken by value because replace() edits the string in place.
    for (QString name : names)
        quoted << QLatin1Char('"') +
                      name.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                          .replace(QLatin1Char('"'), QLatin1String("\\\"")) +
                      QLatin1Char('"');
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The column's type, not the variant's, decides the JSON form. A null becomes JSON null, which
// empties the column when updateStatement() lays it over the row, while an empty text stays an
// empty text.
QJsonValue jsonOf(const QVariant& value, FieldType type) {
    if (value.isNull() || !value.isValid()) return QJsonValue(QJsonValue::Null);
    switch (type) {
        case FieldType::Number: {
            const double d = value.toDouble();
            if (std::isfinite(d)) return QJsonValue(d);
            // JSON has no such numbers; the server reads these texts as them.
            return QJsonValue(std::isnan(d) ? QStringLiteral("NaN")
                              : d > 0       ? QStringLiteral("Infinity")
                                            : QStringLiteral("-Infinity"));
        }
        case FieldType::AutoInc:
        case FieldType::Integer: return QJsonValue(value.toLongLong());
        case FieldType::Date: return QJsonValue(value.toDate().toString(Qt::ISODate));
        case FieldType::Text:
        case FieldType::Memo: return QJsonValue(value.toString());
    }
    return QJsonValue(QJsonValue::Null);
}

}  // namespace

// --- ServerTable -------------------------------------------------------------------------------

qint64 ServerTable::keyOf(const PgResult& r, int row) const {
    // Result column 0 must be what keySelect asked for: the Id, or the ctid as text.
    const QByteArray text = r.text(row, 0);
    if (schema.idIsKey) return text.toLongLong();
    // "(block,offset)": an offset fits in 16 bits
    const QList<QByteArray> parts = text.mid(1, text.size() - 2).split(',');
    // The block goes above the low 16 bits: "(3,7)" is cut to "3,7" and becomes 3 * 65536 + 7 =
    // 196615. Numeric order of the keys is so the order of the rows' places in the table.
    return (parts.value(0).toLongLong() << 16) | parts.value(1).toLongLong();
}

// The reverse of keyOf(): an Id goes as it is, and 196615 is taken apart into block 3 and offset 7
// and sent as the text "(3,7)". The statement has to add keyCast to the parameter, as
// updateStatement() does, to make it a tid again.
PgParam ServerTable::keyParam(qint64 key) const {
    if (schema.idIsKey) return {QVariant(key), FieldType::Integer};
    return {QVariant(QStringLiteral("(%1,%2)").arg(key >> 16).arg(key & 0xffff)), FieldType::Text};
}

// The name is lower-cased because the schema carries the definition's spelling (describe()), while
// the server's columns are in lower case.
QString ServerTable::column(int c) const {
    return sqlIdentifier(schema.columns.at(c).name.toLower());
}

// The marks follow the order of `columns`, so the values must be bound in that order: two columns
// a and b give "(a,b) VALUES ($1,$2)". With no columns the statement needs another form, since SQL
// has no empty column list.
QString ServerTable::insertStatement(const QVector<int>& columns) const {
    if (columns.isEmpty()) return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqlTable);
    QStringList names, marks;
    for (int i = 0; i < columns.size(); ++i) {
        names << column(columns[i]);
        marks << QStringLiteral("$%1").arg(i + 1);
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(sqlTable, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// One text serves every edit of the table, whichever columns change: jsonb_populate_record starts
// from the stored row t and lays over it only the keys that $1 holds, so the other columns are
// written back as they were. $1 is the text that changes() makes and $2 the parameter of
// keyParam().
QString ServerTable::updateStatement() const {
    QStringList names, fromRecord;
    for (int c = 0; c < schema.columns.size(); ++c) {
        // An identity column is in neither list, so the server's number for the row is not
        // assigned.
        if (schema.columns.at(c).type == FieldType::AutoInc) continue;
        // Both lists grow in the same pass, because the server pairs the names with the selected
        // values by position.
        names << column(c);
        fromRecord << QStringLiteral("r.") + column(c);
    }
    return QStringLiteral(
               "UPDATE %1 AS t SET (%2) = (SELECT %3 FROM jsonb_populate_record(t, $1::jsonb) "
               "AS r) WHERE t.%4 = $2%5")
        .arg(sqlTable, names.join(QLatin1Char(',')), fromRecord.join(QLatin1Char(',')), keyColumn,
             keyCast);
}

// Makes $1 of updateStatement(). values[i] belongs to columns[i], and the keys are lower-cased
// because jsonb_populate_record matches them with the column names exactly. A SUMM of 37 gives
// {"summ":37}.
QString ServerTable::changes(const QVector<int>& columns, const QVector<QVariant>& values) const {
    QJsonObject object;
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = schema.columns.at(columns[i]);
        object.insert(c.name.toLower(), jsonOf(values[i], c.type));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A negative entry in `columns` stands for a column that was not selected: it stays a null variant
// and uses up no result column. With columns {2, -1, 5} and `first` 1, result column 1 is read for
// column 2, nothing for the -1, and result column 2 for column 5.
QVector<QVariant> ServerTable::values(const PgResult& r, int row, int first,
                                      const QVector<int>& columns) const {
    QVector<QVariant> out(columns.size());
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] >= 0)
            out[i] = PgSession::value(r, row, first++, schema.columns.at(columns[i]).type);
    return out;
}

// --- PgStorage ---------------------------------------------------------------------------------

PgStorage::PgStorage(const QString& service, QList<TableDefinition> tables, ArchiveWriter archive,
                     bool readOnly)
    : Storage(std::move(tables), std::move(archive)),
      m_session(PgSession::forService(service)),
      m_readOnly(readOnly) {}

PgStorage::~PgStorage() = default;

QString PgStorage::description() const {
    return QStringLiteral("server '%1'").arg(m_session->service());
}

QString PgStorage::service() const { return m_session->service(); }

void PgStorage::forgetTables() {
    m_tables.clear();
    m_catalogue.reset();
    m_session->readLoginMode();
}

// Returns the table's place in the definitions counted from 1, with its name on the server. The
// number is the key of m_tables, and describe() takes 1 off it to find the definition again.
std::pair<int, QString> PgStorage::serverName(const QString& tableName) const {
    checkTableName(tableName);
    const QString base = baseName(tableName);
    // Gathers the names passed over, so it is the full list just when nothing matched and the
    // refusal needs it: "que, test and res".
    QStringList kept;
    for (int i = 0; i < tables().size(); ++i) {
        const QString name = baseName(tables().at(i).fileName);
        if (name == base) return {i + 1, base};
        kept << name;
    }
    const QString list =
        kept.size() > 1 ? QStringList(kept.mid(0, kept.size() - 1)).join(QStringLiteral(", ")) +
                              QStringLiteral(" and ") + kept.last()
                        : kept.join(QString());
    throwEngineError(QStringLiteral("Table '%1' not found on server '%2': only %3 %4 kept there")
                         .arg(tableName, m_session->service(), list,
                              kept.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
}

// Asks the server at each call and not the kept catalogue, so a table made or dropped meanwhile is
// seen. A name that is not among the definitions throws in serverName() rather than giving false.
bool PgStorage::hasTable(const QString& tableName) {
    const QString name = serverName(tableName).second;
    const PgResult r = m_session->run(
        QStringLiteral("SELECT 1 FROM pg_class WHERE relname = $1 AND relkind IN ('r', 'p') AND "
                       "relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = "
                       "current_schema())"),
        {PgParam{name, FieldType::Text}}, tableName);
    return r.rows() > 0;
}

std::optional<QString> PgStorage::findTable(const QString& tableName) {
    return hasTable(tableName) ? std::optional<QString>(description()) : std::nullopt;
}

std::shared_ptr<const ServerTable> PgStorage::table(const QString& tableName) {
    const auto [number, name] = serverName(tableName);
    // A reference to the map's own entry, which is filled only at the end. When a query or
    // describe() throws, the entry stays empty and the next call tries again.
    auto& kept = m_tables[number];
    if (kept) return kept;
    if (!m_catalogue) {
        // Every table of the storage at its first use (as a program starts), in one statement:
        // the views opened later, a registration's among them, ask the catalogue nothing.
        QStringList names;
        for (const TableDefinition& def : tables()) names << baseName(def.fileName);
        m_catalogue = std::make_shared<PgResult>(m_session->run(
            QLatin1String(kColumns), {PgParam{textArray(names), FieldType::Text}}, tableName));
    }
    // The query orders its rows by table name, so the rows of one table lie side by side, and the
    // two loops find them as the range from `first` up to but not including `end`.
    int first = 0;
    while (first < m_catalogue->rows() && m_catalogue->text(first, 0) != name.toUtf8()) ++first;
    int end = first;
    while (end < m_catalogue->rows() && m_catalogue->text(end, 0) == name.toUtf8()) ++end;
    // The answer to this second look is not put into m_catalogue. When it has no rows either,
    // describe() gets an empty range and refuses.
    if (first == end) {
        // Not there at the first look: it may have been made since.
        const PgResult alone = m_session->run(
            QLatin1String(kColumns), {PgParam{textArray({name}), FieldType::Text}}, tableName);
        kept = describe(number, tableName, alone, 0, alone.rows());
    } else {
        kept = describe(number, tableName, *m_catalogue, first, end);
    }
    return kept;
}

std::shared_ptr<const ServerTable> PgStorage::describe(int number, const QString& tableName,
                                                       const PgResult& cols, int first, int end) {
    const QString name = serverName(tableName).second;
    auto t = std::make_shared<ServerTable>();
    t->number = number;
    t->name = tableName;
    t->journal = name == baseName(resultsJournalTable().fileName);
    t->sqlTable = sqlIdentifier(name);
    if (first == end)
        throwEngineError(QStringLiteral("Table '%1' not found on server '%2'")
                             .arg(tableName, m_session->service()));
    // Columns carry the names of the table's definition, whose letter case the server folds.
    const TableDefinition& def = tables().at(number - 1);
    for (int i = first; i < end; ++i) {
        QString column = QString::fromUtf8(cols.text(i, 1));
        // A column that the definition does not have keeps the server's name.
        for (const FieldDef& f : def.fields)
            if (f.name.compare(column, Qt::CaseInsensitive) == 0) column = f.name;
        const QByteArray type = cols.text(i, 2);
        const bool identity = cols.text(i, 4) == "t";
        // Memo is the starting type, so a column of type "text" passes through the tests below
        // unchanged; a type that none of them knows is refused.
        ColumnInfo info{column, FieldType::Memo, 0};
        if (type == "integer" || type == "bigint" || type == "smallint")
            info.type = identity ? FieldType::AutoInc : FieldType::Integer;
        else if (type == "double precision" || type == "real" || type == "numeric")
            info.type = FieldType::Number;
        else if (type == "character varying" || type == "character") {
            info.type = FieldType::Text;
            // The query has already taken off the 4 that the server adds to a declared length:
            // varchar(20) is stored as 24 and arrives as 20.
            info.size = cols.text(i, 3).toInt();
        } else if (type == "date")
            info.type = FieldType::Date;
        else if (type != "text")
            throwEngineError(
                QStringLiteral("Table '%1' on server '%2': column '%3' has the unknown type '%4'")
                    .arg(tableName, m_session->service(), column, QString::fromUtf8(type)));
        if (identity && column.compare(QStringLiteral("Id"), Qt::CaseInsensitive) == 0)
            t->schema.idIsKey = t->schema.idIndexed = true;
        t->schema.columns << info;
    }
    // keySelect, keyColumn and keyCast must agree with keyOf() and keyParam(), which choose by the
    // same idIsKey. Without an identity Id the ctid is the key; it names the row's present place,
    // and an update gives the row a new one.
    t->keySelect =
        t->schema.idIsKey ? QStringLiteral("\"id\"") : QStringLiteral("ctid::text AS row_key");
    t->keyColumn = t->schema.idIsKey ? QStringLiteral("\"id\"") : QStringLiteral("ctid");
    t->keyCast = t->schema.idIsKey ? QStringLiteral("::int4") : QStringLiteral("::tid");
    // A guarded login (a candidate's computer) reads the bank through its stand-ins and writes
    // the journal through the server's functions.
    const bool readsAll = cols.text(first, 5) == "t";
    // This holds for a guarded login that may read the whole journal too: its right to read
    // changes readsAll, not the way through the functions.
    if (m_session->isGuarded() && t->journal) {
        t->throughFunctions = true;
        t->readsAll = readsAll;
    }
    // A guarded login that has SELECT on the bank itself keeps the real table here; only one
    // without it is sent to the view.
    if (m_session->isGuarded() && name == baseName(questionBankTable().fileName) && !readsAll) {
        t->sqlTable = QStringLiteral("que_candidate");
        t->writable = false;
    }
    // Comes last and only ever takes the right to write away, so a read-only storage stays so
    // whatever was chosen above.
    if (m_readOnly) t->writable = false;
    return t;
}

}  // namespace zachet::db
