// A second program for the tests between processes.
//
//   db_peer open TABLE        opens TABLE (alias db) and holds it open
//   db_peer edit TABLE        opens TABLE and edits its first row, holding the row lock
//   db_peer empty TABLE       empties TABLE (without opening it)
//   db_peer set TABLE F V     opens TABLE and stores V in field F of its first row (Edit, Post)
//   db_peer register TABLE N  N times: opens TABLE, adds a row, prints "id <Id>" (or "refused
//                             <message>" when it cannot) and closes it, a few ms apart; then
//                             prints "done" and exits 0
//
// It prints "ready" once it holds what it was asked for (or "error: ..." and exits 2), then
// waits until its standard input closes, and exits 0.
#include "database/database.h"
#include "tests/support/views.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

// A program that opens the journal, registers and ends, again and again.
int registerRows(zachet::db::Table& table, int count) {
    for (int i = 0; i < count; ++i) {
        try {
            table.open();
            table.insert();
            table.fieldByName(QStringLiteral("Fam")).setAsString(QStringLiteral("Писатель"));
            table.post();
            std::printf("id %lld\n", table.fieldByName(QStringLiteral("Id")).value().toLongLong());
        } catch (const zachet::db::DatabaseError& e) {
            std::printf("refused %s\n", e.what());
        }
        table.close();
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    std::printf("done\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 64;
    const auto table =
        zachet::testing::tableView(QString::fromLocal8Bit(argv[2]), QStringLiteral("Table1"));
    if (argc == 4 && std::string(argv[1]) == "register") {
        table->addFields(zachet::db::resultsJournalTable().fields);
        table->setIndexFieldNames(QStringLiteral("Id"));
        return registerRows(*table, std::atoi(argv[3]));
    }
    if (argc != 3 && !(argc == 5 && std::string(argv[1]) == "set")) return 64;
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
