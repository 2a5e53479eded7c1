// Unit4: the examiner program's data module DM1 and the views it owns.
//
//   Table1  que.db, all nine fields, Id and Nom read-only, opened while DM1 is built and open
//           until the program ends; rows in the table's own order (no index chosen)
//   DS1     the data source of the examiner window's eight bound controls; automatic edit on
//   Table2  test.DB, all 59 fields, closed until the first "Удалить  все результаты"
//   Q46     the results sheet's query over test.DB, closed until "Печать ведомости"
//   DataSource46  the data source over Q46
//
// Building DM1 opens Table1, so a question bank that cannot be opened escapes the constructor;
// the application frame turns that into the fatal start-up box. DM1 has no event handlers.
#pragma once

#include "database/database.h"
#include "ui/data_module.h"
#include "ui/data_source.h"

namespace zachet::examiner {

class TDM1 : public ui::DataModule {
    Q_OBJECT
public:
    // Builds the views and opens Table1; throws db::DatabaseError when it cannot be opened.
    explicit TDM1(QObject* parent = nullptr);

    db::Table* Table1;
    ui::DataSource* DS1;
    db::Table* Table2;
    db::Query* Q46;
    ui::DataSource* DataSource46;
};

extern TDM1* DM1;

}  // namespace zachet::examiner
