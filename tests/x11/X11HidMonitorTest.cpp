// The keyboard monitor on evdev nodes. FIFOs named event* stand for keyboards (the keyboard test
// is injected: a FIFO is a keyboard, anything else is not), so no real device, no privilege and
// no X server is needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/X11HidMonitor.h"
#include "support/dispatch/Dispatch.h"
#include "tests/support/TestSupport.h"

namespace tavix {
namespace {

using test::TempDir;

constexpr double kWait = 10.0;   // generous: keys cross the monitor's loop thread
constexpr double kSettle = 0.2;  // how long "nothing more arrives" is watched for

struct Key {
    uint32_t usage;
    bool pressed;
    bool operator==(const Key&) const = default;
};

void PrintTo(const Key& key, std::ostream* out) {
    *out << "{0x" << std::hex << key.usage << std::dec << (key.pressed ? " down}" : " up}");
}

bool isFifo(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

void makeKeyboard(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Descriptors of this process open on `path` (the monitor's readers and the test's writers).
std::vector<int> descriptorsOn(const std::string& path) {
    std::vector<int> fds;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == path) {
            fds.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return fds;
}

// The open flags of one of our descriptors, from /proc/self/fdinfo (octal "flags:" line).
int openFlags(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string field;
    while (info >> field) {
        if (field == "flags:") {
            std::string octal;
            info >> octal;
            return std::stoi(octal, nullptr, 8);
        }
    }
    return -1;
}

// The writing end of a keyboard FIFO; opened once the monitor reads it (a FIFO refuses a
// non-blocking writer without a reader).
class KeyboardWriter {
public:
    explicit KeyboardWriter(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~KeyboardWriter() { close(); }
    bool isOpen() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // One write, so that a reader never sees part of a record.
    void send(const std::vector<input_event>& events) {
        const auto size = static_cast<ssize_t>(events.size() * sizeof(input_event));
        ASSERT_EQ(::write(fd_, events.data(), static_cast<size_t>(size)), size);
    }

private:
    int fd_;
};

input_event record(uint16_t type, uint16_t code, int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

input_event key(uint16_t code, int32_t value) {
    return record(EV_KEY, code, value);
}

input_event sync() {
    return record(EV_SYN, SYN_REPORT, 0);
}

class X11HidMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop_ = dispatch_->startThread("hid-monitor-test", QualityOfService::utility);
    }

    void TearDown() override {
        monitor_.reset();
        loop_->stop();
        dispatch_->joinThread(*loop_);
    }

    std::string node(const std::string& name) const { return dir_ / name; }

    X11HidMonitor& monitor() {
        if (!monitor_) monitor_ = std::make_unique<X11HidMonitor>(dir_.path(), isFifo);
        return *monitor_;
    }

    bool start() {
        return monitor().start(*loop_, [this](uint32_t usage, bool pressed) {
            std::lock_guard guard(mutex_);
            keys_.push_back({usage, pressed});
        });
    }

    std::vector<Key> keys() {
        std::lock_guard guard(mutex_);
        return keys_;
    }

    bool waitUntil(const std::function<bool()>& done, double seconds = kWait) {
        const double deadline = dispatch_->clock().now() + seconds;
        while (!done()) {
            if (dispatch_->clock().now() >= deadline) return false;
            dispatch_->clock().sleepFor(0.005);
        }
        return true;
    }

    bool waitForKeys(size_t count) {
        return waitUntil([&] { return keys().size() >= count; });
    }

    TempDir dir_;
    std::unique_ptr<Dispatch> dispatch_ = makeRealDispatch();
    std::shared_ptr<RunLoop> loop_;
    std::unique_ptr<X11HidMonitor> monitor_;
    std::mutex mutex_;
    std::vector<Key> keys_;
};

TEST_F(X11HidMonitorTest, DeliversPressesAndReleasesOfEveryKeyboardInOrder) {
    makeKeyboard(node("event0"));
    makeKeyboard(node("event1"));
    ASSERT_TRUE(start());
    KeyboardWriter first(node("event0"));
    KeyboardWriter second(node("event1"));
    ASSERT_TRUE(first.isOpen());
    ASSERT_TRUE(second.isOpen());

    // Shift-A with autorepeat, interleaved with the records a real keyboard sends around keys
    // (EV_MSC scan codes, EV_SYN reports) and keys that have no HID usage.
    first.send({record(EV_MSC, MSC_SCAN, 0x700e1), key(KEY_LEFTSHIFT, 1), sync(), key(KEY_A, 1),
                sync(), key(KEY_A, 2), sync(), key(KEY_A, 2), key(KEY_FN, 1), key(BTN_LEFT, 1),
                sync(), key(KEY_A, 0), key(KEY_FN, 0), key(BTN_LEFT, 0), key(KEY_LEFTSHIFT, 0),
                sync()});
    const std::vector<Key> fromFirst = {{0xE1, true}, {0x04, true}, {0x04, false}, {0xE1, false}};
    ASSERT_TRUE(waitForKeys(fromFirst.size()));
    EXPECT_EQ(keys(), fromFirst);

    second.send({key(KEY_SPACE, 1), sync(), key(KEY_SPACE, 0), sync()});
    std::vector<Key> all = fromFirst;
    all.insert(all.end(), {{0x2C, true}, {0x2C, false}});
    ASSERT_TRUE(waitForKeys(all.size()));
    dispatch_->clock().sleepFor(kSettle);
    EXPECT_EQ(keys(), all);
}

TEST_F(X11HidMonitorTest, ReadsOnlyKeyboardEventNodesReadOnlyWithoutBlocking) {
    makeKeyboard(node("event0"));
    makeKeyboard(node("mouse0"));  // not an event node, whatever it is
    test::writeFile(node("event1"), "not a keyboard");
    ASSERT_TRUE(start());

    ASSERT_EQ(descriptorsOn(node("event0")).size(), 1u);
    EXPECT_TRUE(descriptorsOn(node("mouse0")).empty());
    EXPECT_TRUE(descriptorsOn(node("event1")).empty()) << "a node that is no keyboard stays shut";
    const int flags = openFlags(descriptorsOn(node("event0"))[0]);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(flags & O_NONBLOCK, 0);
    EXPECT_NE(flags & O_CLOEXEC, 0);
}

TEST_F(X11HidMonitorTest, StopClosesTheNodesAndEndsDelivery) {
    makeKeyboard(node("event0"));
    makeKeyboard(node("event1"));
    ASSERT_TRUE(start());
    {
        KeyboardWriter writer(node("event0"));
        ASSERT_TRUE(writer.isOpen());
        writer.send({key(KEY_B, 1)});
        ASSERT_TRUE(waitForKeys(1));
        // Keys still in flight when stop() returns must not arrive afterwards.
        writer.send({key(KEY_B, 0), key(KEY_C, 1), key(KEY_C, 0)});
        monitor().stop();
        const size_t seen = keys().size();
        dispatch_->clock().sleepFor(kSettle);
        EXPECT_EQ(keys().size(), seen);
    }
    EXPECT_TRUE(waitUntil([&] { return descriptorsOn(node("event0")).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return descriptorsOn(node("event1")).empty(); }));
    monitor().stop();  // a second stop does nothing

    // Started again, it reads again; destroying it closes the nodes too.
    ASSERT_TRUE(start());
    ASSERT_EQ(descriptorsOn(node("event0")).size(), 1u);
    monitor_.reset();
    EXPECT_TRUE(waitUntil([&] { return descriptorsOn(node("event0")).empty(); }));
}

TEST_F(X11HidMonitorTest, AKeyboardThatGoesAwayIsDroppedAndTheOthersGoOn) {
    makeKeyboard(node("event0"));
    makeKeyboard(node("event1"));
    ASSERT_TRUE(start());
    KeyboardWriter leaving(node("event0"));
    KeyboardWriter staying(node("event1"));
    leaving.send({key(KEY_Q, 1), key(KEY_Q, 0)});
    leaving.close();  // the reader sees the end of the data, as after an unplug
    ASSERT_TRUE(waitUntil([&] { return descriptorsOn(node("event0")).empty(); }));

    staying.send({key(KEY_W, 1), key(KEY_W, 0)});
    ASSERT_TRUE(waitForKeys(4));
    EXPECT_EQ(keys(), (std::vector<Key>{{0x14, true}, {0x14, false}, {0x1A, true}, {0x1A, false}}));
}

TEST_F(X11HidMonitorTest, PicksUpAKeyboardAddedWhileRunning) {
    makeKeyboard(node("event0"));
    ASSERT_TRUE(start());
    makeKeyboard(node("event7"));
    ASSERT_TRUE(waitUntil([&] { return descriptorsOn(node("event7")).size() == 1; }));
    KeyboardWriter writer(node("event7"));
    writer.send({key(KEY_Z, 1)});
    ASSERT_TRUE(waitForKeys(1));
    EXPECT_EQ(keys(), (std::vector<Key>{{0x1D, true}}));
}

TEST_F(X11HidMonitorTest, AccessFollowsWhatTheDirectoryHolds) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> fill;
        HidAccess access;
    };
    const std::vector<Case> cases = {
        {"no event nodes", [](const TempDir&) {}, HidAccess::unknown},
        {"only nodes that are no keyboards",
         [](const TempDir& dir) {
             test::writeFile(dir / "event0", "");
             makeKeyboard(dir / "js0");
         },
         HidAccess::unknown},
        {"a readable keyboard", [](const TempDir& dir) { makeKeyboard(dir / "event3"); },
         HidAccess::granted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.fill(dir);
        X11HidMonitor monitor(dir.path(), isFifo);
        EXPECT_EQ(monitor.checkListenAccess(), c.access);
        test::LogCapture log;
        EXPECT_EQ(monitor.requestListenAccess(), c.access == HidAccess::granted);
        EXPECT_EQ(log.contains(LogLevel::notice, "usermod -aG input"),
                  c.access != HidAccess::granted);
        EXPECT_EQ(monitor.start(*loop_, [](uint32_t, bool) {}), c.access == HidAccess::granted);
        monitor.stop();
    }
}

TEST_F(X11HidMonitorTest, UnreadableKeyboardsMeanAccessDenied) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads a node whatever its mode, so no node can be made unreadable";
    }
    makeKeyboard(node("event0"));
    ASSERT_EQ(::chmod(node("event0").c_str(), 0), 0);
    EXPECT_EQ(monitor().checkListenAccess(), HidAccess::denied);
    EXPECT_FALSE(monitor().requestListenAccess());
    EXPECT_FALSE(start());

    // One readable keyboard is enough.
    makeKeyboard(node("event1"));
    EXPECT_EQ(monitor().checkListenAccess(), HidAccess::granted);
    EXPECT_TRUE(start());
}

TEST(X11HidMonitorRealDevices, CheckingAccessToTheMachinesKeyboardsAnswers) {
    X11HidMonitor monitor;
    const HidAccess access = monitor.checkListenAccess();
    EXPECT_TRUE(access == HidAccess::granted || access == HidAccess::denied ||
                access == HidAccess::unknown);
}

}  // namespace
}  // namespace tavix
