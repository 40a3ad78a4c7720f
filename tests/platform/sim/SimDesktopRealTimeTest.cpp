// The simulated desktop on real threads: taps on a tap thread of their own, the window server on
// its queue, workers on the global queues, the test on the main thread. These tests also run
// under ThreadSanitizer, so they touch the desktop from several threads at once on purpose.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/sim/SimDesktopFixture.h"

namespace tavix {
namespace {

class RealTimeDesktopTest : public ::testing::Test {
protected:
    SimScene scene{true};
    SimDesktop& desktop = scene.desktop;
    SimTextField& field = *scene.field;
    RunLoop& tapLoop = *scene.tapLoop;
};

TEST_F(RealTimeDesktopTest, KeysReachTheFieldThroughATapOnItsOwnThread) {
    struct Case {
        const char* name;
        const char* layout;
        const char* keysAsOnUs;
        std::function<std::optional<Event>(Event)> decide;
        const char* expected;
    };
    const Case cases[] = {
        {"passes", "us", "hello", [](Event e) -> std::optional<Event> { return e; }, "hello"},
        {"passes on ru", "ru", "ghbdtn", [](Event e) -> std::optional<Event> { return e; },
         "привет"},
        {"swallows g", "us", "ghbdtn g",
         [](Event e) -> std::optional<Event> {
             if (e.keyCode == KeyCode::g) return std::nullopt;
             return e;
         },
         "hbdtn "},
        {"changes a to b", "us", "banana",
         [](Event e) -> std::optional<Event> {
             if (e.keyCode == KeyCode::a) e.keyCode = 11;
             return e;
         },
         "bbnbnb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field.setText("");
        ASSERT_TRUE(desktop.inputSources().selectByHand(c.layout));
        std::atomic<int> offThread = 0;
        auto tap = desktop.events().createTap(
            TapPlacement::headInsert, TapOptions::defaultTap, kKeyMask,
            [&](EventType, const Event& event) -> std::optional<Event> {
                if (!tapLoop.isCurrent() || desktop.dispatch().isMainThread()) ++offThread;
                return c.decide(event);
            },
            tapLoop);

        ASSERT_TRUE(desktop.typeText(c.keysAsOnUs, "us"));

        EXPECT_EQ(field.text(), c.expected);
        EXPECT_EQ(offThread, 0);
        tap->invalidate();
    }
}

// The person keeps typing while the tap thread is slow or switched off; the tap is told why on
// its own thread, and switched on again from the test's thread it swallows again.
TEST_F(RealTimeDesktopTest, DisabledTapGetsItsNoticeAndKeysGoOn) {
    struct Case {
        const char* name;
        bool slowFirstCallback;  // else the system disables the tap for user input
        EventType notice;
    };
    const Case cases[] = {
        {"time-out", true, EventType::tapDisabledByTimeout},
        {"user input", false, EventType::tapDisabledByUserInput},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        field.setText("");
        desktop.events().setTapTimeout(0.1);
        std::mutex mutex;
        std::vector<EventType> notices;
        std::atomic<int> keyCalls = 0;
        std::atomic<bool> noticeOffThread = false;
        auto tap = desktop.events().createTap(
            TapPlacement::headInsert, TapOptions::defaultTap, eventMaskBit(EventType::keyDown),
            [&](EventType type, const Event&) -> std::optional<Event> {
                if (type != EventType::keyDown) {
                    if (!tapLoop.isCurrent()) noticeOffThread = true;
                    std::lock_guard guard(mutex);
                    notices.push_back(type);
                    return std::nullopt;
                }
                if (keyCalls++ == 0 && c.slowFirstCallback) {
                    desktop.dispatch().clock().sleepFor(0.4);
                }
                return std::nullopt;  // swallow every key
            },
            tapLoop);
        if (!c.slowFirstCallback) desktop.events().disableTapsByUserInput();

        ASSERT_TRUE(desktop.typeText("abc", "us"));

        EXPECT_EQ(field.text(), "abc");
        EXPECT_FALSE(tap->isEnabled());
        {
            std::lock_guard guard(mutex);
            EXPECT_EQ(notices, std::vector<EventType>{c.notice});
        }
        EXPECT_FALSE(noticeOffThread);
        desktop.events().setTapTimeout(1.0);  // a loaded machine must not time the tap out again
        tap->setEnabled(true);
        ASSERT_TRUE(desktop.typeText("d", "us"));
        EXPECT_EQ(field.text(), "abc");
        tap->invalidate();
    }
}

// settle() waits for work on any thread, keeps the main queue running meanwhile, leaves delayed
// blocks for later and gives up at its limit.
TEST_F(RealTimeDesktopTest, SettleReturnsOnceTheDesktopIsQuiet) {
    Dispatch& dispatch = desktop.dispatch();
    auto source = desktop.events().createPrivateEventSource();
    auto typeX = [&] {
        desktop.events().post(source->makeUnicodeEvent(u"x", true), TapLocation::session);
    };

    // A worker on a global queue hands over to the main queue, which posts an event.
    field.setText("");
    dispatch.globalQueue(QualityOfService::userInitiated).async([&] {
        dispatch.clock().sleepFor(0.05);
        dispatch.mainQueue().async(typeX);
    });
    EXPECT_TRUE(desktop.settle());
    EXPECT_EQ(field.text(), "x");

    // A tap hops to the main queue and waits for it, as the system does.
    field.setText("");
    std::atomic<bool> hopAnswered = false;
    auto hopping = desktop.events().createTap(
        TapPlacement::headInsert, TapOptions::defaultTap, eventMaskBit(EventType::keyDown),
        [&](EventType, const Event& event) -> std::optional<Event> {
            auto done = dispatch.makeSemaphore();
            dispatch.mainQueue().async([&] { done->signal(); });
            hopAnswered = done->wait(0.3);
            return event;
        },
        tapLoop);
    desktop.pressKeyNoWait(KeyCode::a);
    EXPECT_TRUE(desktop.settle());
    EXPECT_TRUE(hopAnswered);
    EXPECT_EQ(field.text(), "a");
    hopping->invalidate();

    // A delayed block is not work yet: settle returns before it, wait() runs it.
    field.setText("");
    auto later = dispatch.mainQueue().asyncAfter(0.3, typeX);
    const double start = desktop.now();
    EXPECT_TRUE(desktop.settle());
    EXPECT_LT(desktop.now() - start, 0.25);
    EXPECT_EQ(field.text(), "");
    desktop.wait(0.35);
    EXPECT_TRUE(desktop.settle());
    EXPECT_EQ(field.text(), "x");

    // Work that outlasts the limit: false at the limit, not a hang.
    std::atomic<bool> release = false;
    dispatch.globalQueue(QualityOfService::utility).async([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const double before = desktop.now();
    EXPECT_FALSE(desktop.settleWithin(0.1));
    EXPECT_GE(desktop.now() - before, 0.1);
    EXPECT_LT(desktop.now() - before, 2.0);
    release = true;
    EXPECT_TRUE(desktop.settle());
}

// The test's thread and a worker read a field while the window server types into it; keys are
// posted faster than the desktop settles, and every one arrives, in order.
TEST_F(RealTimeDesktopTest, FieldIsReadFromOtherThreadsWhileKeysPourIn) {
    constexpr int kKeys = 400;
    std::atomic<int> passed = 0;
    auto tap = desktop.events().createTap(
        TapPlacement::headInsert, TapOptions::defaultTap, kKeyMask,
        [&](EventType type, const Event& event) -> std::optional<Event> {
            if (type == EventType::keyDown) ++passed;
            return event;
        },
        tapLoop);
    std::atomic<bool> typing = true;
    std::atomic<int> workerReads = 0;
    std::atomic<bool> workerSawOther = false;
    desktop.dispatch().globalQueue(QualityOfService::userInitiated).async([&] {
        while (typing) {
            AXStatus status = AXStatus::failure;
            auto element = desktop.textAccess().focusedElement(field.pid(), 0.1, status);
            int64_t count = 0;
            std::u16string text;
            if (element && element->numberOfCharacters(count) == AXStatus::success &&
                element->stringForRange({0, count}, text) == AXStatus::success) {
                if (text.find_first_not_of(u"ab") != std::u16string::npos) workerSawOther = true;
                ++workerReads;
            }
        }
    });

    std::size_t lastLength = 0;
    bool shrank = false;
    for (int i = 0; i < kKeys; ++i) {
        desktop.pressKeyNoWait(i % 2 ? uint16_t{11} : KeyCode::a);  // a, b, a, b …
        const std::size_t length = field.text().size();
        shrank = shrank || length < lastLength;
        lastLength = length;
    }
    // The reader keeps the world busy, so wait for the text before settling.
    const double deadline = desktop.now() + 30;
    while (field.text().size() < kKeys && desktop.now() < deadline) desktop.wait(0.005);
    typing = false;
    ASSERT_TRUE(desktop.settle());

    std::string expected;
    for (int i = 0; i < kKeys; ++i) expected += i % 2 ? 'b' : 'a';
    EXPECT_EQ(field.text(), expected);
    EXPECT_EQ(passed, kKeys);
    EXPECT_FALSE(shrank);
    EXPECT_GT(workerReads, 0);
    EXPECT_FALSE(workerSawOther);
    tap->invalidate();
}

// A health queue switches the tap off and on while keys pour in: no key is lost on the way,
// each is either swallowed by the tap or reaches the field; once the tap is invalidated from
// that queue, its callback is called no more.
TEST_F(RealTimeDesktopTest, TapIsSwitchedFromAnotherThreadWhileKeysFlow) {
    constexpr int kKeys = 300;
    std::atomic<int> swallowed = 0;
    std::atomic<int> calls = 0;
    auto tap = desktop.events().createTap(
        TapPlacement::headInsert, TapOptions::defaultTap, eventMaskBit(EventType::keyDown),
        [&](EventType type, const Event&) -> std::optional<Event> {
            ++calls;
            if (type == EventType::keyDown) ++swallowed;
            return std::nullopt;
        },
        tapLoop);
    auto health =
        desktop.dispatch().makeSerialQueue("com.tavix.test.health", QualityOfService::utility);
    std::atomic<bool> typing = true;
    std::atomic<int> toggles = 0;
    std::function<void()> toggle = [&] {
        if (!typing) return;
        tap->setEnabled(!tap->isEnabled());
        ++toggles;
        health->async(toggle);
    };
    health->async(toggle);

    for (int i = 0; i < kKeys; ++i) desktop.pressKeyNoWait(KeyCode::a);
    const double deadline = desktop.now() + 30;
    auto arrived = [&] { return static_cast<int>(field.text().size()) + swallowed; };
    while (arrived() < kKeys && desktop.now() < deadline) desktop.wait(0.005);
    typing = false;
    ASSERT_TRUE(desktop.settle());
    EXPECT_EQ(arrived(), kKeys);
    EXPECT_GT(toggles, 0);

    health->sync([&] { tap->invalidate(); });
    ASSERT_TRUE(desktop.settle());
    const int callsBefore = calls;
    ASSERT_TRUE(desktop.typeText("bb", "us"));
    EXPECT_EQ(calls, callsBefore);
    EXPECT_FALSE(tap->isValid());
}

// A correction the way the system makes one, spread over the threads: the tap holds the keys
// from a space on; a worker on a global queue asks for secure input and the frontmost
// application, rewrites the word through the accessibility port and hops to the main queue to
// select the layout; then the tap thread replays the held keys past the taps. The HID monitor
// sees every key, held or not.
TEST_F(RealTimeDesktopTest, ACorrectionRunsAcrossTheThreads) {
    Dispatch& dispatch = desktop.dispatch();
    desktop.secureInput().setQueryDelay(0.01);
    std::atomic<int> hidKeyDowns = 0;
    ASSERT_TRUE(desktop.hid().start(tapLoop, [&](uint32_t, bool pressed) {
        if (pressed) ++hidKeyDowns;
    }));
    int selectedNotices = 0;  // main thread only
    auto subscription = desktop.inputSources().onSelectedSourceChanged([&] { ++selectedNotices; });
    auto source = desktop.events().createPrivateEventSource();

    std::vector<Event> held;  // tap thread only
    bool holding = false;     // tap thread only
    std::atomic<bool> secure = true;
    std::atomic<bool> rewritten = false;
    std::atomic<bool> mainAnswered = false;
    auto replay = [&] {
        for (const Event& event : held) {
            desktop.events().post(
                source->makeKeyEvent(event.keyCode, event.type == EventType::keyDown, event.flags),
                TapLocation::annotatedSession);
        }
        held.clear();
        holding = false;
    };
    auto worker = [&] {
        secure = desktop.secureInput().isSecureEventInputEnabled();
        auto app = desktop.workspace().frontmostApplication();
        AXStatus status = AXStatus::failure;
        auto element = desktop.textAccess().focusedElement(app ? app->pid : 0, 0.5, status);
        int64_t count = 0;
        // The keys before the space may still be on their way to the field.
        for (int i = 0; element && i < 1000; ++i) {
            if (element->numberOfCharacters(count) == AXStatus::success && count >= 6) break;
            dispatch.clock().sleepFor(0.001);
        }
        rewritten = element && element->setSelectedRange({0, 6}) == AXStatus::success &&
                    element->setSelectedText(u"привет") == AXStatus::success;
        std::shared_ptr<Semaphore> selected = dispatch.makeSemaphore();
        dispatch.mainQueue().async([&, selected] {
            desktop.inputSources().select(desktop.inputSources().find("ru"));
            selected->signal();
        });
        mainAnswered = selected->wait(0.3);
        tapLoop.perform(replay);
    };
    auto tap = desktop.events().createTap(
        TapPlacement::headInsert, TapOptions::defaultTap, kKeyMask,
        [&](EventType type, const Event& event) -> std::optional<Event> {
            if (event.sourceStateID != kHidSystemStateID) return event;
            if (holding) {
                held.push_back(event);
                return std::nullopt;
            }
            if (type == EventType::keyDown && event.keyCode == KeyCode::space) {
                holding = true;
                held.push_back(event);
                dispatch.globalQueue(QualityOfService::userInitiated).async(worker);
                return std::nullopt;
            }
            return event;
        },
        tapLoop);

    ASSERT_TRUE(desktop.typeTextNoWait("ghbdtn world", "us"));
    ASSERT_TRUE(desktop.settle());

    EXPECT_EQ(field.text(), "привет цщкдв");  // the held keys typed on ru
    EXPECT_FALSE(secure);
    EXPECT_TRUE(rewritten);
    EXPECT_TRUE(mainAnswered);
    EXPECT_EQ(selectedNotices, 1);
    EXPECT_EQ(desktop.currentLayout(), "ru");
    EXPECT_EQ(hidKeyDowns, 12);
    desktop.hid().stop();
    tap->invalidate();
}

// The dispatch's count of work: a block counts from the moment it is queued until it has run, or
// until it is dropped unrun; a timer only while it fires.
TEST(SimRealDispatchTest, CountsWorkUntilItIsDoneOrDropped) {
    SimRealDispatch dispatch;
    EXPECT_EQ(dispatch.pendingWork(), 0);
    auto waitForNoWork = [&] {
        for (int i = 0; i < 2000 && dispatch.pendingWork() != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return dispatch.pendingWork();
    };

    auto gate = dispatch.makeSemaphore();
    dispatch.globalQueue(QualityOfService::defaultQoS).async([&] { gate->wait(-1); });
    auto timer = dispatch.globalQueue(QualityOfService::defaultQoS).asyncAfter(30, [] {});
    auto queue = dispatch.makeSerialQueue("com.tavix.test.serial", QualityOfService::utility);
    queue->async([] {});
    EXPECT_GE(dispatch.pendingWork(), 1);  // the gated block at least
    gate->signal();
    EXPECT_EQ(waitForNoWork(), 0);  // the delayed block does not count

    // Blocks left on a thread whose loop has stopped count until the loop goes away.
    auto loop = dispatch.startThread("com.tavix.test.thread", QualityOfService::utility);
    loop->stop();
    dispatch.joinThread(*loop);
    loop->perform([] {});
    loop->perform([] {});
    EXPECT_EQ(dispatch.pendingWork(), 2);
    loop.reset();
    EXPECT_EQ(dispatch.pendingWork(), 0);

    // The main queue's blocks count until the main loop runs them.
    dispatch.mainQueue().async([] {});
    EXPECT_EQ(dispatch.pendingWork(), 1);
    dispatch.untrackedMainRunLoop().perform([&] { dispatch.untrackedMainRunLoop().stop(); });
    dispatch.untrackedMainRunLoop().run();
    EXPECT_EQ(dispatch.pendingWork(), 0);
}

}  // namespace
}  // namespace tavix
