// The harness itself: the keys it presses come from the keyboard device a tap sees as the user's
// and reach every test client as the selected layout's characters, the toolkit clients report
// their caret in characters, and nothing it started outlives it.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/x11/X11Harness.h"

// clang-format off
#include <gtest/gtest.h>
// After gtest: Xlib's None macro breaks gtest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
// clang-format on

namespace tavix::test {
namespace {

constexpr double kWait = 5.0;

#define START_X_SERVER_OR_SKIP(server) \
    std::string why;                   \
    auto server = XServer::start(why); \
    if (!server) GTEST_SKIP() << why;

// Gone, or a zombie waiting for a reaper that is not the harness (an orphan's is init).
bool processGone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'Z';
}

void waitForOutput(const XServer& server, pid_t pid) {
    for (int i = 0; i < 500 && server.output(pid).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(UsKeyTable, ShiftedAndPlainCharactersShareTheirKey) {
    EXPECT_EQ(usKeyFor('a')->evdev, 30u);
    EXPECT_FALSE(usKeyFor('a')->shift);
    EXPECT_EQ(usKeyFor('A')->evdev, 30u);
    EXPECT_TRUE(usKeyFor('A')->shift);
    EXPECT_EQ(usKeyFor('1')->evdev, 2u);
    EXPECT_EQ(usKeyFor('!')->evdev, 2u);
    EXPECT_EQ(usKeyFor('0')->evdev, 11u);
    EXPECT_EQ(usKeyFor('`')->evdev, 41u);
    EXPECT_EQ(usKeyFor('|')->evdev, 43u);
    EXPECT_TRUE(usKeyFor('|')->shift);
    EXPECT_EQ(usKeyFor('/')->evdev, 53u);
    EXPECT_EQ(usKeyFor('z')->evdev, 44u);
    EXPECT_EQ(usKeyFor('m')->evdev, 50u);
    EXPECT_EQ(usKeyFor(' ')->evdev, 57u);
    EXPECT_EQ(usKeyFor('\n')->evdev, 28u);
    EXPECT_FALSE(usKeyFor('\x01'));
    EXPECT_FALSE(usKeyFor('\0'));
}

enum class ClientKind { Xlib, Terminal, Qt, Gtk };

std::string clientName(ClientKind kind) {
    switch (kind) {
        case ClientKind::Xlib:
            return "Xlib";
        case ClientKind::Terminal:
            return "Terminal";
        case ClientKind::Qt:
            return "Qt";
        case ClientKind::Gtk:
            return "Gtk";
    }
    return "Unknown";
}

std::string testName(const ::testing::TestParamInfo<ClientKind>& info) {
    return clientName(info.param);
}

void PrintTo(ClientKind kind, std::ostream* out) {
    *out << clientName(kind);
}

XServer::Client startClient(XServer& server, ClientKind kind,
                            const ToolkitClientOptions& options = {}) {
    switch (kind) {
        case ClientKind::Xlib:
            return server.startXlibClient();
        case ClientKind::Terminal:
            return server.startTerminalClient();
        case ClientKind::Qt:
            return server.startQtClient(options);
        case ClientKind::Gtk:
            return server.startGtkClient(options);
    }
    throw std::invalid_argument("unknown client kind");
}

class HarnessClientTest : public ::testing::TestWithParam<ClientKind> {
protected:
    XServer::Client start(XServer& server) { return startClient(server, GetParam()); }
    // The toolkits' text fields hold one line: Return adds nothing there.
    bool multiline() const {
        return GetParam() == ClientKind::Xlib || GetParam() == ClientKind::Terminal;
    }
};

TEST_P(HarnessClientTest, TypesAsciiWithShiftAndBackspace) {
    START_X_SERVER_OR_SKIP(server);
    const auto client = start(*server);
    EXPECT_EQ(server->text(client), "");
    server->typeKeys("Hello, World! [x_y] \"q\"?");
    EXPECT_TRUE(server->waitForText(client, "Hello, World! [x_y] \"q\"?", kWait))
        << server->text(client);
    server->tap(evdev::kBackSpace);
    server->tap(evdev::kBackSpace);
    server->typeKeys("\n1");
    const std::string expected =
        multiline() ? "Hello, World! [x_y] \"q\n1" : "Hello, World! [x_y] \"q1";
    EXPECT_TRUE(server->waitForText(client, expected, kWait)) << server->text(client);
}

TEST_P(HarnessClientTest, TheLockedGroupTypesCyrillicAndBackspaceErasesWholeLetters) {
    START_X_SERVER_OR_SKIP(server);
    const auto client = start(*server);
    EXPECT_EQ(server->currentGroup(), 0);
    server->lockGroup(1);
    EXPECT_EQ(server->currentGroup(), 1);
    server->typeKeys("ghbdtn ");
    EXPECT_TRUE(server->waitForText(client, "привет ", kWait)) << server->text(client);
    server->tap(evdev::kBackSpace);
    server->tap(evdev::kBackSpace);
    server->typeKeys("N");  // Shift in the Russian layout: a capital letter
    EXPECT_TRUE(server->waitForText(client, "привеТ", kWait)) << server->text(client);
    server->lockGroup(0);
    server->typeKeys("ok");
    EXPECT_TRUE(server->waitForText(client, "привеТok", kWait)) << server->text(client);
}

INSTANTIATE_TEST_SUITE_P(Clients, HarnessClientTest,
                         ::testing::Values(ClientKind::Xlib, ClientKind::Terminal, ClientKind::Qt,
                                           ClientKind::Gtk),
                         testName);

class HarnessToolkitClientTest : public ::testing::TestWithParam<ClientKind> {};

// The caret counts characters: "ё" is two bytes, "😀" four bytes and two UTF-16 units (Qt's own
// unit), each one character.
TEST_P(HarnessToolkitClientTest, TheCaretFollowsTheInitialTextAndTheKeysInCharacters) {
    START_X_SERVER_OR_SKIP(server);
    ToolkitClientOptions options;
    options.text = "ёж 😀 x";
    const auto client = startClient(*server, GetParam(), options);
    EXPECT_EQ(server->text(client), "ёж 😀 x");
    EXPECT_EQ(server->caret(client), 6);
    server->typeKeys("a");
    EXPECT_TRUE(server->waitForTextAndCaret(client, "ёж 😀 xa", 7, kWait))
        << server->text(client) << " caret " << server->caret(client).value_or(-1);
    server->tap(evdev::kLeft);
    server->tap(evdev::kLeft);
    server->tap(evdev::kLeft);
    EXPECT_TRUE(server->waitForTextAndCaret(client, "ёж 😀 xa", 4, kWait))
        << "caret " << server->caret(client).value_or(-1);
    server->typeKeys("b");
    EXPECT_TRUE(server->waitForTextAndCaret(client, "ёж 😀b xa", 5, kWait))
        << server->text(client) << " caret " << server->caret(client).value_or(-1);
}

TEST_P(HarnessToolkitClientTest, APasswordFieldReportsTheKeysAsTypedUnderItsOwnClass) {
    START_X_SERVER_OR_SKIP(server);
    ToolkitClientOptions options;
    options.password = true;
    options.className = "PinEntry";
    const auto client = startClient(*server, GetParam(), options);
    server->typeKeys("Pa55 w");
    EXPECT_TRUE(server->waitForTextAndCaret(client, "Pa55 w", 6, kWait)) << server->text(client);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(server->connection(), client.window, &hint));
    EXPECT_STREQ(hint.res_class, "PinEntry");
    EXPECT_STREQ(hint.res_name,
                 GetParam() == ClientKind::Qt ? "tavix-x11-test-qt" : "tavix-x11-test-gtk");
    XFree(hint.res_name);
    XFree(hint.res_class);
}

INSTANTIATE_TEST_SUITE_P(Clients, HarnessToolkitClientTest,
                         ::testing::Values(ClientKind::Qt, ClientKind::Gtk), testName);

TEST(HarnessFocus, KeysGoToTheFocusedClientOnly) {
    START_X_SERVER_OR_SKIP(server);
    const auto editor = server->startXlibClient("editor", "Editor");
    const auto terminal = server->startTerminalClient();  // started last: focused
    server->typeKeys("ls");
    server->focus(editor);
    server->typeKeys("doc");
    EXPECT_TRUE(server->waitForText(terminal, "ls", kWait)) << server->text(terminal);
    EXPECT_TRUE(server->waitForText(editor, "doc", kWait)) << server->text(editor);
}

// A tap that grabs the physical keyboards must see the harness's keys as the user's: they come
// from the "Xvfb keyboard" device, not from the XTEST device Tavix posts through.
TEST(HarnessKeyboard, KeysComeFromTheXvfbKeyboardDevice) {
    START_X_SERVER_OR_SKIP(server);
    Display* watcher = XOpenDisplay(server->display().c_str());
    ASSERT_TRUE(watcher);
    int opcode = 0, event = 0, error = 0;
    ASSERT_TRUE(XQueryExtension(watcher, "XInputExtension", &opcode, &event, &error));
    int major = 2, minor = 2;
    ASSERT_EQ(XIQueryVersion(watcher, &major, &minor), Success);

    int xvfbKeyboard = -1;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(watcher, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (std::string(devices[i].name) == "Xvfb keyboard") xvfbKeyboard = devices[i].deviceid;
    }
    XIFreeDeviceInfo(devices);
    ASSERT_GE(xvfbKeyboard, 0);

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    XISelectEvents(watcher, DefaultRootWindow(watcher), &mask, 1);
    XSync(watcher, False);

    server->tap(evdev::kZ);
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        while (XPending(watcher)) {
            XEvent xevent;
            XNextEvent(watcher, &xevent);
            XGenericEventCookie* cookie = &xevent.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode ||
                !XGetEventData(watcher, cookie)) {
                continue;
            }
            const auto* raw = static_cast<XIRawEvent*>(cookie->data);
            if (raw->evtype == XI_RawKeyPress && raw->detail == static_cast<int>(evdev::kZ + 8)) {
                EXPECT_EQ(raw->sourceid, xvfbKeyboard);
                seen = true;
            }
            XFreeEventData(watcher, cookie);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(seen);
    XCloseDisplay(watcher);
}

TEST(HarnessProcesses, EndsEverythingItStartedEvenWhatIgnoresSigterm) {
    std::string display;
    pid_t xlibClient = 0, terminal = 0, sleeper = 0, ignoresTerm = 0, backgroundJob = 0;
    {
        START_X_SERVER_OR_SKIP(server);
        display = server->display();
        xlibClient = server->startXlibClient().pid;
        terminal = server->startTerminalClient().pid;
        sleeper = server->spawn({"sleep", "600"});
        // One that ignores SIGTERM: the harness must not wait for it forever.
        ignoresTerm = server->spawn({"sh", "-c", "trap '' TERM; echo started; exec sleep 600"});
        const auto status = server->kill(sleeper);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
        EXPECT_FALSE(server->kill(sleeper)) << "a reaped process is no longer the harness's";
        waitForOutput(*server, ignoresTerm);
        EXPECT_EQ(server->output(ignoresTerm), "started\n");
        // A shell's background job is not the shell: it must go with it all the same.
        const pid_t shell = server->spawn({"sh", "-c", "sleep 600 & echo $!; wait"});
        waitForOutput(*server, shell);
        backgroundJob = std::stoi(server->output(shell));
        EXPECT_FALSE(processGone(backgroundJob));
    }
    for (pid_t pid : {xlibClient, terminal, sleeper, ignoresTerm, backgroundJob}) {
        EXPECT_TRUE(processGone(pid)) << pid;
    }
    EXPECT_EQ(XOpenDisplay(display.c_str()), nullptr) << "the server still runs on " << display;
}

// Only a missing Xvfb skips: a server that does not come up as asked fails the test.
TEST(HarnessStart, AnUnknownLayoutFailsRatherThanSkips) {
    START_X_SERVER_OR_SKIP(server);
    EXPECT_THROW(XServer::start(why, "us,no-such-layout"), std::runtime_error);
}

TEST(HarnessProcesses, AProgramThatExitsByItselfIsReapedWithItsStatus) {
    START_X_SERVER_OR_SKIP(server);
    const pid_t pid =
        server->spawn({"sh", "-c", "echo \"on $DISPLAY $EXTRA\"; exit 3"}, {"EXTRA=yes"});
    const auto status = server->waitForExit(pid, kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3);
    EXPECT_EQ(server->output(pid), "on " + server->display() + " yes\n");
}

}  // namespace
}  // namespace tavix::test
