#include "ui/data_module.h"

#include "database/connection.h"
#include "database/dataset.h"
#include "ui/data_source.h"

namespace zachet::ui {

DataModule::DataModule(QObject* parent) : QObject(parent) {}

DataModule::~DataModule() { closeViews(); }

void DataModule::closeViews() {
    // Views first: a table still open keeps its storage, which the connection hands out.
    const auto quietly = [](auto* component) {
        try {
            component->close();
        } catch (...) {}
    };
    for (db::Dataset* view : findChildren<db::Dataset*>()) quietly(view);
    for (db::Connection* connection : findChildren<db::Connection*>()) quietly(connection);
}

DataSource* DataModule::dataSource(const QString& name, db::Dataset* view) {
    auto* source = component<DataSource>(name);
    source->setDataSet(view);
    return source;
}

}  // namespace zachet::ui
