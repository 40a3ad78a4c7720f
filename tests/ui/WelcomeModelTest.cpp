// The welcome window's model without a toolkit: moving between the steps, when the window opens
// at start, and which signup addresses pass.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "tests/support/TestSupport.h"
#include "ui/WelcomeModel.h"

namespace tavix {
namespace {

enum class Move { back, next, skip };

TEST(WelcomeModelTest, NavigationStaysWithinTheStepsAndFinishesOnlyFromTheLast) {
    struct Case {
        const char* name;
        int from;
        Move move;
        int expectedStep;
        int expectedFinishes;
        bool expectedRedraw;
    };
    const Case cases[] = {
        {"next from the first", 0, Move::next, 1, 0, true},
        {"next from the middle", 1, Move::next, 2, 0, true},
        {"next on the last finishes and stays", 2, Move::next, 2, 1, false},
        {"back from the last", 2, Move::back, 1, 0, true},
        {"back on the first stays", 0, Move::back, 0, 0, false},
        {"skip goes to the last", 0, Move::skip, 2, 0, true},
        {"skip on the last does not finish", 2, Move::skip, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WelcomeModel model;
        WelcomeModel::Values values;
        values.step = c.from;
        model.publish(values);
        int finishes = 0;
        int redraws = 0;
        model.actions().onFinish = [&] { ++finishes; };
        model.setObserver([&] { ++redraws; });
        switch (c.move) {
            case Move::back:
                model.back();
                break;
            case Move::next:
                model.next();
                break;
            case Move::skip:
                model.skipToLastStep();
                break;
        }
        EXPECT_EQ(model.values().step, c.expectedStep);
        EXPECT_EQ(finishes, c.expectedFinishes);
        EXPECT_EQ(redraws > 0, c.expectedRedraw);
    }
}

TEST(WelcomeModelTest, PublishedStepsOutsideTheRangeAreClampedAndTheWindowsOwnValuesSurvive) {
    WelcomeModel model;
    WelcomeModel::Values values;
    values.step = 7;
    model.publish(values);
    EXPECT_EQ(model.values().step, WelcomeModel::kLastStep);
    values.step = -3;
    model.publish(values);
    EXPECT_EQ(model.values().step, 0);

    // What the user typed stays when the application republishes from values().
    model.setEmail("name@example.com");
    model.setEmailPurposes({.releases = true, .bugContact = false});
    WelcomeModel::Values refreshed = model.values();
    refreshed.accessibility = WelcomeModel::PermissionState::granted;
    model.publish(refreshed);
    EXPECT_EQ(model.values().email, "name@example.com");
    EXPECT_TRUE(model.values().emailPurposes.releases);
    EXPECT_EQ(model.values().accessibility, WelcomeModel::PermissionState::granted);
}

TEST(WelcomeModelTest, ShouldShowWelcomeOnFirstRunAndOnEachNewTestChannel) {
    struct Case {
        const char* name;
        ReleaseChannel channel;
        bool suppressed;
        bool seen;
        std::optional<std::string> lastChannel;
        bool expected;
    };
    const Case cases[] = {
        {"stable first run", ReleaseChannel::stable, false, false, std::nullopt, true},
        {"beta first run", ReleaseChannel::beta, false, false, std::nullopt, true},
        {"first run, suppressed", ReleaseChannel::stable, true, false, std::nullopt, false},
        {"first run, channel already named", ReleaseChannel::beta, false, false, "beta", true},
        {"stable seen", ReleaseChannel::stable, false, true, "stable", false},
        {"stable seen by an old build", ReleaseChannel::stable, false, true, std::nullopt, false},
        {"stable seen on beta", ReleaseChannel::stable, false, true, "beta", false},
        {"beta seen on stable", ReleaseChannel::beta, false, true, "stable", true},
        {"beta seen on beta", ReleaseChannel::beta, false, true, "beta", false},
        {"beta seen, name in capitals", ReleaseChannel::beta, false, true, "BETA", false},
        {"beta seen by an old build", ReleaseChannel::beta, false, true, std::nullopt, true},
        {"alpha seen on beta", ReleaseChannel::alpha, false, true, "beta", true},
        {"alpha seen on alpha", ReleaseChannel::alpha, false, true, "alpha", false},
        {"alpha new, suppressed", ReleaseChannel::alpha, true, true, "beta", false},
        {"alpha, damaged channel name", ReleaseChannel::alpha, false, true, "nightly", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        SettingsStore store(dir / "settings.json");
        registerSettingsDefaults(store, c.channel);
        if (c.seen) store.setBool(SettingsKeys::hasSeenWelcome, true);
        if (c.lastChannel) store.setString(SettingsKeys::lastWelcomeChannel, *c.lastChannel);
        EXPECT_EQ(WelcomeModel::shouldShowWelcome(store, c.channel, c.suppressed), c.expected);
    }
}

TEST(WelcomeModelTest, MarkSeenIsRememberedAcrossLaunchesPerChannel) {
    test::TempDir dir;
    {
        SettingsStore store(dir / "settings.json");
        registerSettingsDefaults(store, ReleaseChannel::beta);
        WelcomeModel::markSeen(store, ReleaseChannel::beta);
    }
    SettingsStore relaunched(dir / "settings.json");
    registerSettingsDefaults(relaunched, ReleaseChannel::beta);
    EXPECT_FALSE(WelcomeModel::shouldShowWelcome(relaunched, ReleaseChannel::beta, false));
    EXPECT_TRUE(WelcomeModel::shouldShowWelcome(relaunched, ReleaseChannel::alpha, false));
    EXPECT_FALSE(WelcomeModel::shouldShowWelcome(relaunched, ReleaseChannel::stable, false));
}

TEST(WelcomeModelTest, SignupAddresses) {
    struct Case {
        const char* name;
        std::string address;
        bool valid;
    };
    const std::string domain = "@example.com";
    const Case cases[] = {
        {"plain", "name@example.com", true},
        {"sub-domain and dots in the name", "first.last@mail.example.org", true},
        {"surrounding white space is trimmed", "  name@example.com\n", true},
        {"254 characters", std::string(254 - domain.size(), 'a') + domain, true},
        {"255 characters", std::string(255 - domain.size(), 'a') + domain, false},
        {"empty", "", false},
        {"only white space", " \t ", false},
        {"space inside", "na me@example.com", false},
        {"tab inside", "name@exam\tple.com", false},
        {"no-break space inside", "name\xC2\xA0@example.com", false},
        {"two @", "name@host@example.com", false},
        {"no @", "name.example.com", false},
        {"nothing before @", "@example.com", false},
        {"nothing after @", "name@", false},
        {"domain without a dot", "name@localhost", false},
        {"domain ending in a dot", "name@example.com.", false},
        {"domain starting with a dot", "name@.example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WelcomeModel::isValidSignupEmail(c.address), c.valid);
    }
}

}  // namespace
}  // namespace tavix
