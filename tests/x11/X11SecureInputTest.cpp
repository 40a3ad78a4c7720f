// Secure input on X11: another client holding the core keyboard grab (a password prompt) is seen
// by the probe, Tavix-style grabs of the slave devices are not, and the probe's own momentary grab
// leaves nothing held and loses no key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/X11SecureInput.h"
#include "support/Log.h"
#include "tests/support/TestSupport.h"
#include "tests/x11/X11Harness.h"

// After gtest: Xlib's macros (None, Bool) would rename gtest's own types.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace tavix {
namespace {

using test::XServer;

constexpr double kWait = 10.0;

bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class X11SecureInputTest : public ::testing::Test {
protected:
    bool startServer(std::string& why) {
        server = XServer::start(why);
        if (!server) return false;
        std::string error;
        probe = X11SecureInput::open(server->display(), error);
        if (!probe) throw std::runtime_error(error);
        return true;
    }

    void TearDown() override { X11SecureInput::setProbingEnabled(true); }

    pid_t startGrabber() {
        const pid_t pid = server->spawn({TAVIX_X11_GRABBER});
        EXPECT_TRUE(waitFor(
            [&] { return server->output(pid).find("grabbed\n") != std::string::npos; }, kWait))
            << server->output(pid);
        return pid;
    }

    // Whether a client of the test's own can take the core keyboard grab now (and gives it back).
    bool keyboardIsFree() {
        Display* display = server->connection();
        const int status = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                                         GrabModeAsync, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return status == GrabSuccess;
    }

    std::unique_ptr<XServer> server;
    std::unique_ptr<X11SecureInput> probe;
};

#define START_OR_SKIP()                             \
    do {                                            \
        std::string why;                            \
        if (!startServer(why)) GTEST_SKIP() << why; \
    } while (false)

TEST_F(X11SecureInputTest, NobodyHoldingTheKeyboardIsNoSecureInputAndTheProbeLeavesItFree) {
    START_OR_SKIP();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(probe->isSecureEventInputEnabled());
        // A probe that kept its grab would make the next prompt's grab fail.
        EXPECT_TRUE(keyboardIsFree());
    }
}

TEST_F(X11SecureInputTest, APromptHoldingTheKeyboardIsSecureInputUntilItLetsGo) {
    START_OR_SKIP();
    ASSERT_FALSE(probe->isSecureEventInputEnabled());

    const pid_t grabber = startGrabber();
    EXPECT_TRUE(probe->isSecureEventInputEnabled());
    EXPECT_TRUE(probe->isSecureEventInputEnabled()) << "a second probe sees the same";
    EXPECT_FALSE(keyboardIsFree()) << "the prompt still holds the grab after the probes";

    const auto status = server->kill(grabber);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(probe->isSecureEventInputEnabled()) << server->output(grabber);
    EXPECT_TRUE(keyboardIsFree());

    // And again: the answer follows each prompt, it is not latched.
    const pid_t second = startGrabber();
    EXPECT_TRUE(probe->isSecureEventInputEnabled());
    server->kill(second);
    EXPECT_FALSE(probe->isSecureEventInputEnabled());
}

TEST_F(X11SecureInputTest, AGrabOfAnotherConnectionInThisProcessCounts) {
    START_OR_SKIP();
    Display* display = server->connection();
    ASSERT_EQ(XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync,
                            GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(display, False);
    EXPECT_TRUE(probe->isSecureEventInputEnabled());
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    EXPECT_FALSE(probe->isSecureEventInputEnabled());
}

TEST_F(X11SecureInputTest, GrabsOfTheSlaveKeyboardsAsTavixTakesThemDoNotCount) {
    START_OR_SKIP();
    Display* display = server->connection();
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    std::vector<int> keyboards;
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XISlaveKeyboard) keyboards.push_back(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
    ASSERT_FALSE(keyboards.empty());

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    XIEventMask mask{XIAllDevices, sizeof(bits), bits};
    for (int id : keyboards) {
        ASSERT_EQ(XIGrabDevice(display, id, DefaultRootWindow(display), CurrentTime, 0L,
                               XIGrabModeAsync, XIGrabModeAsync, False, &mask),
                  GrabSuccess)
            << "device " << id;
    }
    XSync(display, False);
    EXPECT_FALSE(probe->isSecureEventInputEnabled());
    for (int id : keyboards) XIUngrabDevice(display, id, CurrentTime);
    XSync(display, False);
}

TEST_F(X11SecureInputTest, DisabledProbingAnswersNoWithoutAsking) {
    START_OR_SKIP();
    const pid_t grabber = startGrabber();
    ASSERT_TRUE(probe->isSecureEventInputEnabled());
    X11SecureInput::setProbingEnabled(false);
    EXPECT_FALSE(X11SecureInput::isProbingEnabled());
    EXPECT_FALSE(probe->isSecureEventInputEnabled());
    X11SecureInput::setProbingEnabled(true);
    EXPECT_TRUE(probe->isSecureEventInputEnabled());
    server->kill(grabber);
}

TEST_F(X11SecureInputTest, KeysTypedWhileProbingReachTheFocusedWindow) {
    START_OR_SKIP();
    const XServer::Client client = server->startXlibClient();

    // Two threads probing back to back, as often as the server answers: the probe's grab is
    // taken and released many times while each key is typed.
    std::atomic<bool> stop{false};
    std::atomic<int> probes{0};
    std::atomic<int> secure{0};
    std::vector<std::thread> probing;
    for (int t = 0; t < 2; ++t) {
        probing.emplace_back([&] {
            while (!stop) {
                if (probe->isSecureEventInputEnabled()) ++secure;
                ++probes;
            }
        });
    }
    ASSERT_TRUE(waitFor([&] { return probes > 10; }, kWait));
    server->typeKeys("abc");
    const bool typed = server->waitForText(client, "abc", kWait);
    // Keys typed slowly, so several probes fall between each press and its release.
    server->typeKeys("xyz", 0.02);
    const bool typedSlowly = server->waitForText(client, "abcxyz", kWait);
    stop = true;
    for (auto& thread : probing) thread.join();

    EXPECT_TRUE(typed) << "the client shows \"" << server->text(client) << '"';
    EXPECT_TRUE(typedSlowly) << "the client shows \"" << server->text(client) << '"';
    EXPECT_EQ(secure, 0) << "the probes saw each other, or the typing, as a prompt";
    EXPECT_GT(probes, 20);
    EXPECT_TRUE(keyboardIsFree());
}

TEST_F(X11SecureInputTest, AServerThatWentAwayIsNoSecureInputLoggedOnce) {
    START_OR_SKIP();
    test::LogCapture logs;
    server.reset();
    // Xlib's own handling of a lost connection would end the process here.
    EXPECT_FALSE(probe->isSecureEventInputEnabled());
    EXPECT_FALSE(probe->isSecureEventInputEnabled()) << "reconnecting fails too";
    EXPECT_FALSE(probe->isSecureEventInputEnabled());
    const auto errors = [&] {
        int count = 0;
        for (const auto& message : logs.messages()) count += message.level == LogLevel::error;
        return count;
    };
    EXPECT_TRUE(waitFor([&] { return errors() >= 1; }, kWait));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(errors(), 1);
}

TEST(X11SecureInputOpen, AnUnreachableDisplayIsAnError) {
    std::string error;
    EXPECT_EQ(X11SecureInput::open(":4093", error), nullptr);
    EXPECT_NE(error.find(":4093"), std::string::npos) << error;
}

}  // namespace
}  // namespace tavix
