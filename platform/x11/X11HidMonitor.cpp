#include "platform/x11/X11HidMonitor.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/xkb/KeyCodeTable.h"
#include "support/Log.h"

namespace tavix {

namespace {

bool isEventNodeName(const std::string& name) {
    return name.rfind("event", 0) == 0;
}

// Sorted, so that nodes are opened in a stable order. Empty when the directory cannot be read;
// `error` then holds errno.
std::vector<std::string> eventNodeNames(const std::string& directory, int& error) {
    std::vector<std::string> names;
    error = 0;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) {
        error = errno;
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (isEventNodeName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

int openNode(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool isPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

struct X11HidMonitor::Device {
    explicit Device(int fd) : fd(fd) {}
    ~Device() { ::close(fd); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    const int fd;
};

struct X11HidMonitor::Session : std::enable_shared_from_this<Session> {
    struct Watched {
        std::shared_ptr<Device> device;
        SourceToken source;
    };

    Session(RunLoop& loop, std::string directory, KeyboardTest isKeyboard,
            std::function<void(uint32_t, bool)> onKey)
        : loop(loop),
          directory(std::move(directory)),
          isKeyboard(std::move(isKeyboard)),
          onKey(std::move(onKey)) {}

    ~Session() {
        hotplugSource.reset();  // before the descriptor it watches goes
        if (hotplugFd >= 0) ::close(hotplugFd);
    }

    // Opens the node when it is a readable keyboard not open yet. True when it is open now.
    bool add(const std::string& name) {
        const std::string path = directory + "/" + name;
        {
            std::lock_guard guard(mutex);
            if (devices.count(name)) return true;
        }
        const int fd = openNode(path);
        if (fd < 0) return false;
        auto device = std::make_shared<Device>(fd);
        if (!isKeyboard(fd)) return false;
        // The block holds the session weakly: stop() must be able to let it go.
        SourceToken source = loop.addFdSource(fd, [weak = weak_from_this(), device, name] {
            if (auto self = weak.lock()) self->readFrom(*device, name);
        });
        // Declared after `source`, so that a source not kept is released outside the lock.
        std::lock_guard guard(mutex);
        if (!active) return false;
        if (devices.count(name)) return true;  // the directory watch opened it meanwhile
        devices.emplace(name, Watched{std::move(device), std::move(source)});
        return true;
    }

    void drop(const std::string& name, const Device* only = nullptr) {
        // Released after the lock (declared first): its block may hold the last reference to the
        // session.
        Watched gone;
        std::lock_guard guard(mutex);
        auto it = devices.find(name);
        if (it == devices.end() || (only && it->second.device.get() != only)) return;
        gone = std::move(it->second);
        devices.erase(it);
    }

    void readFrom(const Device& device, const std::string& name) {
        std::array<input_event, 64> events;
        for (;;) {
            const ssize_t got = ::read(device.fd, events.data(), sizeof events);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) return;
            if (got <= 0) {
                // Unplugged (ENODEV), revoked, or the writer of a test node went away.
                if (got < 0 && errno != ENODEV) {
                    log::debug(LogCategory::app, "HID monitor: {} dropped: {}", name,
                               std::strerror(errno));
                }
                drop(name, &device);
                return;
            }
            const size_t count = static_cast<size_t>(got) / sizeof(input_event);
            for (size_t i = 0; i < count; ++i) {
                const input_event& event = events[i];
                // value 2 is autorepeat: not a key the user pressed again.
                if (event.type != EV_KEY || (event.value != 0 && event.value != 1)) continue;
                const std::optional<uint32_t> usage = hidUsageFromEvdev(event.code);
                if (!usage) continue;
                std::lock_guard delivering(deliveryMutex);
                if (!active) return;
                onKey(*usage, event.value == 1);
            }
            if (static_cast<size_t>(got) < sizeof events) return;
        }
    }

    // Watching the directory lets a keyboard plugged in later, or one whose node udev made
    // readable only after creating it, join without a restart.
    void watchDirectory() {
        hotplugFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (hotplugFd < 0) return;
        if (::inotify_add_watch(hotplugFd, directory.c_str(),
                                IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) <
            0) {
            ::close(hotplugFd);
            hotplugFd = -1;
            return;
        }
        hotplugSource = loop.addFdSource(hotplugFd, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->readDirectoryChanges();
        });
    }

    void readDirectoryChanges() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(hotplugFd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return;
            for (ssize_t offset = 0; offset < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || !isEventNodeName(event->name)) continue;
                const std::string name = event->name;
                if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    drop(name);
                } else if (add(name)) {
                    log::debug(LogCategory::app, "HID monitor: reading {}", name);
                }
            }
        }
    }

    RunLoop& loop;
    const std::string directory;
    const KeyboardTest isKeyboard;
    const std::function<void(uint32_t, bool)> onKey;
    std::atomic<bool> active = true;
    std::mutex deliveryMutex;  // held while onKey runs, so that stop() can wait one out
    std::mutex mutex;          // guards devices and, under it, the final `active` check of add()
    std::map<std::string, Watched> devices;
    int hotplugFd = -1;
    SourceToken hotplugSource;
};

X11HidMonitor::X11HidMonitor(std::string directory, KeyboardTest isKeyboard)
    : directory_(std::move(directory)),
      isKeyboard_(isKeyboard ? std::move(isKeyboard) : KeyboardTest(&hasLetterKeys)) {}

X11HidMonitor::~X11HidMonitor() {
    stop();
}

bool X11HidMonitor::hasLetterKeys(int fd) {
    constexpr size_t kBitsPerWord = sizeof(unsigned long) * CHAR_BIT;
    std::array<unsigned long, (KEY_MAX + kBitsPerWord) / kBitsPerWord> bits{};
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits.data()) < 0) return false;
    auto has = [&](int code) { return (bits[code / kBitsPerWord] >> (code % kBitsPerWord)) & 1UL; };
    static constexpr int kLetters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F,    KEY_G,
                                       KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,    KEY_N,
                                       KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T,    KEY_U,
                                       KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z, KEY_SPACE};
    return std::all_of(std::begin(kLetters), std::end(kLetters), has);
}

HidAccess X11HidMonitor::checkListenAccess() {
    int error = 0;
    const std::vector<std::string> names = eventNodeNames(directory_, error);
    bool refused = isPermissionError(error);
    for (const std::string& name : names) {
        const int fd = openNode(directory_ + "/" + name);
        if (fd < 0) {
            if (isPermissionError(errno)) refused = true;
            continue;
        }
        const bool keyboard = isKeyboard_(fd);
        ::close(fd);
        if (keyboard) return HidAccess::granted;
    }
    return refused ? HidAccess::denied : HidAccess::unknown;
}

bool X11HidMonitor::requestListenAccess() {
    const HidAccess access = checkListenAccess();
    if (access == HidAccess::granted) return true;
    log::notice(LogCategory::app,
                "Tavix cannot read the keyboards in {} ({}). Linux has no prompt for this: add "
                "your user to the `input` group (sudo usermod -aG input $USER), then log out "
                "and back in. Until then the watchdog that repairs keyboard monitoring is off.",
                directory_,
                access == HidAccess::denied ? "permission denied" : "no keyboard device found");
    return false;
}

bool X11HidMonitor::start(RunLoop& runLoop, std::function<void(uint32_t, bool)> onKey) {
    stop();
    if (!onKey) return false;
    auto session = std::make_shared<Session>(runLoop, directory_, isKeyboard_, std::move(onKey));
    // Watched before the listing, so that a node appearing in between is not missed.
    session->watchDirectory();
    int error = 0;
    size_t opened = 0;
    for (const std::string& name : eventNodeNames(directory_, error)) {
        if (session->add(name)) ++opened;
    }
    if (opened == 0) {
        session->active = false;
        return false;
    }
    log::info(LogCategory::app, "HID monitor: reading {} keyboard device(s) in {}", opened,
              directory_);
    std::shared_ptr<Session> previous;  // a start racing this one on another thread
    {
        std::lock_guard guard(mutex_);
        previous = std::exchange(session_, std::move(session));
    }
    end(std::move(previous));
    return true;
}

void X11HidMonitor::stop() {
    std::shared_ptr<Session> session;
    {
        std::lock_guard guard(mutex_);
        session = std::move(session_);
    }
    end(std::move(session));
}

// Not under mutex_: waiting for onKey while holding it could deadlock with an onKey that
// starts or stops this monitor.
void X11HidMonitor::end(std::shared_ptr<Session> session) {
    if (!session) return;
    {
        std::lock_guard guard(session->mutex);
        session->active = false;
    }
    // Waits out a call in flight on the loop; from inside onKey that call is our caller.
    if (!session->loop.isCurrent()) {
        std::lock_guard wait(session->deliveryMutex);
    }
    std::map<std::string, Session::Watched> devices;
    {
        std::lock_guard guard(session->mutex);
        devices = std::move(session->devices);
    }
    // Cancelling releases each block (and with it the last hold on its node) at once, or when
    // it returns if it is running right now.
    devices.clear();
    session->hotplugSource.reset();
}

}  // namespace tavix
