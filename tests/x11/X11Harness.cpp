#include "tests/x11/X11Harness.h"

// clang-format off
#include <gtest/gtest.h>
// After gtest: Xlib's None macro breaks gtest's headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tavix::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStartSeconds = 15.0;  // for Xvfb, setxkbmap and a client to come up

Clock::time_point deadlineAfter(double seconds) {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void sleepSeconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string findExecutable(const std::string& name) {
    const char* path = ::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::string lastLines(const std::string& text, size_t count) {
    size_t start = text.size();
    for (size_t found = 0; start > 0 && found <= count;) {
        if (text[--start] == '\n') ++found;
    }
    return text.substr(start == 0 ? 0 : start + 1);
}

std::string envName(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
    return env;
}

// Errors on the harness's own connection are its business (a window that went away while being
// focused); errors on any other connection go to the handler that was there before.
std::mutex gErrorLock;
std::set<Display*> gHarnessConnections;
XErrorHandler gPreviousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    XErrorHandler previous;
    {
        std::lock_guard guard(gErrorLock);
        if (gHarnessConnections.count(display)) return 0;
        previous = gPreviousHandler;
    }
    return previous ? previous(display, error) : 0;
}

void registerConnection(Display* display) {
    std::lock_guard guard(gErrorLock);
    if (gHarnessConnections.empty()) {
        XErrorHandler previous = XSetErrorHandler(onXError);
        if (previous != onXError) gPreviousHandler = previous;
    }
    gHarnessConnections.insert(display);
}

void unregisterConnection(Display* display) {
    std::lock_guard guard(gErrorLock);
    gHarnessConnections.erase(display);
}

// fork + exec rather than posix_spawn: the child asks to be ended with the test process
// (PR_SET_PDEATHSIG), so a test that crashes leaves no server behind. `keepFd` stays open in the
// child (Xvfb's -displayfd).
pid_t startProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& logPath, int keepFd = -1) {
    if (argv.empty()) throw std::invalid_argument("spawn: empty argv");
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::string program =
        argv[0].find('/') == std::string::npos ? findExecutable(argv[0]) : argv[0];
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
        throw std::runtime_error("spawn: cannot execute " + argv[0]);
    }

    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log < 0 || null < 0) throw std::runtime_error("spawn: cannot open " + logPath);
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::setpgid(0, 0);  // its own group, so what it starts in turn can be ended with it
        ::dup2(null, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::execve(program.c_str(), args.data(), envp.data());
        ::_exit(127);
    }
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, FD_CLOEXEC);
    ::close(log);
    ::close(null);
    if (pid < 0) throw std::runtime_error("spawn: fork failed");
    return pid;
}

std::optional<int> reapWithin(pid_t pid, double seconds) {
    const auto deadline = deadlineAfter(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return std::nullopt;  // not ours (anymore)
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Once a process is reaped, whatever it left behind in its group (a shell's background job) goes
// too. The group keeps the pid reserved while it has members, so this reaches no one else.
void endGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
}

// Sends `signal`, waits up to `graceSeconds` for the process to exit, then SIGKILL; the wait
// status.
int terminate(pid_t pid, int signal, double graceSeconds) {
    ::kill(pid, signal);
    auto status = reapWithin(pid, graceSeconds);
    if (!status) {
        ::kill(pid, SIGKILL);
        int killed = 0;
        ::waitpid(pid, &killed, 0);
        status = killed;
    }
    endGroup(pid);
    return *status;
}

void setWindowListProperty(Display* display, const char* name, const std::vector<Window>& windows) {
    std::vector<unsigned long> values(windows.begin(), windows.end());
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                    XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

}  // namespace

std::optional<UsKey> usKeyFor(char c) {
    static constexpr const char* kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                            "\\zxcvbnm,./"};
    static constexpr const char* kShiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                                   "|ZXCVBNM<>?"};
    static constexpr unsigned kFirstCode[] = {2, 16, 30, 43};
    switch (c) {
        case ' ':
            return UsKey{evdev::kSpace, false};
        case '\n':
            return UsKey{evdev::kReturn, false};
        case '\b':
            return UsKey{evdev::kBackSpace, false};
        case '\t':
            return UsKey{evdev::kTab, false};
        default:
            break;
    }
    for (int row = 0; row < 4; ++row) {
        if (const char* at = ::strchr(kRows[row], c); at && c) {
            return UsKey{kFirstCode[row] + static_cast<unsigned>(at - kRows[row]), false};
        }
        if (const char* at = ::strchr(kShiftedRows[row], c); at && c) {
            return UsKey{kFirstCode[row] + static_cast<unsigned>(at - kShiftedRows[row]), true};
        }
    }
    return std::nullopt;
}

std::unique_ptr<XServer> XServer::start(std::string& why, const std::string& layouts) {
    const std::string xvfb = findExecutable("Xvfb");
    if (xvfb.empty()) {
        why = "Xvfb is not installed (Debian package xvfb)";
        return nullptr;
    }
    const std::string setxkbmap = findExecutable("setxkbmap");
    if (setxkbmap.empty()) {
        why = "setxkbmap is not installed (Debian package x11-xkb-utils)";
        return nullptr;
    }

    std::unique_ptr<XServer> server(new XServer);
    std::string dir = (std::filesystem::temp_directory_path() / "tavix-x11-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    server->dir_ = dir;

    // -displayfd: the server picks a free display and tells us which. -noreset: without it the
    // server resets when its last client leaves and the layouts set below are lost.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string xvfbLog = dir + "/Xvfb.log";
    try {
        server->xvfb_ = startProcess({xvfb, "-displayfd", std::to_string(pipeFds[1]), "-noreset",
                                      "-nolisten", "tcp", "-screen", "0", "1280x800x24"},
                                     currentEnvironment(), xvfbLog, pipeFds[1]);
    } catch (...) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw;
    }
    ::close(pipeFds[1]);
    std::string number;
    const auto deadline = deadlineAfter(kStartSeconds);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd readable{pipeFds[0], POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t count = ::read(pipeFds[0], buffer, sizeof buffer);
        if (count <= 0) break;  // the server exited
        number.append(buffer, static_cast<size_t>(count));
    }
    ::close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not start: " + lastLines(readWholeFile(xvfbLog), 5));
    }
    server->display_ = ":" + number.substr(0, number.find('\n'));

    XInitThreads();  // tests may type from another thread than the one that checks
    server->connection_ = XOpenDisplay(server->display_.c_str());
    if (!server->connection_) {
        throw std::runtime_error("cannot connect to Xvfb on " + server->display_);
    }
    registerConnection(server->connection_);
    int opcode, event, error, major, minor;
    if (!XTestQueryExtension(server->connection_, &event, &error, &major, &minor) ||
        !XQueryExtension(server->connection_, "XInputExtension", &opcode, &event, &error)) {
        throw std::runtime_error("Xvfb lacks the XTest or XInput extension");
    }
    int deviceCount = 0;
    XDeviceInfo* devices = XListInputDevices(server->connection_, &deviceCount);
    for (int i = 0; i < deviceCount; ++i) {
        const std::string name = devices[i].name ? devices[i].name : "";
        if (name == "Xvfb keyboard" && !server->keyboard_) {
            server->keyboard_ = XOpenDevice(server->connection_, devices[i].id);
        } else if (name == "Xvfb mouse" && !server->mouse_) {
            server->mouse_ = XOpenDevice(server->connection_, devices[i].id);
        }
    }
    if (devices) XFreeDeviceList(devices);
    if (!server->keyboard_) {
        throw std::runtime_error("Xvfb has no \"Xvfb keyboard\" device");
    }

    const pid_t setLayouts = server->spawn({setxkbmap, "-layout", layouts});
    const auto status = server->waitForExit(setLayouts, kStartSeconds);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error("setxkbmap -layout " + layouts +
                                 " failed: " + server->output(setLayouts));
    }
    return server;
}

XServer::~XServer() {
    if (::testing::Test::HasFailure()) {
        std::vector<std::pair<std::string, std::string>> logs{{"Xvfb", dir_ + "/Xvfb.log"}};
        for (const auto& process : processes_) {
            logs.emplace_back("pid " + std::to_string(process.pid), process.log);
        }
        for (const auto& [who, path] : logs) {
            const std::string output = lastLines(readWholeFile(path), 40);
            if (!output.empty()) std::cerr << "--- " << who << " (" << path << "):\n" << output;
        }
    }
    // All at once, so they shut down side by side; two seconds in all before SIGKILL.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) ::kill(it->pid, SIGTERM);
    const auto deadline = deadlineAfter(2.0);
    for (const auto& process : processes_) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        terminate(process.pid, SIGTERM, std::max(left, 0.0));
    }
    processes_.clear();
    if (connection_) {
        if (keyboard_) XCloseDevice(connection_, static_cast<XDevice*>(keyboard_));
        if (mouse_) XCloseDevice(connection_, static_cast<XDevice*>(mouse_));
        XCloseDisplay(connection_);
        unregisterConnection(connection_);
    }
    if (xvfb_ > 0) terminate(xvfb_, SIGTERM, 3.0);
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

pid_t XServer::spawn(const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = extraEnv;
    env.push_back("DISPLAY=" + display_);
    std::set<std::string> overridden;
    for (const auto& entry : env) overridden.insert(envName(entry));
    for (char** entry = environ; *entry; ++entry) {
        if (!overridden.count(envName(*entry))) env.emplace_back(*entry);
    }
    if (argv.empty()) throw std::invalid_argument("spawn: empty argv");
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    const std::string log = dir_ + "/" + name + "-" + std::to_string(++spawned_) + ".log";
    const pid_t pid = startProcess(argv, env, log);
    processes_.push_back({pid, log});
    return pid;
}

const XServer::Process* XServer::find(pid_t pid) const {
    for (const auto& process : processes_) {
        if (process.pid == pid) return &process;
    }
    return nullptr;
}

void XServer::forget(pid_t pid) {
    if (const Process* process = find(pid)) finishedLogs_[pid] = process->log;
    std::erase_if(processes_, [pid](const Process& process) { return process.pid == pid; });
    std::erase_if(clients_, [pid](const Client& client) { return client.pid == pid; });
    setWindowListProperty(connection_, "_NET_CLIENT_LIST", clientWindows());
    XSync(connection_, False);
}

std::string XServer::output(pid_t pid) const {
    if (const Process* process = find(pid)) return readWholeFile(process->log);
    if (const auto it = finishedLogs_.find(pid); it != finishedLogs_.end()) {
        return readWholeFile(it->second);
    }
    return {};
}

std::optional<int> XServer::kill(pid_t pid, int signal, double graceSeconds) {
    if (!find(pid)) return std::nullopt;
    const int status = terminate(pid, signal, graceSeconds);
    forget(pid);
    return status;
}

std::optional<int> XServer::waitForExit(pid_t pid, double seconds) {
    if (!find(pid)) return std::nullopt;
    const auto status = reapWithin(pid, seconds);
    if (status) {
        endGroup(pid);
        forget(pid);
    }
    return status;
}

std::vector<unsigned long> XServer::clientWindows() const {
    std::vector<unsigned long> windows;
    for (const auto& client : clients_) windows.push_back(client.window);
    return windows;
}

XServer::Client XServer::waitForClient(pid_t pid, const std::string& textFile,
                                       const std::string& what) {
    const auto deadline = deadlineAfter(kStartSeconds);
    while (!std::filesystem::exists(textFile)) {
        if (reapWithin(pid, 0)) {
            endGroup(pid);
            forget(pid);
            throw std::runtime_error(what + " exited at start: " + output(pid));
        }
        if (Clock::now() >= deadline) {
            throw std::runtime_error(what + " did not come up: " + output(pid));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Client client{pid, textFile, std::stoul(readWholeFile(textFile + ".window"))};
    // The top-level window: xterm names its inner terminal window, a window manager would focus
    // the outer one.
    for (Window window = client.window;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(connection_, window, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == root || parent == 0) {
            client.window = window;
            break;
        }
        window = parent;
    }
    clients_.push_back(client);
    setWindowListProperty(connection_, "_NET_CLIENT_LIST", clientWindows());
    focus(client);
    return client;
}

XServer::Client XServer::startXlibClient(const std::string& instanceName,
                                         const std::string& className) {
    const std::string file = dir_ + "/client-" + std::to_string(spawned_ + 1) + ".txt";
    std::vector<std::string> argv{TAVIX_X11_CLIENT};
    if (!instanceName.empty()) argv.insert(argv.end(), {"--name", instanceName});
    if (!className.empty()) argv.insert(argv.end(), {"--class", className});
    argv.push_back(file);
    return waitForClient(spawn(argv), file, "the Xlib test client");
}

XServer::Client XServer::startTerminalClient() {
    const std::string file = dir_ + "/terminal-" + std::to_string(spawned_ + 1) + ".txt";
    // UTF-8 throughout, so a Cyrillic letter reaches the reader as its UTF-8 bytes.
    const pid_t pid = spawn({"xterm", "-u8", "-class", "TavixTestTerminal", "-geometry",
                             "80x10+0+100", "-e", TAVIX_X11_CLIENT, "--terminal", file},
                            {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "XMODIFIERS=@im=none"});
    return waitForClient(pid, file, "xterm with the test reader");
}

XServer::Client XServer::startToolkitClient(const char* program,
                                            const ToolkitClientOptions& options,
                                            const std::vector<std::string>& env,
                                            const std::string& what) {
    const std::string file = dir_ + "/toolkit-" + std::to_string(spawned_ + 1) + ".txt";
    std::vector<std::string> argv{program};
    if (options.password) argv.push_back("--password");
    if (!options.text.empty()) argv.insert(argv.end(), {"--text", options.text});
    if (!options.className.empty()) argv.insert(argv.end(), {"--class", options.className});
    if (!options.clipboard.empty()) argv.insert(argv.end(), {"--clipboard", options.clipboard});
    argv.push_back(file);
    return waitForClient(spawn(argv, env), file, what);
}

XServer::Client XServer::startQtClient(const ToolkitClientOptions& options) {
    // X11 even under a Wayland session; Qt's own compose handling rather than an input method
    // server the test does not run; a UTF-8 locale, or Qt complains and picks one itself.
    return startToolkitClient(TAVIX_X11_QT_CLIENT, options,
                              {"QT_QPA_PLATFORM=xcb", "QT_IM_MODULE=compose", "LC_ALL=C.UTF-8"},
                              "the Qt test client");
}

XServer::Client XServer::startGtkClient(const ToolkitClientOptions& options) {
    // As for Qt: X11, GTK's built-in compose handling, UTF-8.
    return startToolkitClient(
        TAVIX_X11_GTK_CLIENT, options,
        {"GDK_BACKEND=x11", "GTK_IM_MODULE=gtk-im-context-simple", "LC_ALL=C.UTF-8"},
        "the GTK test client");
}

void XServer::focus(const Client& client) {
    // What a window manager would do: give the window the focus and say it is the active one.
    XSetInputFocus(connection_, client.window, RevertToPointerRoot, CurrentTime);
    setWindowListProperty(connection_, "_NET_ACTIVE_WINDOW", {client.window});
    XSync(connection_, False);
}

std::optional<std::string> XServer::selectionText(const std::string& selection,
                                                  double seconds) const {
    Display* display = XOpenDisplay(display_.c_str());
    if (!display) return std::nullopt;
    const Atom name = XInternAtom(display, selection.c_str(), False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "TAVIX_TEST_SELECTION", False);
    std::optional<std::string> text;
    if (XGetSelectionOwner(display, name) != None) {
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection(display, name, utf8, property, window, CurrentTime);
        XFlush(display);
        const auto deadline = deadlineAfter(seconds);
        bool answered = false;
        while (!answered && Clock::now() < deadline) {
            while (!answered && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                answered = event.type == SelectionNotify && event.xselection.requestor == window;
                if (answered && event.xselection.property == None) {
                    XCloseDisplay(display);
                    return std::nullopt;
                }
            }
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (answered &&
            XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            text = std::string(reinterpret_cast<const char*>(data), count);
        }
        if (data) XFree(data);
    }
    XCloseDisplay(display);
    return text;
}

std::string XServer::text(const Client& client) const {
    return readWholeFile(client.textFile);
}

bool XServer::waitForText(const Client& client, const std::string& expected, double seconds) const {
    const auto deadline = deadlineAfter(seconds);
    for (;;) {
        if (text(client) == expected) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<long> XServer::caret(const Client& client) const {
    const std::string contents = readWholeFile(client.textFile + ".caret");
    if (contents.empty()) return std::nullopt;
    return std::stol(contents);
}

bool XServer::waitForTextAndCaret(const Client& client, const std::string& expected, long caret,
                                  double seconds) const {
    const auto deadline = deadlineAfter(seconds);
    for (;;) {
        if (text(client) == expected && this->caret(client) == caret) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void XServer::key(unsigned evdevCode, bool down) {
    XTestFakeDeviceKeyEvent(connection_, static_cast<XDevice*>(keyboard_), evdevCode + 8,
                            down ? True : False, nullptr, 0, CurrentTime);
    XSync(connection_, False);
}

void XServer::click(const Client& client, int x, int y) {
    if (!mouse_) throw std::runtime_error("Xvfb has no \"Xvfb mouse\" device");
    XWarpPointer(connection_, None, client.window, 0, 0, 0, 0, x, y);
    XSync(connection_, False);
    for (const Bool down : {True, False}) {
        XTestFakeDeviceButtonEvent(connection_, static_cast<XDevice*>(mouse_), 1, down, nullptr, 0,
                                   CurrentTime);
        XSync(connection_, False);
    }
}

void XServer::clickAt(int x, int y, unsigned button) {
    if (!mouse_) throw std::runtime_error("Xvfb has no \"Xvfb mouse\" device");
    XWarpPointer(connection_, None, DefaultRootWindow(connection_), 0, 0, 0, 0, x, y);
    XSync(connection_, False);
    for (const Bool down : {True, False}) {
        XTestFakeDeviceButtonEvent(connection_, static_cast<XDevice*>(mouse_), button, down,
                                   nullptr, 0, CurrentTime);
        XSync(connection_, False);
    }
}

std::optional<XServer::WindowPlace> XServer::findWindow(const std::string& name) const {
    std::vector<Window> pending{DefaultRootWindow(connection_)};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(connection_, window, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children) XFree(children);
        }
        // Qt names some windows (the tray icon) only by _NET_WM_NAME.
        std::string windowName;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(connection_, window, XInternAtom(connection_, "_NET_WM_NAME", False),
                               0, 1024, False, AnyPropertyType, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
            if (format == 8) windowName.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
        char* legacyName = nullptr;
        if (windowName.empty() && XFetchName(connection_, window, &legacyName) && legacyName) {
            windowName = legacyName;
            XFree(legacyName);
        }
        const bool matches = !windowName.empty() && name == windowName;
        XWindowAttributes attributes{};
        if (!matches || !XGetWindowAttributes(connection_, window, &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), 0, 0, &x, &y,
                              &child);
        return WindowPlace{window, x, y, attributes.width, attributes.height};
    }
    return std::nullopt;
}

bool XServer::screenshot(const std::string& pngPath) const {
    const std::string command =
        "import -display " + display_ + " -window root '" + pngPath + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

void XServer::tap(unsigned evdevCode, std::vector<unsigned> modifiersEvdev) {
    for (unsigned modifier : modifiersEvdev) key(modifier, true);
    key(evdevCode, true);
    key(evdevCode, false);
    for (auto it = modifiersEvdev.rbegin(); it != modifiersEvdev.rend(); ++it) key(*it, false);
}

void XServer::typeKeys(const std::string& ascii, double gapSeconds) {
    for (char c : ascii) {
        const auto usKey = usKeyFor(c);
        if (!usKey) throw std::invalid_argument(std::string("no US key types '") + c + "'");
        if (usKey->shift) {
            tap(usKey->evdev, {evdev::kLeftShift});
        } else {
            tap(usKey->evdev);
        }
        sleepSeconds(gapSeconds);
    }
}

int XServer::currentGroup() const {
    XkbStateRec state{};
    XkbGetState(connection_, XkbUseCoreKbd, &state);
    return state.group;
}

void XServer::lockGroup(int group) {
    XkbLockGroup(connection_, XkbUseCoreKbd, static_cast<unsigned>(group));
    XSync(connection_, False);
}

}  // namespace tavix::test
