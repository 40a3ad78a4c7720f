// What the quick settings popover shows and what its controls do. The application fills the
// values before the popover opens and every 2 s while it is open, and installs the actions; a
// view only reads the values and calls the actions. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavix {

class QuickSettingsModel {
public:
    // What the health banner shows (raw values 0 to 4, in this order).
    enum class Health { ok, accessibilityDenied, tapUnavailable, tapPaused, tapLatched };

    struct LayoutItem {
        std::string id;
        std::string name;
        std::string code;
        bool isCurrent = false;
        bool operator==(const LayoutItem&) const = default;
    };

    // The published values.
    struct Values {
        std::string currentLayoutName;
        std::string currentLayoutCode;
        std::vector<LayoutItem> layouts;
        bool autoSwitchEnabled = false;
        std::string sensitivity = "balanced";
        bool isPaused = false;
        std::optional<std::string> pauseRemaining;
        std::string hotkeyHint;
        int sessionReplacements = 0;
        bool showCursorIndicator = true;
        Health health = Health::ok;
        std::optional<std::string> frontAppName;
        bool frontAppExcluded = false;
        std::optional<std::string> recentReplacedWord;
        bool operator==(const Values&) const = default;
    };

    // The controls' actions; a missing one makes its control do nothing.
    struct Actions {
        std::function<void(bool)> onToggleAutoSwitch;
        std::function<void(const std::string&)> onSelectSensitivity;
        std::function<void(const std::string& id)> onSwitchLayout;
        std::function<void()> onCycleLayout;
        std::function<void()> onOpenAccessibilitySettings;
        std::function<void(int minutes)> onPause;
        std::function<void()> onResume;
        std::function<void()> onResumeMonitor;
        std::function<void()> onRelaunch;
        std::function<void()> onExportDiagnostics;
        std::function<void(bool)> onToggleCursorIndicator;
        std::function<void()> onToggleFrontAppExcluded;
        std::function<void()> onDontSwitchRecentWord;
        std::function<void()> onOpenStatistics;
        std::function<void()> onOpenSettings;
        std::function<void()> onQuit;
    };

    // The pause lengths the popover offers, in minutes.
    static constexpr int kPauseChoices[] = {5, 15, 30, 60, 1440};

    const Values& values() const { return values_; }
    // Stores the values; observers hear of it only when something changed.
    void publish(Values values);
    Actions& actions() { return actions_; }

    // A view redraws when told; one observer (the view that is open).
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    Values values_;
    Actions actions_;
    std::function<void()> observer_;
};

}  // namespace tavix
