// The anonymous diagnostics report a user attaches to a support request: plain text with the
// version, the system, the settings, this session's counters, the replacement timings and the
// latest incidents. It holds counts and settings only: never a typed word, never the contents
// of the word lists or the excluded applications.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavix {

class Clock;
class IncidentLog;
class SettingsStore;
class SwitchStatistics;
class Workspace;
struct SessionSummary;

// What the report says about the machine. Empty text and zero counts print as "?".
struct SystemFacts {
    std::string osName;         // "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-26-amd64"
    std::string hardwareModel;  // DMI vendor and product name
    std::string architecture;   // uname machine: "x86_64", "aarch64" …
    int cpuCount = 0;
    std::uint64_t physicalMemory = 0;  // bytes
    double systemUptime = 0;           // seconds since boot
    double appUptime = 0;              // seconds since this process started
};

// Reads the facts of this machine and process (/etc/os-release, uname, /sys/class/dmi, /proc).
SystemFacts readSystemFacts();

class DiagnosticsExporter {
public:
    struct Inputs {
        std::shared_ptr<SwitchStatistics> statistics;  // null: every counter 0, no replacements
        std::shared_ptr<IncidentLog> incidents;        // null: no incidents
        // Whether Tavix can watch and post keys (on X11: a display with XInput2 and XTest).
        std::function<bool()> inputAccessGranted;
        std::string tempDirectory;       // where the report is written
        Workspace* workspace = nullptr;  // shows the written report when set; must outlive
        std::function<SystemFacts()> systemFacts = readSystemFacts;
    };

    static constexpr std::size_t kIncidentLimit = 50;

    // The settings and the clock (its unixTime() dates the report) must outlive the exporter.
    DiagnosticsExporter(const SettingsStore& settings, const Clock& clock, Inputs inputs);

    std::string buildReport() const;

    // Writes the report to "Tavix-diagnostics-yyyyMMdd-HHmmss.txt" (local time) in the temporary
    // directory, replacing a report written in the same second, and reveals it. Returns its path,
    // or nothing when it could not be written (logged, and described in `error` when given).
    std::optional<std::string> exportReport(std::string* error = nullptr) const;

    // "42m", "5h 3m", "2d 0h 17m"; negative and NaN durations read as 0.
    static std::string formatDuration(double seconds);
    // Binary units as a memory display shows them: "512 MB", "7.8 GB", "16 GB".
    static std::string formatMemory(std::uint64_t bytes);
    // The report's "Session" block for these counters.
    static std::string formatSession(const SessionSummary& summary, bool statisticsEnabled);

private:
    const SettingsStore& settings_;
    const Clock& clock_;
    Inputs inputs_;
};

}  // namespace tavix
