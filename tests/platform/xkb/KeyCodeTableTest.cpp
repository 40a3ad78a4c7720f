#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "platform/Events.h"
#include "platform/xkb/XkbKeyLayout.h"

namespace tavix {
namespace {

struct KnownPair {
    uint16_t mac;
    uint32_t evdev;
};

TEST(KeyCodeTable, KnownKeysMapBothWays) {
    const KnownPair pairs[] = {
        {0, KEY_A},
        {KeyCode::z, KEY_Z},
        {18, KEY_1},
        {29, KEY_0},
        {KeyCode::space, KEY_SPACE},
        {10, KEY_102ND},
        {50, KEY_GRAVE},
        {42, KEY_BACKSLASH},
        {KeyCode::returnKey, KEY_ENTER},
        {KeyCode::tab, KEY_TAB},
        {KeyCode::deleteKey, KEY_BACKSPACE},
        {KeyCode::escape, KEY_ESC},
        {KeyCode::forwardDelete, KEY_DELETE},
        {KeyCode::leftArrow, KEY_LEFT},
        {KeyCode::rightArrow, KEY_RIGHT},
        {KeyCode::downArrow, KEY_DOWN},
        {KeyCode::upArrow, KEY_UP},
        {KeyCode::home, KEY_HOME},
        {KeyCode::end, KEY_END},
        {KeyCode::pageUp, KEY_PAGEUP},
        {KeyCode::pageDown, KEY_PAGEDOWN},
        {KeyCode::command, KEY_LEFTMETA},
        {KeyCode::rightCommand, KEY_RIGHTMETA},
        {KeyCode::shift, KEY_LEFTSHIFT},
        {KeyCode::rightShift, KEY_RIGHTSHIFT},
        {KeyCode::capsLock, KEY_CAPSLOCK},
        {KeyCode::option, KEY_LEFTALT},
        {KeyCode::rightOption, KEY_RIGHTALT},
        {KeyCode::control, KEY_LEFTCTRL},
        {KeyCode::rightControl, KEY_RIGHTCTRL},
        {KeyCode::keypadEnter, KEY_KPENTER},
        {82, KEY_KP0},
        {92, KEY_KP9},
        {122, KEY_F1},
        {111, KEY_F12},
    };
    for (const KnownPair& pair : pairs) {
        SCOPED_TRACE(testing::Message() << "mac " << pair.mac << " evdev " << pair.evdev);
        EXPECT_EQ(evdevFromMacKeyCode(pair.mac), pair.evdev);
        EXPECT_EQ(macKeyCodeFromEvdev(pair.evdev), pair.mac);
    }
}

TEST(KeyCodeTable, EveryMappedCodeRoundTrips) {
    for (uint32_t mac = 0; mac <= 0xFFFF; ++mac) {
        if (const auto evdev = evdevFromMacKeyCode(static_cast<uint16_t>(mac))) {
            EXPECT_EQ(macKeyCodeFromEvdev(*evdev), mac) << "mac " << mac;
        }
    }
    for (uint32_t evdev = 0; evdev <= KEY_MAX + 1; ++evdev) {
        if (const auto mac = macKeyCodeFromEvdev(evdev)) {
            EXPECT_EQ(evdevFromMacKeyCode(*mac), evdev) << "evdev " << evdev;
        }
    }
}

// A PC keyboard's typing keys, modifiers, navigation block and keypad all reach the system;
// only the keys a Mac keyboard lacks are left out.
TEST(KeyCodeTable, CoversThePcKeyboard) {
    std::vector<uint32_t> keys;
    for (uint32_t evdev = KEY_ESC; evdev <= KEY_KPDOT; ++evdev) {
        if (evdev != KEY_SCROLLLOCK) keys.push_back(evdev);
    }
    for (uint32_t evdev = KEY_HOME; evdev <= KEY_DELETE; ++evdev) keys.push_back(evdev);
    keys.insert(keys.end(), {KEY_102ND, KEY_F11, KEY_F12, KEY_KPENTER, KEY_RIGHTCTRL, KEY_KPSLASH,
                             KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA});
    for (uint32_t evdev : keys) EXPECT_TRUE(macKeyCodeFromEvdev(evdev)) << "evdev " << evdev;

    for (uint32_t evdev : {KEY_RESERVED, KEY_SCROLLLOCK, KEY_SYSRQ, KEY_PAUSE, KEY_MAX + 1}) {
        EXPECT_FALSE(macKeyCodeFromEvdev(evdev)) << "evdev " << evdev;
    }
}

}  // namespace
}  // namespace tavix
