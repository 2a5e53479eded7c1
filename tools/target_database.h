// The database a command works on: the alias db by default, another alias with --alias NAME,
// or a directory with --dir DIR.
#pragma once

#include "database/database.h"
#include "tools/command.h"

#include <memory>

namespace zachet::admin {

QList<QCommandLineOption> targetOptions();
// Opens what the options name; fails when the alias or the directory does not exist.
std::unique_ptr<db::Database> openTarget(const CommandLine& line);

}  // namespace zachet::admin
