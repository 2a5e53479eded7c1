// The environment in which a test runs one of the programs (the test program, its driver, the
// examiner) as a real process: the engine configuration of `database`, message boxes printed
// on stderr instead of shown, and no display.
#pragma once

#include "tests/support/temp_database.h"

#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace zachet::testing {

inline QProcessEnvironment programEnvironment(const TempDatabase& database) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"), database.configPath());
    env.insert(QStringLiteral("ZACHET_MESSAGE_BOXES"), QStringLiteral("print"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// What a program that was run to its end said.
struct ProgramRun {
    int exitCode = -1;  // -1: it crashed or was killed (or did not end in two minutes)
    QString out;
    QString err;
};

// Runs `program` (the admin tool, say) on `database` with `args` to its end.
inline ProgramRun runProgram(const TempDatabase& database, const QString& program,
                             const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(programEnvironment(database));
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        qWarning() << program << "did not finish:" << args;
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace zachet::testing
