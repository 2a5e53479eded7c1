#include "database/query.h"

#include "database/connection.h"
#include "database/conversion.h"
#include "database/error.h"
#include "database/formats.h"
#include "database/sql/local_sql.h"
#include "database/storage/engines.h"

#include <QCollator>
#include <algorithm>

namespace zachet::db {

namespace {

// The statement's names found in one reading of the table's schema.
struct Resolved {
    QVector<int> columns;     // the result's columns, in select order
    QList<FieldDef> outputs;  // their fields
    std::optional<int> whereColumn;
    int orderColumn = -1;  // the table column that orders the result; -1 for none
};

}  // namespace

// What prepare() learned from the statement. The statement is parsed once and kept until the
// text changes. Its names are resolved against the table's schema as each run opens the table,
// and kept while the table stays open as it was (TableReader::sharedSchema), so that a table
// file replaced in between is read correctly and one that is not costs no second look.
// prepare() opens the table to check it and leaves that reader for the open() that follows,
// so that a run (close, prepare, open) opens the table once.
struct Query::Plan {
    sql::SelectStatement statement;
    std::shared_ptr<Storage> storage;
    std::unique_ptr<TableReader> reader;  // from prepare() until the next open()
    Resolved resolved;
    std::weak_ptr<const TableSchema> resolvedIn;  // the schema `resolved` was found in

    // Makes `resolved` that of the reader's schema; throws when a name is not in it.
    void resolveNames(const TableReader& reader);
};

namespace {

int resolveColumn(const sql::ColumnRef& ref, const sql::SelectStatement& st,
                  const TableSchema& schema) {
    if (!ref.qualifier.isEmpty()) {
        const QString base = st.table.section(QLatin1Char('.'), 0, 0);
        const bool known =
            ref.qualifier.compare(st.alias.isEmpty() ? st.table : st.alias, Qt::CaseInsensitive) ==
                0 ||
            (st.alias.isEmpty() && ref.qualifier.compare(base, Qt::CaseInsensitive) == 0);
        if (!known)
            throwEngineError(
                QStringLiteral("Invalid SQL statement: unknown table or alias '%1' in '%1.%2'")
                    .arg(ref.qualifier, ref.name));
    }
    const int c = schema.columnIndex(ref.name);
    if (c < 0)
        throwEngineError(
            QStringLiteral("Invalid SQL statement: column '%1' not found in table '%2'")
                .arg(ref.name, st.table));
    return c;
}

Resolved resolve(const sql::SelectStatement& st, const TableSchema& schema) {
    Resolved r;
    if (st.allColumns) {
        for (int c = 0; c < schema.columns.size(); ++c) r.columns << c;
    } else {
        for (const auto& ref : st.columns) r.columns << resolveColumn(ref, st, schema);
    }
    for (int c : r.columns) {
        const ColumnInfo& info = schema.columns.at(c);
        r.outputs << FieldDef{info.name, info.type, info.size, true, false};
    }
    if (st.where) r.whereColumn = resolveColumn(st.where->column, st, schema);
    if (st.orderBy) r.orderColumn = resolveColumn(st.orderBy->column, st, schema);
    return r;
}

// The value a condition compares a column with, converted to the column's type (conversion.h).
QVariant conditionValue(const QVariant& given, FieldType type, const QString& what) {
    const auto value = convertedValue(given, type, 0, ConversionFor::Condition);
    if (!value) throwFieldError(QStringLiteral("Invalid value for parameter '%1'").arg(what));
    return *value;
}

// Russian reading order for texts (case only breaks ties; Ё sorts with Е); empty values first.
void sortRows(QList<Row>& rows, int column, FieldType type, bool descending) {
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setNumericMode(false);
    const bool isText = kindOf(type) == FieldKind::Text || kindOf(type) == FieldKind::Memo;
    auto less = [&](const Row& a, const Row& b) {
        const QVariant& x = a.values.at(column);
        const QVariant& y = b.values.at(column);
        if (!x.isValid() || !y.isValid()) return !x.isValid() && y.isValid();
        if (isText) return collator.compare(x.toString(), y.toString()) < 0;
        if (kindOf(type) == FieldKind::Date) return x.toDate() < y.toDate();
        return x.toDouble() < y.toDouble();
    };
    if (descending)
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Row& a, const Row& b) { return less(b, a); });
    else
        std::stable_sort(rows.begin(), rows.end(), less);
}

}  // namespace

void Query::Plan::resolveNames(const TableReader& reader) {
    const std::shared_ptr<const TableSchema> schema = reader.sharedSchema();
    // The same owner is the same schema object of the same opening of the table; a weak
    // pointer never shares its owner with a later object, wherever that object lies.
    if (schema && !resolvedIn.owner_before(schema) && !schema.owner_before(resolvedIn)) return;
    resolved = resolve(statement, reader.schema());
    resolvedIn = schema;
}

void Param::setAsString(const QString& text) { setValue(QVariant(text)); }

void Param::setValue(const QVariant& value) {
    m_value = value;
    m_bound = true;
}

void Param::clear() {
    m_value = QVariant();
    m_bound = false;
}

Query::Query(QObject* parent) : Dataset(parent) {}

Query::~Query() { close(); }

void Query::setSql(const QStringList& lines) {
    close();
    m_sql = lines;
    m_prepared = false;
    m_plan.reset();
    std::vector<std::unique_ptr<Param>> params;
    for (const QString& name : sql::parameterNames(lines.join(QLatin1Char('\n')))) {
        auto same = std::find_if(m_params.begin(), m_params.end(), [&](const auto& p) {
            return p && p->name().compare(name, Qt::CaseInsensitive) == 0;
        });
        params.push_back(same != m_params.end() ? std::move(*same)
                                                : std::unique_ptr<Param>(new Param(name)));
    }
    m_params = std::move(params);
}

Param& Query::paramByName(const QString& name) {
    for (const auto& p : m_params)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0) return *p;
    fail(QString::fromLatin1(msg::kParameterNotFound).arg(name));
}

void Query::parseSql() {
    if (m_plan) return;
    auto plan = std::make_unique<Plan>();
    plan->statement = sql::parseSelect(m_sql.join(QLatin1Char('\n')));
    m_plan = std::move(plan);
}

void Query::prepare() {
    if (isActive()) fail(QString::fromLatin1(msg::kDatasetOpen));
    m_prepared = false;
    parseSql();
    m_plan->reader.reset();
    m_plan->storage = storageFor(databaseName());
    const auto& st = m_plan->statement;
    auto reader = m_plan->storage->openReader(st.table);
    m_plan->resolveNames(*reader);  // checks table and columns now
    if (st.where && !st.where->parameter.isEmpty()) paramByName(st.where->parameter);
    m_plan->reader = std::move(reader);
    m_prepared = true;
}

void Query::prepareRead() {
    prepare();
    int fields = 0, orderSlot = -1;
    const QVector<int> columns = readColumns(fields, orderSlot);
    const auto& where = m_plan->statement.where;
    m_plan->reader->prepareSelect(columns, where ? *m_plan->resolved.whereColumn : -1);
}

QVector<int> Query::readColumns(int& fields, int& orderSlot) const {
    const sql::SelectStatement& st = m_plan->statement;
    const Resolved& r = m_plan->resolved;
    QVector<int> columns;
    if (hasPersistentFields()) {
        for (int i = 0; i < fieldCount(); ++i) {
            const Field& f = field(i);
            int found = -1;
            for (int o = 0; o < r.outputs.size() && found < 0; ++o)
                if (r.outputs[o].name.compare(f.name(), Qt::CaseInsensitive) == 0) found = o;
            if (f.isCalculated()) {
                columns << -1;
                continue;
            }
            checkColumnOf(
                f, found < 0 ? std::nullopt : std::optional<FieldType>(r.outputs[found].type));
            columns << r.columns.at(found);
        }
    } else {
        columns = r.columns;
    }
    fields = int(columns.size());
    orderSlot = st.orderBy ? int(columns.indexOf(r.orderColumn)) : -1;
    if (st.orderBy && orderSlot < 0) {
        orderSlot = fields;
        columns << r.orderColumn;
    }
    return columns;
}

void Query::openRows() {
    if (!m_prepared) prepare();
    const sql::SelectStatement& st = m_plan->statement;
    // The reader that prepare() left, its names resolved, or a new one for a query opened
    // again without being prepared again.
    std::unique_ptr<TableReader> reader = std::move(m_plan->reader);
    if (!reader) {
        reader = m_plan->storage->openReader(st.table);
        m_plan->resolveNames(*reader);
    }
    const TableSchema& schema = reader->schema();
    const Resolved& r = m_plan->resolved;

    std::optional<Condition> condition;
    if (st.where) {
        const FieldType columnType = schema.columns.at(*r.whereColumn).type;
        QVariant value;
        if (!st.where->parameter.isEmpty()) {
            Param& p = paramByName(st.where->parameter);
            if (!p.isBound()) fail(QString::fromLatin1(msg::kNoParameterValue).arg(p.name()));
            value = conditionValue(p.value(), p.m_typed ? p.dataType() : columnType, p.name());
            value = conditionValue(value, columnType, p.name());
        } else {
            value = conditionValue(st.where->literal, columnType, st.where->column.name);
        }
        condition = Condition{*r.whereColumn, value};
    }
    if (!hasPersistentFields()) defineFields(r.outputs);
    int fields = 0, orderSlot = -1;
    const QVector<int> columns = readColumns(fields, orderSlot);
    m_rows = reader->select(columns, condition);
    reader.reset();  // a query holds no lock and no read transaction once it has its rows
    if (st.orderBy)
        sortRows(m_rows, orderSlot, schema.columns.at(r.orderColumn).type, st.orderBy->descending);
    // A result row's key is its position, which is what fetch() walks.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        m_rows[i].key = i;
        m_rows[i].values.resize(fields);
    }
}

void Query::closeRows() { m_rows.clear(); }

std::optional<Dataset::Record> Query::fetch(Fetch where, const Record* from) {
    const qint64 n = m_rows.size();
    qint64 i = -1;
    switch (where) {
        case Fetch::First: i = 0; break;
        case Fetch::Last: i = n - 1; break;
        case Fetch::Next: i = from->key + 1; break;
        case Fetch::Prior: i = from->key - 1; break;
        case Fetch::Current: i = from->key; break;
    }
    if (i < 0 || i >= n) return std::nullopt;
    return m_rows.at(i);
}

}  // namespace zachet::db
