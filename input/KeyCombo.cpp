#include "input/KeyCombo.h"

#include <array>
#include <cctype>
#include <utility>
#include <vector>

#include "platform/Events.h"

namespace tavix {
namespace {

constexpr uint64_t kComboModifiers =
    EventFlags::shift | EventFlags::control | EventFlags::alternate | EventFlags::command;

struct NamedKey {
    const char* name;
    const char* label;
    uint16_t keyCode;
};

// Letters and digits by their place on a US keyboard, as the Mac key codes number them.
constexpr std::array<NamedKey, 51> kKeys{{
    {"pause", "Pause", KeyCode::pause},
    {"space", "Space", KeyCode::space},
    {"f1", "F1", 122},
    {"f2", "F2", 120},
    {"f3", "F3", 99},
    {"f4", "F4", 118},
    {"f5", "F5", 96},
    {"f6", "F6", 97},
    {"f7", "F7", 98},
    {"f8", "F8", 100},
    {"f9", "F9", 101},
    {"f10", "F10", 109},
    {"f11", "F11", 103},
    {"f12", "F12", 111},
    {"a", "A", 0},
    {"b", "B", 11},
    {"c", "C", 8},
    {"d", "D", 2},
    {"e", "E", 14},
    {"f", "F", 3},
    {"g", "G", 5},
    {"h", "H", 4},
    {"i", "I", 34},
    {"j", "J", 38},
    {"k", "K", 40},
    {"l", "L", 37},
    {"m", "M", 46},
    {"n", "N", 45},
    {"o", "O", 31},
    {"p", "P", 35},
    {"q", "Q", 12},
    {"r", "R", 15},
    {"s", "S", 1},
    {"t", "T", 17},
    {"u", "U", 32},
    {"v", "V", 9},
    {"w", "W", 13},
    {"x", "X", 7},
    {"y", "Y", 16},
    {"z", "Z", 6},
    {"0", "0", 29},
    {"1", "1", 18},
    {"2", "2", 19},
    {"3", "3", 20},
    {"4", "4", 21},
    {"5", "5", 23},
    {"6", "6", 22},
    {"7", "7", 26},
    {"8", "8", 28},
    {"9", "9", 25},
    {"tab", "Tab", KeyCode::tab},
}};

// In the order a label names them.
constexpr std::array<std::pair<uint64_t, const char*>, 4> kModifierLabels{{
    {EventFlags::control, "Ctrl"},
    {EventFlags::alternate, "Alt"},
    {EventFlags::shift, "Shift"},
    {EventFlags::command, "Super"},
}};

std::optional<uint64_t> modifierNamed(std::string_view name) {
    if (name == "ctrl" || name == "control") return EventFlags::control;
    if (name == "shift") return EventFlags::shift;
    if (name == "alt" || name == "option") return EventFlags::alternate;
    if (name == "super" || name == "command" || name == "meta") return EventFlags::command;
    return std::nullopt;
}

std::string lowered(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c != ' ') result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

}  // namespace

bool KeyCombo::matches(uint16_t pressedKeyCode, uint64_t flags) const {
    return pressedKeyCode == keyCode && (flags & kComboModifiers) == modifiers;
}

bool isKeyComboOff(std::string_view text) {
    const std::string name = lowered(text);
    return name.empty() || name == "none";
}

std::optional<KeyCombo> parseKeyCombo(std::string_view text) {
    const std::string name = lowered(text);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = name.find('+', start);
        parts.push_back(name.substr(start, plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    KeyCombo combo;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::optional<uint64_t> modifier = modifierNamed(parts[i]);
        if (!modifier || (combo.modifiers & *modifier)) return std::nullopt;
        combo.modifiers |= *modifier;
    }
    for (const NamedKey& key : kKeys) {
        if (parts.back() == key.name) {
            combo.keyCode = key.keyCode;
            return combo;
        }
    }
    return std::nullopt;
}

std::string keyComboLabel(const KeyCombo& combo) {
    std::string label;
    for (const auto& [flag, name] : kModifierLabels) {
        if (combo.modifiers & flag) label += std::string(name) + "+";
    }
    for (const NamedKey& key : kKeys) {
        if (key.keyCode == combo.keyCode) return label + key.label;
    }
    return label + "key " + std::to_string(combo.keyCode);
}

}  // namespace tavix
