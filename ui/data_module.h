// A program's data module: the object that owns its views (tables, queries, the connection)
// and their data sources, as Qt children.
//
// When the module is destroyed its views are closed first, each while it is still whole, so
// a change not yet posted is dropped and every lock of the program is released; then the
// children go.
#pragma once

#include <QObject>

namespace zachet::ui {

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(QObject* parent = nullptr);
    ~DataModule() override;

    // Closes every view and connection the module owns. A view that fails to close is left as
    // it is; closing never throws.
    void closeViews();
};

}  // namespace zachet::ui
