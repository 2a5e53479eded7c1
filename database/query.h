// A query view: a read-only result of one local-SQL statement (sql/local_sql.h).
//
// The programs run a query by close(), prepare(), setting its parameters, open(). prepare()
// parses the statement and checks it against the table; open() reads the whole result and
// holds nothing of the table afterwards (no lock, no transaction). Parameters are bound as values, never spliced
// into the text. Text columns order as a Russian reader expects (case-insensitive first, Ё
// beside Е); empty values come first.
#pragma once

#include "database/dataset.h"

#include <QStringList>
#include <memory>

namespace zachet::db {

class Param {
public:
    const QString& name() const { return m_name; }
    // Without a type of its own, a parameter takes the type of the column it is compared with.
    void setDataType(FieldType type) {
        m_type = type;
        m_typed = true;
    }
    FieldType dataType() const { return m_type; }
    // The text is kept as given and converted by the parameter's type when the query opens.
    void setAsString(const QString& text);
    void setValue(const QVariant& value);
    void clear();
    bool isBound() const { return m_bound; }
    const QVariant& value() const { return m_value; }

private:
    friend class Query;
    explicit Param(QString name) : m_name(std::move(name)) {}
    QString m_name;
    FieldType m_type = FieldType::Text;
    bool m_typed = false;
    QVariant m_value;
    bool m_bound = false;
};

class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    // The statement, line by line. Setting it closes the query and unprepares it; the
    // parameters are found anew (keeping their types and values where names stay).
    void setSql(const QStringList& lines);
    const QStringList& sql() const { return m_sql; }

    // Parses the statement and checks its table and columns. Only while closed.
    void prepare();
    bool isPrepared() const { return m_prepared; }

    // The first half of prepare(): reads the statement into the query's plan without touching
    // the database, so that prepare() has only the table and its columns left to check. For a
    // program that knows its statements early and runs each of them once, later. Throws as
    // prepare() would for a text that does not parse; setting the text again undoes it.
    void parseSql();
    bool isParsed() const { return m_plan != nullptr; }
    // prepare(), and has the storage make ready what open() will send, so that the first
    // open() sends only the values (a server: the statement prepared on the connection now).
    // For a program's idle moment before the statement's first run; only while closed.
    void prepareRead();

    int paramCount() const { return int(m_params.size()); }
    Param& paramByName(const QString& name);  // "<Name>: Parameter 'X' not found"

    int recordCount() const { return int(m_rows.size()); }

protected:
    void openRows() override;
    void closeRows() override;
    std::optional<Record> fetch(Fetch where, const Record* from) override;

private:
    // The columns open() reads: the view's fields in their order (the persistent fields must
    // be among the result's), then the ordering column when it is not one of them. `fields`
    // of them are the fields'; the rows are ordered by the one at `orderSlot` (-1: none).
    QVector<int> readColumns(int& fields, int& orderSlot) const;

    struct Plan;
    std::unique_ptr<Plan> m_plan;
    QStringList m_sql;
    bool m_prepared = false;
    std::vector<std::unique_ptr<Param>> m_params;
    QList<Row> m_rows;  // the result, in its order; each row's key is its position
};

}  // namespace zachet::db
