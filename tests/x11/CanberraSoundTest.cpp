// Sounds through libcanberra: the settings' sound names map to sound-theme events, unknown names
// are refused, and playing never waits for a sound server (there is none on a test machine).
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "platform/x11/CanberraSound.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {
namespace {

// The names the settings offer (the macOS system sounds).
const char* const kSettingsSounds[] = {"Tink",  "Pop",   "Glass",     "Ping",  "Purr",
                                       "Morse", "Hero",  "Funk",      "Frog",  "Bottle",
                                       "Blow",  "Basso", "Submarine", "Sosumi"};

TEST(CanberraSoundTest, EverySettingsSoundMapsToAThemeEvent) {
    // Events the freedesktop sound theme (and so every desktop theme that inherits it) has.
    const std::set<std::string> themeEvents = {"audio-volume-change", "bell",
                                               "button-pressed",      "complete",
                                               "dialog-error",        "dialog-information",
                                               "dialog-warning",      "message",
                                               "message-new-instant"};
    std::set<std::string> used;
    for (const char* name : kSettingsSounds) {
        SCOPED_TRACE(name);
        auto event = soundThemeEventForName(name);
        ASSERT_TRUE(event);
        EXPECT_TRUE(themeEvents.count(std::string(*event)));
        used.insert(std::string(*event));
    }
    // The error sound stays apart from the light default one.
    EXPECT_EQ(soundThemeEventForName("Basso"), "dialog-error");
    EXPECT_EQ(soundThemeEventForName("Tink"), "button-pressed");
    EXPECT_GE(used.size(), 6u);
}

TEST(CanberraSoundTest, UnknownNamesHaveNoEvent) {
    for (const char* name : {"", "tink", "TINK", "bell", "Tink ", "Beep"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(soundThemeEventForName(name));
    }
}

TEST(CanberraSoundTest, PlayRefusesUnknownNamesAndNeverWaitsForTheServer) {
    auto dispatch = makeRealDispatch();
    const auto started = std::chrono::steady_clock::now();
    {
        CanberraSound player(*dispatch);
        EXPECT_FALSE(player.play(""));
        EXPECT_FALSE(player.play("NoSuchSound"));
        for (const char* name : kSettingsSounds) EXPECT_TRUE(player.play(name)) << name;
        const auto played = std::chrono::steady_clock::now();
        EXPECT_LT(std::chrono::duration<double>(played - started).count(), 1.0);
        EXPECT_TRUE(player.play("Tink"));
    }
    // Closing hands the queued sounds to the server (none here) and does not hang either.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
              10.0);
}

}  // namespace
}  // namespace tavix
