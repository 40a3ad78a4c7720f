// The named reports the rest of the program makes about its own health (tap disabled, slow tap
// callback, breaker tripped, slow system call, accessibility results) and its breadcrumbs.
// Several of them also write an incident, whether crash reporting is on or not; that part is
// done here. Sending reports and breadcrumbs is the crash-reporting client's job, reached
// through the Reporter seam; without a started reporter nothing leaves the process.
// No report carries what the user typed.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "records/IncidentLog.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

class Telemetry {
public:
    // Recent event-tap callback durations (filled by the tap manager).
    struct CallbackStats {
        int sampleCount = 0;
        double p50Ms = 0;
        double p95Ms = 0;
        double maxMs = 0;

        // Adds "cb_samples" (integer) and "cb_p50_ms", "cb_p95_ms", "cb_max_ms" (two decimals).
        void addTo(IncidentLog::Details& details) const;
        bool operator==(const CallbackStats&) const = default;
    };

    struct Breadcrumb {
        std::string category;  // always starts with "tavix."
        std::string message;
        nlohmann::json data;  // an object, or null when there is no data
    };

    struct Report {
        std::string message;
        std::optional<std::string> level;  // "info", "warning"; absent: the client's default
        std::map<std::string, std::string> tags;
        std::string contextName;
        nlohmann::json context;  // an object
    };

    // The crash-reporting client. Calls come from any thread and must return at once; the
    // reporter sends off the caller's thread.
    class Reporter {
    public:
        virtual ~Reporter() = default;
        virtual bool isStarted() const = 0;
        virtual void addBreadcrumb(const Breadcrumb& breadcrumb) = 0;
        virtual void capture(const Report& report) = 0;
    };

    struct TapDisabled {
        std::string reason;
        std::optional<bool> secureInput;
        double appUptimeSeconds = 0;
        double systemUptimeSeconds = 0;
        std::optional<double> blockedMs;  // how long input had been held back
        std::optional<std::string> frontApp;
        std::optional<CallbackStats> stats;
    };

    // A slow call of the same name is reported at most once in this many seconds.
    static constexpr double kSlowCallInterval = 30;
    // Accessibility attempts this slow (ms) are reported.
    static constexpr double kSlowAccessibilityMs = 80;

    // Incidents go to `incidents` (required). The clock must outlive the telemetry.
    Telemetry(Clock& clock, std::shared_ptr<IncidentLog> incidents);

    void setReporter(std::shared_ptr<Reporter> reporter);
    // Reports are sent only while this is true.
    bool reportingActive() const;

    // "screen_lock", "secure_input" and "watchdog_queue_dropped" also write their incident.
    void event(const std::string& name, const IncidentLog::Details& details = {});
    void slowCall(const std::string& name, double durationMs);
    void accessibilityResult(const std::string& label, const std::optional<std::string>& frontApp,
                             double durationMs);
    // Report only: the tap health code writes the incident itself.
    void eventTapDisabled(const TapDisabled& report);
    void tapCallbackSlow(const std::string& eventType,
                         const std::map<std::string, double>& segments, double totalMs,
                         double handlerMs);
    // A cool-down that is not finite means the breaker latched.
    void breakerTripped(int level, double cooldownSeconds,
                        const std::optional<CallbackStats>& stats);

private:
    void recordIncident(IncidentLog::Kind kind, const IncidentLog::Details& details);
    std::shared_ptr<Reporter> startedReporter() const;

    Clock& clock_;
    std::shared_ptr<IncidentLog> incidents_;
    mutable std::mutex mutex_;  // guards reporter_ and lastSlowCall_
    std::shared_ptr<Reporter> reporter_;
    std::unordered_map<std::string, double> lastSlowCall_;
};

}  // namespace tavix
