// The one table between macOS virtual key codes (what the system's code speaks everywhere) and
// Linux evdev key codes (what the kernel, X11 and xkb speak; an X key code is evdev + 8).
#include <linux/input-event-codes.h>

#include <array>
#include <cstdint>
#include <optional>

#include "platform/xkb/XkbKeyLayout.h"

namespace tavix {
namespace {

struct KeyCodePair {
    uint16_t mac;
    uint16_t evdev;
};

// Keys of a PC keyboard by physical position. The ISO key between left Shift and Z is the
// macOS section key (10); the key left of 1 is grave (50). Command is Super, option is Alt and
// right option is AltGr, as on a PC keyboard attached to a Mac.
constexpr KeyCodePair kKeyCodePairs[] = {
    // Letters.
    {0, KEY_A},
    {11, KEY_B},
    {8, KEY_C},
    {2, KEY_D},
    {14, KEY_E},
    {3, KEY_F},
    {5, KEY_G},
    {4, KEY_H},
    {34, KEY_I},
    {38, KEY_J},
    {40, KEY_K},
    {37, KEY_L},
    {46, KEY_M},
    {45, KEY_N},
    {31, KEY_O},
    {35, KEY_P},
    {12, KEY_Q},
    {15, KEY_R},
    {1, KEY_S},
    {17, KEY_T},
    {32, KEY_U},
    {9, KEY_V},
    {13, KEY_W},
    {7, KEY_X},
    {16, KEY_Y},
    {6, KEY_Z},
    // Digits of the main block.
    {18, KEY_1},
    {19, KEY_2},
    {20, KEY_3},
    {21, KEY_4},
    {23, KEY_5},
    {22, KEY_6},
    {26, KEY_7},
    {28, KEY_8},
    {25, KEY_9},
    {29, KEY_0},
    // Punctuation.
    {27, KEY_MINUS},
    {24, KEY_EQUAL},
    {33, KEY_LEFTBRACE},
    {30, KEY_RIGHTBRACE},
    {42, KEY_BACKSLASH},
    {41, KEY_SEMICOLON},
    {39, KEY_APOSTROPHE},
    {50, KEY_GRAVE},
    {43, KEY_COMMA},
    {47, KEY_DOT},
    {44, KEY_SLASH},
    {10, KEY_102ND},
    // Editing and whitespace.
    {49, KEY_SPACE},
    {36, KEY_ENTER},
    {48, KEY_TAB},
    {51, KEY_BACKSPACE},
    {53, KEY_ESC},
    {117, KEY_DELETE},
    {114, KEY_INSERT},
    // Navigation.
    {123, KEY_LEFT},
    {124, KEY_RIGHT},
    {125, KEY_DOWN},
    {126, KEY_UP},
    {115, KEY_HOME},
    {119, KEY_END},
    {116, KEY_PAGEUP},
    {121, KEY_PAGEDOWN},
    // Modifiers.
    {55, KEY_LEFTMETA},
    {54, KEY_RIGHTMETA},
    {56, KEY_LEFTSHIFT},
    {60, KEY_RIGHTSHIFT},
    {57, KEY_CAPSLOCK},
    {58, KEY_LEFTALT},
    {61, KEY_RIGHTALT},
    {59, KEY_LEFTCTRL},
    {62, KEY_RIGHTCTRL},
    {110, KEY_COMPOSE},
    // Keypad; the Mac's Clear key sits where Num Lock is.
    {82, KEY_KP0},
    {83, KEY_KP1},
    {84, KEY_KP2},
    {85, KEY_KP3},
    {86, KEY_KP4},
    {87, KEY_KP5},
    {88, KEY_KP6},
    {89, KEY_KP7},
    {91, KEY_KP8},
    {92, KEY_KP9},
    {65, KEY_KPDOT},
    {67, KEY_KPASTERISK},
    {69, KEY_KPPLUS},
    {78, KEY_KPMINUS},
    {75, KEY_KPSLASH},
    {76, KEY_KPENTER},
    {81, KEY_KPEQUAL},
    {71, KEY_NUMLOCK},
    // Function keys.
    {122, KEY_F1},
    {120, KEY_F2},
    {99, KEY_F3},
    {118, KEY_F4},
    {96, KEY_F5},
    {97, KEY_F6},
    {98, KEY_F7},
    {100, KEY_F8},
    {101, KEY_F9},
    {109, KEY_F10},
    {103, KEY_F11},
    {111, KEY_F12},
    {105, KEY_F13},
    {107, KEY_F14},
    {113, KEY_F15},
    {106, KEY_F16},
    {64, KEY_F17},
    {79, KEY_F18},
    {80, KEY_F19},
    {90, KEY_F20},
    // Media keys that Mac keyboards share.
    {74, KEY_MUTE},
    {73, KEY_VOLUMEDOWN},
    {72, KEY_VOLUMEUP},
    // JIS keys.
    {93, KEY_YEN},
    {94, KEY_RO},
    {95, KEY_KPJPCOMMA},
};

constexpr std::size_t kMacCodeLimit = 128;
constexpr std::size_t kEvdevCodeLimit = 256;
constexpr uint16_t kNone = 0xFFFF;

struct Lookup {
    std::array<uint16_t, kMacCodeLimit> evdevOfMac{};
    std::array<uint16_t, kEvdevCodeLimit> macOfEvdev{};
};

constexpr Lookup makeLookup() {
    Lookup lookup;
    lookup.evdevOfMac.fill(kNone);
    lookup.macOfEvdev.fill(kNone);
    for (const KeyCodePair& pair : kKeyCodePairs) {
        lookup.evdevOfMac[pair.mac] = pair.evdev;
        lookup.macOfEvdev[pair.evdev] = pair.mac;
    }
    return lookup;
}

constexpr Lookup kLookup = makeLookup();

// A key listed twice would make one direction lose it; refuse to build such a table.
constexpr bool isOneToOne() {
    std::size_t macs = 0;
    std::size_t evdevs = 0;
    for (uint16_t code : kLookup.evdevOfMac) macs += code != kNone;
    for (uint16_t code : kLookup.macOfEvdev) evdevs += code != kNone;
    return macs == std::size(kKeyCodePairs) && evdevs == std::size(kKeyCodePairs);
}
static_assert(isOneToOne(), "every key code must appear once on each side");

}  // namespace

std::optional<uint32_t> evdevFromMacKeyCode(uint16_t macKeyCode) {
    if (macKeyCode >= kMacCodeLimit || kLookup.evdevOfMac[macKeyCode] == kNone) return std::nullopt;
    return kLookup.evdevOfMac[macKeyCode];
}

std::optional<uint16_t> macKeyCodeFromEvdev(uint32_t evdevCode) {
    if (evdevCode >= kEvdevCodeLimit || kLookup.macOfEvdev[evdevCode] == kNone) return std::nullopt;
    return kLookup.macOfEvdev[evdevCode];
}

}  // namespace tavix
