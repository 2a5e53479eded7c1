/*
 * Starts a second process on the same database and ends it either politely or by SIGKILL, so tests
 * can see how programs share tables. startPeer() returns once the peer has reported; after
 * startTestProgram(), waitUntilTableHeldOpen() can tell when a table is really open, by probing
 * its lock file.
 */
#include "other_program.h"

#include "database/storage/files/lock_file.h"
#include "tests/support/program_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zachet::testing {

OtherProgram::~OtherProgram() {
    if (isRunning()) killHard();
}

QString OtherProgram::startPeer(const QString& what, const QString& table) {
    m_process.start(QStringLiteral(DB_PEER_PATH), {what, table});
    if (!m_process.waitForStarted(10000)) return QStringLiteral("error: db_peer did not start");
    QByteArray said;
    // Output may arrive in pieces, so reading goes on until a full line is there, the process
    // ends, or 10 seconds pass in silence.
    while (!said.contains('\n') && m_process.waitForReadyRead(10000))
        said += m_process.readAllStandardOutput();
    said += m_process.readAllStandardOutput();
    if (said.startsWith("error")) m_process.waitForFinished(10000);
    return QString::fromUtf8(said).trimmed();
}

bool OtherProgram::startTestProgram(const TempDatabase& database) {
    m_process.setProcessEnvironment(programEnvironment(database));
    m_process.start(QStringLiteral(ZACHET_TEST_EXECUTABLE), {});
    return m_process.waitForStarted(10000);
}

bool OtherProgram::end() {
    if (!isRunning()) return true;
    // db_peer ends when its input closes; the test program is asked with terminate().
    if (m_process.program() == QLatin1String(DB_PEER_PATH))
        m_process.closeWriteChannel();
    else
        m_process.terminate();
    return m_process.waitForFinished(10000);
}

bool OtherProgram::killHard() {
    ::kill(pid_t(m_process.processId()), SIGKILL);
    return m_process.waitForFinished(10000);
}

QString OtherProgram::errorOutput() { return QString::fromUtf8(m_process.readAllStandardError()); }

bool tableHeldOpen(const QString& tablePath) {
    const int fd = ::open(QFile::encodeName(tablePath + QStringLiteral("-lock")).constData(),
                          O_RDWR | O_CLOEXEC);
    // Opened without O_CREAT, so a table with no lock file counts as not held and none is made.
    if (fd < 0) return false;
    struct flock probe {};
    // Asking about a write lock makes even a shared lock show up as a conflict; F_GETLK-style
    // probing takes nothing and leaves F_UNLCK when the byte is free.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = db::LockFile::kTableByte;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool waitUntilTableHeldOpen(const QString& tablePath, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!tableHeldOpen(tablePath)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace zachet::testing
