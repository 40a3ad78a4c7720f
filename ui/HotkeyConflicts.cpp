#include "ui/HotkeyConflicts.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "support/Localized.h"

namespace tavix {
namespace {

struct XkbCollision {
    std::string_view option;
    HotkeyMode mode;
};

// A toggle on a single modifier fires on each of the two taps of that modifier, and a toggle on
// both of them fires when the two are pressed together: either way the double tap is taken.
constexpr XkbCollision kXkbCollisions[] = {
    {"grp:shifts_toggle", HotkeyMode::doubleShift},
    {"grp:lshift_toggle", HotkeyMode::doubleShift},
    {"grp:rshift_toggle", HotkeyMode::doubleShift},
    {"grp:ctrls_toggle", HotkeyMode::control},
    {"grp:lctrl_toggle", HotkeyMode::control},
    {"grp:rctrl_toggle", HotkeyMode::control},
    {"grp:alts_toggle", HotkeyMode::option},
    {"grp:lalt_toggle", HotkeyMode::option},
    {"grp:toggle", HotkeyMode::option},
    {"grp:lwin_toggle", HotkeyMode::command},
    {"grp:rwin_toggle", HotkeyMode::command},
    {"grp:ctrl_space_toggle", HotkeyMode::ctrlSpace},
    {"grp:win_space_toggle", HotkeyMode::cmdSpace},
};

std::string lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

struct Chord {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool super = false;
    std::string key;  // lower case: "space"
    bool operator==(const Chord&) const = default;
};

// Sets the modifier named `name` (lower case); false for one no Tavix hotkey uses (Hyper, and
// GTK's Meta, which a desktop may put on either Alt or Super), so the chord matches nothing.
bool addModifier(Chord& chord, std::string_view name) {
    if (name == "shift") {
        chord.shift = true;
    } else if (name == "control" || name == "ctrl" || name == "primary") {
        chord.control = true;
    } else if (name == "alt" || name == "mod1") {
        chord.alt = true;
    } else if (name == "super" || name == "mod4") {
        chord.super = true;
    } else {
        return false;
    }
    return true;
}

// GTK's accelerator syntax: "<Shift><Super>space".
std::optional<Chord> parseGnomeAccelerator(std::string_view text) {
    Chord chord;
    while (!text.empty() && text.front() == '<') {
        const std::size_t close = text.find('>');
        if (close == std::string_view::npos) return std::nullopt;
        if (!addModifier(chord, lowercase(text.substr(1, close - 1)))) return std::nullopt;
        text.remove_prefix(close + 1);
    }
    if (text.empty()) return std::nullopt;
    chord.key = lowercase(text);
    return chord;
}

// Qt's key sequence syntax as KDE writes it: "Meta+Alt+K", "Ctrl++" (the plus key).
std::optional<Chord> parseKdeShortcut(std::string_view text) {
    Chord chord;
    for (;;) {
        const std::size_t plus = text.find('+');
        if (plus == std::string_view::npos || plus + 1 == text.size()) break;
        const std::string name = lowercase(text.substr(0, plus));
        if (!addModifier(chord, name == "meta" ? "super" : std::string_view(name))) {
            return std::nullopt;
        }
        text.remove_prefix(plus + 1);
    }
    if (text.empty()) return std::nullopt;
    chord.key = lowercase(text);
    return chord;
}

std::optional<Chord> chordOf(HotkeyMode mode) {
    switch (mode) {
        case HotkeyMode::ctrlSpace:
            return Chord{.control = true, .key = "space"};
        case HotkeyMode::cmdSpace:
            return Chord{.super = true, .key = "space"};
        case HotkeyMode::optCmdSpace:
            return Chord{.alt = true, .super = true, .key = "space"};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<HotkeyConflict> findHotkeyConflict(HotkeyMode mode,
                                                 const DesktopShortcuts& shortcuts) {
    // The legacy value is the same gesture.
    if (mode == HotkeyMode::shift) mode = HotkeyMode::doubleShift;
    const auto conflict = [](const std::string& shortcut) {
        return HotkeyConflict{shortcut, localized("settings.conflictActionInput")};
    };
    for (const std::string& option : shortcuts.xkbOptions) {
        for (const XkbCollision& collision : kXkbCollisions) {
            if (collision.option == option && collision.mode == mode) return conflict(option);
        }
    }
    const std::optional<Chord> chord = chordOf(mode);
    if (!chord) return std::nullopt;
    for (const std::string& accelerator : shortcuts.gnomeInputSourceSwitch) {
        if (parseGnomeAccelerator(accelerator) == chord) return conflict(accelerator);
    }
    for (const std::string& shortcut : shortcuts.kdeLayoutSwitch) {
        if (parseKdeShortcut(shortcut) == chord) return conflict(shortcut);
    }
    return std::nullopt;
}

std::optional<HotkeyConflict> findKeyComboConflict(const KeyCombo& combo, HotkeyMode layoutHotkey,
                                                   const DesktopShortcuts& shortcuts) {
    const std::string label = keyComboLabel(combo);
    Chord chord{.shift = (combo.modifiers & EventFlags::shift) != 0,
                .control = (combo.modifiers & EventFlags::control) != 0,
                .alt = (combo.modifiers & EventFlags::alternate) != 0,
                .super = (combo.modifiers & EventFlags::command) != 0,
                .key = lowercase(label.substr(
                    label.rfind('+') == std::string::npos ? 0 : label.rfind('+') + 1))};
    if (chordOf(layoutHotkey) == chord) {
        return HotkeyConflict{label, localized("settings.conflictActionInput")};
    }
    for (const std::string& accelerator : shortcuts.gnomeInputSourceSwitch) {
        if (parseGnomeAccelerator(accelerator) == chord) {
            return HotkeyConflict{accelerator, localized("settings.conflictActionInput")};
        }
    }
    for (const std::string& shortcut : shortcuts.kdeLayoutSwitch) {
        if (parseKdeShortcut(shortcut) == chord) {
            return HotkeyConflict{shortcut, localized("settings.conflictActionInput")};
        }
    }
    // A chord of Ctrl+Space or Super+Space is what these XKB options take.
    for (const std::string& option : shortcuts.xkbOptions) {
        for (const XkbCollision& collision : kXkbCollisions) {
            if (collision.option == option && chordOf(collision.mode) == chord) {
                return HotkeyConflict{option, localized("settings.conflictActionInput")};
            }
        }
    }
    return std::nullopt;
}

std::optional<HotkeyConflict> findCommandHotkeyConflict(const KeyCombo& combo,
                                                        const std::vector<CommandHotkey>& others) {
    for (const CommandHotkey& other : others) {
        if (parseKeyCombo(other.value) == combo) {
            return HotkeyConflict{other.setting, other.name, true};
        }
    }
    return std::nullopt;
}

}  // namespace tavix
