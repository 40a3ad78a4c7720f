// A small process of ours that keeps the keyboard usable when Tavix cannot: a stopped process
// (SIGSTOP, a debugger) keeps its grabs and no thread of it can release them. The guardian gets
// a heartbeat from Tavix every 0.1 s over a pipe; when the beats stop and Tavix is stopped (or
// hung for longer), it has the X server close Tavix's grab connections (XKillClient on a window
// each of them owns), which releases their grabs. When Tavix goes away the pipe closes and the
// guardian ends (the server drops a dead client's grabs by itself).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tavix {

class X11Guardian {
public:
    // Starts `executable x11-guardian DISPLAY` with a pipe on its standard input. nullptr and
    // `error` when it cannot.
    static std::unique_ptr<X11Guardian> start(const std::string& executable,
                                              const std::string& display, std::string& error);
    ~X11Guardian();

    // A connection whose grabs must be released when Tavix stops: `window` is a resource it owns.
    void watchConnection(unsigned long window);
    pid_t pid() const { return pid_; }

private:
    X11Guardian(pid_t pid, int pipe);
    void beat();
    void send(const std::string& line);

    pid_t pid_;
    int pipe_;
    std::mutex writeLock_;
    std::atomic<bool> stopping_{false};
    std::thread heartbeat_;
};

// The guardian process: `tavix x11-guardian DISPLAY`, reading its standard input.
int runX11Guardian(const std::string& display);

}  // namespace tavix
