// The keyboard path on a real X server, end to end: the tavix program runs on Xvfb with the
// layouts us,ru, the user types on the server's keyboard, and the test clients show what reached
// them. Also the tap service alone, for the watchdog that frees the keyboard from a stuck callback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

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
#include "tests/x11/X11Harness.h"

namespace tavix::test {
namespace {

void pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class X11KeyboardPath : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        server_ = XServer::start(why);
        if (!server_) GTEST_SKIP() << why;
    }

    // Starts tavix on the server, with its settings and records in a directory of the test.
    pid_t startTavix() {
        // Correction is on (a new user turns it on in the welcome window).
        std::filesystem::create_directories(home_ / "config/tavix");
        writeFile(home_ / "config/tavix/settings.json", R"({"autoSwitchEnabled": true})");
        tavix_ = server_->spawn({TAVIX_EXECUTABLE}, {"XDG_CONFIG_HOME=" + home_ / "config",
                                                     "XDG_STATE_HOME=" + home_ / "state",
                                                     "TAVIX_TEST_RUN=", "TAVIX_DEBUG=1"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Ready when the layouts' profiles are loaded and the grab is in place.
        while (server_->output(tavix_).find("pipeline ready") == std::string::npos) {
            if (server_->waitForExit(tavix_, 0) || std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "tavix did not start:\n" << server_->output(tavix_);
                return 0;
            }
            pause(0.05);
        }
        // The grab is asked for before the line is printed; give the server a moment.
        pause(0.2);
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
    ::kill(tavix_, SIGCONT);
    server_->kill(tavix_, SIGKILL, 0);

    ASSERT_NE(startTavix(), 0);
    server_->kill(tavix_, SIGKILL, 0);
    pause(1.0);
    server_->typeKeys("d", 0.0);
    EXPECT_TRUE(server_->waitForText(client, "abcd", 0.5)) << server_->text(client);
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
