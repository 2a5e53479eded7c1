#include "database/storage/files/lock_file.h"

#include "database/error.h"
#include "database/storage/files/side_files.h"
#include "database/storage/files/table_file_format.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace zachet::db {

namespace {

int setLockOfTheSystem(int fd, struct ::flock* request) {
    return ::fcntl(fd, F_OFD_SETLK, request);
}

LockFile::SetLockCall setLockCall = &setLockOfTheSystem;

// A waiting lock call (F_OFD_SETLKW) has no time limit of its own: a timer of the waiting
// thread sends it this signal at the deadline, and again every millisecond after it (one that
// comes just before the call begins to wait is not lost), and the call ends with EINTR. The
// handler does nothing; it is installed without SA_RESTART so that the call does end.
int wakeSignal() { return SIGRTMIN + 5; }

void onWake(int) {}

// Whether the calling thread can be woken from a waiting lock call by wakeSignal(): the
// handler installed (once per process, and only where no other code handles that signal) and
// the signal not blocked in this thread.
bool canWakeThisThread() {
    static const bool installed = [] {
        struct sigaction old {};
        if (::sigaction(wakeSignal(), nullptr, &old) != 0) return false;
        if ((old.sa_flags & SA_SIGINFO) || (old.sa_handler != SIG_DFL && old.sa_handler != onWake))
            return false;
        struct sigaction wake {};
        wake.sa_handler = onWake;
        sigemptyset(&wake.sa_mask);
        return ::sigaction(wakeSignal(), &wake, nullptr) == 0;
    }();
    sigset_t blocked;
    return installed && ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 &&
           !sigismember(&blocked, wakeSignal());
}

// A timer that sends wakeSignal() to the calling thread from `deadline` on, every millisecond.
class DeadlineTimer {
public:
    explicit DeadlineTimer(std::chrono::steady_clock::time_point deadline) {
        struct sigevent event {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = wakeSignal();
        event._sigev_un._tid = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &m_timer) != 0) return;
        const auto left =
            std::max(std::chrono::nanoseconds(1), deadline - std::chrono::steady_clock::now());
        struct itimerspec when {};
        when.it_value.tv_sec = time_t(left.count() / 1000000000);
        when.it_value.tv_nsec = long(left.count() % 1000000000);
        when.it_interval.tv_nsec = 1000000;
        m_armed = ::timer_settime(m_timer, 0, &when, nullptr) == 0;
        if (!m_armed) ::timer_delete(m_timer);
    }
    ~DeadlineTimer() {
        if (m_armed) ::timer_delete(m_timer);
    }
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;
    bool isArmed() const { return m_armed; }

private:
    timer_t m_timer{};
    bool m_armed = false;
};

// A request for one byte of the lock file.
struct flock request(short type, std::int64_t byte) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(byte);
    fl.l_len = 1;
    fl.l_pid = 0;  // required for OFD locks
    return fl;
}

}  // namespace

LockFile::SetLockCall LockFile::setSetLockCall(SetLockCall call) {
    return std::exchange(setLockCall, call ? call : &setLockOfTheSystem);
}

LockFile::LockFile(const QString& tablePath, const QString& tableName) : m_tableName(tableName) {
    const QByteArray path =
        QFile::encodeName(table_file::beside(tablePath, table_file::kLockSuffix));
    makeBeside(tablePath, table_file::kLockSuffix);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EACCES || errno == EROFS)) {
        m_readOnlyBecause = errno;
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);  // can still share the table
    }
    if (m_fd < 0)
        throwEngineError(QStringLiteral("Cannot open the lock file of table '%1': %2")
                             .arg(tableName, QString::fromLocal8Bit(std::strerror(errno))));
    // The lock file gets the table's own group and permissions, so that every user who may
    // write the table may also lock it, whoever opened it first (side_files.h).
    takeTableOwnership(table_file::beside(tablePath, table_file::kLockSuffix), tablePath, m_fd);
}

LockFile::~LockFile() {
    if (m_fd >= 0) ::close(m_fd);  // releases every lock of this description
}

bool LockFile::tryLock(short type, std::int64_t byte) {
    struct flock fl = request(type, byte);
    if (setLockCall(m_fd, &fl) == 0) return true;
    const int error = errno;
    if (error == EAGAIN || error == EACCES) return false;  // another holder has it
    fail(byte, error);
}

void LockFile::fail(std::int64_t byte, int error) const {
    QString why = QString::fromLocal8Bit(std::strerror(error));
    // An exclusive lock on a descriptor open only for reading fails with EBADF: say why the
    // file could not be opened for writing.
    if (error == EBADF && m_readOnlyBecause != 0)
        why = QStringLiteral("%1 (its lock file can only be read by this user)")
                  .arg(QString::fromLocal8Bit(std::strerror(m_readOnlyBecause)));
    if (byte == kTableByte)
        throwEngineError(QStringLiteral("Cannot lock table '%1': %2").arg(m_tableName, why));
    throwEngineError(
        QStringLiteral("Cannot lock row %1 of table '%2': %3").arg(byte - 1).arg(m_tableName, why));
}

bool LockFile::tryShared(std::int64_t byte) { return tryLock(F_RDLCK, byte); }

bool LockFile::waitExclusive(std::int64_t byte, std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    if (tryExclusive(byte)) return true;
    if (canWakeThisThread()) {
        DeadlineTimer timer(deadline);
        if (timer.isArmed()) {
            struct flock fl = request(F_WRLCK, byte);
            while (Clock::now() < deadline) {
                if (::fcntl(m_fd, F_OFD_SETLKW, &fl) == 0) return true;
                if (errno != EINTR) fail(byte, errno);
                // Woken by the timer at the deadline, or by another signal: the loop says which.
            }
            return tryExclusive(byte);
        }
    }
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (tryExclusive(byte)) return true;
    }
    return false;
}

bool LockFile::tryExclusive(std::int64_t byte) { return tryLock(F_WRLCK, byte); }

void LockFile::unlock(std::int64_t byte) noexcept {
    struct flock fl = request(F_UNLCK, byte);
    (void)setLockCall(m_fd, &fl);  // a failure leaves the lock to be released with the file
}

}  // namespace zachet::db
