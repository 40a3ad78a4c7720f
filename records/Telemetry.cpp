#include "records/Telemetry.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "records/RecordSupport.h"

namespace tavix {
namespace {

// Events that are also incidents.
constexpr std::array<std::pair<std::string_view, IncidentLog::Kind>, 3> kEventIncidents{{
    {"screen_lock", IncidentLog::Kind::screenLock},
    {"secure_input", IncidentLog::Kind::secureInput},
    {"watchdog_queue_dropped", IncidentLog::Kind::queueDropped},
}};

std::optional<IncidentLog::Kind> incidentForEvent(std::string_view name) {
    for (const auto& [event, kind] : kEventIncidents)
        if (event == name) return kind;
    return std::nullopt;
}

double twoDecimals(double value) {
    return records::roundedHalfAwayFromZero(value, 2);
}

std::string boolText(bool value) {
    return value ? "true" : "false";
}

void addStats(const std::optional<Telemetry::CallbackStats>& stats, nlohmann::json& object) {
    if (!stats) return;
    IncidentLog::Details keys;
    stats->addTo(keys);
    for (auto& [key, value] : keys) object[key] = std::move(value);
}

}  // namespace

void Telemetry::CallbackStats::addTo(IncidentLog::Details& details) const {
    details["cb_samples"] = sampleCount;
    details["cb_p50_ms"] = twoDecimals(p50Ms);
    details["cb_p95_ms"] = twoDecimals(p95Ms);
    details["cb_max_ms"] = twoDecimals(maxMs);
}

Telemetry::Telemetry(Clock& clock, std::shared_ptr<IncidentLog> incidents)
    : clock_(clock), incidents_(std::move(incidents)) {
    if (!incidents_) throw std::invalid_argument("Telemetry needs an incident log");
}

void Telemetry::setReporter(std::shared_ptr<Reporter> reporter) {
    std::lock_guard lock(mutex_);
    reporter_ = std::move(reporter);
}

bool Telemetry::reportingActive() const {
    return startedReporter() != nullptr;
}

std::shared_ptr<Telemetry::Reporter> Telemetry::startedReporter() const {
    std::shared_ptr<Reporter> reporter;
    {
        std::lock_guard lock(mutex_);
        reporter = reporter_;
    }
    return reporter && reporter->isStarted() ? reporter : nullptr;
}

void Telemetry::recordIncident(IncidentLog::Kind kind, const IncidentLog::Details& details) {
    incidents_->record(kind, details);
}

void Telemetry::event(const std::string& name, const IncidentLog::Details& details) {
    if (auto kind = incidentForEvent(name)) recordIncident(*kind, details);
    auto reporter = startedReporter();
    if (!reporter) return;
    // Breadcrumbs carry numbers and flags only: a string could hold something the user typed.
    nlohmann::json data = nullptr;
    for (const auto& [key, value] : details)
        if (value.is_number() || value.is_boolean()) data[key] = value;
    reporter->addBreadcrumb({"tavix.event", name, std::move(data)});
}

void Telemetry::slowCall(const std::string& name, double durationMs) {
    {
        std::lock_guard lock(mutex_);
        double now = clock_.now();
        auto last = lastSlowCall_.find(name);
        if (last != lastSlowCall_.end() && now - last->second < kSlowCallInterval) return;
        lastSlowCall_[name] = now;
    }
    auto wholeMs = records::wholeNumber(durationMs);
    recordIncident(IncidentLog::Kind::slowCall, {{"name", name}, {"duration_ms", wholeMs}});
    if (auto reporter = startedReporter()) {
        reporter->capture({"slow call: " + name,
                           "warning",
                           {{"slow_call", name}},
                           "slow_call",
                           {{"duration_ms", wholeMs}}});
    }
}

void Telemetry::accessibilityResult(const std::string& label,
                                    const std::optional<std::string>& frontApp, double durationMs) {
    auto reporter = startedReporter();
    if (!reporter) return;
    auto wholeMs = records::wholeNumber(durationMs);
    reporter->addBreadcrumb({"tavix.ax", "ax." + label, {{"duration_ms", wholeMs}}});
    if (durationMs < kSlowAccessibilityMs) return;
    nlohmann::json context = {{"ax_duration_ms", wholeMs}};
    if (frontApp) context["front_app"] = *frontApp;
    reporter->capture({"ax slow: " + label, std::nullopt, {{"ax_result", label}}, "ax", context});
}

void Telemetry::eventTapDisabled(const TapDisabled& report) {
    auto reporter = startedReporter();
    if (!reporter) return;
    std::map<std::string, std::string> tags{{"tap_disabled_reason", report.reason}};
    nlohmann::json context = {
        {"app_uptime_sec", records::wholeNumber(report.appUptimeSeconds)},
        {"system_uptime_sec", records::wholeNumber(report.systemUptimeSeconds)},
    };
    if (report.secureInput) {
        tags["secure_input"] = boolText(*report.secureInput);
        context["secure_input"] = *report.secureInput;
    }
    if (report.blockedMs) context["tap_blocked_ms"] = records::wholeNumber(*report.blockedMs);
    if (report.frontApp) context["front_app"] = *report.frontApp;
    addStats(report.stats, context);
    reporter->capture(
        {"event-tap disabled: " + report.reason, "warning", std::move(tags), "freeze", context});
}

void Telemetry::tapCallbackSlow(const std::string& eventType,
                                const std::map<std::string, double>& segments, double totalMs,
                                double handlerMs) {
    IncidentLog::Details details{{"total_ms", records::wholeNumber(totalMs)},
                                 {"handler_ms", records::wholeNumber(handlerMs)},
                                 {"event_type", eventType}};
    for (const auto& [segment, ms] : segments) details["seg_" + segment + "_ms"] = ms;
    recordIncident(IncidentLog::Kind::callbackSlow, details);

    auto reporter = startedReporter();
    if (!reporter) return;
    nlohmann::json context = {{"total_ms", twoDecimals(totalMs)},
                              {"handler_ms", twoDecimals(handlerMs)}};
    for (const auto& [segment, ms] : segments) context["seg_" + segment + "_ms"] = twoDecimals(ms);
    reporter->capture(
        {"tap callback slow", "warning", {{"event_type", eventType}}, "tap_slow", context});
}

void Telemetry::breakerTripped(int level, double cooldownSeconds,
                               const std::optional<CallbackStats>& stats) {
    bool latched = !std::isfinite(cooldownSeconds);
    std::int64_t cooldown = latched ? -1 : records::wholeNumber(cooldownSeconds);
    IncidentLog::Details details{{"level", level}, {"cooldown_s", cooldown}, {"latched", latched}};
    if (stats) stats->addTo(details);
    recordIncident(IncidentLog::Kind::breakerTripped, details);

    auto reporter = startedReporter();
    if (!reporter) return;
    event("tap_breaker", {{"level", level}, {"cooldown_s", cooldown}, {"latched", latched}});
    nlohmann::json context = {
        {"backoff_level", level}, {"cooldown_sec", cooldown}, {"latched", latched}};
    addStats(stats, context);
    reporter->capture(
        {"tap circuit-breaker tripped",
         "warning",
         {{"breaker_level", std::to_string(level)}, {"breaker_latched", boolText(latched)}},
         "breaker",
         context});
}

}  // namespace tavix
