// Which desktop layout shortcuts take a Tavix hotkey: the XKB options, GNOME's accelerators and
// KDE's shortcuts, matched exactly, and the ones that look alike but do not collide; and which of
// Tavix's other commands has a command's chord.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/Localized.h"
#include "tests/support/CaseNames.h"
#include "ui/HotkeyConflicts.h"

namespace tavix {
namespace {

using test::caseName;
using test::PrintTo;

struct ConflictCase {
    const char* name;
    HotkeyMode mode;
    DesktopShortcuts shortcuts;
    std::optional<std::string> shortcut;  // the one reported, nothing for no conflict
};

using List = std::vector<std::string>;

DesktopShortcuts all(List xkbOptions, List gnomeAccelerators, List kdeShortcuts) {
    DesktopShortcuts shortcuts;
    shortcuts.xkbOptions = std::move(xkbOptions);
    shortcuts.gnomeInputSourceSwitch = std::move(gnomeAccelerators);
    shortcuts.kdeLayoutSwitch = std::move(kdeShortcuts);
    return shortcuts;
}
DesktopShortcuts xkb(List options) {
    return all(std::move(options), {}, {});
}
DesktopShortcuts gnome(List accelerators) {
    return all({}, std::move(accelerators), {});
}
DesktopShortcuts kde(List shortcuts) {
    return all({}, {}, std::move(shortcuts));
}

const ConflictCase kCases[] = {
    // XKB options.
    {"bothShiftsTakeDoubleShift", HotkeyMode::doubleShift,
     xkb({"caps:escape", "grp:shifts_toggle"}), "grp:shifts_toggle"},
    {"oneShiftTakesDoubleShift", HotkeyMode::doubleShift, xkb({"grp:rshift_toggle"}),
     "grp:rshift_toggle"},
    {"legacyShiftIsDoubleShift", HotkeyMode::shift, xkb({"grp:shifts_toggle"}),
     "grp:shifts_toggle"},
    {"bothCtrlsTakeControl", HotkeyMode::control, xkb({"grp:ctrls_toggle"}), "grp:ctrls_toggle"},
    {"bothAltsTakeOption", HotkeyMode::option, xkb({"grp:alts_toggle"}), "grp:alts_toggle"},
    {"rightAltTakesOption", HotkeyMode::option, xkb({"grp:toggle"}), "grp:toggle"},
    {"leftWinTakesCommand", HotkeyMode::command, xkb({"grp:lwin_toggle"}), "grp:lwin_toggle"},
    {"winSpaceTakesCmdSpace", HotkeyMode::cmdSpace, xkb({"grp:win_space_toggle"}),
     "grp:win_space_toggle"},
    {"ctrlSpaceTakesCtrlSpace", HotkeyMode::ctrlSpace, xkb({"grp:ctrl_space_toggle"}),
     "grp:ctrl_space_toggle"},
    {"altShiftTakesNoHotkey", HotkeyMode::doubleShift, xkb({"grp:alt_shift_toggle"}), std::nullopt},
    {"leftAltLeftShiftTakesNoHotkey", HotkeyMode::option, xkb({"grp:lalt_lshift_toggle"}),
     std::nullopt},
    {"capsTakesNoHotkey", HotkeyMode::command, xkb({"grp:caps_toggle"}), std::nullopt},
    {"winWhilePressedLeavesTheLayout", HotkeyMode::command, xkb({"grp:win_switch"}), std::nullopt},
    {"shiftsDoNotTakeControl", HotkeyMode::control, xkb({"grp:shifts_toggle"}), std::nullopt},
    {"winSpaceDoesNotTakeCtrlSpace", HotkeyMode::ctrlSpace, xkb({"grp:win_space_toggle"}),
     std::nullopt},
    {"fnCollidesWithNothing", HotkeyMode::fn,
     all({"grp:shifts_toggle", "grp:win_space_toggle"}, {"<Super>space", "XF86Keyboard"}, {}),
     std::nullopt},
    // GNOME's accelerators.
    {"gnomeSuperSpace", HotkeyMode::cmdSpace, gnome({"<Super>space", "XF86Keyboard"}),
     "<Super>space"},
    {"gnomePrimarySpace", HotkeyMode::ctrlSpace, gnome({"<Primary>space"}), "<Primary>space"},
    {"gnomeControlSpaceAnyCase", HotkeyMode::ctrlSpace, gnome({"<control>Space"}),
     "<control>Space"},
    {"gnomeAltSuperSpace", HotkeyMode::optCmdSpace, gnome({"<Alt><Super>space"}),
     "<Alt><Super>space"},
    {"gnomeBackwardWithShiftIsAnotherChord", HotkeyMode::cmdSpace, gnome({"<Shift><Super>space"}),
     std::nullopt},
    {"gnomeSuperSpaceIsNotAltSuperSpace", HotkeyMode::optCmdSpace, gnome({"<Super>space"}),
     std::nullopt},
    {"gnomeAltSuperSpaceIsNotSuperSpace", HotkeyMode::cmdSpace, gnome({"<Alt><Super>space"}),
     std::nullopt},
    {"gnomeHyperIsNoTavixModifier", HotkeyMode::cmdSpace, gnome({"<Hyper>space"}), std::nullopt},
    {"gnomeDoubleTapsAreNoChords", HotkeyMode::command, gnome({"<Super>space"}), std::nullopt},
    // KDE's shortcuts.
    {"kdeMetaSpace", HotkeyMode::cmdSpace, kde({"Meta+Alt+K", "Meta+Space"}), "Meta+Space"},
    {"kdeAltMetaSpaceInEitherOrder", HotkeyMode::optCmdSpace, kde({"Meta+Alt+Space"}),
     "Meta+Alt+Space"},
    {"kdeCtrlSpace", HotkeyMode::ctrlSpace, kde({"Ctrl+Space"}), "Ctrl+Space"},
    {"kdeDefaultTakesNoHotkey", HotkeyMode::cmdSpace, kde({"Meta+Alt+K"}), std::nullopt},
    {"kdeCtrlShiftSpaceIsAnotherChord", HotkeyMode::ctrlSpace, kde({"Ctrl+Shift+Space"}),
     std::nullopt},
    {"kdePlusKeyIsAKey", HotkeyMode::ctrlSpace, kde({"Ctrl++"}), std::nullopt},
    // Order: XKB before GNOME before KDE.
    {"xkbReportedFirst", HotkeyMode::cmdSpace,
     all({"grp:win_space_toggle"}, {"<Super>space"}, {"Meta+Space"}), "grp:win_space_toggle"},
    {"nothingConfigured", HotkeyMode::doubleShift, {}, std::nullopt},
};

class HotkeyConflictsTest : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(HotkeyConflictsTest, FindsTheCollidingShortcut) {
    const ConflictCase& c = GetParam();
    const std::optional<HotkeyConflict> conflict = findHotkeyConflict(c.mode, c.shortcuts);
    ASSERT_EQ(conflict.has_value(), c.shortcut.has_value());
    if (!conflict) return;
    EXPECT_EQ(conflict->shortcut, *c.shortcut);
    EXPECT_EQ(conflict->action, localized("settings.conflictActionInput"));
}

INSTANTIATE_TEST_SUITE_P(Table, HotkeyConflictsTest, ::testing::ValuesIn(kCases),
                         caseName<ConflictCase>);

// The conversion hotkey: the same chord among the desktop's shortcuts or as Tavix's own layout
// hotkey, exactly.
TEST(KeyComboConflicts, FindsTheSameChordOnly) {
    struct Case {
        const char* combo;
        HotkeyMode layoutHotkey;
        DesktopShortcuts shortcuts;
        std::optional<std::string> shortcut;
    };
    const Case cases[] = {
        {"pause", HotkeyMode::doubleShift, all({"grp:alt_shift_toggle"}, {"<Super>space"}, {}),
         std::nullopt},
        {"ctrl+alt+space", HotkeyMode::doubleShift, all({}, {"<Control><Alt>space"}, {}),
         "<Control><Alt>space"},
        {"ctrl+alt+space", HotkeyMode::doubleShift, all({}, {"<Control>space"}, {"Ctrl+Space"}),
         std::nullopt},
        {"alt+ctrl+space", HotkeyMode::doubleShift, all({}, {}, {"Ctrl+Alt+Space"}),
         "Ctrl+Alt+Space"},
        {"super+space", HotkeyMode::doubleShift, all({"grp:win_space_toggle"}, {}, {}),
         "grp:win_space_toggle"},
        {"ctrl+space", HotkeyMode::ctrlSpace, {}, "Ctrl+Space"},
        {"shift+pause", HotkeyMode::doubleShift, all({}, {"<Shift>Pause"}, {}), "<Shift>Pause"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combo);
        const std::optional<KeyCombo> combo = parseKeyCombo(c.combo);
        ASSERT_TRUE(combo);
        const std::optional<HotkeyConflict> conflict =
            findKeyComboConflict(*combo, c.layoutHotkey, c.shortcuts);
        ASSERT_EQ(conflict.has_value(), c.shortcut.has_value());
        if (conflict) {
            EXPECT_EQ(conflict->shortcut, *c.shortcut);
        }
    }
}

// Tavix's other commands: the same chord however written, the first one that has it; one that is
// off or unreadable takes nothing.
TEST(CommandHotkeyConflicts, FindsTheCommandOnTheSameChord) {
    struct Case {
        const char* combo;
        std::vector<CommandHotkey> others;
        const char* setting;  // the one reported (and its name), null for no conflict
        const char* name;
    };
    const Case cases[] = {
        {"shift+pause", {{"word", "pause", "Word"}}, nullptr, nullptr},
        {"ctrl+alt+space", {{"word", "Alt+Ctrl+Space", "Word"}}, "word", "Word"},
        {"pause",
         {{"word", "none", "Word"}, {"text", "", "Text"}, {"bad", "pause+", "Bad"}},
         nullptr,
         nullptr},
        {"pause",
         {{"word", "f9", "Word"}, {"text", "PAUSE", "Text"}, {"all", "pause", "All"}},
         "text",
         "Text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combo);
        const std::optional<KeyCombo> combo = parseKeyCombo(c.combo);
        ASSERT_TRUE(combo);
        const std::optional<HotkeyConflict> conflict = findCommandHotkeyConflict(*combo, c.others);
        ASSERT_EQ(conflict.has_value(), c.setting != nullptr);
        if (!conflict) continue;
        EXPECT_EQ(conflict->shortcut, c.setting);
        EXPECT_EQ(conflict->action, c.name);
        EXPECT_TRUE(conflict->tavixCommand);
    }
}

}  // namespace
}  // namespace tavix
