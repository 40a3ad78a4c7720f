// What the welcome window shows and what its controls do. The application fills the values
// before the window opens and whenever its refresh asks (every second while the window is open),
// and installs the actions; the window reads the values, moves between the steps through the
// model and calls the actions. Main thread only.
//
// A control shows the published value, not the click: an action that accepts a change publishes
// the new value. The step, the e-mail address and its purposes belong to the window: the
// application keeps them when it publishes (start from values(), change what it owns, publish).
#pragma once

#include <functional>
#include <string>

#include "support/ReleaseChannel.h"

namespace tavix {

class SettingsStore;

class WelcomeModel {
public:
    // Where a desktop permission stands. `requested`: asked for, not yet in effect (on Linux a
    // new group membership waits for the next login).
    enum class PermissionState { missing, requested, granted };

    struct EmailPurposes {
        bool releases = false;
        bool bugContact = false;
        bool operator==(const EmailPurposes&) const = default;
    };

    // The published values.
    struct Values {
        int step = 0;  // 0 to kLastStep
        PermissionState accessibility = PermissionState::missing;
        PermissionState inputMonitoring = PermissionState::missing;
        bool autoSwitchEnabled = false;
        bool launchAtLogin = false;
        std::string sensitivity = "balanced";
        // Never true on Linux, where permissions do not depend on where the program lives; kept
        // so the values mean the same on every desktop.
        bool needsMoveToApplications = false;
        bool showsDiagnosticsDisclosure = false;
        bool diagnosticsEnabled = false;
        bool activationPingEnabled = false;
        std::string email;
        EmailPurposes emailPurposes;
        bool operator==(const Values&) const = default;
    };

    // The controls' actions; a missing one makes its control do nothing.
    struct Actions {
        std::function<void()> onGrantAccessibility;
        std::function<void()> onGrantInputMonitoring;
        std::function<void(bool)> onToggleAutoSwitch;
        std::function<void(bool)> onToggleLaunchAtLogin;
        std::function<void(const std::string&)> onSelectSensitivity;
        std::function<void(bool)> onToggleDiagnostics;
        std::function<void(bool)> onToggleActivationPing;
        // Asks the application to publish fresh values (the permissions change outside Tavix).
        std::function<void()> onRefresh;
        // The user finished the last step.
        std::function<void()> onFinish;
    };

    static constexpr int kLastStep = 2;

    const Values& values() const { return values_; }
    // Stores the values (the step clamped to 0…kLastStep); observers hear of it only when
    // something changed.
    void publish(Values values);
    Actions& actions() { return actions_; }

    // A view redraws when told; one observer (the view that is open).
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

    // Navigation. next() on the last step calls onFinish and stays there.
    void back();
    void next();
    void skipToLastStep();

    // What the user typed and ticked for the e-mail signup (sent later, when the window closes).
    void setEmail(std::string email);
    void setEmailPurposes(EmailPurposes purposes);

    // Whether the welcome window opens at this start: never when `suppressed`; always until it
    // was seen once; after that, stable builds stay quiet while test builds show it again to
    // whoever moves to their channel (so a tester hears about diagnostics).
    static bool shouldShowWelcome(const SettingsStore& settings, ReleaseChannel channel,
                                  bool suppressed);
    static void markSeen(SettingsStore& settings, ReleaseChannel channel);

    // A plausible address for the signup: after trimming, 1 to 254 characters without white
    // space, one "@" with something before it, and a domain holding a dot that neither starts
    // nor ends it.
    static bool isValidSignupEmail(std::string email);

private:
    void update(Values values);

    Values values_;
    Actions actions_;
    std::function<void()> observer_;
};

}  // namespace tavix
