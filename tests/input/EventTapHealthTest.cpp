// Keeping the tap alive: time-outs, the circuit breaker and its indicator, reinstallation with
// back-off, re-enabling after user input and after a screen lock, the HID watchdog's requests.
// All in virtual time: the health check runs every 2 s.
#include <gtest/gtest.h>

#include "tests/input/TapFixture.h"

namespace tavix::inputtest {
namespace {

// A key whose handler runs past the system's limit: the tap is disabled for a time-out.
void slowKey(TapFixture& f) {
    f.handlerSeconds = f.desktop.events().tapTimeout() + 0.5;
    f.desktop.pressKey(KeyCode::a);
    f.handlerSeconds = 0;
    f.desktop.settle();
}

class HealthInBothTimes : public testing::TestWithParam<Time> {};

TEST(EventTapHealth, TheFirstTimeOutPausesThirtySecondsThenTheTapComesBack) {
    TapFixture f;
    f.desktop.setKeyInterval(0);
    ASSERT_TRUE(f.start());
    const double start = f.desktop.now();
    slowKey(f);
    EXPECT_TRUE(f.manager->isQuarantined());
    EXPECT_EQ(f.pausedChanges(), (std::vector<std::pair<bool, bool>>{{true, false}}));
    const std::vector<nlohmann::json> quarantined = f.incidents("tap_quarantined");
    ASSERT_EQ(quarantined.size(), 1u);
    EXPECT_EQ(quarantined[0]["reason"], "timeout");
    EXPECT_EQ(quarantined[0]["breaker_charged"], true);
    EXPECT_EQ(quarantined[0]["latched"], false);
    const std::vector<nlohmann::json> tripped = f.incidents("breaker_tripped");
    ASSERT_EQ(tripped.size(), 1u);
    EXPECT_EQ(tripped[0]["level"], 1);
    EXPECT_EQ(tripped[0]["cooldown_s"], 30);
    EXPECT_EQ(f.incidents("tap_disabled").at(0)["reason"], "timeout");

    // While quarantined every key passes untouched and nothing reaches the pipeline.
    const std::size_t handled = f.handled().size();
    f.desktop.pressKey(KeyCode::s);
    EXPECT_EQ(f.handled().size(), handled);
    EXPECT_EQ(f.field->text().back(), 's');

    f.desktop.wait(start + 10 - f.desktop.now());
    EXPECT_TRUE(f.manager->isQuarantined()) << "not before the pause is over";
    f.desktop.wait(start + 33 - f.desktop.now());
    EXPECT_FALSE(f.manager->isQuarantined());
    EXPECT_EQ(f.manager->tapGeneration(), 2);
    EXPECT_EQ(f.incidents("tap_reinstalled").size(), 1u);
    EXPECT_EQ(f.pausedChanges().back(), (std::pair<bool, bool>{false, false}));
    f.desktop.pressKey(KeyCode::d);
    EXPECT_EQ(f.handled().size(), handled + 2) << "the pipeline hears the keys again";
}

TEST(EventTapHealth, ASecondTimeOutLatchesUnlessTheFirstIsLongPast) {
    struct Row {
        const char* why;
        double secondAfter;
        bool latched;
    };
    const Row rows[] = {
        {"100 s later: latched", 100, true},
        {"700 s later: paused again", 700, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TapFixture f;
        f.desktop.setKeyInterval(0);
        ASSERT_TRUE(f.start());
        const double start = f.desktop.now();
        slowKey(f);
        f.desktop.wait(start + row.secondAfter - f.desktop.now());
        ASSERT_FALSE(f.manager->isQuarantined());
        slowKey(f);
        EXPECT_EQ(f.pausedChanges().back(), (std::pair<bool, bool>{true, row.latched}));
        const std::vector<nlohmann::json> tripped = f.incidents("breaker_tripped");
        ASSERT_EQ(tripped.size(), 2u);
        EXPECT_EQ(tripped[1]["cooldown_s"], row.latched ? -1 : 30);
        EXPECT_EQ(tripped[1]["latched"], row.latched);
        f.desktop.wait(300);
        EXPECT_EQ(f.manager->isQuarantined(), row.latched) << "a latch waits for the user";
        if (!row.latched) continue;

        f.manager->resumeTap();
        f.desktop.settle();
        EXPECT_FALSE(f.manager->isQuarantined());
        EXPECT_EQ(f.pausedChanges().back(), (std::pair<bool, bool>{false, false}));
        EXPECT_EQ(f.incidents("breaker_resumed").size(), 1u);
        const std::vector<nlohmann::json> reinstalled = f.incidents("tap_reinstalled");
        ASSERT_FALSE(reinstalled.empty());
        EXPECT_EQ(reinstalled.back()["trigger"], "user-resume");
    }
}

TEST(EventTapHealth, ATimeOutDuringSecureInputDoesNotChargeTheBreaker) {
    TapFixture f;
    f.desktop.setKeyInterval(0);
    ASSERT_TRUE(f.start());
    // Keys reach the handler only without secure input, so the handler turns it on itself.
    f.manager->onKeyEvent = [&](const Event& event, EventType) -> std::optional<Event> {
        f.desktop.secureInput().setHeldByOtherClient(true);
        f.secure->refresh();
        f.desktop.dispatch().clock().sleepFor(f.desktop.events().tapTimeout() + 0.5);
        return event;
    };
    f.desktop.pressKey(KeyCode::a);
    f.desktop.settle();
    EXPECT_TRUE(f.manager->isQuarantined());
    EXPECT_EQ(f.incidents("tap_quarantined").at(0)["breaker_charged"], false);
    EXPECT_TRUE(f.pausedChanges().empty());
    EXPECT_TRUE(f.incidents("breaker_tripped").empty());
    f.desktop.wait(10);
    EXPECT_TRUE(f.manager->isQuarantined()) << "health checks wait while secure input is on";
    f.desktop.secureInput().setHeldByOtherClient(false);
    f.desktop.wait(4);  // the next refresh, then the next health check
    EXPECT_FALSE(f.manager->isQuarantined());
}

TEST(EventTapHealth, FailedReinstallationsWaitLongerEachTime) {
    TapFixture f;
    f.desktop.setKeyInterval(0);
    ASSERT_TRUE(f.start());
    f.manager->resumeTap();  // no pause: reinstallation is up to the back-off alone
    f.desktop.settle();
    bool allowed = false;
    f.desktop.events().setTapFilter([&](TapPlacement, TapOptions, uint64_t) { return allowed; });
    slowKey(f);
    f.manager->resumeTap();  // clears the breaker's pause, so only the back-off is left
    f.desktop.settle();
    f.desktop.wait(120);
    const std::vector<nlohmann::json> failed = f.incidents("tap_reinstall_failed");
    ASSERT_GE(failed.size(), 4u);
    EXPECT_EQ(failed[0]["failures"], 1);
    EXPECT_EQ(failed[1]["failures"], 2);
    EXPECT_EQ(failed[2]["failures"], 3);
    const auto at = [](const nlohmann::json& line) { return line["uptime_s"].get<double>(); };
    // Health checks run every 2 s, so each attempt comes at most 2 s after its wait is over
    // (and the log keeps whole seconds).
    EXPECT_NEAR(at(failed[1]) - at(failed[0]), 15, 3);
    EXPECT_NEAR(at(failed[2]) - at(failed[1]), 30, 3);
    EXPECT_NEAR(at(failed[3]) - at(failed[2]), 60, 3);

    allowed = true;
    f.desktop.wait(130);
    EXPECT_FALSE(f.manager->isQuarantined());
    slowKey(f);  // quarantined again: the count starts again at one
    f.manager->resumeTap();
    f.desktop.settle();
    EXPECT_FALSE(f.manager->isQuarantined());
}

TEST_P(HealthInBothTimes, AUserInputDisableIsReenabledAtOnce) {
    TapFixture f(GetParam());
    ASSERT_TRUE(f.start());
    f.desktop.events().disableTapsByUserInput();
    f.desktop.settle();
    const std::vector<nlohmann::json> attempt = f.incidents("tap_reenable_attempt");
    ASSERT_EQ(attempt.size(), 1u);
    EXPECT_EQ(attempt[0]["trigger"], "callback-reenable");
    EXPECT_EQ(f.incidents("tap_reenabled").at(0)["reason"], "callback-reenable");
    EXPECT_FALSE(f.manager->isQuarantined());
    f.desktop.pressKey(KeyCode::a);
    EXPECT_EQ(f.handled().size(), 2u);
}

TEST(EventTapHealth, AKeyTheHidWatchdogSeesMakesTheTapCheckItselfAtOnce) {
    TapFixture f;
    f.watchdogEnabled = true;
    f.desktop.setKeyInterval(0);
    ASSERT_TRUE(f.start());
    EXPECT_TRUE(f.desktop.hid().isRunning());
    f.desktop.wait(2.1);  // just after a health tick: the next one is 1.9 s away
    // Disabled for user input while secure input is on: the callback queues no check.
    f.desktop.secureInput().setHeldByOtherClient(true);
    f.secure->refresh();
    f.desktop.settle();
    f.desktop.events().disableTapsByUserInput();
    f.desktop.settle();
    f.desktop.secureInput().setHeldByOtherClient(false);
    f.secure->refresh();
    f.desktop.settle();
    EXPECT_TRUE(f.incidents("tap_reenabled").empty());

    f.desktop.pressKey(KeyCode::a);  // passes the disabled tap; the HID monitor sees it
    const std::vector<nlohmann::json> reenabled = f.incidents("tap_reenabled");
    ASSERT_EQ(reenabled.size(), 1u);
    EXPECT_EQ(reenabled[0]["reason"], "iohid");
    f.manager->stop();
    EXPECT_FALSE(f.desktop.hid().isRunning());
}

TEST(EventTapHealth, TheWatchdogStaysOffWithoutAccessOrWhenTurnedOff) {
    for (bool enabled : {true, false}) {
        TapFixture f;
        f.watchdogEnabled = enabled;
        f.desktop.hid().setAccess(HidAccess::denied);
        test::LogCapture log;
        ASSERT_TRUE(f.start());
        EXPECT_FALSE(f.desktop.hid().isRunning());
        EXPECT_EQ(log.contains(LogLevel::info, "watchdog inactive"), enabled);
    }
}

TEST_P(HealthInBothTimes, ThePausedIndicatorIsPublishedOnlyWhenItChanges) {
    TapFixture f(GetParam());
    ASSERT_TRUE(f.start());
    f.manager->publishPausedState(true, false);
    f.manager->publishPausedState(true, false);
    f.manager->publishPausedState(true, true);
    f.desktop.settle();
    EXPECT_EQ(f.pausedChanges(), (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}}));
}

INSTANTIATE_TEST_SUITE_P(Times, HealthInBothTimes, testing::Values(Time::simulated, Time::real),
                         timeName);

}  // namespace
}  // namespace tavix::inputtest
