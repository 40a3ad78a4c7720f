// A running correction pipeline on a Platform: the layout manager and translator, the text
// replacer, the AutoSwitcher and the event tap, wired the way the application wires them
// (layout changes reload the profiles, application switches and screen locks end the word,
// settings changes are applied 0.1 s after the last one of a burst, a selected layout that
// drifted from the cached one is repaired).
//
// The application shell (AppDelegate) builds on it, on the real and the simulated desktop.
// All members are called on the main thread.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "pipeline/AutoSwitcher.h"
#include "pipeline/CorrectionControls.h"
#include "platform/Platform.h"
#include "records/Records.h"
#include "support/Subscription.h"
#include "support/WeakCall.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class AXSupportMemo;
class IncidentLog;
class KeyboardLayoutManager;
class KeycodeTranslator;
class SettingsStore;
class SwitchStatistics;
class EventTapManager;
class SecureInputMonitor;
class Telemetry;
class TextReplacer;

class PipelineHost {
public:
    struct Options {
        // Required; must outlive the host.
        SettingsStore* settings = nullptr;
        // Required: where the pipeline's incidents, statistics and reports go.
        Records records;
        // False: statistics stay off whatever the setting says.
        bool statisticsFollowSettings = true;
        // Required: what the accessibility route remembers of each application.
        std::shared_ptr<AXSupportMemo> axMemo;
        // Null: profiles are read from the profile directory at every load.
        AutoSwitcher::ProfileLoader profileLoader;
        // The shell's part, each optional. Main thread.
        // The selected layout changed, was switched by the hotkey or was repaired.
        std::function<void()> onLayoutShown;
        // The tap's paused indicator changed.
        std::function<void(bool paused, bool latched)> onTapPausedChanged;
        // The user paused correction: applying the settings leaves it off meanwhile.
        std::function<bool()> isPaused;
        // The settings were applied.
        std::function<void()> onSettingsApplied;
    };

    // How often the cached layout selection is checked against the system's.
    static constexpr double kReconcileInterval = 60.0;
    // A layout change is checked again this long after its notice.
    static constexpr double kNotificationDriftCheck = 0.5;

    // `platform` must outlive the host (the simulated desktop, or the real backend).
    PipelineHost(const Platform& platform, Options options);
    ~PipelineHost();
    PipelineHost(const PipelineHost&) = delete;
    PipelineHost& operator=(const PipelineHost&) = delete;

    // Applies the settings, reads the layouts (which starts the first profile load), installs
    // the tap's callbacks and the desktop's notices, tells the pipeline the frontmost
    // application and starts the tap unless told not to (under a test runner). False when the
    // tap was to start and could not; everything else runs anyway, and startTap() may follow.
    bool start(bool installTap = true);
    void stop();
    bool startTap();
    void stopTap();
    bool isTapRunning() const;
    // Re-reads every setting the pipeline depends on.
    void applySettings();
    // How many times the settings were applied since the host was made.
    int settingsApplications() const { return settingsApplications_; }

    AutoSwitcher& autoSwitcher() { return *autoSwitcher_; }
    // What the shell and a user interface call on the running pipeline.
    CorrectionControls& controls() { return *controls_; }
    EventTapManager& tap() { return *tap_; }
    SecureInputMonitor& secureInput() { return *secureInput_; }
    KeyboardLayoutManager& layouts() { return *layouts_; }
    TextReplacer& replacer() { return *replacer_; }

private:
    void scheduleSettingsApplication();

    Platform platform_;
    Options options_;
    std::shared_ptr<KeyboardLayoutManager> layouts_;
    std::shared_ptr<KeycodeTranslator> translator_;
    std::shared_ptr<EventSource> syntheticSource_;
    std::shared_ptr<TextReplacer> replacer_;
    std::shared_ptr<AutoSwitcher> autoSwitcher_;
    std::shared_ptr<SecureInputMonitor> secureInput_;
    std::shared_ptr<EventTapManager> tap_;
    std::vector<Subscription> subscriptions_;
    SourceToken settingsTimer_;
    SourceToken reconcileTimer_;
    int settingsApplications_ = 0;
    std::shared_ptr<CorrectionControls> controls_;
    // Blocks queued on the main thread hold it weakly and do nothing once the host is gone.
    Lifetime<PipelineHost> lifetime_;
};

// A profile loader that builds the profiles of each set of layouts once and shares them with
// every pipeline it serves afterwards (a built manager is only ever read). For runs that start
// many pipelines. `directory` empty: the installed profiles.
AutoSwitcher::ProfileLoader sharedProfileLoader(std::string directory = {});

}  // namespace tavix
