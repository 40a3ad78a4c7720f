#include "records/DiagnosticsExporter.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/SystemServices.h"
#include "records/IncidentLog.h"
#include "records/RecordSupport.h"
#include "records/SwitchStatistics.h"
#include "support/AppIdentity.h"
#include "support/Log.h"
#include "support/SettingsKeys.h"
#include "support/SettingsStore.h"
#include "support/Unicode.h"
#include "support/dispatch/Dispatch.h"

#ifndef TAVIX_VERSION
#define TAVIX_VERSION "?"
#endif

// A packager may stamp a build number; without one the report says "?".
#ifndef TAVIX_BUILD_NUMBER
#define TAVIX_BUILD_NUMBER "?"
#endif

namespace tavix {
namespace {

constexpr const char* kUnknown = "?";

// Text read from files the user or the system controls goes into the report one line per
// value: control characters (and the Unicode line and paragraph separators) are written as
// JSON-style escapes so that no value can start a line of its own.
std::string printable(std::string_view text) {
    const std::string valid = toValidUtf8(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t position = 0;
    while (position < valid.size()) {
        const std::size_t start = position;
        const char32_t c = nextCodePoint(valid, position);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
            out.append(valid, start, position - start);
        }
    }
    return out;
}

std::string orUnknown(const std::string& text) {
    return text.empty() ? std::string(kUnknown) : printable(text);
}

std::string onOff(bool value) {
    return value ? "on" : "off";
}

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string fileText(const char* path) {
    return trimmed(records::files::readAll(path).value_or(""));
}

// A value of os-release(5): shell-style, optionally quoted, with backslash escapes.
std::string unquoted(std::string_view value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front()) {
        return std::string(value);
    }
    const char quote = value.front();
    value = value.substr(1, value.size() - 2);
    if (quote == '\'') return std::string(value);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

std::string prettyOsName() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        const auto contents = records::files::readAll(path);
        if (!contents) continue;
        std::istringstream lines(*contents);
        for (std::string line; std::getline(lines, line);) {
            constexpr std::string_view key = "PRETTY_NAME=";
            if (line.starts_with(key)) return trimmed(unquoted(trimmed(line.substr(key.size()))));
        }
        return {};
    }
    return {};
}

std::optional<double> bootClockSeconds() {
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }
    const std::string uptime = fileText("/proc/uptime");
    char* end = nullptr;
    const double seconds = std::strtod(uptime.c_str(), &end);
    if (end == uptime.c_str() || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

// When this process started, in seconds since boot: field 22 of /proc/self/stat, counted from
// after the command name, which may itself hold spaces and parentheses.
std::optional<double> processStartSeconds() {
    const std::string stat = fileText("/proc/self/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) return std::nullopt;
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    char* end = nullptr;
    const unsigned long long ticks = std::strtoull(field.c_str(), &end, 10);
    if (ticksPerSecond <= 0 || end == field.c_str()) return std::nullopt;
    return static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
}

// Whole seconds, clamped to what the format can hold; negative and NaN read as 0.
std::int64_t wholeSeconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return records::wholeNumber(seconds);
}

std::size_t countOfStrings(const SettingsStore& settings, const char* key) {
    return settings.arrayForKey(key).size();
}

std::string percent(double part, double whole) {
    return fmt::format("{:.1f}%", whole > 0 ? part / whole * 100 : 0.0);
}

std::string replacementsSection(const std::vector<ReplacementEvent>& replacements) {
    std::string out = fmt::format("Replacements (last {})\n", replacements.size());
    if (replacements.empty()) return out + "  none recorded this session\n";
    const auto succeeded =
        std::count_if(replacements.begin(), replacements.end(),
                      [](const ReplacementEvent& event) { return event.success; });
    out += fmt::format("  Success rate:   {} ({}/{})\n",
                       percent(static_cast<double>(succeeded), replacements.size()), succeeded,
                       replacements.size());
    // A duration measured across a stall may be infinite or NaN; NaN cannot even be sorted.
    std::vector<double> durations;
    for (const auto& event : replacements)
        if (std::isfinite(event.durationMs)) durations.push_back(event.durationMs);
    if (durations.empty()) return out;
    std::sort(durations.begin(), durations.end());
    const std::size_t n = durations.size();
    const double median =
        n % 2 == 1 ? durations[n / 2] : (durations[n / 2 - 1] + durations[n / 2]) / 2;
    double sum = 0;
    for (double duration : durations) sum += duration;
    out += fmt::format("  Duration ms:    min {:.0f} / median {:.0f} / max {:.0f} / avg {:.0f}\n",
                       durations.front(), median, durations.back(), sum / static_cast<double>(n));
    return out;
}

std::string incidentsSection(const std::vector<std::string>& incidents) {
    std::string out = fmt::format("Incidents (last {}, oldest first)\n", incidents.size());
    if (incidents.empty()) return out + "  none recorded\n";
    for (const auto& line : incidents) out += "  " + printable(line) + "\n";
    return out;
}

std::string localFileStamp(double unixTime) {
    const auto seconds =
        static_cast<std::time_t>(std::floor(std::isfinite(unixTime) ? unixTime : 0));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

bool writeFully(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Through a temporary file in the same directory and a rename, so a half-written report is
// never found under the final name. Both are readable by the owner only. Returns why it failed.
std::optional<std::string> writeAtomically(const std::string& directory, const std::string& path,
                                           const std::string& contents) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return "cannot create a file in " + directory + ": " + errnoText(errno);
    std::optional<std::string> failure;
    if (!writeFully(fd, contents) || ::fsync(fd) != 0) failure = temp + ": " + errnoText(errno);
    if (::close(fd) != 0 && !failure) failure = temp + ": " + errnoText(errno);
    if (!failure && ::rename(temp.c_str(), path.c_str()) != 0) {
        failure = "cannot rename " + temp + " to " + path + ": " + errnoText(errno);
    }
    if (failure) ::unlink(temp.c_str());
    return failure;
}

}  // namespace

SystemFacts readSystemFacts() {
    SystemFacts facts;
    std::string kernel;
    utsname names{};
    if (::uname(&names) == 0) {
        kernel = trimmed(std::string(names.sysname) + " " + names.release);
        facts.architecture = names.machine;
    }
    const std::string pretty = prettyOsName();
    facts.osName = pretty.empty() ? kernel : kernel.empty() ? pretty : pretty + ", " + kernel;

    const std::string vendor = fileText("/sys/class/dmi/id/sys_vendor");
    const std::string product = fileText("/sys/class/dmi/id/product_name");
    facts.hardwareModel = trimmed(vendor + " " + product);

    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    facts.cpuCount = processors > 0 ? static_cast<int>(processors) : 0;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) {
        facts.physicalMemory =
            static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }

    const auto sinceBoot = bootClockSeconds();
    facts.systemUptime = sinceBoot.value_or(0);
    const auto started = processStartSeconds();
    if (sinceBoot && started && *sinceBoot > *started) facts.appUptime = *sinceBoot - *started;
    return facts;
}

DiagnosticsExporter::DiagnosticsExporter(const SettingsStore& settings, const Clock& clock,
                                         Inputs inputs)
    : settings_(settings), clock_(clock), inputs_(std::move(inputs)) {}

std::string DiagnosticsExporter::formatDuration(double seconds) {
    const std::int64_t s = wholeSeconds(seconds);
    const std::int64_t minutes = (s % 3600) / 60;
    const std::int64_t hours = (s % 86400) / 3600;
    const std::int64_t days = s / 86400;
    if (s < 3600) return fmt::format("{}m", minutes);
    if (s < 86400) return fmt::format("{}h {}m", hours, minutes);
    return fmt::format("{}d {}h {}m", days, hours, minutes);
}

std::string DiagnosticsExporter::formatMemory(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    constexpr int kLastUnit = 6;
    if (bytes < 1024) return fmt::format("{} bytes", bytes);
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < kLastUnit) {
        value /= 1024;
        ++unit;
    }
    // One decimal below 100 unless it is a whole number; a value that rounds up to 1024 is
    // shown in the next unit ("1 TB", not "1024 GB").
    if (value >= 100) {
        const double whole = std::round(value);
        if (whole < 1024 || unit == kLastUnit) return fmt::format("{:.0f} {}", whole, kUnits[unit]);
        value = whole / 1024;
        ++unit;
    }
    const double tenths = std::round(value * 10) / 10;
    if (tenths == std::floor(tenths)) return fmt::format("{:.0f} {}", tenths, kUnits[unit]);
    return fmt::format("{:.1f} {}", tenths, kUnits[unit]);
}

std::string DiagnosticsExporter::formatSession(const SessionSummary& summary,
                                               bool statisticsEnabled) {
    std::string out = "Session\n";
    if (!statisticsEnabled) out += "  (stats logging is OFF — counters below are not collected)\n";
    const int switches = summary.switchesPerformed;
    const int reverted = summary.revertedSwitchCount;
    out += fmt::format("  Words analyzed: {}\n", summary.totalWordsAnalyzed);
    out += fmt::format("  Switches:       {}\n", switches);
    out += fmt::format("  Reverted:       {} of {} switches\n", reverted, switches);
    out += fmt::format("  Other undos:    {} (not correction-related)\n",
                       std::max(0, summary.undoCount - reverted));
    out += fmt::format("  Revert rate:    {}\n", percent(reverted, switches));
    if (!summary.switchesByDecision.empty()) {
        std::vector<std::pair<std::string_view, int>> decisions;
        for (const auto& [decision, count] : summary.switchesByDecision)
            decisions.emplace_back(switchDecisionName(decision), count);
        std::sort(decisions.begin(), decisions.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        out += "  Decisions:\n";
        for (const auto& [name, count] : decisions) out += fmt::format("    {}: {}\n", name, count);
    }
    return out;
}

std::string DiagnosticsExporter::buildReport() const {
    const SystemFacts facts = inputs_.systemFacts ? inputs_.systemFacts() : SystemFacts{};
    const bool accessGranted = inputs_.inputAccessGranted && inputs_.inputAccessGranted();
    const bool statisticsEnabled = settings_.boolForKey(SettingsKeys::statisticsEnabled);
    SessionSummary summary;
    std::vector<ReplacementEvent> replacements;
    if (inputs_.statistics) {
        summary = inputs_.statistics->summary();
        replacements = inputs_.statistics->replacements();
    }
    std::vector<std::string> incidents;
    if (inputs_.incidents) incidents = inputs_.incidents->recent(kIncidentLimit);
    const auto setting = [&](const char* key, const char* fallback) {
        const auto value = settings_.stringForKey(key);
        return value ? printable(*value) : std::string(fallback);
    };

    std::string out;
    out += "Tavix — Diagnostics Report\n";
    out += "(anonymous — contains no text you typed)\n";
    out += std::string(48, '=') + "\n";
    out += "\n";
    out += "App\n";
    out += fmt::format("  Version:        {} ({})\n", TAVIX_VERSION, TAVIX_BUILD_NUMBER);
    out += fmt::format("  Bundle:         {}\n", kApplicationID);
    out += fmt::format("  Arch:           {}\n", orUnknown(facts.architecture));
    out += fmt::format("  App uptime:     {}\n", formatDuration(facts.appUptime));
    out += "\n";
    out += "System\n";
    out += fmt::format("  OS:             {}\n", orUnknown(facts.osName));
    out += fmt::format("  Hardware:       {}\n", orUnknown(facts.hardwareModel));
    out += fmt::format("  CPU cores:      {}\n",
                       facts.cpuCount > 0 ? std::to_string(facts.cpuCount) : kUnknown);
    out += fmt::format("  Memory:         {}\n",
                       facts.physicalMemory > 0 ? formatMemory(facts.physicalMemory) : kUnknown);
    out += fmt::format("  System uptime:  {}\n", formatDuration(facts.systemUptime));
    out += "\n";
    out += "Configuration\n";
    out += fmt::format("  Accessibility:  {}\n", accessGranted ? "granted" : "NOT granted");
    out += fmt::format("  Auto-switch:    {}\n",
                       onOff(settings_.boolForKey(SettingsKeys::autoSwitchEnabled)));
    out +=
        fmt::format("  Sensitivity:    {}\n", setting(SettingsKeys::sensitivityMode, "balanced"));
    out +=
        fmt::format("  Hotkey:         {}\n", setting(SettingsKeys::hotkeyModifier, "doubleShift"));
    out += fmt::format("  Stats logging:  {}\n", onOff(statisticsEnabled));
    out += fmt::format("  Diagnostics:    {}\n",
                       onOff(settings_.boolForKey(SettingsKeys::diagnosticsEnabled)));
    // Only how many: the lists themselves hold words the user typed and applications they use.
    out += fmt::format("  Excluded apps:  {}\n",
                       countOfStrings(settings_, SettingsKeys::excludedApps));
    out += fmt::format("  Learned words:  {}\n",
                       countOfStrings(settings_, SettingsKeys::learnedWords));
    out += fmt::format("  No-switch words:{}\n",
                       countOfStrings(settings_, SettingsKeys::noSwitchWords));
    out += "\n";
    out += formatSession(summary, statisticsEnabled);
    out += "\n";
    out += replacementsSection(replacements);
    out += "\n";
    out += incidentsSection(incidents);
    out += "\n";
    out += "Generated: " + records::isoTimestamp(clock_.unixTime(), false) + "\n";
    return out;
}

std::optional<std::string> DiagnosticsExporter::exportReport(std::string* error) const {
    const std::string report = buildReport();
    const std::string& directory = inputs_.tempDirectory;
    const std::string path = directory + (directory.ends_with('/') ? "" : "/") +
                             "Tavix-diagnostics-" + localFileStamp(clock_.unixTime()) + ".txt";
    std::optional<std::string> failure;
    if (directory.empty()) {
        failure = "no temporary directory";
    } else {
        failure = writeAtomically(directory, path, report);
    }
    if (failure) {
        log::error(LogCategory::app, "DiagnosticsExporter: write failed: {}", *failure);
        if (error) *error = *failure;
        return std::nullopt;
    }
    if (inputs_.workspace && !inputs_.workspace->revealFile(path)) {
        log::notice(LogCategory::app, "DiagnosticsExporter: could not reveal {}", path);
    }
    return path;
}

}  // namespace tavix
