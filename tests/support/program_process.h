// The environment in which a test runs one of the programs (the test program, its driver, the
// examiner) as a real process: the engine configuration of `database`, message boxes printed
// on stderr instead of shown, and no display.
#pragma once

#include "tests/support/temp_database.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <stdexcept>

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

// Runs `program` (the admin tool, say) with `args` to its end, in `environment` and, when one
// is given, in `workingDirectory`.
inline ProgramRun runProgram(
    const QString& program, const QStringList& args,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    const QString& workingDirectory = {}) {
    QProcess p;
    p.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty()) p.setWorkingDirectory(workingDirectory);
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

// Runs `program` on `database` (programEnvironment()) with `args` to its end.
inline ProgramRun runProgram(const TempDatabase& database, const QString& program,
                             const QStringList& args) {
    return runProgram(program, args, programEnvironment(database));
}

// Runs `command` (a program, then its arguments: a tool a test needs, such as initdb or ip) to
// its end within `timeoutMs`; throws std::runtime_error naming the command, with what it
// printed, when it cannot start, fails or does not end.
inline void runCommand(const QStringList& command, int timeoutMs = 120000) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    if (p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return;
    QString why =
        command.join(QLatin1Char(' ')) + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
    if (p.error() != QProcess::UnknownError) why += p.errorString();
    throw std::runtime_error(why.toStdString());
}

// Runs `program` with `args` in `env` to its end, its standard output and error merged in
// `out`. A driver that waits for its standard input to close (--stay) is let go once it has
// said "answered".
inline ProgramRun runMerged(const QProcessEnvironment& env, const QString& program,
                            const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    QString output;
    if (args.contains(QStringLiteral("--stay"))) {
        QDeadlineTimer deadline(120000);
        while (!output.contains(QStringLiteral("answered")) && !deadline.hasExpired() &&
               p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(1000);
            output += QString::fromUtf8(p.readAll());
        }
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(120000)) p.kill();
    output += QString::fromUtf8(p.readAll());
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, output, QString()};
}

}  // namespace zachet::testing
