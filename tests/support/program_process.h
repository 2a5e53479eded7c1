// The environment in which a test runs one of the programs (the test program, its driver, the
// examiner) as a real process: the engine configuration of `database`, message boxes printed
// on stderr instead of shown, and no display.
#pragma once

#include "tests/support/temp_database.h"

#include <QProcessEnvironment>

namespace zachet::testing {

inline QProcessEnvironment programEnvironment(const TempDatabase& database) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), database.configPath());
    env.insert(QStringLiteral("ZACHET_MESSAGE_BOXES"), QStringLiteral("print"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

}  // namespace zachet::testing
