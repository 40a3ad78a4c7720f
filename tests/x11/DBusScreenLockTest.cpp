// The screen lock watched over D-Bus: a private bus daemon per test, with a fake screen saver
// and a fake logind served from this process, and the monitor watching that bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/DBusScreenLock.h"
#include "support/dispatch/Dispatch.h"
#include "tests/support/TestSupport.h"
#include "tests/x11/MainLoop.h"

extern char** environ;

namespace tavix {
namespace {

using test::runMainLoopFor;
using test::runMainLoopUntil;

using test::LogCapture;
using test::TempDir;

constexpr double kWait = 10.0;  // generous: notices cross the bus daemon and two threads

bool haveDBusDaemon() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && ::access((dir + "/dbus-daemon").c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// A bus daemon of the test's own, ended by its pid. Everyone may own any name on it, so it can
// stand in for the session bus and the system bus alike.
class PrivateBus {
public:
    static std::unique_ptr<PrivateBus> start(std::string& why) {
        auto bus = std::unique_ptr<PrivateBus>(new PrivateBus);
        const std::string config = bus->dir_ / "bus.conf";
        test::writeFile(config,
                        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus "
                        "Configuration 1.0//EN\" "
                        "\"http://www.freedesktop.org/standards/dbus/1.0/"
                        "busconfig.dtd\">\n<busconfig><type>session</type>"
                        "<listen>unix:dir=" +
                            bus->dir_.path() +
                            "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                            "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                            "</busconfig>\n");
        int fds[2];
        if (::pipe(fds) != 0) {
            why = "pipe failed";
            return nullptr;
        }
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string configArg = "--config-file=" + config;
        const std::string printArg = "--print-address=" + std::to_string(fds[1]);
        std::vector<char*> argv{const_cast<char*>("dbus-daemon"), const_cast<char*>("--nofork"),
                                const_cast<char*>(configArg.c_str()),
                                const_cast<char*>(printArg.c_str()), nullptr};
        const int spawned =
            ::posix_spawnp(&bus->pid_, "dbus-daemon", nullptr, nullptr, argv.data(), environ);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            why = "cannot start dbus-daemon";
            bus->pid_ = 0;
            return nullptr;
        }
        std::string line;
        pollfd pfd{fds[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 10'000) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (line.find('\n') == std::string::npos) {
            why = "dbus-daemon printed no address";
            return nullptr;
        }
        bus->address_ = line.substr(0, line.find('\n'));
        return bus;
    }

    ~PrivateBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

    const std::string& address() const { return address_; }

private:
    PrivateBus() = default;
    TempDir dir_;
    pid_t pid_ = 0;
    std::string address_;
};

// A connection of the test to the private bus, served on a thread of its own (sd-bus is not
// thread-safe, so everything done on the connection goes through run()).
class BusPeer {
public:
    explicit BusPeer(const std::string& address) {
        int r = sd_bus_new(&bus_);
        if (r >= 0) r = sd_bus_set_address(bus_, address.c_str());
        if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
        if (r >= 0) r = sd_bus_start(bus_);
        EXPECT_GE(r, 0) << "cannot connect to " << address;
        thread_ = std::thread([this] { serve(); });
    }

    ~BusPeer() {
        stop_ = true;
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }

    // Runs on the peer's thread and waits for it; the result of `work` comes back.
    int run(std::function<int(sd_bus*)> work) {
        std::packaged_task<int()> task([this, &work] {
            const int r = work(bus_);
            sd_bus_flush(bus_);
            return r;
        });
        auto result = task.get_future();
        {
            std::lock_guard guard(mutex_);
            tasks_.push_back(std::move(task));
        }
        return result.get();
    }

private:
    void serve() {
        while (!stop_) {
            std::deque<std::packaged_task<int()>> tasks;
            {
                std::lock_guard guard(mutex_);
                tasks.swap(tasks_);
            }
            for (auto& task : tasks) task();
            while (sd_bus_process(bus_, nullptr) > 0) {
            }
            sd_bus_wait(bus_, 10'000);
        }
    }

    sd_bus* bus_ = nullptr;
    std::mutex mutex_;
    std::deque<std::packaged_task<int()>> tasks_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// org.freedesktop.ScreenSaver as GNOME and KDE serve it.
struct FakeScreenSaver {
    std::atomic<bool> active = false;
    std::atomic<int> getActiveCalls = 0;

    static int getActive(sd_bus_message* call, void* userdata, sd_bus_error*) {
        auto* saver = static_cast<FakeScreenSaver*>(userdata);
        ++saver->getActiveCalls;
        return sd_bus_reply_method_return(call, "b", static_cast<int>(saver->active.load()));
    }

    int serve(sd_bus* bus, const char* path) {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("GetActive", "", "b", getActive, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("ActiveChanged", "b", 0),
            SD_BUS_VTABLE_END,
        };
        int r = sd_bus_add_object_vtable(bus, nullptr, path, "org.freedesktop.ScreenSaver", vtable,
                                         this);
        if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.ScreenSaver", 0);
        return r;
    }

    static int emit(sd_bus* bus, const char* path, bool value) {
        return sd_bus_emit_signal(bus, path, "org.freedesktop.ScreenSaver", "ActiveChanged", "b",
                                  static_cast<int>(value));
    }
};

constexpr const char* kOurSession = "/org/freedesktop/login1/session/_31";
constexpr const char* kOtherSession = "/org/freedesktop/login1/session/_32";

// logind's manager and one session object per path it knows.
struct FakeLogind {
    std::atomic<bool> lockedHint = false;
    std::atomic<int> lockedHintReads = 0;
    std::atomic<int> askedPid = 0;

    static int getSessionByPID(sd_bus_message* call, void* userdata, sd_bus_error*) {
        auto* logind = static_cast<FakeLogind*>(userdata);
        uint32_t pid = 0;
        int r = sd_bus_message_read(call, "u", &pid);
        if (r < 0) return r;
        logind->askedPid = static_cast<int>(pid);
        return sd_bus_reply_method_return(call, "o", kOurSession);
    }

    static int getLockedHint(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                             void* userdata, sd_bus_error*) {
        auto* logind = static_cast<FakeLogind*>(userdata);
        ++logind->lockedHintReads;
        return sd_bus_message_append(reply, "b", static_cast<int>(logind->lockedHint.load()));
    }

    int serve(sd_bus* bus) {
        static const sd_bus_vtable manager[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("GetSessionByPID", "u", "o", getSessionByPID, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        static const sd_bus_vtable session[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("LockedHint", "b", getLockedHint, 0, 0),
            SD_BUS_SIGNAL("Lock", "", 0),
            SD_BUS_SIGNAL("Unlock", "", 0),
            SD_BUS_VTABLE_END,
        };
        int r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager", manager, this);
        for (const char* path : {kOurSession, kOtherSession})
            if (r >= 0)
                r = sd_bus_add_object_vtable(bus, nullptr, path, "org.freedesktop.login1.Session",
                                             session, this);
        if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.login1", 0);
        return r;
    }

    static int emit(sd_bus* bus, const char* path, const char* member) {
        return sd_bus_emit_signal(bus, path, "org.freedesktop.login1.Session", member, nullptr);
    }
};

class DBusScreenLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDBusDaemon()) GTEST_SKIP() << "dbus-daemon is not installed";
        std::string why;
        bus = PrivateBus::start(why);
        ASSERT_TRUE(bus) << why;
        loop = dispatch->startThread("com.tavix.test.screen-lock", QualityOfService::utility);
    }

    void TearDown() override {
        subscription.reset();
        monitor.reset();
        if (loop) {
            loop->stop();
            dispatch->joinThread(*loop);
        }
    }

    void createMonitor(DBusScreenLock::Options options) {
        monitor = DBusScreenLock::create(*dispatch, *loop, std::move(options));
        ASSERT_TRUE(monitor);
        subscription = monitor->onScreenLockChanged([this](bool locked) {
            EXPECT_TRUE(dispatch->isMainThread());
            notices.push_back(locked);
        });
    }

    // The session bus is the private one; the system bus is off.
    void watchSessionBus() {
        DBusScreenLock::Options options;
        options.sessionBusAddress = bus->address();
        options.watchSystemBus = false;
        createMonitor(options);
    }

    // The private bus stands in for both buses; only the fake logind is on it.
    void watchSystemBus() {
        DBusScreenLock::Options options;
        options.sessionBusAddress = bus->address();
        options.systemBusAddress = bus->address();
        createMonitor(options);
    }

    // Answering the question about the state at start means the match, sent before it on the
    // same connection, is in place.
    bool waitFor(const std::atomic<int>& counter) {
        return runMainLoopUntil(
            *dispatch, [&] { return counter.load() > 0; }, kWait);
    }

    bool waitForNotices(size_t count) {
        return runMainLoopUntil(
            *dispatch, [&] { return notices.size() >= count; }, kWait);
    }

    std::unique_ptr<Dispatch> dispatch = makeRealDispatch();
    std::unique_ptr<PrivateBus> bus;
    std::shared_ptr<RunLoop> loop;
    std::unique_ptr<DBusScreenLock> monitor;
    Subscription subscription;
    std::vector<bool> notices;
};

TEST_F(DBusScreenLockTest, ScreenSaverSignalsAreFollowedAndRepeatsAreNotNoticed) {
    BusPeer peer(bus->address());
    FakeScreenSaver saver;
    ASSERT_GE(peer.run([&](sd_bus* b) { return saver.serve(b, "/org/freedesktop/ScreenSaver"); }),
              0);
    watchSessionBus();
    ASSERT_TRUE(waitFor(saver.getActiveCalls));
    EXPECT_FALSE(monitor->isLocked());

    peer.run([](sd_bus* b) { return FakeScreenSaver::emit(b, "/org/freedesktop/ScreenSaver", 1); });
    ASSERT_TRUE(waitForNotices(1));
    EXPECT_EQ(notices, std::vector<bool>{true});
    EXPECT_TRUE(monitor->isLocked());

    // A repeat changes nothing; any path counts (some lockers use /ScreenSaver).
    peer.run([](sd_bus* b) { return FakeScreenSaver::emit(b, "/org/freedesktop/ScreenSaver", 1); });
    peer.run([](sd_bus* b) { return FakeScreenSaver::emit(b, "/ScreenSaver", 0); });
    ASSERT_TRUE(waitForNotices(2));
    runMainLoopFor(*dispatch, 0.2);
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_FALSE(monitor->isLocked());
}

TEST_F(DBusScreenLockTest, StateAtStartComesFromGetActiveOnEitherPath) {
    for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
        SCOPED_TRACE(path);
        BusPeer peer(bus->address());
        FakeScreenSaver saver;
        saver.active = true;
        ASSERT_GE(peer.run([&](sd_bus* b) { return saver.serve(b, path); }), 0);
        notices.clear();
        watchSessionBus();
        ASSERT_TRUE(waitForNotices(1));
        EXPECT_EQ(notices, std::vector<bool>{true});
        EXPECT_TRUE(monitor->isLocked());
        subscription.reset();
        monitor.reset();
    }
}

TEST_F(DBusScreenLockTest, WithoutAScreenSaverTheScreenIsUnlockedUntilOneAppears) {
    LogCapture capture;
    watchSessionBus();
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch, [&] { return capture.contains(LogLevel::info, "no screen saver"); }, kWait));
    EXPECT_FALSE(monitor->isLocked());

    // A locker started later is still heard.
    BusPeer peer(bus->address());
    FakeScreenSaver saver;
    ASSERT_GE(peer.run([&](sd_bus* b) { return saver.serve(b, "/org/freedesktop/ScreenSaver"); }),
              0);
    peer.run([](sd_bus* b) { return FakeScreenSaver::emit(b, "/org/freedesktop/ScreenSaver", 1); });
    ASSERT_TRUE(waitForNotices(1));
    EXPECT_TRUE(monitor->isLocked());
}

TEST_F(DBusScreenLockTest, NoBusAtAllIsLoggedOnceAndNeverLocked) {
    LogCapture capture;
    const std::string nowhere = "unix:path=" + (TempDir() / "no-bus-here");
    DBusScreenLock::Options options;
    options.sessionBusAddress = nowhere;
    options.systemBusAddress = nowhere;
    createMonitor(options);
    ASSERT_TRUE(runMainLoopUntil(
        *dispatch,
        [&] {
            return capture.contains(LogLevel::notice, "no session bus") &&
                   capture.contains(LogLevel::notice, "no system bus");
        },
        kWait));
    runMainLoopFor(*dispatch, 0.3);
    int lines = 0;
    for (const auto& message : capture.messages()) {
        if (message.text.find("bus") == std::string::npos) continue;
        EXPECT_EQ(message.category, LogCategory::app);
        ++lines;
    }
    EXPECT_EQ(lines, 2);
    EXPECT_FALSE(monitor->isLocked());
    EXPECT_TRUE(notices.empty());
}

TEST_F(DBusScreenLockTest, LogindLockAndUnlockOfOurSessionOnly) {
    BusPeer peer(bus->address());
    FakeLogind logind;
    ASSERT_GE(peer.run([&](sd_bus* b) { return logind.serve(b); }), 0);
    watchSystemBus();
    ASSERT_TRUE(waitFor(logind.lockedHintReads));
    EXPECT_EQ(logind.askedPid.load(), static_cast<int>(::getpid()));
    EXPECT_FALSE(monitor->isLocked());

    peer.run([](sd_bus* b) { return FakeLogind::emit(b, kOurSession, "Lock"); });
    ASSERT_TRUE(waitForNotices(1));
    EXPECT_TRUE(monitor->isLocked());

    // Another session's unlock is not ours; our own unlock follows it on the same connection.
    peer.run([](sd_bus* b) { return FakeLogind::emit(b, kOtherSession, "Unlock"); });
    peer.run([](sd_bus* b) { return FakeLogind::emit(b, kOurSession, "Lock"); });
    peer.run([](sd_bus* b) { return FakeLogind::emit(b, kOurSession, "Unlock"); });
    ASSERT_TRUE(waitForNotices(2));
    runMainLoopFor(*dispatch, 0.2);
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_FALSE(monitor->isLocked());
}

TEST_F(DBusScreenLockTest, LogindLockedHintGivesTheStateAtStart) {
    BusPeer peer(bus->address());
    FakeLogind logind;
    logind.lockedHint = true;
    ASSERT_GE(peer.run([&](sd_bus* b) { return logind.serve(b); }), 0);
    watchSystemBus();
    ASSERT_TRUE(waitForNotices(1));
    EXPECT_EQ(notices, std::vector<bool>{true});
    EXPECT_TRUE(monitor->isLocked());
}

}  // namespace
}  // namespace tavix
