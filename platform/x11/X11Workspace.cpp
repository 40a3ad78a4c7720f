#include "platform/x11/X11Workspace.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/Notice.h"
#include "platform/x11/X11Display.h"
#include "support/DesktopEntries.h"
#include "support/Log.h"

namespace tavix {
namespace {

// A lookup that finds no desktop file may mean an application installed since the files were
// read: they are read again, but not more often than this.
constexpr double kDesktopIndexLifetime = 60.0;

std::string lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// ---- Spawning helpers ------------------------------------------------------------------------

std::string findInPath(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

// Runs argv as a grandchild in a session of its own, so there is nothing to reap and it
// outlives us. True once the program has been executed (not when it succeeds: it is not
// waited for).
bool spawnDetached(const std::vector<std::string>& argv) {
    const std::string program = findInPath(argv.at(0));
    if (program.empty()) {
        log::notice(LogCategory::app, "Cannot run {}: not found", argv[0]);
        return false;
    }
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int report[2];  // the grandchild writes errno here when exec fails; exec closes it
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on: other threads may hold any lock.
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        ::setsid();
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
        }
        ::execv(program.c_str(), args.data());
        const int error = errno;
        [[maybe_unused]] ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (null >= 0) ::close(null);
    if (child < 0) {
        ::close(report[0]);
        return false;
    }
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(child, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    int execError = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // The middle process ends at once; a reaper of its own elsewhere may have taken it already.
    const bool forked = reaped < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!forked || got != 0) {
        log::notice(LogCategory::app, "Cannot run {}: {}", program,
                    got > 0 ? std::strerror(execError) : "fork failed");
        return false;
    }
    return true;
}

// ---- Desktop files ---------------------------------------------------------------------------

struct DesktopFile {
    bool application = false;
    bool hidden = false;  // deleted by the user: it also hides the same id in later folders
    std::string name;
    std::string wmClass;
};

DesktopFile readDesktopFile(const std::filesystem::path& path) {
    DesktopFile file;
    std::ifstream in(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            if (inEntry) break;
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::string value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        if (key == "Type") file.application = value == "Application";
        if (key == "Hidden") file.hidden = value == "true";
        if (key == "Name" && file.name.empty()) file.name = value;
        if (key == "StartupWMClass") file.wmClass = value;
    }
    return file;
}

// The installed applications' desktop files, matched against a window's class. Read once and
// again when a class finds no file long enough after; a reading is swapped in whole, so a
// lookup never waits for one.
class DesktopIndex {
public:
    // The entry for a window's class: StartupWMClass first, then the desktop-file id. `stale`
    // is set when nothing matched and the files were read long enough ago to read them again.
    std::optional<DesktopEntry> match(const std::string& className, const std::string& instance,
                                      double now, bool& stale) {
        const auto files = current(now);
        for (const auto* map : {&files->byWMClass, &files->byID}) {
            for (const std::string* key : {&className, &instance}) {
                if (key->empty()) continue;
                auto it = map->find(lowercase(*key));
                if (it != map->end()) return it->second;
            }
        }
        stale = now - files->readAt >= kDesktopIndexLifetime;
        return std::nullopt;
    }

    std::optional<DesktopEntry> withID(const std::string& id, double now) {
        const auto files = current(now);
        auto it = files->byID.find(lowercase(id));
        return it == files->byID.end() ? std::nullopt : std::optional(it->second);
    }

    void reread(double now) {
        auto files = read(now);
        std::lock_guard guard(mutex_);
        files_ = std::move(files);
    }

private:
    struct Files {
        double readAt = 0;
        std::unordered_map<std::string, DesktopEntry> byWMClass;  // keys in lower case
        std::unordered_map<std::string, DesktopEntry> byID;
    };

    std::shared_ptr<const Files> current(double now) {
        {
            std::lock_guard guard(mutex_);
            if (files_) return files_;
        }
        auto files = read(now);
        std::lock_guard guard(mutex_);
        if (!files_) files_ = std::move(files);
        return files_;
    }

    static std::shared_ptr<const Files> read(double now) {
        auto files = std::make_shared<Files>();
        files->readAt = now;
        std::unordered_map<std::string, bool> seen;  // ids already decided by an earlier folder
        for (const std::string& dir : applicationDirectories()) {
            std::error_code error;
            std::filesystem::recursive_directory_iterator it(
                dir, std::filesystem::directory_options::skip_permission_denied, error);
            for (; !error && it != std::filesystem::recursive_directory_iterator();
                 it.increment(error)) {
                const std::filesystem::path& path = it->path();
                std::error_code typeError;
                if (path.extension() != ".desktop" || !it->is_regular_file(typeError)) continue;
                std::string id = path.lexically_relative(dir).replace_extension().string();
                std::replace(id.begin(), id.end(), '/', '-');
                if (!seen.emplace(lowercase(id), true).second) continue;
                DesktopFile file = readDesktopFile(path);
                if (!file.application || file.hidden) continue;
                DesktopEntry entry{id, file.name.empty() ? id : file.name, {}};
                if (!file.wmClass.empty()) {
                    files->byWMClass.emplace(lowercase(file.wmClass), entry);
                }
                files->byID.emplace(lowercase(id), std::move(entry));
            }
        }
        return files;
    }

    std::mutex mutex_;
    std::shared_ptr<const Files> files_;
};

// ---- Notices ---------------------------------------------------------------------------------

// ---- X properties ----------------------------------------------------------------------------

template <typename Reply>
struct FreeDeleter {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter<Reply>>;

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    uint8_t format = 0;
    std::string bytes;

    std::vector<uint32_t> values32() const {
        std::vector<uint32_t> values(format == 32 ? bytes.size() / 4 : 0);
        if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }
    std::string text() const { return format == 8 ? bytes : std::string(); }
};

xcb_get_property_cookie_t askProperty(xcb_connection_t* xcb, xcb_window_t window,
                                      xcb_atom_t property, xcb_atom_t type = XCB_ATOM_ANY) {
    return xcb_get_property(xcb, 0, window, property, type, 0, 4096);
}

// Nothing when the window is gone (errors come back here, never to Xlib's handler) or the
// property is not set.
std::optional<Property> propertyAnswer(xcb_connection_t* xcb, xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, cookie, &error));
    std::free(error);
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    Property property{reply->type, reply->format, {}};
    const int length = xcb_get_property_value_length(reply.get());
    property.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          static_cast<std::size_t>(std::max(length, 0)));
    return property;
}

}  // namespace

std::string fileURLOfPath(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : absolutePath) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

// The state shared with the notice loop's blocks. The query connection is used under
// queryMutex from any thread; the notice connection only on the notice loop.
struct X11Workspace::Shared : std::enable_shared_from_this<Shared> {
    // What a client window says about its application.
    struct ClientInfo {
        std::string instance;
        std::string className;
        std::string applicationID;  // _GTK_APPLICATION_ID
        std::string title;
        int pid = 0;
    };

    Shared(Dispatch& dispatch, RunLoop& loop) : dispatch(dispatch), loop(loop) {}

    Dispatch& dispatch;
    RunLoop& loop;

    std::mutex queryMutex;
    std::unique_ptr<X11Display> queries;
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    struct Atoms {
        xcb_atom_t supported = XCB_ATOM_NONE;
        xcb_atom_t supportingWMCheck = XCB_ATOM_NONE;
        xcb_atom_t activeWindow = XCB_ATOM_NONE;
        xcb_atom_t clientList = XCB_ATOM_NONE;
        xcb_atom_t wmPID = XCB_ATOM_NONE;
        xcb_atom_t wmName = XCB_ATOM_NONE;
        xcb_atom_t utf8String = XCB_ATOM_NONE;
        xcb_atom_t applicationID = XCB_ATOM_NONE;
    } atoms;
    // A window manager announces the active window (and keeps a client list).
    std::atomic<bool> windowManager{false};

    std::unique_ptr<X11Display> notices;
    // Used on the notice loop only (and by create before the loop sees the connection).
    xcb_window_t wmCheckWindow = XCB_NONE;
    SourceToken focusPoll;
    xcb_window_t polledFocus = XCB_NONE;
    std::optional<RunningApplication> announced;

    DesktopIndex desktops;
    std::atomic<bool> desktopRereadQueued{false};
    Notice<RunningApplication> activated{dispatch};

    bool internAtoms() {
        static constexpr const char* kNames[] = {"_NET_SUPPORTED",     "_NET_SUPPORTING_WM_CHECK",
                                                 "_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST",
                                                 "_NET_WM_PID",        "_NET_WM_NAME",
                                                 "UTF8_STRING",        "_GTK_APPLICATION_ID"};
        xcb_atom_t* targets[] = {&atoms.supported,    &atoms.supportingWMCheck,
                                 &atoms.activeWindow, &atoms.clientList,
                                 &atoms.wmPID,        &atoms.wmName,
                                 &atoms.utf8String,   &atoms.applicationID};
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const char* name : kNames) {
            cookies.push_back(
                xcb_intern_atom(xcb, 0, static_cast<uint16_t>(std::strlen(name)), name));
        }
        bool ok = true;
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            ReplyPtr<xcb_intern_atom_reply_t> reply(
                xcb_intern_atom_reply(xcb, cookies[i], nullptr));
            if (reply) {
                *targets[i] = reply->atom;
            } else {
                ok = false;
            }
        }
        return ok;
    }

    // The window manager's check window when one runs and announces the active window.
    // Caller holds queryMutex.
    std::optional<xcb_window_t> liveWindowManager() {
        auto supportedCookie = askProperty(xcb, root, atoms.supported, XCB_ATOM_ATOM);
        auto checkCookie = askProperty(xcb, root, atoms.supportingWMCheck, XCB_ATOM_WINDOW);
        const auto supported = propertyAnswer(xcb, supportedCookie);
        const auto check = propertyAnswer(xcb, checkCookie);
        if (!supported || !check) return std::nullopt;
        const auto names = supported->values32();
        if (std::find(names.begin(), names.end(), atoms.activeWindow) == names.end()) {
            return std::nullopt;
        }
        const auto checkWindows = check->values32();
        if (checkWindows.empty()) return std::nullopt;
        // A window manager that went away leaves the root's properties behind; its check
        // window, naming itself, goes with it.
        const auto self = propertyAnswer(
            xcb, askProperty(xcb, checkWindows[0], atoms.supportingWMCheck, XCB_ATOM_WINDOW));
        if (!self || self->values32() != checkWindows) return std::nullopt;
        return checkWindows[0];
    }

    // The window the user works in: the active one, else the one with the keyboard focus.
    // Caller holds queryMutex.
    std::optional<xcb_window_t> activeWindow() {
        if (windowManager) {
            if (auto active = propertyAnswer(
                    xcb, askProperty(xcb, root, atoms.activeWindow, XCB_ATOM_WINDOW))) {
                const auto windows = active->values32();
                if (!windows.empty() && windows[0] != XCB_NONE) return windows[0];
            }
        }
        return focusWindow();
    }

    std::optional<xcb_window_t> focusWindow() {
        ReplyPtr<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
        if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
            focus->focus == root) {
            return std::nullopt;
        }
        return focus->focus;
    }

    struct Tree {
        xcb_window_t parent = XCB_NONE;
        std::vector<xcb_window_t> children;
    };
    std::optional<Tree> tree(xcb_window_t window) {
        ReplyPtr<xcb_query_tree_reply_t> reply(
            xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr));
        if (!reply) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        return Tree{reply->parent,
                    {children, children + xcb_query_tree_children_length(reply.get())}};
    }

    bool hasClass(xcb_window_t window) {
        return propertyAnswer(xcb, askProperty(xcb, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING))
            .has_value();
    }

    // The client window a window belongs to: itself or the nearest ancestor with WM_CLASS, or
    // below a top-level frame (a reparenting window manager's). Caller holds queryMutex.
    std::optional<xcb_window_t> clientOf(xcb_window_t window) {
        for (int depth = 0; depth < 64 && window != XCB_NONE && window != root; ++depth) {
            if (hasClass(window)) return window;
            auto up = tree(window);
            if (!up) return std::nullopt;
            if (up->parent == root) return clientBelow(window, 2);
            window = up->parent;
        }
        return std::nullopt;
    }

    // The child of the root a window is in. Caller holds queryMutex.
    std::optional<xcb_window_t> topLevelOf(xcb_window_t window) {
        for (int depth = 0; depth < 64 && window != XCB_NONE && window != root; ++depth) {
            auto up = tree(window);
            if (!up) return std::nullopt;
            if (up->parent == root) return window;
            window = up->parent;
        }
        return std::nullopt;
    }

    std::optional<xcb_window_t> clientBelow(xcb_window_t window, int levels) {
        if (levels == 0) return std::nullopt;
        auto down = tree(window);
        if (!down) return std::nullopt;
        for (xcb_window_t child : down->children) {
            if (hasClass(child)) return child;
        }
        for (xcb_window_t child : down->children) {
            if (auto client = clientBelow(child, levels - 1)) return client;
        }
        return std::nullopt;
    }

    // What each window says, all asked before any answer is read. Nothing for a window that
    // has no WM_CLASS or is gone. Caller holds queryMutex.
    std::vector<std::optional<ClientInfo>> describe(const std::vector<xcb_window_t>& windows,
                                                    bool withoutClass = false) {
        struct Cookies {
            xcb_get_property_cookie_t wmClass, pid, applicationID, netName, name;
        };
        std::vector<Cookies> cookies;
        for (xcb_window_t window : windows) {
            cookies.push_back({askProperty(xcb, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                               askProperty(xcb, window, atoms.wmPID, XCB_ATOM_CARDINAL),
                               askProperty(xcb, window, atoms.applicationID, atoms.utf8String),
                               askProperty(xcb, window, atoms.wmName, atoms.utf8String),
                               askProperty(xcb, window, XCB_ATOM_WM_NAME)});
        }
        std::vector<std::optional<ClientInfo>> infos;
        for (const Cookies& asked : cookies) {
            const auto wmClass = propertyAnswer(xcb, asked.wmClass);
            const auto pid = propertyAnswer(xcb, asked.pid);
            const auto applicationID = propertyAnswer(xcb, asked.applicationID);
            const auto netName = propertyAnswer(xcb, asked.netName);
            const auto name = propertyAnswer(xcb, asked.name);
            if (!wmClass && !withoutClass) {
                infos.emplace_back();
                continue;
            }
            ClientInfo info;
            // "instance\0class\0"
            const std::string classes = wmClass ? wmClass->text() : std::string();
            const std::size_t nul = classes.find('\0');
            info.instance = classes.substr(0, nul);
            if (nul != std::string::npos) {
                info.className = classes.substr(nul + 1);
                info.className = info.className.substr(0, info.className.find('\0'));
            }
            if (pid) {
                const auto values = pid->values32();
                if (!values.empty()) info.pid = static_cast<int>(values[0]);
            }
            if (applicationID) info.applicationID = applicationID->text();
            info.title = netName ? netName->text() : name ? name->text() : std::string();
            infos.push_back(std::move(info));
        }
        return infos;
    }

    RunningApplication applicationOf(const ClientInfo& info) {
        const double now = dispatch.clock().now();
        std::optional<DesktopEntry> entry;
        if (!info.applicationID.empty()) {
            entry = desktops.withID(info.applicationID, now);
        } else {
            bool stale = false;
            entry = desktops.match(info.className, info.instance, now, stale);
            if (stale && !desktopRereadQueued.exchange(true)) {
                loop.perform([weak = weak_from_this()] {
                    auto self = weak.lock();
                    if (!self) return;
                    self->desktops.reread(self->dispatch.clock().now());
                    self->desktopRereadQueued = false;
                });
            }
        }
        RunningApplication application;
        application.pid = info.pid;
        const std::string& className = !info.className.empty() ? info.className : info.instance;
        if (!info.applicationID.empty()) {
            application.bundleID = info.applicationID;
        } else if (entry) {
            application.bundleID = entry->id;
        } else {
            application.bundleID = lowercase(className);
        }
        // The application's name, not the window's title: it stays while documents change.
        application.name = entry ? entry->name : !className.empty() ? className : info.title;
        return application;
    }

    std::optional<RunningApplication> frontmost() {
        std::optional<ClientInfo> info;
        {
            std::lock_guard guard(queryMutex);
            auto window = activeWindow();
            if (!window) return std::nullopt;
            auto client = clientOf(*window);
            if (client) {
                info = describe({*client}).front();
            } else if (auto top = topLevelOf(*window)) {
                // A window without WM_CLASS still belongs to a program the user types into:
                // known by its pid and title, with no identifier to match.
                info = describe({*top}, true).front();
            }
        }
        if (!info) return std::nullopt;
        return applicationOf(*info);
    }

    std::vector<RunningApplication> running() {
        std::vector<std::optional<ClientInfo>> infos;
        {
            std::lock_guard guard(queryMutex);
            std::vector<xcb_window_t> windows;
            if (windowManager) {
                if (auto list = propertyAnswer(
                        xcb, askProperty(xcb, root, atoms.clientList, XCB_ATOM_WINDOW))) {
                    windows = list->values32();
                }
            } else if (auto top = tree(root)) {
                windows = top->children;
            }
            infos = describe(windows);
            if (!windowManager) {
                // Top-level windows without a class may be frames around the clients.
                std::vector<xcb_window_t> inner;
                for (std::size_t i = 0; i < windows.size(); ++i) {
                    if (infos[i]) continue;
                    if (auto below = tree(windows[i])) {
                        inner.insert(inner.end(), below->children.begin(), below->children.end());
                    }
                }
                auto more = describe(inner);
                infos.insert(infos.end(), more.begin(), more.end());
            }
        }
        std::vector<RunningApplication> applications;
        for (const auto& info : infos) {
            if (!info) continue;
            RunningApplication application = applicationOf(*info);
            const bool known = std::any_of(
                applications.begin(), applications.end(), [&](const RunningApplication& other) {
                    return other.pid == application.pid && other.bundleID == application.bundleID;
                });
            if (!known) applications.push_back(std::move(application));
        }
        return applications;
    }

    // ---- On the notice loop ----

    // Announces the frontmost application when it is another one than announced last.
    void checkFrontmost() {
        auto application = frontmost();
        if (!application) return;
        if (announced && announced->pid == application->pid &&
            announced->bundleID == application->bundleID) {
            return;
        }
        announced = application;
        activated.post(std::move(*application));
    }

    void pollFocus() {
        std::optional<xcb_window_t> focus;
        {
            std::lock_guard guard(queryMutex);
            focus = focusWindow();
        }
        const xcb_window_t window = focus.value_or(XCB_NONE);
        if (window == polledFocus) return;
        polledFocus = window;
        checkFrontmost();
    }

    // Follows the window manager: its active window when it runs, else the focus by polling.
    void watchWindowManager() {
        std::optional<xcb_window_t> check;
        {
            std::lock_guard guard(queryMutex);
            check = liveWindowManager();
        }
        if (check && *check != wmCheckWindow) {
            // Its check window goes when it does: then the focus is followed again.
            xcb_connection_t* noticeXcb = XGetXCBConnection(notices->get());
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_generic_error_t* error = xcb_request_check(
                noticeXcb,
                xcb_change_window_attributes_checked(noticeXcb, *check, XCB_CW_EVENT_MASK, &mask));
            if (error) check.reset();
            std::free(error);
        }
        wmCheckWindow = check.value_or(XCB_NONE);
        const bool managed = check.has_value();
        const bool changed = managed != windowManager.exchange(managed);
        if (managed) {
            focusPoll.reset();
        } else if (!focusPoll || focusPoll->isCancelled()) {
            polledFocus = XCB_NONE;
            focusPoll =
                loop.addTimer(kFocusPollInterval, kFocusPollInterval, [weak = weak_from_this()] {
                    if (auto self = weak.lock()) self->pollFocus();
                });
        }
        if (changed) {
            log::info(LogCategory::app, "{}",
                      managed ? "Following the window manager's active window"
                              : "No window manager: following the focus");
            checkFrontmost();
        }
    }

    // Reads every notice the server has sent.
    void pump() {
        Display* display = notices->get();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify) {
                const Atom atom = event.xproperty.atom;
                if (atom == atoms.supported || atom == atoms.supportingWMCheck) {
                    watchWindowManager();
                } else if (atom == atoms.activeWindow && windowManager) {
                    checkFrontmost();
                }
            } else if (event.type == DestroyNotify &&
                       event.xdestroywindow.window == wmCheckWindow && wmCheckWindow != XCB_NONE) {
                watchWindowManager();
            }
        }
    }
};

std::unique_ptr<X11Workspace> X11Workspace::create(Dispatch& dispatch,
                                                   const std::string& displayName,
                                                   RunLoop& noticeLoop, std::string& error) {
    auto shared = std::make_shared<Shared>(dispatch, noticeLoop);
    shared->queries = X11Display::open(displayName, error);
    if (!shared->queries) return nullptr;
    shared->notices = X11Display::open(displayName, error);
    if (!shared->notices) return nullptr;
    shared->xcb = XGetXCBConnection(shared->queries->get());
    shared->root = static_cast<xcb_window_t>(DefaultRootWindow(shared->queries->get()));
    if (!shared->internAtoms()) {
        error = "the X server did not answer (interning atoms)";
        return nullptr;
    }
    // Notices are asked for before the first look, so no change falls between the two.
    Display* notices = shared->notices->get();
    XSelectInput(notices, DefaultRootWindow(notices), PropertyChangeMask);
    XSync(notices, False);
    {
        std::lock_guard guard(shared->queryMutex);
        shared->windowManager = shared->liveWindowManager().has_value();
    }
    shared->announced = shared->frontmost();
    return std::unique_ptr<X11Workspace>(new X11Workspace(std::move(shared)));
}

X11Workspace::X11Workspace(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
    std::weak_ptr<Shared> weak = shared_;
    noticeSource_ = shared_->loop.addFdSource(shared_->notices->fd(), [weak] {
        if (auto shared = weak.lock()) shared->pump();
    });
    shared_->loop.perform([weak] {
        auto shared = weak.lock();
        if (!shared) return;
        shared->watchWindowManager();  // starts the focus poll when there is no window manager
        shared->pump();
    });
}

X11Workspace::~X11Workspace() {
    noticeSource_.reset();
    // The focus poll belongs to the notice loop and holds the state only weakly.
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    return shared_->frontmost();
}

std::vector<RunningApplication> X11Workspace::runningApplications() {
    return shared_->running();
}

Subscription X11Workspace::onDidActivateApplication(
    std::function<void(const RunningApplication&)> callback) {
    return shared_->activated.subscribe(std::move(callback));
}

bool X11Workspace::openURL(const std::string& url) {
    if (url.empty()) return false;
    return spawnDetached({"xdg-open", url});
}

bool X11Workspace::revealFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || !std::filesystem::exists(absolute, error)) return false;
    const std::string folder = absolute.parent_path().string();
    // The file manager selects the file when it offers ShowItems on the session bus; otherwise
    // its folder opens. The helper shell does the trying, so nothing here waits for the bus.
    static constexpr char kScript[] =
        "if command -v gdbus >/dev/null 2>&1; then"
        " gdbus call --session --timeout 10 --dest org.freedesktop.FileManager1"
        " --object-path /org/freedesktop/FileManager1"
        " --method org.freedesktop.FileManager1.ShowItems \"['$1']\" '' >/dev/null 2>&1"
        " && exit 0;"
        " elif command -v dbus-send >/dev/null 2>&1; then"
        " dbus-send --session --print-reply --reply-timeout=10000"
        " --dest=org.freedesktop.FileManager1 /org/freedesktop/FileManager1"
        " org.freedesktop.FileManager1.ShowItems \"array:string:$1\" string: >/dev/null 2>&1"
        " && exit 0;"
        " fi;"
        " exec xdg-open \"$2\"";
    return spawnDetached({"/bin/sh", "-c", kScript, "tavix-reveal",
                          fileURLOfPath(absolute.lexically_normal().string()), folder});
}

int X11Workspace::currentProcessID() const {
    return static_cast<int>(::getpid());
}

}  // namespace tavix
