#include "platform/x11/DBusScreenLock.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Notice.h"
#include "support/Log.h"

namespace tavix {
namespace {

constexpr const char* kSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kSaverInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kSaverOldPath = "/ScreenSaver";  // older KDE and a few lockers
constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindManagerPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";
// Long enough for a busy bus, short enough that a hung service is given up on soon.
constexpr uint64_t kCallTimeoutUsec = 5'000'000;

uint64_t monotonicUsec() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

std::string errorText(int negativeErrno) {
    return std::strerror(-negativeErrno);
}

}  // namespace

// Lives on the loop: every sd-bus call happens there (sd-bus is not thread-safe), except the
// final unref, which happens when no loop block holds the state any more.
struct DBusScreenLock::Shared {
    struct Bus {
        const char* name = "";  // "session" or "system", for the log
        sd_bus* bus = nullptr;
        SourceToken readable;
        SourceToken wakeup;  // sd-bus's own deadline (a call's time-out), or a pending write
    };

    Shared(Dispatch& dispatch, RunLoop& loop, Options options)
        : dispatch(dispatch), loop(loop), options(std::move(options)) {
        sessionBus.name = "session";
        systemBus.name = "system";
    }

    ~Shared() {
        close(sessionBus);
        close(systemBus);
    }

    Dispatch& dispatch;
    RunLoop& loop;
    const Options options;
    std::weak_ptr<Shared> self;
    std::atomic<bool> locked = false;
    Notice<bool> changed{dispatch};

    Bus sessionBus;
    Bus systemBus;
    // A signal that came before the answer about the state at start makes that answer stale.
    bool saverSignalSeen = false;
    bool logindSignalSeen = false;
    bool triedOldSaverPath = false;
    std::string sessionPath;

    // ---- State ---------------------------------------------------------------------------------

    void report(bool nowLocked, bool atStart) {
        if (atStart && !nowLocked) return;
        if (locked.exchange(nowLocked) == nowLocked) return;
        log::info(LogCategory::app, "Screen {}", nowLocked ? "locked" : "unlocked");
        changed.post(nowLocked);
    }

    // ---- Buses ---------------------------------------------------------------------------------

    void start() {
        if (open(sessionBus, options.sessionBusAddress, false)) watchScreenSaver();
        if (options.watchSystemBus && open(systemBus, options.systemBusAddress, true))
            findSession();
        pump(sessionBus);
        pump(systemBus);
    }

    bool open(Bus& bus, const std::string& address, bool system) {
        sd_bus* opened = nullptr;
        int r = 0;
        if (address.empty()) {
            r = system ? sd_bus_open_system(&opened) : sd_bus_open_user(&opened);
        } else {
            r = sd_bus_new(&opened);
            if (r >= 0) r = sd_bus_set_address(opened, address.c_str());
            if (r >= 0) r = sd_bus_set_bus_client(opened, 1);
            if (r >= 0) r = sd_bus_start(opened);
        }
        if (r < 0) {
            sd_bus_unref(opened);
            log::notice(LogCategory::app, "Screen lock: no {} bus ({}){}", bus.name, errorText(r),
                        system ? "; logind's lock is not watched"
                               : "; the screen saver's lock is not watched");
            return false;
        }
        bus.bus = opened;
        std::weak_ptr<Shared> weak = self;
        Bus Shared::*member = system ? &Shared::systemBus : &Shared::sessionBus;
        bus.readable = loop.addFdSource(sd_bus_get_fd(opened), [weak, member] {
            if (auto shared = weak.lock()) shared->pump((*shared).*member);
        });
        return true;
    }

    void close(Bus& bus) {
        bus.readable.reset();
        bus.wakeup.reset();
        bus.bus = sd_bus_unref(bus.bus);
    }

    // Runs everything sd-bus has ready, then arms the wakeup for its next deadline.
    void pump(Bus& bus) {
        if (!bus.bus) return;
        int r = 0;
        while ((r = sd_bus_process(bus.bus, nullptr)) > 0) {
        }
        if (r < 0) {
            log::notice(LogCategory::app, "Screen lock: lost the {} bus ({})", bus.name,
                        errorText(r));
            close(bus);
            return;
        }
        bus.wakeup.reset();
        double delay = -1;
        if (sd_bus_get_events(bus.bus) & POLLOUT) delay = 0.01;  // the loop watches reads only
        uint64_t deadline = 0;
        if (sd_bus_get_timeout(bus.bus, &deadline) >= 0 && deadline != UINT64_MAX) {
            const uint64_t now = monotonicUsec();
            const double untilDeadline =
                deadline > now ? static_cast<double>(deadline - now) / 1e6 : 0.0;
            if (delay < 0 || untilDeadline < delay) delay = untilDeadline;
        }
        if (delay < 0) return;
        std::weak_ptr<Shared> weak = self;
        Bus Shared::*member = &bus == &systemBus ? &Shared::systemBus : &Shared::sessionBus;
        bus.wakeup = loop.addTimer(delay, 0, [weak, member] {
            if (auto shared = weak.lock()) shared->pump((*shared).*member);
        });
    }

    // A method call that never starts a service that is not running: the state of a screen
    // saver nobody runs is "not locked" anyway.
    int callAsync(sd_bus* bus, const char* service, const char* path, const char* interface,
                  const char* method, sd_bus_message_handler_t handler, const char* types, ...) {
        sd_bus_message* message = nullptr;
        int r = sd_bus_message_new_method_call(bus, &message, service, path, interface, method);
        if (r >= 0) r = sd_bus_message_set_auto_start(message, 0);
        if (r >= 0 && types && *types) {
            va_list args;
            va_start(args, types);
            r = sd_bus_message_appendv(message, types, args);
            va_end(args);
        }
        if (r >= 0) r = sd_bus_call_async(bus, nullptr, message, handler, this, kCallTimeoutUsec);
        sd_bus_message_unref(message);
        return r;
    }

    // ---- org.freedesktop.ScreenSaver (session bus) ---------------------------------------------

    void watchScreenSaver() {
        int r =
            sd_bus_match_signal_async(sessionBus.bus, nullptr, nullptr, nullptr, kSaverInterface,
                                      "ActiveChanged", onActiveChanged, nullptr, this);
        if (r < 0) {
            log::notice(LogCategory::app, "Screen lock: cannot watch the screen saver ({})",
                        errorText(r));
            return;
        }
        // Sent after the match on the same connection, so the bus has the match before it
        // answers: no change is lost between the two.
        askScreenSaver(kSaverPath);
    }

    void askScreenSaver(const char* path) {
        int r = callAsync(sessionBus.bus, kSaverService, path, kSaverInterface, "GetActive",
                          onGetActive, nullptr);
        if (r < 0)
            log::notice(LogCategory::app, "Screen lock: cannot ask the screen saver ({})",
                        errorText(r));
    }

    static int onActiveChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* shared = static_cast<Shared*>(userdata);
        int active = 0;
        if (sd_bus_message_read(message, "b", &active) < 0) return 0;
        shared->saverSignalSeen = true;
        shared->report(active != 0, false);
        return 0;
    }

    static int onGetActive(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* shared = static_cast<Shared*>(userdata);
        if (const sd_bus_error* error = sd_bus_message_get_error(message)) {
            const bool noObject = sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_OBJECT) ||
                                  sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_METHOD) ||
                                  sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_INTERFACE);
            if (noObject && !shared->triedOldSaverPath) {
                shared->triedOldSaverPath = true;
                shared->askScreenSaver(kSaverOldPath);
                return 0;
            }
            log::info(LogCategory::app,
                      "Screen lock: no screen saver on the session bus ({}); watching for its "
                      "signal in case one starts",
                      error->message ? error->message : error->name);
            return 0;
        }
        int active = 0;
        if (sd_bus_message_read(message, "b", &active) < 0) return 0;
        if (!shared->saverSignalSeen) shared->report(active != 0, true);
        return 0;
    }

    // ---- logind (system bus) -------------------------------------------------------------------

    void findSession() {
        int r = callAsync(systemBus.bus, kLogindService, kLogindManagerPath, kLogindManager,
                          "GetSessionByPID", onSessionByPID, "u", static_cast<uint32_t>(getpid()));
        if (r < 0)
            log::notice(LogCategory::app, "Screen lock: cannot ask logind ({})", errorText(r));
    }

    static int onSessionByPID(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* shared = static_cast<Shared*>(userdata);
        if (!sd_bus_message_is_method_error(message, nullptr)) return onSession(message, userdata);
        // Started outside a session (a user service): the environment may still name one.
        const char* id = std::getenv("XDG_SESSION_ID");
        if (id && *id) {
            int r = shared->callAsync(shared->systemBus.bus, kLogindService, kLogindManagerPath,
                                      kLogindManager, "GetSession", onSession, "s", id);
            if (r >= 0) return 0;
        }
        return onSession(message, userdata);
    }

    static int onSession(sd_bus_message* message, void* userdata, sd_bus_error* = nullptr) {
        auto* shared = static_cast<Shared*>(userdata);
        const char* path = nullptr;
        if (const sd_bus_error* error = sd_bus_message_get_error(message)) {
            log::info(LogCategory::app,
                      "Screen lock: no logind session ({}); logind's lock is "
                      "not watched",
                      error->message ? error->message : error->name);
            return 0;
        }
        if (sd_bus_message_read(message, "o", &path) < 0 || !path) return 0;
        shared->watchSession(path);
        return 0;
    }

    void watchSession(const char* path) {
        sessionPath = path;
        sd_bus* bus = systemBus.bus;
        int r = sd_bus_match_signal_async(bus, nullptr, kLogindService, path, kLogindSession,
                                          "Lock", onLock, nullptr, this);
        if (r >= 0)
            r = sd_bus_match_signal_async(bus, nullptr, kLogindService, path, kLogindSession,
                                          "Unlock", onUnlock, nullptr, this);
        if (r >= 0)
            r = callAsync(bus, kLogindService, path, "org.freedesktop.DBus.Properties", "Get",
                          onLockedHint, "ss", kLogindSession, "LockedHint");
        if (r < 0)
            log::notice(LogCategory::app, "Screen lock: cannot watch the logind session ({})",
                        errorText(r));
    }

    static int onLock(sd_bus_message*, void* userdata, sd_bus_error*) {
        auto* shared = static_cast<Shared*>(userdata);
        shared->logindSignalSeen = true;
        shared->report(true, false);
        return 0;
    }

    static int onUnlock(sd_bus_message*, void* userdata, sd_bus_error*) {
        auto* shared = static_cast<Shared*>(userdata);
        shared->logindSignalSeen = true;
        shared->report(false, false);
        return 0;
    }

    static int onLockedHint(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* shared = static_cast<Shared*>(userdata);
        int hint = 0;
        // Older logind has no LockedHint: the signals alone tell then.
        if (sd_bus_message_is_method_error(message, nullptr)) return 0;
        if (sd_bus_message_read(message, "v", "b", &hint) < 0) return 0;
        if (!shared->logindSignalSeen) shared->report(hint != 0, true);
        return 0;
    }
};

std::unique_ptr<DBusScreenLock> DBusScreenLock::create(Dispatch& dispatch, RunLoop& loop,
                                                       Options options) {
    auto shared = std::make_shared<Shared>(dispatch, loop, std::move(options));
    shared->self = shared;
    loop.perform([weak = std::weak_ptr<Shared>(shared)] {
        if (auto shared = weak.lock()) shared->start();
    });
    return std::unique_ptr<DBusScreenLock>(new DBusScreenLock(std::move(shared)));
}

DBusScreenLock::DBusScreenLock(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// The state goes with the last holder: here, or at the end of a loop block running right now.
DBusScreenLock::~DBusScreenLock() = default;

bool DBusScreenLock::isLocked() {
    return shared_->locked.load();
}

Subscription DBusScreenLock::onScreenLockChanged(std::function<void(bool locked)> callback) {
    return shared_->changed.subscribe(std::move(callback));
}

}  // namespace tavix
