// The tap manager's start and stop, the order in which it routes an event, the hotkey, callback
// timing and the screen lock, on the simulated desktop.
#include <gtest/gtest.h>

#include "tests/input/TapFixture.h"

namespace tavix::inputtest {
namespace {

class EventTapInBothTimes : public testing::TestWithParam<Time> {};

TEST_P(EventTapInBothTimes, StartsOnceAndStopsCleanly) {
    TapFixture f(GetParam());
    ASSERT_TRUE(f.start());
    EXPECT_TRUE(f.manager->isRunning());
    EXPECT_EQ(f.manager->tapGeneration(), 1);
    const std::size_t taps = f.desktop.events().liveTapCount();
    EXPECT_TRUE(f.manager->start()) << "a second start answers true";
    f.desktop.settle();
    EXPECT_EQ(f.desktop.events().liveTapCount(), taps) << "and installs nothing more";

    f.manager->stop();
    f.desktop.settle();
    EXPECT_FALSE(f.manager->isRunning());
    ASSERT_TRUE(f.manager->start());
    f.desktop.settle();
    EXPECT_EQ(f.manager->tapGeneration(), 2);
    const std::vector<nlohmann::json> started = f.incidents("tap_started");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0]["generation"], 1);
    EXPECT_EQ(started[0]["mouse_observer"], true);
    EXPECT_EQ(f.incidents("tap_stopped").size(), 1u);
}

TEST(EventTapStart, RefusedWithoutTheRightToInterceptOrWithoutATap) {
    {
        TapFixture f;
        f.desktop.textAccess().setTrusted(false);
        test::LogCapture log;
        EXPECT_FALSE(f.start());
        EXPECT_TRUE(log.contains(LogLevel::error, "Accessibility permissions required"));
        EXPECT_FALSE(f.manager->isRunning());
    }
    {
        TapFixture f;
        f.desktop.events().setTapFilter([](TapPlacement, TapOptions options, uint64_t) {
            return options == TapOptions::listenOnly;
        });
        test::LogCapture log;
        EXPECT_FALSE(f.start());
        EXPECT_TRUE(log.contains(LogLevel::error, "Failed to create event tap"));
        EXPECT_FALSE(f.manager->isRunning());
    }
}

TEST_P(EventTapInBothTimes, WithoutTheMouseObserverKeysStillReachThePipeline) {
    TapFixture f(GetParam());
    f.desktop.events().setTapFilter([](TapPlacement, TapOptions options, uint64_t mask) {
        return !(options == TapOptions::listenOnly && mask == EventTapManager::kClickMask);
    });
    test::LogCapture log;
    ASSERT_TRUE(f.start());
    EXPECT_TRUE(log.contains(LogLevel::error, "Failed to create the listen-only mouse observer"));
    f.desktop.typeText("ab");
    EXPECT_EQ(f.handled().size(), 4u);
    const std::vector<nlohmann::json> started = f.incidents("tap_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["generation"], 1);
    EXPECT_EQ(started[0]["mouse_observer"], false);
}

// What reaches the pipeline, and what passes untouched, in each situation.
TEST_P(EventTapInBothTimes, WhatReachesThePipeline) {
    struct Row {
        const char* why;
        std::function<void(TapFixture&)> arrange;
        bool reachesHandler;
    };
    const Row rows[] = {
        {"an ordinary key", [](TapFixture&) {}, true},
        {"the screen is locked",
         [](TapFixture& f) {
             f.desktop.screenLock().setLocked(true);
             f.desktop.settle();
         },
         false},
        {"secure input is on",
         [](TapFixture& f) {
             f.desktop.secureInput().setHeldByOtherClient(true);
             f.secure->refresh();
             f.desktop.settle();
         },
         false},
        {"no handler", [](TapFixture& f) { f.manager->onKeyEvent = nullptr; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TapFixture f(GetParam());
        ASSERT_TRUE(f.start());
        row.arrange(f);
        f.desktop.pressKey(KeyCode::a);
        EXPECT_EQ(f.handled().size(), row.reachesHandler ? 2u : 0u);
        // Whatever the situation, the key itself went on unchanged.
        EXPECT_EQ(f.typesOf(f.passed()),
                  (std::vector<EventType>{EventType::keyDown, EventType::keyUp}));
    }
}

TEST_P(EventTapInBothTimes, OurOwnEventsAndReplayedClicksPassEvenDuringABlock) {
    TapFixture f(GetParam());
    ASSERT_TRUE(f.start());
    f.onTapThread([&] { f.manager->beginBlocking(6); });

    f.desktop.events().post(f.source->makeKeyEvent(KeyCode::a, true, 0), TapLocation::session);
    Event replayedClick;
    replayedClick.type = EventType::leftMouseDown;
    replayedClick.sourceUserData = EventTapManager::kReplayTag;
    f.desktop.events().post(replayedClick, TapLocation::session);
    Event otherClick = replayedClick;
    otherClick.sourceUserData = 7;
    f.desktop.events().post(otherClick, TapLocation::session);
    f.desktop.settle();
    ASSERT_TRUE(f.manager->armGuard());
    f.desktop.events().post(otherClick, TapLocation::session);
    f.desktop.settle();

    EXPECT_TRUE(f.handled().empty());
    EXPECT_EQ(f.typesOf(f.passed()),
              (std::vector<EventType>{EventType::keyDown, EventType::leftMouseDown,
                                      EventType::leftMouseDown}))
        << "our key, the tagged click, and the untagged click the guard was not armed for yet";
    f.onTapThread([&] {
        ASSERT_EQ(f.manager->pendingEvents().size(), 2u);
        EXPECT_TRUE(f.manager->pendingEvents()[0].isContextBreak);
        ASSERT_TRUE(f.manager->pendingEvents()[1].mouseEvent);
        EXPECT_EQ(f.manager->pendingEvents()[1].mouseEvent->sourceUserData,
                  EventTapManager::kReplayTag);
    });
    EXPECT_EQ(f.unguardedClicks, 1);
}

TEST_P(EventTapInBothTimes, DoubleShiftSwitchesAndSwallowsOnlyTheSecondPress) {
    TapFixture f(GetParam());
    f.desktop.setKeyInterval(0.1);
    ASSERT_TRUE(f.start());
    f.desktop.pressKey(KeyCode::shift);
    f.desktop.pressKey(KeyCode::shift);
    EXPECT_EQ(f.hotkeys, 1);
    // First press, its release and the second release reach the pipeline; the second press
    // does not.
    ASSERT_EQ(f.handled().size(), 3u);
    EXPECT_EQ(f.handled()[0].event.flags & EventFlags::shift, EventFlags::shift);
    EXPECT_EQ(f.handled()[1].event.flags & EventFlags::shift, 0u);
    EXPECT_EQ(f.handled()[2].event.flags & EventFlags::shift, 0u);
    EXPECT_EQ(f.passed().size(), 3u);

    // No gesture during a block: both presses go on (held back).
    f.onTapThread([&] { f.manager->beginBlocking(6); });
    f.desktop.pressKey(KeyCode::shift);
    f.desktop.pressKey(KeyCode::shift);
    EXPECT_EQ(f.hotkeys, 1);
}

TEST(EventTapTiming, StatisticsOfTheLastCallbacks) {
    TapFixture f;
    ASSERT_TRUE(f.start());
    std::optional<Telemetry::CallbackStats> none;
    f.onTapThread([&] { none = f.manager->callbackStats(); });
    EXPECT_EQ(none, std::nullopt);

    for (double seconds : {0.001, 0.002, 0.009}) {
        f.handlerSeconds = seconds;
        f.desktop.events().postHardware([] {
            Event event;
            event.type = EventType::keyDown;
            event.keyCode = KeyCode::a;
            return event;
        }());
        f.desktop.settle();
    }
    std::optional<Telemetry::CallbackStats> stats;
    f.onTapThread([&] { stats = f.manager->callbackStats(); });
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->sampleCount, 3);
    EXPECT_NEAR(stats->p50Ms, 2, 1e-6);
    EXPECT_NEAR(stats->p95Ms, 9, 1e-6);
    EXPECT_NEAR(stats->maxMs, 9, 1e-6);

    // After 200 callbacks only the last 128 count.
    f.handlerSeconds = 0;
    for (int i = 0; i < 200; ++i) {
        f.onTapThread([&] { f.manager->keyboardCallback(EventType::keyUp, Event{}); });
    }
    f.onTapThread([&] { stats = f.manager->callbackStats(); });
    EXPECT_EQ(stats->sampleCount, 128);
    EXPECT_EQ(stats->maxMs, 0);
}

TEST(EventTapTiming, ASlowCallbackIsReportedAtMostOncePerTenSeconds) {
    TapFixture f;
    f.desktop.events().setTapTimeout(5.0);  // slow, but not disabled by the system
    ASSERT_TRUE(f.start());
    f.handlerSeconds = 0.15;
    f.desktop.pressKey(KeyCode::a);  // down and up: both slow, one report
    f.desktop.wait(5);
    f.desktop.pressKey(KeyCode::s);
    EXPECT_EQ(f.incidents("callback_slow").size(), 1u);
    f.desktop.wait(11);
    f.desktop.pressKey(KeyCode::d);
    const std::vector<nlohmann::json> slow = f.incidents("callback_slow");
    ASSERT_EQ(slow.size(), 2u);
    EXPECT_EQ(slow[0]["event_type"], "keyDown");
    EXPECT_EQ(slow[0]["total_ms"], 150);
}

TEST(EventTapNames, EventTypes) {
    EXPECT_EQ(EventTapManager::eventTypeName(EventType::keyDown), "keyDown");
    EXPECT_EQ(EventTapManager::eventTypeName(EventType::flagsChanged), "flagsChanged");
    EXPECT_EQ(EventTapManager::eventTypeName(EventType::tapDisabledByUserInput),
              "tapDisabledByUserInput");
    EXPECT_EQ(EventTapManager::eventTypeName(EventType::leftMouseDown), "type1");
}

TEST_P(EventTapInBothTimes, RepeatedNoticesChangeNothing) {
    TapFixture f(GetParam());
    std::vector<bool> notices;
    f.manager->onScreenLockChanged = [&](bool locked) { notices.push_back(locked); };
    ASSERT_TRUE(f.start());
    for (bool locked : {true, true, false, false}) {
        f.desktop.screenLock().setLocked(locked);
        f.desktop.settle();
    }
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.incidents("screen_lock").size(), 2u);
    // Locked, the tap was disabled by us; unlocked, the health check enabled it again.
    const std::vector<nlohmann::json> reenabled = f.incidents("tap_reenabled");
    ASSERT_EQ(reenabled.size(), 1u);
    EXPECT_EQ(reenabled[0]["reason"], "unlock-after-lock");
    EXPECT_EQ(f.incidents("tap_reenable_attempt").size(), 1u);
    EXPECT_EQ(f.manager->disableCause(), EventTapManager::DisableCause::none);
}

INSTANTIATE_TEST_SUITE_P(Times, EventTapInBothTimes, testing::Values(Time::simulated, Time::real),
                         timeName);

}  // namespace
}  // namespace tavix::inputtest
