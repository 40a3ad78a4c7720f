// The session event stream: taps at its head and tail that pass, change or swallow events,
// listen-only observers, time-outs, and synthetic events from private sources.
#include <gtest/gtest.h>

#include "tests/platform/sim/SimDesktopFixture.h"

namespace tavix {
namespace {

using EventStreamTest = SimDesktopFixture;

std::vector<uint16_t> keyDownCodes(const std::vector<Event>& events) {
    std::vector<uint16_t> codes;
    for (const auto& event : events) {
        if (event.type == EventType::keyDown) codes.push_back(event.keyCode);
    }
    return codes;
}

TEST_F(EventStreamTest, HeadTapSwallowsKeys) {
    std::vector<Event> seen;
    auto tap = addTap(seen, TapPlacement::headInsert, TapOptions::defaultTap, kKeyMask,
                      [](const Event& event) -> std::optional<Event> {
                          if (event.keyCode == KeyCode::g) return std::nullopt;
                          return event;
                      });
    desktop.typeText("ghbdtn g", "us");
    EXPECT_EQ(field->text(), "hbdtn ");
    EXPECT_EQ(keyDownCodes(seen).size(), 8u);
}

TEST_F(EventStreamTest, HeadTapChangesKeys) {
    std::vector<Event> seen;
    auto tap = addTap(seen, TapPlacement::headInsert, TapOptions::defaultTap, kKeyMask,
                      [](Event event) -> std::optional<Event> {
                          if (event.keyCode == KeyCode::a) event.keyCode = 11;  // b
                          return event;
                      });
    desktop.typeText("banana", "us");
    EXPECT_EQ(field->text(), "bbnbnb");
}

TEST_F(EventStreamTest, ListenOnlyTapSeesButCannotChange) {
    std::vector<Event> seen;
    auto tap = addTap(seen, TapPlacement::tailAppend, TapOptions::listenOnly, kKeyMask,
                      [](const Event&) -> std::optional<Event> { return std::nullopt; });
    desktop.typeText("abc", "us");
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(keyDownCodes(seen), (std::vector<uint16_t>{KeyCode::a, 11, KeyCode::c}));
}

TEST_F(EventStreamTest, TapsRunOnTheirLoopInStreamOrderEachSeeingTheChangesBefore) {
    std::vector<std::string> order;
    auto makeTap = [&](const std::string& name, TapPlacement placement, TapOptions options) {
        return desktop.events().createTap(
            placement, options, eventMaskBit(EventType::keyDown),
            [&, name](EventType, Event event) -> std::optional<Event> {
                EXPECT_TRUE(tapLoop->isCurrent());
                EXPECT_FALSE(desktop.dispatch().isMainThread());
                order.push_back(name + ":" + std::to_string(event.keyCode));
                event.keyCode += 1;
                return event;
            },
            *tapLoop);
    };
    auto tail = makeTap("tail", TapPlacement::tailAppend, TapOptions::defaultTap);
    auto olderHead = makeTap("older head", TapPlacement::headInsert, TapOptions::defaultTap);
    auto listener = makeTap("listener", TapPlacement::tailAppend, TapOptions::listenOnly);
    auto newerHead = makeTap("newer head", TapPlacement::headInsert, TapOptions::defaultTap);

    desktop.pressKey(KeyCode::a);  // 0 → 1 → 2 → 3: the field gets key 3, "f" on us

    EXPECT_EQ(order,
              (std::vector<std::string>{"newer head:0", "older head:1", "tail:2", "listener:3"}));
    EXPECT_EQ(field->text(), "f");
}

TEST_F(EventStreamTest, MaskChoosesWhatATapSees) {
    std::vector<Event> keys, modifiers, clicks;
    auto keyTap = addTap(keys, TapPlacement::headInsert, TapOptions::defaultTap,
                         eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp));
    auto modifierTap = addTap(modifiers, TapPlacement::headInsert, TapOptions::defaultTap,
                              eventMaskBit(EventType::flagsChanged));
    auto clickTap = addTap(clicks, TapPlacement::tailAppend, TapOptions::listenOnly, kClickMask);

    desktop.pressKey(KeyCode::a, EventFlags::shift);
    desktop.pressKey(KeyCode::shift);  // a Shift tap on its own, as a hotkey would be
    desktop.clickField(*field);

    EXPECT_EQ(typesOf(keys), (std::vector<EventType>{EventType::keyDown, EventType::keyUp}));
    EXPECT_EQ(keys[0].flags, EventFlags::shift);
    ASSERT_EQ(modifiers.size(), 4u);
    for (const auto& event : modifiers) EXPECT_EQ(event.keyCode, KeyCode::shift);
    EXPECT_EQ(modifiers[0].flags, EventFlags::shift);
    EXPECT_EQ(modifiers[1].flags, 0u);
    EXPECT_EQ(modifiers[2].flags, EventFlags::shift);
    EXPECT_EQ(modifiers[3].flags, 0u);
    EXPECT_EQ(typesOf(clicks), (std::vector<EventType>{EventType::leftMouseDown}));
    EXPECT_EQ(field->text(), "A");
}

// A tap that has not answered within its limit is switched off by the system; the event goes
// on unchanged (the tap's late answer, a swallow, is void) and the tap is told afterwards.
TEST_F(EventStreamTest, SlowTapIsDisabledAndKeysKeepReachingTheField) {
    struct Case {
        double limit;
        double callbackSeconds;
        bool disabled;
    };
    const Case cases[] = {{1.0, 2.0, true}, {1.0, 0.5, false}, {0.1, 0.2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " s limit, " + std::to_string(c.callbackSeconds) +
                     " s callback");
        field->setText("");
        desktop.events().setTapTimeout(c.limit);
        std::vector<EventType> notices;
        int slowCalls = 0;
        auto tap = desktop.events().createTap(
            TapPlacement::headInsert, TapOptions::defaultTap, eventMaskBit(EventType::keyDown),
            [&](EventType type, const Event&) -> std::optional<Event> {
                if (type != EventType::keyDown) {
                    notices.push_back(type);
                    return std::nullopt;
                }
                if (slowCalls++ == 0) desktop.dispatch().clock().sleepFor(c.callbackSeconds);
                return std::nullopt;  // swallow every key
            },
            *tapLoop);

        const double start = desktop.now();
        desktop.typeText("abc", "us");

        EXPECT_EQ(tap->isEnabled(), !c.disabled);
        if (c.disabled) {
            EXPECT_EQ(field->text(), "abc");
            EXPECT_EQ(slowCalls, 1);
            EXPECT_EQ(notices, std::vector<EventType>{EventType::tapDisabledByTimeout});
            EXPECT_GE(desktop.now() - start, c.callbackSeconds);
            tap->setEnabled(true);  // re-enabled, it swallows again
            desktop.typeText("d", "us");
            EXPECT_EQ(field->text(), "abc");
            EXPECT_EQ(slowCalls, 2);
        } else {
            EXPECT_EQ(field->text(), "");
            EXPECT_TRUE(notices.empty());
        }
        tap->invalidate();
    }
}

TEST_F(EventStreamTest, UserInputDisablesInterceptingTapsAndTellsThem) {
    std::vector<Event> intercepted, observed;
    auto intercepting = addTap(intercepted);
    auto listening = addTap(observed, TapPlacement::tailAppend, TapOptions::listenOnly);

    desktop.events().disableTapsByUserInput();
    desktop.typeText("ok", "us");

    EXPECT_FALSE(intercepting->isEnabled());
    EXPECT_TRUE(listening->isEnabled());
    EXPECT_EQ(typesOf(intercepted), std::vector<EventType>{EventType::tapDisabledByUserInput});
    EXPECT_EQ(keyDownCodes(observed).size(), 2u);
    EXPECT_EQ(field->text(), "ok");
}

TEST_F(EventStreamTest, SyntheticEventsCarryTheirSourceAndReachTheField) {
    std::vector<Event> seen;
    auto tap = addTap(seen, TapPlacement::headInsert, TapOptions::defaultTap,
                      eventMaskBit(EventType::keyDown));
    auto first = desktop.events().createPrivateEventSource();
    auto second = desktop.events().createPrivateEventSource();
    ASSERT_NE(first->stateID(), kHidSystemStateID);
    ASSERT_NE(first->stateID(), second->stateID());

    desktop.pressKey(KeyCode::g);
    desktop.events().post(first->makeKeyEvent(KeyCode::h, true, EventFlags::shift),
                          TapLocation::session);
    desktop.events().post(second->makeUnicodeEvent(u"ж", true), TapLocation::hid);
    desktop.events().post(first->makeUnicodeEvent(u"!", true), TapLocation::annotatedSession);
    // One event carries at most 20 UTF-16 units, as on the system; the rest is lost.
    desktop.events().post(first->makeUnicodeEvent(u" 123456789abcdefghijXYZ", true),
                          TapLocation::annotatedSession);
    desktop.settle();

    EXPECT_EQ(field->text(), "gHж! 123456789abcdefghij");
    ASSERT_EQ(seen.size(), 3u);  // the annotated event went past the taps
    EXPECT_EQ(seen[0].sourceStateID, kHidSystemStateID);
    EXPECT_EQ(seen[1].sourceStateID, first->stateID());
    EXPECT_EQ(seen[2].sourceStateID, second->stateID());
    EXPECT_EQ(seen[2].unicodeText, u"ж");
}

// While one event waits for a slow (but not too slow) tap, later events queue behind it, also
// events the tap posts itself (they are delivered after the callback, never inside it).
TEST_F(EventStreamTest, StreamStaysInOrderBehindASlowTap) {
    auto source = desktop.events().createPrivateEventSource();
    int depth = 0;
    auto tap = desktop.events().createTap(
        TapPlacement::headInsert, TapOptions::defaultTap, eventMaskBit(EventType::keyDown),
        [&](EventType, const Event& event) -> std::optional<Event> {
            EXPECT_EQ(depth++, 0);
            if (event.keyCode == KeyCode::a && event.unicodeText.empty()) {
                desktop.dispatch().clock().sleepFor(0.5);
                desktop.events().post(source->makeUnicodeEvent(u"x", true), TapLocation::session);
            }
            --depth;
            return event;
        },
        *tapLoop);
    for (uint16_t key : {KeyCode::a, uint16_t{11}, KeyCode::c}) {
        desktop.events().post(source->makeKeyEvent(key, true, 0), TapLocation::session);
    }
    desktop.settle();
    EXPECT_EQ(field->text(), "abcx");
    EXPECT_TRUE(tap->isEnabled());
}

// A tap manager replays held-back keys past the taps while a key the user typed still waits at
// a tap: from its tap thread while that key's callback is busy, or from within the callback
// itself. The replayed events reach the application first, in their order, and a key the tap
// passed on before them stays ahead of them.
TEST(EventStreamOrderTest, EventsPostedAfterTheTapsAreNotHeldBehindAnEventAtATap) {
    struct Case {
        const char* name;
        bool realTime;
        bool replayInCallback;  // else from a main-queue block while the callback sleeps
    };
    const Case cases[] = {
        {"virtual time, during a slow callback", false, false},
        {"virtual time, from the callback", false, true},
        {"real time, during a slow callback", true, false},
        {"real time, from the callback", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimScene scene(c.realTime);
        SimDesktop& desktop = scene.desktop;
        auto source = desktop.events().createPrivateEventSource();
        auto replay = [&] {
            for (const char16_t* text : {u"1", u"2"}) {
                desktop.events().post(source->makeUnicodeEvent(text, true),
                                      TapLocation::annotatedSession);
            }
        };
        std::string textWhileHeld;
        auto tap = desktop.events().createTap(
            TapPlacement::headInsert, TapOptions::defaultTap, eventMaskBit(EventType::keyDown),
            [&](EventType, const Event& event) -> std::optional<Event> {
                if (event.sourceStateID == kHidSystemStateID && event.keyCode == KeyCode::a) {
                    if (c.replayInCallback) replay();
                    desktop.dispatch().clock().sleepFor(0.3);
                    textWhileHeld = scene.field->text();
                }
                return event;
            },
            *scene.tapLoop);
        SourceToken later;
        if (!c.replayInCallback) later = desktop.dispatch().mainQueue().asyncAfter(0.1, replay);

        desktop.pressKeyNoWait(11);  // b: passes the tap at once
        desktop.pressKeyNoWait(KeyCode::a);
        ASSERT_TRUE(desktop.settle());

        EXPECT_EQ(textWhileHeld, "b12");
        EXPECT_EQ(scene.field->text(), "b12a");
        EXPECT_TRUE(tap->isEnabled());
        tap->invalidate();
    }
}

TEST_F(EventStreamTest, TapLifecycle) {
    desktop.events().setTapFilter([](TapPlacement, TapOptions options, uint64_t) {
        return options != TapOptions::listenOnly;
    });
    std::vector<Event> refused, kept, invalidated;
    EXPECT_EQ(addTap(refused, TapPlacement::tailAppend, TapOptions::listenOnly), nullptr);

    auto keptTap = addTap(kept);
    auto invalidatedTap = addTap(invalidated);
    addTap(invalidated);  // released at once: gone like an invalidated tap
    EXPECT_EQ(desktop.events().liveTapCount(), 2u);

    invalidatedTap->invalidate();
    EXPECT_FALSE(invalidatedTap->isValid());
    invalidatedTap->setEnabled(true);
    EXPECT_FALSE(invalidatedTap->isEnabled());
    desktop.pressKey(KeyCode::a);

    EXPECT_EQ(desktop.events().liveTapCount(), 1u);
    EXPECT_EQ(keyDownCodes(kept).size(), 1u);
    EXPECT_TRUE(invalidated.empty());
}

}  // namespace
}  // namespace tavix
