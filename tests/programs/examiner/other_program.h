// Another program on the same database, as a real process: db_peer (a table held open, or a
// row held in edit) or the test program itself. It is ended when the object goes.
#pragma once

#include "tests/support/temp_database.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zachet::testing {

class OtherProgram {
public:
    OtherProgram() = default;
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // db_peer `what` (open or edit) on `table`: waits until it has said what it holds. Returns
    // its first line: "ready", or "error: <the engine's message>" (it has then exited).
    QString startPeer(const QString& what, const QString& table);
    // The test program on `database`, offscreen and printing its boxes; false when it could
    // not start.
    bool startTestProgram(const TempDatabase& database);

    // Closes the peer's standard input (it ends by itself) or terminates the test program, and
    // waits for it to exit.
    bool end();
    // Ends it at once with SIGKILL, as a crash or a pulled plug would.
    bool killHard();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    QString errorOutput();

private:
    QProcess m_process;
};

// True while some program holds the table file at `tablePath` open (a shared lock on its
// lock file's table byte), found without taking any lock.
bool tableHeldOpen(const QString& tablePath);

// Waits up to `ms` for tableHeldOpen().
bool waitUntilTableHeldOpen(const QString& tablePath, int ms = 20000);

}  // namespace zachet::testing
