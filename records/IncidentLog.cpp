#include "records/IncidentLog.h"

#include <array>
#include <cmath>
#include <mutex>
#include <utility>

#include "support/Log.h"
#include "support/TestRunner.h"
#include "support/Unicode.h"

namespace tavix {
namespace {

constexpr std::array<std::pair<IncidentLog::Kind, std::string_view>, IncidentLog::kKindCount>
    kKindNames{{
        {IncidentLog::Kind::appStart, "app_start"},
        {IncidentLog::Kind::appTerminate, "app_terminate"},
        {IncidentLog::Kind::tapStarted, "tap_started"},
        {IncidentLog::Kind::tapStopped, "tap_stopped"},
        {IncidentLog::Kind::tapDisabled, "tap_disabled"},
        {IncidentLog::Kind::tapReenabled, "tap_reenabled"},
        {IncidentLog::Kind::tapReenableAttempt, "tap_reenable_attempt"},
        {IncidentLog::Kind::tapQuarantined, "tap_quarantined"},
        {IncidentLog::Kind::tapReinstalled, "tap_reinstalled"},
        {IncidentLog::Kind::tapReinstallFailed, "tap_reinstall_failed"},
        {IncidentLog::Kind::unguardedClick, "unguarded_click"},
        {IncidentLog::Kind::breakerTripped, "breaker_tripped"},
        {IncidentLog::Kind::breakerResumed, "breaker_resumed"},
        {IncidentLog::Kind::callbackSlow, "callback_slow"},
        {IncidentLog::Kind::slowCall, "slow_call"},
        {IncidentLog::Kind::blockingWatchdog, "blocking_watchdog"},
        {IncidentLog::Kind::queueDropped, "watchdog_queue_dropped"},
        {IncidentLog::Kind::pendingOverflow, "pending_overflow"},
        {IncidentLog::Kind::replacementTimeout, "replacement_timeout"},
        {IncidentLog::Kind::forceReset, "force_reset"},
        {IncidentLog::Kind::screenLock, "screen_lock"},
        {IncidentLog::Kind::secureInput, "secure_input"},
        {IncidentLog::Kind::switchNotLanded, "switch_not_landed"},
        {IncidentLog::Kind::mainStall, "main_stall"},
        {IncidentLog::Kind::autoRelaunchSuppressed, "auto_relaunch_suppressed"},
        {IncidentLog::Kind::layoutDesync, "layout_desync"},
    }};

// The value as the line stores it, or nothing when the value is not kept.
std::optional<nlohmann::json> convertDetail(const nlohmann::json& value) {
    if (value.is_number_integer() || value.is_boolean() || value.is_string()) return value;
    if (!value.is_number_float()) return std::nullopt;
    double number = value.get<double>();
    if (std::isnan(number)) return nlohmann::json("nan");
    if (std::isinf(number)) return nlohmann::json(number > 0 ? "inf" : "-inf");
    return nlohmann::json(records::roundedHalfAwayFromZero(number, 2));
}

std::string summaryText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

}  // namespace

IncidentLog::IncidentLog(Dispatch& dispatch, std::string directory, bool mirrorsToUnifiedLog)
    : clock_(dispatch.clock()),
      queue_(dispatch.makeSerialQueue("com.tavix.incidents", QualityOfService::utility)),
      directory_(std::move(directory)),
      filePath_(directory_ + "/" + std::string(kFileName)),
      rotatedPath_(directory_ + "/" + std::string(kRotatedFileName)),
      launchedAt_(dispatch.clock().now()),
      suppressed_(mirrorsToUnifiedLog && runningUnderTestRunner()),
      mirrorsToUnifiedLog_(mirrorsToUnifiedLog) {}

IncidentLog::~IncidentLog() {
    flush();
    handle_.reset();
}

std::string_view IncidentLog::rawValue(Kind kind) {
    for (const auto& [value, name] : kKindNames)
        if (value == kind) return name;
    return "unknown";
}

std::optional<IncidentLog::Kind> IncidentLog::kindFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : kKindNames)
        if (name == raw) return value;
    return std::nullopt;
}

void IncidentLog::record(Kind kind, const Details& details) {
    if (suppressed_) return;
    double now = clock_.now();
    nlohmann::json line = nlohmann::json::object();
    line["ts"] = records::isoTimestamp(clock_.unixTime(), true);
    line["kind"] = rawValue(kind);
    line["uptime_s"] = records::wholeNumber(now - launchedAt_);

    std::string summary;
    for (const auto& [key, value] : details) {  // std::map: ascending key order
        // A detail never overwrites the fixed keys: the line must stay a valid record.
        if (key == "ts" || key == "kind" || key == "uptime_s") continue;
        auto converted = convertDetail(value);
        if (!converted) continue;
        summary += " " + key + "=" + summaryText(*converted);
        line[key] = std::move(*converted);
    }
    if (mirrorsToUnifiedLog_)
        log::error(LogCategory::tap, "incident {}{}", rawValue(kind), summary);

    // nlohmann's objects keep their keys sorted; text that is not UTF-8 is repaired (U+FFFD)
    // rather than costing the incident.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    queue_->async([this, text = std::move(text)] { writeLine(text); });
}

void IncidentLog::writeLine(const std::string& line) {
    if (!handle_) {
        records::files::createDirectories(directory_);
        handle_ = records::files::AppendHandle::open(filePath_, true);
        if (!handle_) return;  // retried at the next incident
    }
    handle_->append(line + "\n");
    rotateIfNeeded();
}

void IncidentLog::rotateIfNeeded() {
    auto offset = handle_->offset();
    if (!offset || *offset <= kRotationBytes) return;
    handle_.reset();
    records::files::remove(rotatedPath_);
    records::files::move(filePath_, rotatedPath_);
}

std::vector<std::string> IncidentLog::recent(std::size_t limit) {
    if (queue_->isCurrent()) return readRecent(limit);
    std::vector<std::string> lines;
    queue_->sync([&] { lines = readRecent(limit); });
    return lines;
}

void IncidentLog::flush() {
    if (!queue_->isCurrent()) queue_->sync([] {});
}

std::vector<std::string> IncidentLog::readRecent(std::size_t limit) const {
    auto contents = records::files::readAll(filePath_);
    if (!contents) return {};
    if (toValidUtf8(*contents) != *contents) return {};
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= contents->size()) {
        std::size_t end = contents->find('\n', start);
        if (end == std::string::npos) end = contents->size();
        if (end > start) lines.emplace_back(contents->substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() > limit) lines.erase(lines.begin(), lines.end() - static_cast<long>(limit));
    return lines;
}

}  // namespace tavix
