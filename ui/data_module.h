// A program's data module: the object that owns its views (tables, queries, the connection)
// and their data sources, as Qt children.
//
// When the module is destroyed its views are closed first, each while it is still whole, so
// a change not yet posted is dropped and every lock of the program is released; then the
// children go.
#pragma once

#include <QObject>
#include <QString>

namespace zachet::db {
class Dataset;
}

namespace zachet::ui {

class DataSource;

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);
    ~DataModule() override;

    // Closes every view and connection the module owns. A view that fails to close is left as
    // it is; closing never throws.
    void closeViews();

protected:
    // The module's components, each made as its child under its given name (its objectName).

    // A component of type T (a connection, say).
    template <class T>
    T* component(const QString& name) {
        auto* made = new T(this);
        made->setObjectName(name);
        return made;
    }
    // A view (db::Table or db::Query) working in `databaseName`: an alias, or the name a
    // connection of the program goes by.
    template <class View>
    View* view(const QString& name, const QString& databaseName) {
        auto* made = component<View>(name);
        made->setDatabaseName(databaseName);
        return made;
    }
    // The data source over `view`.
    DataSource* dataSource(const QString& name, db::Dataset* view);
};

}  // namespace zachet::ui
