// The conversion hotkey as the settings store it: what parses, what it matches, how it reads.
#include <gtest/gtest.h>

#include "input/KeyCombo.h"
#include "platform/Events.h"

namespace tavix {
namespace {

TEST(KeyCombo, ParsesModifiersAndOneKey) {
    struct Case {
        const char* text;
        std::optional<KeyCombo> expected;
        const char* label;
    };
    const uint64_t ctrl = EventFlags::control, alt = EventFlags::alternate;
    const Case cases[] = {
        {"pause", KeyCombo{KeyCode::pause, 0}, "Pause"},
        {"Shift+Pause", KeyCombo{KeyCode::pause, EventFlags::shift}, "Shift+Pause"},
        {"alt + ctrl + space", KeyCombo{KeyCode::space, ctrl | alt}, "Ctrl+Alt+Space"},
        {"super+f12", KeyCombo{111, EventFlags::command}, "Super+F12"},
        {"ctrl+shift+z", KeyCombo{KeyCode::z, ctrl | EventFlags::shift}, "Ctrl+Shift+Z"},
        {"ctrl+ctrl+a", std::nullopt, ""},
        {"hyper+a", std::nullopt, ""},
        {"ctrl+", std::nullopt, ""},
        {"ctrl", std::nullopt, ""},
        {"f13", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseKeyCombo(c.text), c.expected);
        if (c.expected) {
            EXPECT_EQ(keyComboLabel(*c.expected), c.label);
        }
    }
    EXPECT_TRUE(isKeyComboOff(""));
    EXPECT_TRUE(isKeyComboOff("None"));
    EXPECT_FALSE(isKeyComboOff("pause"));
}

// Exactly the combination's modifiers; Caps Lock and the rest of the flags do not count.
TEST(KeyCombo, MatchesTheKeyWithExactlyItsModifiers) {
    const KeyCombo shiftPause{KeyCode::pause, EventFlags::shift};
    EXPECT_TRUE(shiftPause.matches(KeyCode::pause, EventFlags::shift));
    EXPECT_TRUE(shiftPause.matches(KeyCode::pause, EventFlags::shift | EventFlags::alphaShift));
    EXPECT_FALSE(shiftPause.matches(KeyCode::pause, 0));
    EXPECT_FALSE(shiftPause.matches(KeyCode::pause, EventFlags::shift | EventFlags::control));
    EXPECT_FALSE(shiftPause.matches(KeyCode::space, EventFlags::shift));
}

}  // namespace
}  // namespace tavix
