// A second program for the tests between processes.
//
//   db_peer open TABLE        opens TABLE (alias db) and holds it open
//   db_peer edit TABLE        opens TABLE and edits its first row, holding the row lock
//   db_peer empty TABLE       empties TABLE (without opening it)
//   db_peer set TABLE F V     opens TABLE and stores V in field F of its first row (Edit, Post)
//
// It prints "ready" once it holds what it was asked for (or "error: ..." and exits 2), then
// waits until its standard input closes, and exits 0.
#include "database/database.h"
#include "tests/support/views.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3 && !(argc == 5 && std::string(argv[1]) == "set")) return 64;
    const auto table =
        zachet::testing::tableView(QString::fromLocal8Bit(argv[2]), QStringLiteral("Table1"));
    try {
        const std::string what = argv[1];
        if (what == "empty") {
            table->emptyTable();
        } else {
            table->open();
            if (what == "edit" || what == "set") table->edit();
            if (what == "set") {
                table->fieldByName(QString::fromLocal8Bit(argv[3]))
                    .setAsString(QString::fromLocal8Bit(argv[4]));
                table->post();
            }
        }
    } catch (const zachet::db::DatabaseError& e) {
        std::printf("error: %s\n", e.what());
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {}
    return 0;
}
