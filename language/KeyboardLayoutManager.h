// The system's only door to the keyboard input sources: the enabled layouts, the selected one,
// selecting one, checking that a switch landed, and repairing a cached selection that drifted.
//
// Input-source service calls are made on the main thread only. Other threads get the cached
// values at once and, when the cache is empty or stale, an asynchronous refresh on the main
// queue; they never wait for the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputSources.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

// An enabled, selectable keyboard layout.
struct KeyboardLayout {
    std::string id;    // input source ID ("us", "ru", "de(nodeadkeys)")
    std::string name;  // localised name
    InputSourceRef source;
};

// The selected layout as the manager knows it.
struct CurrentLayout {
    std::string id;
    std::string name;
    bool operator==(const CurrentLayout&) const = default;
};

// Owned by the application (one per process) and handed to whoever needs it. Created through
// create() because blocks it schedules on the main queue hold it weakly and do nothing once it
// is gone.
class KeyboardLayoutManager : public std::enable_shared_from_this<KeyboardLayoutManager> {
public:
    // Receives the sources of the layout list followed by the current source (which may repeat
    // one of them). Runs on the main thread after every refresh().
    using LayoutsChangedHook = std::function<void(const std::vector<InputSourceRef>& sources)>;
    // Runs on the main thread after a switch that did not land or a drift was repaired.
    using LayoutCorrectedHook = std::function<void()>;
    // Refreshes the secure-input state and tells whether secure input is active (including a
    // query that has been in flight too long). While it is, no verdict about the selected
    // layout is made. Missing: secure input is never active.
    using SecureInputCheck = std::function<bool()>;
    // Records an incident. `kind` is the stored incident name ("switch_not_landed",
    // "layout_desync"); every detail value is a string. Missing: nothing is recorded.
    using IncidentRecorder =
        std::function<void(const std::string& kind, std::map<std::string, std::string> details)>;
    // Reports an input-source call that took 100 ms or more: "tis_list" (reading the layout
    // list) or "tis_curr" (reading the selected layout), with its duration in milliseconds.
    using SlowCallReporter = std::function<void(const std::string& name, double milliseconds)>;

    // How long a layout list read on the main thread stays fresh.
    static constexpr double kListLifetime = 300.0;
    // When a switch is checked against the system.
    static constexpr double kSwitchVerificationDelay = 0.2;
    static constexpr double kSlowCallThreshold = 0.1;

    // `dispatch` and `service` must outlive the manager.
    static std::shared_ptr<KeyboardLayoutManager> create(Dispatch& dispatch,
                                                         InputSourceService& service);

    ~KeyboardLayoutManager();
    KeyboardLayoutManager(const KeyboardLayoutManager&) = delete;
    KeyboardLayoutManager& operator=(const KeyboardLayoutManager&) = delete;

    // Hooks may be set or replaced at any time from any thread; they are called without the
    // lock held.
    void setLayoutsChangedHook(LayoutsChangedHook hook);
    void setLayoutCorrectedHook(LayoutCorrectedHook hook);
    void setSecureInputCheck(SecureInputCheck check);
    void setIncidentRecorder(IncidentRecorder recorder);
    void setSlowCallReporter(SlowCallReporter reporter);

    // Any thread. The cached list while fresh; on the main thread a stale or missing list is
    // re-read; elsewhere the (possibly stale or empty) cache is returned and a refresh queued.
    std::vector<KeyboardLayout> enabledLayouts();
    // Any thread. The cached selection, read on the main thread when missing; elsewhere none
    // and a refresh queued.
    std::optional<CurrentLayout> current();
    InputSourceRef currentSource();

    // Main thread only.
    void refreshCurrent();
    void refresh();
    void select(const std::string& id);
    void selectNext();
    void select(const InputSourceRef& source, const std::string& id, const std::string& name);

    // Any thread: checkDrift(reason) on the main queue after `seconds`.
    void scheduleDriftCheck(const std::string& reason, double seconds);
    // True when the cached selection differed from the system's and was repaired. Always false
    // off the main thread and while secure input is active.
    bool checkDrift(const std::string& reason);
    // Any thread: forgets the cached list and selection.
    void invalidate();

    Dispatch& dispatch() const { return dispatch_; }
    // The physical keyboard type every translation uses.
    uint32_t keyboardType() const;

private:
    struct Passkey {};

public:
    KeyboardLayoutManager(Passkey, Dispatch& dispatch, InputSourceService& service);

private:
    struct Hooks {
        LayoutsChangedHook layoutsChanged;
        LayoutCorrectedHook layoutCorrected;
        SecureInputCheck secureInputActive;
        IncidentRecorder recordIncident;
        SlowCallReporter reportSlowCall;
    };
    Hooks hooks() const;
    bool isSecureInputActive() const;
    void queueRefresh();
    void scheduleOnMain(double seconds, Block block);
    void verifySwitch(const std::string& expectedID, uint64_t request);
    void reportSlowCall(const char* name, double startTime);

    Dispatch& dispatch_;
    InputSourceService& service_;

    mutable std::mutex lock_;
    std::optional<std::vector<KeyboardLayout>> list_;
    double listTime_ = 0;
    std::optional<std::string> currentID_;
    uint64_t selectRequests_ = 0;  // switches asked for; only the newest is verified
    std::optional<std::string> currentName_;
    InputSourceRef currentSource_;
    Hooks hooks_;

    std::atomic<bool> refreshQueued_{false};
    // Delayed blocks stay scheduled only while their token lives.
    std::mutex timersLock_;
    std::vector<SourceToken> timers_;
};

}  // namespace tavix
