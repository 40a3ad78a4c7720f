// Whether the layout hotkey chosen for Tavix is one the desktop already uses to switch layouts:
// pressing it would then switch twice (Tavix and the desktop), which looks like no switch at all.
//
// What collides, by hotkey:
//   doubleShift  XKB grp:shifts_toggle, grp:lshift_toggle, grp:rshift_toggle
//   control      XKB grp:ctrls_toggle, grp:lctrl_toggle, grp:rctrl_toggle
//   option       XKB grp:alts_toggle, grp:lalt_toggle, grp:toggle (Alt is Option on a PC)
//   command      XKB grp:lwin_toggle, grp:rwin_toggle (Super is Command)
//   ctrlSpace    XKB grp:ctrl_space_toggle; a desktop shortcut of exactly Ctrl+Space
//   cmdSpace     XKB grp:win_space_toggle; a desktop shortcut of exactly Super+Space
//   optCmdSpace  a desktop shortcut of exactly Alt+Super+Space
//   fn           nothing: the desktop never sees that key
// The chords must match exactly, as Tavix's do: Shift+Super+Space (GNOME's "previous source")
// does not take Super+Space. The XKB options that switch only while held (grp:win_switch) leave
// the layout as it was and collide with nothing.
//
// Tavix's own commands collide too: one press runs one command, so two commands on the same
// chord leave one of them unreachable.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input/HotkeyMode.h"
#include "input/KeyCombo.h"
#include "platform/SystemServices.h"

namespace tavix {

struct HotkeyConflict {
    // The desktop's shortcut as written there ("grp:shifts_toggle"), or the setting of the Tavix
    // command that has the chord ("convertWordHotkey").
    std::string shortcut;
    std::string action;  // what the desktop (or Tavix) does with it, localised
    // Taken by another of Tavix's commands, not by the desktop: the fix is in Tavix's settings.
    bool tavixCommand = false;
};

// Another Tavix command's hotkey: its setting, its value as stored ("shift+pause", "none") and
// the command's name as the settings window shows it, localised.
struct CommandHotkey {
    std::string setting;
    std::string value;
    std::string name;
};

// The first of the desktop's shortcuts (XKB options, then GNOME's, then KDE's) that `mode`
// collides with; nothing when there is none.
std::optional<HotkeyConflict> findHotkeyConflict(HotkeyMode mode,
                                                 const DesktopShortcuts& shortcuts);

// The same for a command's key combination (the conversion hotkey): the desktop's shortcuts of
// exactly that chord, and Tavix's own layout hotkey when it is the same chord.
std::optional<HotkeyConflict> findKeyComboConflict(const KeyCombo& combo, HotkeyMode layoutHotkey,
                                                   const DesktopShortcuts& shortcuts);

// The first of `others` on the same chord as `combo`, however either is written ("Alt+Ctrl+Space"
// is "ctrl+alt+space"); one that is off takes nothing. The action is that command's name.
std::optional<HotkeyConflict> findCommandHotkeyConflict(const KeyCombo& combo,
                                                        const std::vector<CommandHotkey>& others);

}  // namespace tavix
