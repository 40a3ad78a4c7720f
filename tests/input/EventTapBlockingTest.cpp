// Holding input back during a correction: what is held, how it comes back, the guard tap, the
// overflow and the blocking watchdog.
#include <gtest/gtest.h>

#include "tests/input/TapFixture.h"

namespace tavix::inputtest {
namespace {

Event keyEvent(EventType type, uint16_t keyCode, uint64_t flags = 0) {
    Event event;
    event.type = type;
    event.keyCode = keyCode;
    event.flags = flags;
    return event;
}

class HoldingBackInBothTimes : public testing::TestWithParam<Time> {};

TEST(EventTapBlocking, HeldKeysComeBackInOrderPaced) {
    struct Row {
        const char* why;
        std::optional<bool> slowPacing;  // the pacing provider's answer; none: no provider
        double pause;
    };
    const Row rows[] = {
        {"slow pacing by default", std::nullopt, 0.004},
        {"the provider asks for slow pacing", true, 0.004},
        {"the provider asks for fast pacing", false, 0.001},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TapFixture f;
        if (row.slowPacing) f.manager->replayPacingProvider = [&row] { return *row.slowPacing; };
        f.recordReplays();
        ASSERT_TRUE(f.start());
        f.onTapThread([&] { f.manager->beginBlocking(6); });
        f.desktop.pressKey(KeyCode::a);
        f.desktop.pressKey(KeyCode::s, EventFlags::shift);
        f.desktop.pressKey(KeyCode::d);
        EXPECT_TRUE(f.handled().empty());
        EXPECT_TRUE(f.field->text().empty()) << "nothing reached the application";

        f.onTapThread([&] {
            f.manager->endBlocking();
            f.manager->replayPendingEvents(true);
            EXPECT_TRUE(f.manager->pendingEvents().empty());
        });
        // Shift's own flagsChanged records come back with their type and flags.
        EXPECT_EQ(
            f.typesOf(f.replayed()),
            (std::vector<EventType>{EventType::keyDown, EventType::keyUp, EventType::flagsChanged,
                                    EventType::keyDown, EventType::keyUp, EventType::flagsChanged,
                                    EventType::keyDown, EventType::keyUp}));
        EXPECT_EQ(f.keyCodesOf(f.replayed()),
                  (std::vector<uint16_t>{KeyCode::a, KeyCode::a, KeyCode::shift, KeyCode::s,
                                         KeyCode::s, KeyCode::shift, KeyCode::d, KeyCode::d}));
        EXPECT_EQ(f.replayed()[2].event.flags, EventFlags::shift);
        EXPECT_EQ(f.replayed()[3].event.flags, EventFlags::shift);
        for (std::size_t i = 1; i < f.replayed().size(); ++i) {
            EXPECT_NEAR(f.replayed()[i].at - f.replayed()[i - 1].at, row.pause, 1e-9) << i;
        }
        EXPECT_EQ(f.field->text(), "aSd");
        // Replayed keys come from our own source: the tap let them through untouched.
        EXPECT_TRUE(f.handled().empty());
    }
}

// The replay runs on the tap thread from its first key to its last, and posts after the taps;
// a key typed meanwhile waits at the tap for the replay to end, so it comes out after every
// replayed key, never between them.
TEST_P(HoldingBackInBothTimes, KeysTypedDuringTheReplayComeOutAfterIt) {
    TapFixture f(GetParam());
    f.desktop.setKeyInterval(0);
    ASSERT_TRUE(f.start());
    f.onTapThread([&] { f.manager->beginBlocking(6); });
    f.desktop.typeText("abcdefgh");  // held: the replay takes 16 × 4 ms
    std::vector<SourceToken> later;
    for (int i = 0; i < 4; ++i) {
        later.push_back(f.desktop.dispatch().mainQueue().asyncAfter(0.005 + 0.01 * i, [&f, i] {
            Event event;
            event.keyCode =
                std::vector<uint16_t>{KeyCode::z, KeyCode::x, KeyCode::c, KeyCode::v}[i];
            event.type = EventType::keyDown;
            f.desktop.events().postHardware(event);
            event.type = EventType::keyUp;
            f.desktop.events().postHardware(event);
        }));
    }
    f.onTapThread([&] {
        f.manager->endBlocking();
        f.manager->replayPendingEvents(true);
    });
    f.desktop.wait(1);
    EXPECT_EQ(f.field->text(), "abcdefghzxcv");
}

TEST_P(HoldingBackInBothTimes, The97thKeyRecordOverflowsOnceAndNothingIsDropped) {
    TapFixture f(GetParam());
    f.recordReplays();
    ASSERT_TRUE(f.start());
    f.onTapThread([&] {
        f.manager->beginBlocking(60);
        // A click and a context break do not count towards the limit.
        f.manager->keyboardCallback(EventType::leftMouseDown,
                                    keyEvent(EventType::leftMouseDown, 0));
        for (int i = 0; i < 98; ++i) {
            f.manager->keyboardCallback(EventType::keyDown, keyEvent(EventType::keyDown, 0));
            if (i == 95) {
                EXPECT_EQ(f.overflows, 0) << "96 key records do not overflow";
            }
        }
    });
    EXPECT_EQ(f.overflows, 1);
    const std::vector<nlohmann::json> overflow = f.incidents("pending_overflow");
    ASSERT_EQ(overflow.size(), 1u);
    EXPECT_EQ(overflow[0]["pending"], 97) << "96 keys and the click";
    f.onTapThread([&] {
        EXPECT_TRUE(f.manager->pendingEventsOverflowed());
        f.manager->endBlocking();
        f.manager->replayPendingEvents(true);
    });
    EXPECT_EQ(f.replayed().size(), 99u);
    // No pacing after an overflow (paced, 98 keys would take 0.39 s).
    EXPECT_LT(f.replayed().back().at - f.replayed().front().at, 0.1);
}

TEST_P(HoldingBackInBothTimes, AClickDuringABlockWithAndWithoutTheGuard) {
    for (bool guarded : {true, false}) {
        SCOPED_TRACE(guarded ? "guarded" : "unguarded");
        TapFixture f(GetParam());
        f.recordReplays();
        f.field->setText("abc");
        ASSERT_TRUE(f.start());
        f.onTapThread([&] { f.manager->beginBlocking(6); });
        if (guarded) {
            ASSERT_TRUE(f.manager->armGuard());
        }
        f.desktop.pressKey(KeyCode::x);
        f.desktop.clickField(*f.field, 1);
        f.desktop.pressKey(KeyCode::z);
        EXPECT_EQ(f.field->caret(), guarded ? 3 : 1) << "the click reached the field or not";
        EXPECT_EQ(f.unguardedClicks, guarded ? 0 : 1);
        EXPECT_EQ(f.contextChanges, 0);

        f.onTapThread([&] {
            f.manager->endBlocking();
            f.manager->replayPendingEvents(true);
        });
        // Guarded: the click comes back between the keys, with the context change just before
        // it. Unguarded: the mark of the click is skipped.
        EXPECT_EQ(f.field->text(), guarded ? "azbcx" : "axzbc");
        const std::vector<EventType> expected =
            guarded ? std::vector<EventType>{EventType::keyDown,       EventType::keyUp,
                                             EventType::leftMouseDown, EventType::leftMouseUp,
                                             EventType::keyDown,       EventType::keyUp}
                    : std::vector<EventType>{EventType::keyDown, EventType::keyUp,
                                             EventType::keyDown, EventType::keyUp};
        EXPECT_EQ(f.typesOf(f.replayed()), expected);
        EXPECT_EQ(f.contextChanges, guarded ? 1 : 0);
        EXPECT_FALSE(f.manager->isGuardArmed());
    }
}

TEST(EventTapBlocking, TheWatchdogEndsABlockThatLastsTooLong) {
    for (bool mayReplay : {true, false}) {
        SCOPED_TRACE(mayReplay ? "replays" : "drops");
        TapFixture f;
        f.recordReplays();
        int asked = 0;
        f.manager->onForceReset = [&] {
            ++asked;
            return mayReplay;
        };
        f.desktop.setKeyInterval(0);
        ASSERT_TRUE(f.start());
        f.onTapThread([&] { f.manager->beginBlocking(6); });
        f.desktop.pressKey(KeyCode::a);
        f.desktop.wait(6.5);
        test::LogCapture log;
        f.desktop.pressKey(KeyCode::s);

        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(log.contains(LogLevel::error, "Blocking watchdog triggered after 6.5s"));
        const std::vector<nlohmann::json> watchdog = f.incidents("blocking_watchdog");
        ASSERT_EQ(watchdog.size(), 1u);
        EXPECT_EQ(watchdog[0]["blocked_ms"], 6500);
        EXPECT_EQ(watchdog[0]["pending"], 2);
        // The key that found the block too old passes itself.
        EXPECT_EQ(f.field->text(), mayReplay ? "as" : "s");
        EXPECT_EQ(f.replayed().size(), mayReplay ? 2u : 0u);
        EXPECT_EQ(f.incidents("watchdog_queue_dropped").size(), mayReplay ? 0u : 1u);
        f.onTapThread([&] {
            EXPECT_FALSE(f.manager->isBlocking());
            EXPECT_TRUE(f.manager->pendingEvents().empty());
        });
    }
}

TEST(EventTapBlocking, TheGuardBelongsToItsBlock) {
    TapFixture f;
    ASSERT_TRUE(f.start());
    EXPECT_FALSE(f.manager->armGuard()) << "no block";
    f.onTapThread([&] {
        f.manager->beginBlocking(6);
        f.manager->beginBlocking(6);
    });
    EXPECT_EQ(f.manager->blockID(), 1u) << "two begins without an end are one block";
    // The block ends while the guard tap is being made: the tap is made but not kept.
    f.desktop.events().setTapFilter([&](TapPlacement, TapOptions, uint64_t) {
        f.manager->endBlocking();
        return true;
    });
    const std::size_t before = f.desktop.events().liveTapCount();
    EXPECT_FALSE(f.manager->armGuard());
    f.desktop.settle();
    EXPECT_EQ(f.desktop.events().liveTapCount(), before);
    EXPECT_FALSE(f.manager->isGuardArmed());
}

INSTANTIATE_TEST_SUITE_P(Times, HoldingBackInBothTimes,
                         testing::Values(Time::simulated, Time::real), timeName);

}  // namespace
}  // namespace tavix::inputtest
