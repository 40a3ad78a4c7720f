// The settings window: every control is bound to its setting and writes it at once; the running
// application notices through the settings store, so the window never calls the pipeline.
// Changes made elsewhere while the window is open (the tray menu, `tavix defaults write`) show
// in the controls. Launch at login is the one control that acts: it registers or unregisters the
// login item and always shows the item's real state.
//
// Choosing a hotkey the desktop already uses to switch layouts, or a command hotkey another
// command has, brings up a warning (see ui/HotkeyConflicts.h). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/SystemServices.h"

class QComboBox;
class QWidget;

namespace tavix {

class SettingsStore;
struct HotkeyConflict;

struct SettingsWindowServices {
    LoginItemService* loginItem = nullptr;  // null: the switch is disabled
    // The enabled layouts: (id, name).
    std::function<std::vector<std::pair<std::string, std::string>>()> activeKeyboards;
    std::function<std::vector<RunningApplication>()> runningApplications;
    // The desktop's layout-switching shortcuts; missing: no conflict check.
    std::function<DesktopShortcuts()> desktopShortcuts;
    std::function<void()> exportDiagnostics;  // missing: the button is disabled
    std::function<bool()> accessibilityGranted;
    std::string profilesDirectory;  // the language profiles (*.json) counted in About
    std::string version;
};

class SettingsWindow {
public:
    struct HotkeyChoice {
        const char* value;  // as stored in hotkeyModifier
        const char* label;  // as a PC keyboard's keys are named
    };
    // The manual-switch picker's choices, in order.
    static const std::vector<HotkeyChoice>& hotkeyChoices();
    static constexpr const char* kAuthor = "The Tavix developers";
    static constexpr const char* kProjectURL = "https://github.com/tavix/tavix";

    SettingsWindow(SettingsStore& settings, SettingsWindowServices services);
    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Opens the window (built on the first call) with fresh values, or raises it; moved to the
    // middle of the screen that holds the pointer when it is on another.
    void show();
    // The window, built when first asked for (not shown).
    QWidget* window();

private:
    struct Parts;
    void build();
    void refresh(const std::string& key);
    void refreshAll();
    void refreshSystemValues();
    void setLaunchAtLogin(bool on);
    void chooseHotkey(int index);
    // A command's hotkey chooser for the setting `key`: `choices` (stored values) and Off, and a
    // combination set elsewhere shown as it is.
    void refreshCommandHotkey(const char* key, QComboBox* combo,
                              std::span<const char* const> choices);
    void chooseCommandHotkey(const char* key, QComboBox* combo, int index);
    void warnOfConflict(const HotkeyConflict& conflict);
    void openWordList(const char* key, const char* titleKey);
    void openExcludedApps();
    void placeOnPointerScreen(bool always);
    int contentHeight() const;

    SettingsStore& settings_;
    SettingsWindowServices services_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavix
