// server logins SERVICE COUNT DIR: one login per lab computer (server_logins.cpp).
#pragma once

#include "tools/command.h"

#include <QList>

namespace zachet::admin {

// Its options, for the server command's list.
QList<QCommandLineOption> serverLoginsOptions();
// Runs it; the positional arguments are "logins SERVICE COUNT DIR".
int serverLogins(const CommandLine& line);

}  // namespace zachet::admin
