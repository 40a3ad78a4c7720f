#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "platform/Events.h"
#include "platform/xkb/KeyCodeTable.h"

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
                             KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA, KEY_PAUSE});
    for (uint32_t evdev : keys) EXPECT_TRUE(macKeyCodeFromEvdev(evdev)) << "evdev " << evdev;

    for (uint32_t evdev : {KEY_RESERVED, KEY_SCROLLLOCK, KEY_SYSRQ, KEY_MAX + 1}) {
        EXPECT_FALSE(macKeyCodeFromEvdev(evdev)) << "evdev " << evdev;
    }
}

// The usage a keyboard sends for each key, read by mac and by evdev code alike. The first block
// is what the simulated HID monitor has always reported; the rest are keys it used to report
// as 0.
TEST(KeyCodeTable, HidUsageOfEachKey) {
    struct KnownUsage {
        uint16_t mac;
        uint32_t usage;
    };
    const KnownUsage usages[] = {
        // Letters, digits, typing keys, arrows and modifiers.
        {KeyCode::a, 0x04},
        {11, 0x05},
        {KeyCode::z, 0x1D},
        {18, 0x1E},
        {25, 0x26},
        {29, 0x27},
        {KeyCode::returnKey, 0x28},
        {KeyCode::escape, 0x29},
        {KeyCode::deleteKey, 0x2A},
        {KeyCode::tab, 0x2B},
        {KeyCode::space, 0x2C},
        {27, 0x2D},
        {42, 0x31},
        {41, 0x33},
        {39, 0x34},
        {50, 0x35},
        {44, 0x38},
        {KeyCode::capsLock, 0x39},
        {KeyCode::rightArrow, 0x4F},
        {KeyCode::leftArrow, 0x50},
        {KeyCode::downArrow, 0x51},
        {KeyCode::upArrow, 0x52},
        {KeyCode::control, 0xE0},
        {KeyCode::shift, 0xE1},
        {KeyCode::option, 0xE2},
        {KeyCode::command, 0xE3},
        {KeyCode::rightControl, 0xE4},
        {KeyCode::rightShift, 0xE5},
        {KeyCode::rightOption, 0xE6},
        {KeyCode::rightCommand, 0xE7},
        // Navigation, keypad, function and the ISO and JIS keys.
        {KeyCode::forwardDelete, 0x4C},
        {KeyCode::home, 0x4A},
        {KeyCode::end, 0x4D},
        {KeyCode::pageUp, 0x4B},
        {KeyCode::pageDown, 0x4E},
        {114, 0x49},  // help is Insert
        {10, 0x64},   // the ISO key beside left Shift
        {110, 0x65},  // the menu key
        {71, 0x53},   // clear is Num Lock
        {82, 0x62},
        {83, 0x59},
        {92, 0x61},
        {65, 0x63},
        {KeyCode::keypadEnter, 0x58},
        {81, 0x67},
        {122, 0x3A},
        {111, 0x45},
        {105, 0x68},
        {90, 0x6F},
        {74, 0x7F},
        {72, 0x80},
        {73, 0x81},
        {93, 0x89},
        {94, 0x87},
        {95, 0x8C},
    };
    for (const KnownUsage& known : usages) {
        SCOPED_TRACE(testing::Message() << "mac " << known.mac);
        EXPECT_EQ(hidUsageFromMacKeyCode(known.mac), known.usage);
        const auto evdev = evdevFromMacKeyCode(known.mac);
        ASSERT_TRUE(evdev);
        EXPECT_EQ(hidUsageFromEvdev(*evdev), known.usage);
    }
}

TEST(KeyCodeTable, KeysOutsideTheTableHaveNoHidUsage) {
    for (uint16_t mac : {KeyCode::function, uint16_t{127}, uint16_t{128}, uint16_t{0xFFFF}}) {
        EXPECT_FALSE(hidUsageFromMacKeyCode(mac)) << "mac " << mac;
    }
    for (uint32_t evdev : {KEY_RESERVED, KEY_SYSRQ, KEY_FN, KEY_MAX + 1}) {
        EXPECT_FALSE(hidUsageFromEvdev(evdev)) << "evdev " << evdev;
    }
}

}  // namespace
}  // namespace tavix
