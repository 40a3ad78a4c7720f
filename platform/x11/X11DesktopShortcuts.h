// The desktop's layout-switching shortcuts on X11, read afresh on every call:
//   - the XKB options in force, from the root window's _XKB_RULES_NAMES (every desktop and
//     setxkbmap put them there);
//   - GNOME's switch-input-source and switch-input-source-backward accelerators, through
//     GSettings, when GNOME (or Unity) is the running desktop and its schema is installed;
//   - KDE's keyboard layout switcher shortcuts from kglobalshortcutsrc, when KDE is running.
// A desktop that is not running does not count: its settings stay on disk (GNOME's schemas are
// installed on most desktops) but nothing acts on them.
//
// GIO is loaded when GNOME's shortcuts are first wanted rather than linked, so a desktop without
// it still gets the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemServices.h"

namespace tavix {

class X11DesktopShortcuts final : public DesktopShortcutsSource {
public:
    struct Options {
        std::string display;  // empty: $DISPLAY
        // XDG_CURRENT_DESKTOP's value (a colon-separated list: "ubuntu:GNOME").
        std::string currentDesktop;
        std::string gnomeSchema = "org.gnome.desktop.wm.keybindings";
        // Empty: $XDG_CONFIG_HOME/kglobalshortcutsrc, else ~/.config/kglobalshortcutsrc.
        std::string kdeShortcutsFile;
    };

    // The options for this session: the desktop named by the environment.
    static Options optionsFromEnvironment(std::string display);

    explicit X11DesktopShortcuts(Options options);
    DesktopShortcuts read() override;

    // The options of an _XKB_RULES_NAMES value (rules, model, layout, variant and options, each
    // ended by a NUL): the fifth string split at commas.
    static std::vector<std::string> xkbOptionsOfRulesNames(std::string_view property);
    // The active shortcuts of the layout switcher's actions in a kglobalshortcutsrc file.
    static std::vector<std::string> kdeLayoutShortcuts(std::string_view fileText);

private:
    std::vector<std::string> readXkbOptions() const;
    std::vector<std::string> readGnomeAccelerators() const;
    std::vector<std::string> readKdeShortcuts() const;

    Options options_;
};

}  // namespace tavix
