// The one key table: macOS virtual key codes, Linux evdev key codes and USB HID usages of the
// keys of a PC keyboard; the backends translate key codes through it.
#pragma once

#include <cstdint>
#include <optional>

namespace tavix {

// The evdev key code of a macOS key code and back (X key code = evdev + 8).
std::optional<uint32_t> evdevFromMacKeyCode(uint16_t macKeyCode);
std::optional<uint16_t> macKeyCodeFromEvdev(uint32_t evdevCode);

// The USB HID usage (keyboard page 7) of a key, by either code: what a HID key monitor reports
// for it.
std::optional<uint32_t> hidUsageFromMacKeyCode(uint16_t macKeyCode);
std::optional<uint32_t> hidUsageFromEvdev(uint32_t evdevCode);

}  // namespace tavix
