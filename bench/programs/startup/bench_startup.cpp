// Start-up as the user sees it: from the exec of a program to its first window mapped on the
// X server, for the test program and the examiner, each against a bare one-window Qt program
// (bare_window --stay) measured in the same run.
//
// The harness watches the root window for the mapping of a top-level window (SubstructureNotify)
// whose _NET_WM_PID is the child's, and times it from just before the child is spawned; then it
// kills the child. The three programs take turns, round after round: one round to warm the
// caches, then nine measured, and the medians are compared; target at most 1.3x each.
//
//   build/bench/programs/startup/bench_startup [ROUNDS]
//
// It runs on the X server of $DISPLAY, or without one starts its own Xvfb (the xvfb package)
// and stops it at the end. The programs work on a temporary database of fifty questions and a
// grade scale, through the alias db of a temporary engine configuration.
#include "database/database.h"
#include "tests/support/temp_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 30000;

pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

void stop(pid_t pid, int signal = SIGKILL) {
    ::kill(pid, signal);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// An X server of our own, when the environment has none.
class OwnServer {
public:
    bool start() {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        m_pid = spawn({"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24",
                       "-nolisten", "tcp", "-noreset"});
        ::close(fds[1]);
        // The display's number, then a new line, once the server takes connections.
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return false;
        const std::string display = ":" + number;
        ::setenv("DISPLAY", display.c_str(), 1);
        return true;
    }
    ~OwnServer() {
        if (m_pid > 0) stop(m_pid, SIGTERM);  // which lets it remove its socket and lock
    }

private:
    pid_t m_pid = -1;
};

class Watcher {
public:
    bool connect() {
        m_x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_x)) return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_x, screen->root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, sizeof name - 1, name), nullptr);
        if (!atom) return false;
        m_pidAtom = atom->atom;
        free(atom);
        xcb_flush(m_x);
        return true;
    }
    ~Watcher() {
        if (m_x) xcb_disconnect(m_x);
    }

    // Milliseconds from the spawn of `program` to the mapping of its first window; nullopt when
    // it ends or shows none within the time allowed.
    std::optional<double> timeToFirstWindow(const std::vector<std::string>& program) {
        drain();
        const Clock::time_point start = Clock::now();
        const pid_t pid = spawn(program);
        if (pid < 0) return std::nullopt;
        std::optional<double> ms;
        while (!ms && Clock::now() - start < std::chrono::milliseconds(kTimeoutMs)) {
            pollfd p{xcb_get_file_descriptor(m_x), POLLIN, 0};
            ::poll(&p, 1, 100);
            while (xcb_generic_event_t* e = xcb_poll_for_event(m_x)) {
                if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && !ms) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    const double at =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    if (ownerOf(map->window) == pid) ms = at;
                }
                free(e);
            }
            if (xcb_connection_has_error(m_x)) break;
            int status = 0;
            if (!ms && ::waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;
        }
        stop(pid);
        return ms;
    }

private:
    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_x)) free(e);
    }

    pid_t ownerOf(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_x, xcb_get_property(m_x, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        free(reply);
        return pid;
    }

    xcb_connection_t* m_x = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    OwnServer server;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !server.start()) {
        std::fprintf(stderr, "bench_startup: no $DISPLAY, and Xvfb could not be started\n");
        return 2;
    }
    Watcher watcher;
    if (!watcher.connect()) {
        std::fprintf(stderr, "bench_startup: cannot connect to the X server\n");
        return 2;
    }
    // The children find the database through the configuration TempDatabase points at.
    zachet::testing::TempDatabase database;
    database.addQuestions(zachet::db::kQuestionCount);
    database.addGrade(0, QStringLiteral("неудовлетворительно"), 2);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QTemporaryDir runtime;  // Qt wants one, private to the user
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData(), 1);
    }

    struct Program {
        const char* label;
        std::vector<std::string> command;
        std::vector<double> times;
    };
    std::vector<Program> programs = {{"bare window", {BARE_WINDOW_PATH, "--stay"}, {}},
                                     {"test program", {TEST_PROGRAM_PATH}, {}},
                                     {"examiner", {EXAMINER_PATH}, {}}};
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms the caches
        for (Program& p : programs) {
            const std::optional<double> ms = watcher.timeToFirstWindow(p.command);
            if (!ms) {
                std::fprintf(stderr, "bench_startup: %s showed no window\n", p.label);
                return 1;
            }
            if (round > 0) p.times.push_back(*ms);
        }
    }
    std::printf("exec to the first window mapped, median of %d, in ms:\n", rounds);
    for (const Program& p : programs) {
        std::printf("  %-14s %8.2f   (", p.label, median(p.times));
        for (double t : p.times) std::printf(" %.1f", t);
        std::printf(" )\n");
    }
    const double bare = median(programs[0].times);
    bool ok = true;
    for (size_t i = 1; i < programs.size(); ++i) {
        const double ratio = median(programs[i].times) / bare;
        const bool met = ratio <= 1.3;
        ok &= met;
        std::printf("start-up: %-12s / bare window %8.2f / %8.2f = %5.2fx (target <= 1.3x) %s\n",
                    programs[i].label, median(programs[i].times), bare, ratio,
                    met ? "ok" : "MISSED");
    }
    return ok ? 0 : 1;
}
