// A key with modifiers, as the settings store a command's hotkey: "pause", "shift+pause",
// "ctrl+alt+space". Modifiers ctrl, shift, alt and super (any order, any case), then one key:
// pause, space, f1–f12, a letter or a digit (named by its place on a US keyboard).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavix {

struct KeyCombo {
    uint16_t keyCode = 0;
    uint64_t modifiers = 0;  // EventFlags: shift, control, alternate, command

    // The key pressed with exactly these modifiers (caps lock and the rest do not count).
    bool matches(uint16_t pressedKeyCode, uint64_t flags) const;
    bool operator==(const KeyCombo&) const = default;
};

// None for text that names no combination; "" and "none" turn the command off, which is none
// as well (see isKeyComboOff).
std::optional<KeyCombo> parseKeyCombo(std::string_view text);
bool isKeyComboOff(std::string_view text);
// The combination as a user reads it: "Shift+Pause", "Ctrl+Alt+Space".
std::string keyComboLabel(const KeyCombo& combo);

}  // namespace tavix
