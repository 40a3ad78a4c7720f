// The keyboard path on a real X server, end to end: the tavix program runs on Xvfb with the
// layouts us,ru, the user types on the server's keyboard, and the test clients show what reached
// them. Also the tap service alone, for the watchdog that frees the keyboard from a stuck callback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/x11/X11Display.h"
#include "platform/x11/X11EventTaps.h"
#include "platform/x11/X11Injector.h"
#include "support/dispatch/Dispatch.h"
#include "tests/support/TestSupport.h"
#include "tests/x11/TavixUnderTest.h"
#include "tests/x11/X11Harness.h"

namespace tavix::test {
namespace {

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The screen saver announcing its lock on the test's session bus, as a desktop's does.
void announceScreenLock(bool active) {
    sd_bus* bus = nullptr;
    ASSERT_GE(sd_bus_open_user(&bus), 0) << "the X11 tests run with a session bus of their own";
    EXPECT_GE(sd_bus_emit_signal(bus, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                                 "ActiveChanged", "b", active ? 1 : 0),
              0);
    sd_bus_flush_close_unref(bus);
}

class X11KeyboardPath : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        server_ = XServer::start(why);
        if (!server_) GTEST_SKIP() << why;
    }

    pid_t startTavix() {
        tavix_ = tavix::test::startTavix(*server_, home_);
        return tavix_;
    }

    std::unique_ptr<XServer> server_;
    TempDir home_;
    pid_t tavix_ = 0;
};

// Each client with a Tavix of its own: a layout switched back within seconds of a correction
// is the user reverting it by hand, which another client's test must not look like.
class X11KeyboardPathPerClient : public X11KeyboardPath,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(X11KeyboardPathPerClient, WrongLayoutWordIsCorrectedAndTheLayoutSwitches) {
    XServer::Client client =
        GetParam() ? server_->startTerminalClient() : server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "привет ", 5)) << server_->text(client) << "\n"
                                                            << server_->output(tavix_);
    EXPECT_EQ(server_->currentGroup(), 1);
}

INSTANTIATE_TEST_SUITE_P(Clients, X11KeyboardPathPerClient, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "terminal" : "xlib");
                         });

// Another window and the first layout again right after a correction, and the next word typed
// there at once. Without a window manager the focus is polled every 0.2 s, and our own check of
// the switch to "ru" finds "us" (the user's): both notices come in the middle of that word, which
// may be left alone but never half converted.
TEST_F(X11KeyboardPath, AWordTypedRightAfterSwitchingWindowsIsNeverHalfConverted) {
    XServer::Client first = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(first, "привет ", 5)) << server_->text(first);
    XServer::Client second = server_->startXlibClient("second", "Second");
    server_->lockGroup(0);
    server_->typeKeys("ghbdtn ", 0.03);
    pause(1.0);
    const std::string text = server_->text(second);
    EXPECT_TRUE(text == "ghbdtn " || text == "привет ") << text << "\n" << server_->output(tavix_);
    EXPECT_EQ(server_->text(first), "привет ");
}

TEST_F(X11KeyboardPath, RightWordsAreLeftAloneAndKeysTypedDuringACorrectionComeAfterIt) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    server_->typeKeys("hello world ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "hello world ", 5)) << server_->text(client);
    EXPECT_EQ(server_->currentGroup(), 0);

    // 10 ms between keys: the next word's keys arrive while the correction is being typed.
    server_->typeKeys("ghbdtn vbh ", 0.01);
    EXPECT_TRUE(server_->waitForText(client, "hello world привет мир ", 5))
        << server_->text(client);
}

TEST_F(X11KeyboardPath, HeldKeyRepeatsAsOftenAsWithoutTavix) {
    XServer::Client client = server_->startXlibClient();
    auto holdA = [&] {
        server_->key(usKeyFor('a')->evdev, true);
        pause(1.5);
        server_->key(usKeyFor('a')->evdev, false);
        pause(0.3);
        const std::string text = server_->text(client);
        server_->typeKeys("\n");
        pause(0.2);
        return text.size() - text.rfind('\n') - 1;
    };
    server_->typeKeys("\n");
    const std::size_t without = holdA();
    ASSERT_GT(without, 5u) << "the server does not repeat held keys";
    ASSERT_NE(startTavix(), 0);
    server_->typeKeys("\n");
    pause(0.3);
    const std::size_t with = holdA();
    // Repeats come every 40 ms: a hold may end one repeat sooner or later.
    EXPECT_NEAR(double(with), double(without), 2.0);
}

// The listen-only click observer: a click in the middle of a word ends it, so the letters after
// the click are a word of their own ("tn", left alone) rather than the end of "ghbdtn".
TEST_F(X11KeyboardPath, AClickInsideAWordEndsTheWord) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    server_->typeKeys("ghbd", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "ghbd", 2)) << server_->text(client);
    server_->click(client);
    pause(0.2);
    server_->typeKeys("tn ", 0.03);
    pause(0.5);
    EXPECT_EQ(server_->text(client), "ghbdtn ");
}

TEST_F(X11KeyboardPath, WithoutADisplayTavixSaysSoAndEnds) {
    const pid_t tavix = server_->spawn({TAVIX_EXECUTABLE}, {"DISPLAY=:250"});
    const std::optional<int> status = server_->waitForExit(tavix, 10);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    EXPECT_NE(server_->output(tavix).find("cannot open the X11 display :250"), std::string::npos)
        << server_->output(tavix);
}

// While another client holds the keyboard (a password prompt), what is typed is nobody's business:
// no word is corrected and the layout stays.
TEST_F(X11KeyboardPath, NothingIsCorrectedWhileAnotherClientHoldsTheKeyboard) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    const pid_t grabber = server_->spawn({TAVIX_X11_GRABBER});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server_->output(grabber).find("grabbed") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pause(0.05);
    }
    ASSERT_NE(server_->output(grabber).find("grabbed"), std::string::npos);
    // Secure input is looked at every 2 s.
    pause(2.5);
    server_->typeKeys("ghbdtn ", 0.03);
    pause(1.0);
    EXPECT_EQ(server_->currentGroup(), 0);
    server_->kill(grabber);
    pause(2.5);
    server_->focus(client);
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "привет ", 5))
        << server_->text(client) << server_->output(tavix_);
}

// While the screen saver has the screen locked, what is typed (the unlock password) passes
// untouched and nothing is corrected; once unlocked, Tavix is back. With no sound server the
// correction's sound is simply not heard.
TEST_F(X11KeyboardPath, NothingIsCorrectedWhileTheScreenIsLocked) {
    std::filesystem::create_directories(home_ / "config/tavix");
    writeFile(home_ / "config/tavix/settings.json",
              R"({"autoSwitchEnabled": true, "playSwitchSound": true})");
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    announceScreenLock(true);
    pause(0.5);
    server_->typeKeys("ghbdtn ", 0.03);
    pause(1.0);
    EXPECT_EQ(server_->text(client), "ghbdtn ");
    EXPECT_EQ(server_->currentGroup(), 0);

    announceScreenLock(false);
    pause(0.5);
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "ghbdtn привет ", 5)) << server_->text(client) << "\n"
                                                                   << server_->output(tavix_);
    for (const std::string level : {" error: ", " warning: "}) {
        const std::string output = server_->output(tavix_);
        for (size_t at = output.find(level); at != std::string::npos;
             at = output.find(level, at + 1)) {
            std::string line = output.substr(at, output.find('\n', at) - at);
            for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(line.find("sound"), std::string::npos) << line;
        }
    }
}

// The chord goes on to the application (whose undo restores the text as typed); Tavix switches
// the layout back and learns the word.
TEST_F(X11KeyboardPath, ControlZAfterACorrectionSwitchesBackAndTeachesTheWord) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "привет ", 5)) << server_->text(client);
    server_->tap(evdev::kZ, {evdev::kLeftCtrl});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string settings;
    while (std::chrono::steady_clock::now() < deadline &&
           (server_->currentGroup() != 0 || settings.find("ghbdtn") == std::string::npos)) {
        pause(0.05);
        settings = readFile(home_ / "config/tavix/settings.json");
    }
    EXPECT_EQ(server_->currentGroup(), 0);
    EXPECT_NE(settings.find("\"noSwitchWords\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"ghbdtn\""), std::string::npos) << settings;
}

// Settings written while Tavix runs take effect at once, and Tavix's own saves (a learned word)
// keep them.
TEST_F(X11KeyboardPath, SettingsWrittenWhileRunningApplyAndSurviveItsSaves) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    auto defaultsWrite = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {TAVIX_EXECUTABLE, "defaults", "write"});
        const pid_t writer = server_->spawn(args, {"XDG_CONFIG_HOME=" + home_ / "config"});
        const std::optional<int> status = server_->waitForExit(writer, 10);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << server_->output(writer);
    };
    defaultsWrite({"autoSwitchEnabled", "-bool", "false"});
    defaultsWrite({"excludedApps", "-array", "org.example.editor"});
    pause(1.0);
    server_->typeKeys("ghbdtn ", 0.03);
    pause(1.0);
    EXPECT_EQ(server_->text(client), "ghbdtn ") << "correction turned off from outside";

    defaultsWrite({"autoSwitchEnabled", "-bool", "true"});
    pause(1.0);
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "ghbdtn привет ", 5)) << server_->text(client);
    // Ctrl-Z: Tavix learns the word and saves its settings.
    server_->tap(evdev::kZ, {evdev::kLeftCtrl});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string settings;
    while (std::chrono::steady_clock::now() < deadline &&
           settings.find("\"ghbdtn\"") == std::string::npos) {
        pause(0.05);
        settings = readFile(home_ / "config/tavix/settings.json");
    }
    EXPECT_NE(settings.find("\"ghbdtn\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("org.example.editor"), std::string::npos) << settings;
}

TEST_F(X11KeyboardPath, StoppedOrKilledTavixLeavesTheKeyboardWorking) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    ::kill(tavix_, SIGSTOP);
    // Keys typed before the grab is released went to the stopped process; within a second the
    // guardian has released it.
    pause(1.0);
    server_->typeKeys("abc", 0.0);
    EXPECT_TRUE(server_->waitForText(client, "abc", 0.5))
        << server_->text(client) << server_->output(tavix_);
    // Resumed, it lives on: it finds its tap gone and treats it as a tap the system disabled
    // (quarantine, then the breaker's cool-down before a new one); keys pass meanwhile.
    ::kill(tavix_, SIGCONT);
    pause(2.0);
    EXPECT_FALSE(server_->waitForExit(tavix_, 0).has_value()) << server_->output(tavix_);
    server_->typeKeys(" ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "abc ghbdtn ", 2)) << server_->text(client);
    EXPECT_NE(server_->output(tavix_).find("tap_quarantined"), std::string::npos)
        << server_->output(tavix_);
    server_->kill(tavix_, SIGKILL, 0);

    ASSERT_NE(startTavix(), 0);
    server_->kill(tavix_, SIGKILL, 0);
    pause(1.0);
    server_->typeKeys("d", 0.0);
    EXPECT_TRUE(server_->waitForText(client, "abc ghbdtn d", 0.5)) << server_->text(client);
}

TEST_F(X11KeyboardPath, ASecondTavixQuitsAndSigtermEndsTheFirstAsQuitDoes) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    const pid_t second = server_->spawn({TAVIX_EXECUTABLE},
                                        {"XDG_CONFIG_HOME=" + home_ / "config",
                                         "XDG_STATE_HOME=" + home_ / "state", "TAVIX_TEST_RUN="});
    const std::optional<int> status = server_->waitForExit(second, 20);
    ASSERT_TRUE(status.has_value()) << server_->output(second);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(server_->output(second).find("Tavix: another instance is already running (pid " +
                                           std::to_string(tavix_) + ") — terminating this one"),
              std::string::npos)
        << server_->output(second);
    // The first one goes on correcting.
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "привет ", 5)) << server_->text(client);

    const std::optional<int> ended = server_->kill(tavix_, SIGTERM, 5);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << server_->output(tavix_);
    const std::string incidents = readFile(home_ / "state/tavix/incidents.jsonl");
    EXPECT_NE(incidents.find(R"("kind":"app_terminate")"), std::string::npos) << incidents;
    EXPECT_NE(incidents.find(R"("reason":"quit")"), std::string::npos) << incidents;
    // The keys arrive, on the layout the correction left selected.
    server_->typeKeys("abc", 0.0);
    EXPECT_TRUE(server_->waitForText(client, "привет фис", 1)) << server_->text(client);
    // With the first one gone, a new one starts.
    EXPECT_NE(startTavix(), 0);
}

// Automatic correction off: the word stays until the user presses Pause, which retypes it in
// the next layout and selects that layout.
TEST_F(X11KeyboardPath, PauseConvertsTheWordJustTyped) {
    XServer::Client client = server_->startXlibClient();
    std::filesystem::create_directories(home_ / "config/tavix");
    writeFile(home_ / "config/tavix/settings.json", R"({"autoSwitchEnabled": false})");
    ASSERT_NE(startTavix(), 0);
    server_->typeKeys("ghbdtn ", 0.03);
    ASSERT_TRUE(server_->waitForText(client, "ghbdtn ", 3)) << server_->text(client);
    pause(0.3);
    server_->tap(119);  // Pause
    EXPECT_TRUE(server_->waitForText(client, "привет ", 5)) << server_->text(client) << "\n"
                                                            << server_->output(tavix_);
    EXPECT_EQ(server_->currentGroup(), 1);
}

TEST_F(X11KeyboardPath, PanicChordReleasesTheKeyboardAndPausesTavix) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    server_->key(evdev::kBackSpace, true);
    server_->key(evdev::kReturn, true);
    server_->key(evdev::kEscape, true);
    server_->key(evdev::kEscape, false);
    server_->key(evdev::kReturn, false);
    server_->key(evdev::kBackSpace, false);
    pause(0.3);
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "\nghbdtn ", 3)) << server_->text(client);
    EXPECT_NE(server_->output(tavix_).find("keyboard was released"), std::string::npos)
        << server_->output(tavix_);
}

TEST_F(X11KeyboardPath, KeyboardMovedToAnotherMasterIsStillCorrected) {
    XServer::Client client = server_->startXlibClient();
    ASSERT_NE(startTavix(), 0);
    pid_t create = server_->spawn({"xinput", "create-master", "Second"});
    server_->waitForExit(create, 5);
    pid_t reattach = server_->spawn({"xinput", "reattach", "Xvfb keyboard", "Second keyboard"});
    server_->waitForExit(reattach, 5);
    pause(0.3);
    server_->focus(client);
    server_->typeKeys("ghbdtn ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "привет ", 5)) << server_->text(client) << "\n"
                                                            << server_->output(tavix_);
}

// A Shift held when Tavix grabs the keyboard: the grab waits for it to come up, so its release is
// not lost to the grab and Shift does not stay down.
TEST_F(X11KeyboardPath, AModifierHeldWhileTavixStartsDoesNotStick) {
    XServer::Client client = server_->startXlibClient();
    server_->key(evdev::kLeftShift, true);
    ASSERT_NE(startTavix(), 0);
    server_->key(evdev::kLeftShift, false);
    pause(0.3);
    server_->typeKeys("ab ", 0.03);
    EXPECT_TRUE(server_->waitForText(client, "ab ", 3)) << server_->text(client);
}

// Typed text: through the selected layout where it has the character, else a spare key bound for
// a moment (Cyrillic while "us" is selected, a dash no layout has).
TEST_F(X11KeyboardPath, TextIsTypedWhateverLayoutHasItsCharacters) {
    std::unique_ptr<Dispatch> dispatch = makeRealDispatch();
    std::string error;
    X11Injector injector(*dispatch, X11Display::open(server_->display(), error));
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "Xlib client");
        XServer::Client client =
            terminal ? server_->startTerminalClient() : server_->startXlibClient();
        Event text;
        text.type = EventType::keyDown;
        text.unicodeText = u"Hi, мир — ok";
        injector.post(text);
        EXPECT_TRUE(server_->waitForText(client, "Hi, мир — ok", 3)) << server_->text(client);
        EXPECT_EQ(server_->currentGroup(), 0);
    }
}

// The tap service on its own: a callback stuck past the time-out.
TEST_F(X11KeyboardPath, StuckCallbackReleasesTheKeyboardAndTheTapHearsOfIt) {
    XServer::Client client = server_->startXlibClient();
    std::unique_ptr<Dispatch> dispatch = makeRealDispatch();
    std::string error;
    auto injector =
        std::make_unique<X11Injector>(*dispatch, X11Display::open(server_->display(), error));
    X11EventTaps::Options options;
    options.tapTimeout = 0.3;
    auto taps = X11EventTaps::create(*dispatch, *injector, server_->display(), options);
    std::shared_ptr<RunLoop> loop =
        dispatch->startThread("com.tavix.event-tap", QualityOfService::userInteractive);

    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    bool timedOut = false;
    int keys = 0;
    auto tap = taps->createTap(
        TapPlacement::headInsert, TapOptions::defaultTap,
        eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp),
        [&](EventType type, const Event& event) -> std::optional<Event> {
            std::unique_lock guard(lock);
            if (type == EventType::tapDisabledByTimeout) {
                timedOut = true;
                return std::nullopt;
            }
            if (keys++ == 0)
                released.wait_for(guard, std::chrono::seconds(5), [&] { return release; });
            return event;
        },
        *loop);
    ASSERT_NE(tap, nullptr) << taps->lastError();
    tap->setEnabled(true);
    pause(0.2);

    server_->typeKeys("abc", 0.0);
    // The first key is stuck in the callback: within the limit it and the rest reach the client.
    EXPECT_TRUE(server_->waitForText(client, "abc", 1.5)) << server_->text(client);
    EXPECT_FALSE(tap->isEnabled());
    {
        std::lock_guard guard(lock);
        release = true;
    }
    released.notify_all();
    pause(0.2);
    {
        std::lock_guard guard(lock);
        EXPECT_TRUE(timedOut);
    }
    // Nothing doubled when the stuck callback finally answered.
    EXPECT_EQ(server_->text(client), "abc");

    tap->invalidate();
    tap.reset();
    loop->stop();
    dispatch->joinThread(*loop);
}

}  // namespace
}  // namespace tavix::test
