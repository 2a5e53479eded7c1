// Views of a test database's tables, set up as the programs set up theirs: named, working in a
// database (the alias db of TempDatabase unless told), and closed until the test opens them.
#pragma once

#include "database/database.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zachet::testing {

// The database a test's views work in unless told: the alias TempDatabase defines.
inline const QString kTestAlias = QStringLiteral("db");

// A closed view of type View named `name` (the prefix of the messages it raises about itself;
// none when empty), working in `database`.
template <class View>
std::unique_ptr<View> namedView(const QString& name, const QString& database) {
    auto view = std::make_unique<View>();
    view->setObjectName(name);
    view->setDatabaseName(database);
    return view;
}

// A closed view of the table `tableName`, named and working in a database as namedView's.
inline std::unique_ptr<db::Table> tableView(const QString& tableName, const QString& name = {},
                                            const QString& database = kTestAlias) {
    auto view = namedView<db::Table>(name, database);
    view->setTableName(tableName);
    return view;
}

// A closed, unprepared query of `sql`, likewise.
inline std::unique_ptr<db::Query> queryView(const QStringList& sql, const QString& name = {},
                                            const QString& database = kTestAlias) {
    auto view = namedView<db::Query>(name, database);
    view->setSql(sql);
    return view;
}

}  // namespace zachet::testing
