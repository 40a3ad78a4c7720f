#include "platform/x11/X11Guardian.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace tavix {

namespace {

constexpr auto kBeatInterval = std::chrono::milliseconds(100);
// Without beats for this long a stopped Tavix loses its grabs …
constexpr int kStoppedLimitMs = 400;
// … and a running one that stopped beating (hung as a whole) after this long.
constexpr int kHungLimitMs = 3000;

// The state letter of /proc/PID/stat: 'T' or 't' when stopped.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = content.rfind(')');
    if (close == std::string::npos || close + 2 >= content.size()) return '?';
    return content[close + 2];
}

int ignoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

std::unique_ptr<X11Guardian> X11Guardian::start(const std::string& executable,
                                                const std::string& display, std::string& error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "cannot create a pipe for the guardian";
        return nullptr;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        error = "cannot start the guardian process";
        return nullptr;
    }
    if (pid == 0) {
        dup2(fds[0], STDIN_FILENO);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(0);
        const std::string parentText = std::to_string(parent);
        execl(executable.c_str(), executable.c_str(), "x11-guardian", display.c_str(),
              parentText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    return std::unique_ptr<X11Guardian>(new X11Guardian(pid, fds[1]));
}

X11Guardian::X11Guardian(pid_t pid, int pipe) : pid_(pid), pipe_(pipe) {
    heartbeat_ = std::thread([this] { beat(); });
}

X11Guardian::~X11Guardian() {
    stopping_ = true;
    if (heartbeat_.joinable()) heartbeat_.join();
    send("quit\n");
    close(pipe_);
    int status = 0;
    waitpid(pid_, &status, 0);
}

void X11Guardian::send(const std::string& line) {
    std::lock_guard guard(writeLock_);
    // A guardian that went away must not take us with it (SIGPIPE is ignored by the application).
    [[maybe_unused]] ssize_t written = write(pipe_, line.data(), line.size());
}

void X11Guardian::watchConnection(unsigned long window) {
    send("watch " + std::to_string(window) + "\n");
}

void X11Guardian::beat() {
    while (!stopping_) {
        send("beat\n");
        std::this_thread::sleep_for(kBeatInterval);
    }
}

int runX11Guardian(const std::string& displayName) {
    const pid_t parent = getppid();
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) {
        std::fprintf(stderr, "tavix guardian: cannot open display %s\n", displayName.c_str());
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);
    std::set<unsigned long> watched;
    auto lastBeat = std::chrono::steady_clock::now();
    bool released = false;
    std::string pending;
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, 50);
        if (ready > 0) {
            char buffer[512];
            const ssize_t count = read(STDIN_FILENO, buffer, sizeof(buffer));
            if (count <= 0) break;  // Tavix is gone
            pending.append(buffer, static_cast<std::size_t>(count));
            std::size_t end = 0;
            while ((end = pending.find('\n')) != std::string::npos) {
                std::istringstream line(pending.substr(0, end));
                pending.erase(0, end + 1);
                std::string verb;
                line >> verb;
                if (verb == "beat") {
                    lastBeat = std::chrono::steady_clock::now();
                    released = false;
                } else if (verb == "watch") {
                    unsigned long window = 0;
                    if (line >> window) watched.insert(window);
                } else if (verb == "quit") {
                    XCloseDisplay(display);
                    return 0;
                }
            }
        }
        if (getppid() != parent) break;
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - lastBeat)
                                .count();
        if (released || silent < kStoppedLimitMs) continue;
        const char state = processState(parent);
        if ((state == 'T' || state == 't') || silent >= kHungLimitMs) {
            for (unsigned long window : watched) XKillClient(display, window);
            XSync(display, False);
            std::fprintf(stderr, "tavix guardian: Tavix is %s; its keyboard grabs were released\n",
                         state == 'T' || state == 't' ? "stopped" : "not responding");
            watched.clear();
            released = true;
        }
    }
    XCloseDisplay(display);
    return 0;
}

}  // namespace tavix
