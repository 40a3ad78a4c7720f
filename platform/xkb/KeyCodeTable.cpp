// The one key table: each key's macOS virtual key code (what the system's code speaks
// everywhere), its Linux evdev key code (what the kernel, X11 and xkb speak; an X key code is
// evdev + 8) and its USB HID usage (what a keyboard sends, and what a HID key monitor reports).
#include "platform/xkb/KeyCodeTable.h"

#include <linux/input-event-codes.h>

#include <array>
#include <cstdint>
#include <optional>

namespace tavix {
namespace {

struct Key {
    uint16_t mac;
    uint16_t evdev;
    uint8_t hidUsage;  // keyboard page (7)
};

// Keys of a PC keyboard by physical position. The ISO key between left Shift and Z is the
// macOS section key (10); the key left of 1 is grave (50). Command is Super, option is Alt and
// right option is AltGr, as on a PC keyboard attached to a Mac. Each HID usage is the one the
// kernel turns into the row's evdev code, so a monitor reading evdev reports what the keyboard
// sent.
constexpr Key kKeys[] = {
    // Letters.
    {0, KEY_A, 0x04},
    {11, KEY_B, 0x05},
    {8, KEY_C, 0x06},
    {2, KEY_D, 0x07},
    {14, KEY_E, 0x08},
    {3, KEY_F, 0x09},
    {5, KEY_G, 0x0A},
    {4, KEY_H, 0x0B},
    {34, KEY_I, 0x0C},
    {38, KEY_J, 0x0D},
    {40, KEY_K, 0x0E},
    {37, KEY_L, 0x0F},
    {46, KEY_M, 0x10},
    {45, KEY_N, 0x11},
    {31, KEY_O, 0x12},
    {35, KEY_P, 0x13},
    {12, KEY_Q, 0x14},
    {15, KEY_R, 0x15},
    {1, KEY_S, 0x16},
    {17, KEY_T, 0x17},
    {32, KEY_U, 0x18},
    {9, KEY_V, 0x19},
    {13, KEY_W, 0x1A},
    {7, KEY_X, 0x1B},
    {16, KEY_Y, 0x1C},
    {6, KEY_Z, 0x1D},
    // Digits of the main block.
    {18, KEY_1, 0x1E},
    {19, KEY_2, 0x1F},
    {20, KEY_3, 0x20},
    {21, KEY_4, 0x21},
    {23, KEY_5, 0x22},
    {22, KEY_6, 0x23},
    {26, KEY_7, 0x24},
    {28, KEY_8, 0x25},
    {25, KEY_9, 0x26},
    {29, KEY_0, 0x27},
    // Punctuation.
    {27, KEY_MINUS, 0x2D},
    {24, KEY_EQUAL, 0x2E},
    {33, KEY_LEFTBRACE, 0x2F},
    {30, KEY_RIGHTBRACE, 0x30},
    {42, KEY_BACKSLASH, 0x31},
    {41, KEY_SEMICOLON, 0x33},
    {39, KEY_APOSTROPHE, 0x34},
    {50, KEY_GRAVE, 0x35},
    {43, KEY_COMMA, 0x36},
    {47, KEY_DOT, 0x37},
    {44, KEY_SLASH, 0x38},
    {10, KEY_102ND, 0x64},
    // Editing and whitespace.
    {49, KEY_SPACE, 0x2C},
    {36, KEY_ENTER, 0x28},
    {48, KEY_TAB, 0x2B},
    {51, KEY_BACKSPACE, 0x2A},
    {53, KEY_ESC, 0x29},
    {117, KEY_DELETE, 0x4C},
    {114, KEY_INSERT, 0x49},
    // Navigation.
    {123, KEY_LEFT, 0x50},
    {124, KEY_RIGHT, 0x4F},
    {125, KEY_DOWN, 0x51},
    {126, KEY_UP, 0x52},
    {115, KEY_HOME, 0x4A},
    {119, KEY_END, 0x4D},
    {116, KEY_PAGEUP, 0x4B},
    {121, KEY_PAGEDOWN, 0x4E},
    // Modifiers.
    {55, KEY_LEFTMETA, 0xE3},
    {54, KEY_RIGHTMETA, 0xE7},
    {56, KEY_LEFTSHIFT, 0xE1},
    {60, KEY_RIGHTSHIFT, 0xE5},
    {57, KEY_CAPSLOCK, 0x39},
    {58, KEY_LEFTALT, 0xE2},
    {61, KEY_RIGHTALT, 0xE6},
    {59, KEY_LEFTCTRL, 0xE0},
    {62, KEY_RIGHTCTRL, 0xE4},
    {110, KEY_COMPOSE, 0x65},
    // Keypad; the Mac's Clear key sits where Num Lock is.
    {82, KEY_KP0, 0x62},
    {83, KEY_KP1, 0x59},
    {84, KEY_KP2, 0x5A},
    {85, KEY_KP3, 0x5B},
    {86, KEY_KP4, 0x5C},
    {87, KEY_KP5, 0x5D},
    {88, KEY_KP6, 0x5E},
    {89, KEY_KP7, 0x5F},
    {91, KEY_KP8, 0x60},
    {92, KEY_KP9, 0x61},
    {65, KEY_KPDOT, 0x63},
    {67, KEY_KPASTERISK, 0x55},
    {69, KEY_KPPLUS, 0x57},
    {78, KEY_KPMINUS, 0x56},
    {75, KEY_KPSLASH, 0x54},
    {76, KEY_KPENTER, 0x58},
    {81, KEY_KPEQUAL, 0x67},
    {71, KEY_NUMLOCK, 0x53},
    // Function keys.
    {122, KEY_F1, 0x3A},
    {120, KEY_F2, 0x3B},
    {99, KEY_F3, 0x3C},
    {118, KEY_F4, 0x3D},
    {96, KEY_F5, 0x3E},
    {97, KEY_F6, 0x3F},
    {98, KEY_F7, 0x40},
    {100, KEY_F8, 0x41},
    {101, KEY_F9, 0x42},
    {109, KEY_F10, 0x43},
    {103, KEY_F11, 0x44},
    {111, KEY_F12, 0x45},
    {105, KEY_F13, 0x68},
    {107, KEY_F14, 0x69},
    {113, KEY_F15, 0x6A},
    // PC keys Mac keyboards lack, on codes macOS leaves unused.
    {108, KEY_PAUSE, 0x48},
    {106, KEY_F16, 0x6B},
    {64, KEY_F17, 0x6C},
    {79, KEY_F18, 0x6D},
    {80, KEY_F19, 0x6E},
    {90, KEY_F20, 0x6F},
    // Media keys that Mac keyboards share.
    {74, KEY_MUTE, 0x7F},
    {73, KEY_VOLUMEDOWN, 0x81},
    {72, KEY_VOLUMEUP, 0x80},
    // JIS keys.
    {93, KEY_YEN, 0x89},
    {94, KEY_RO, 0x87},
    {95, KEY_KPJPCOMMA, 0x8C},
};

constexpr std::size_t kMacCodeLimit = 128;
constexpr std::size_t kEvdevCodeLimit = 256;
constexpr uint8_t kNoRow = 0xFF;
static_assert(std::size(kKeys) < kNoRow);

// The row of each code, kNoRow for codes not in the table.
struct Lookup {
    std::array<uint8_t, kMacCodeLimit> rowOfMac{};
    std::array<uint8_t, kEvdevCodeLimit> rowOfEvdev{};
};

constexpr Lookup makeLookup() {
    Lookup lookup;
    lookup.rowOfMac.fill(kNoRow);
    lookup.rowOfEvdev.fill(kNoRow);
    for (std::size_t row = 0; row < std::size(kKeys); ++row) {
        lookup.rowOfMac[kKeys[row].mac] = static_cast<uint8_t>(row);
        lookup.rowOfEvdev[kKeys[row].evdev] = static_cast<uint8_t>(row);
    }
    return lookup;
}

constexpr Lookup kLookup = makeLookup();

// A key listed twice would make one direction lose it; refuse to build such a table.
constexpr bool isOneToOne() {
    std::size_t macs = 0;
    std::size_t evdevs = 0;
    for (uint8_t row : kLookup.rowOfMac) macs += row != kNoRow;
    for (uint8_t row : kLookup.rowOfEvdev) evdevs += row != kNoRow;
    return macs == std::size(kKeys) && evdevs == std::size(kKeys);
}
static_assert(isOneToOne(), "every key code must appear once on each side");

// Two keys with one usage would be one key to a HID monitor; 0 means no event.
constexpr bool hasDistinctHidUsages() {
    std::array<bool, 256> seen{};
    for (const Key& key : kKeys) {
        if (key.hidUsage == 0 || seen[key.hidUsage]) return false;
        seen[key.hidUsage] = true;
    }
    return true;
}
static_assert(hasDistinctHidUsages(), "every key needs a HID usage of its own");

const Key* keyOfMac(uint16_t macKeyCode) {
    if (macKeyCode >= kMacCodeLimit || kLookup.rowOfMac[macKeyCode] == kNoRow) return nullptr;
    return &kKeys[kLookup.rowOfMac[macKeyCode]];
}

const Key* keyOfEvdev(uint32_t evdevCode) {
    if (evdevCode >= kEvdevCodeLimit || kLookup.rowOfEvdev[evdevCode] == kNoRow) return nullptr;
    return &kKeys[kLookup.rowOfEvdev[evdevCode]];
}

}  // namespace

std::optional<uint32_t> evdevFromMacKeyCode(uint16_t macKeyCode) {
    if (const Key* key = keyOfMac(macKeyCode)) return key->evdev;
    return std::nullopt;
}

std::optional<uint16_t> macKeyCodeFromEvdev(uint32_t evdevCode) {
    if (const Key* key = keyOfEvdev(evdevCode)) return key->mac;
    return std::nullopt;
}

std::optional<uint32_t> hidUsageFromMacKeyCode(uint16_t macKeyCode) {
    if (const Key* key = keyOfMac(macKeyCode)) return key->hidUsage;
    return std::nullopt;
}

std::optional<uint32_t> hidUsageFromEvdev(uint32_t evdevCode) {
    if (const Key* key = keyOfEvdev(evdevCode)) return key->hidUsage;
    return std::nullopt;
}

}  // namespace tavix
