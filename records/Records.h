// The local records one running pipeline writes: its incident log, its statistics and the
// telemetry bound to that log. Whoever wires the application builds them once, from the state
// directory and the dispatch, and hands them to every component that records; nothing in the
// core reaches for a process-wide instance.
#pragma once

#include <memory>
#include <string>

namespace tavix {

class Dispatch;
class IncidentLog;
class SwitchStatistics;
class Telemetry;

struct Records {
    std::shared_ptr<IncidentLog> incidents;
    std::shared_ptr<SwitchStatistics> statistics;
    std::shared_ptr<Telemetry> telemetry;

    struct Options {
        // The application's own log mirrors each incident to the system log and writes
        // nothing under a test runner; tools and the simulated desktop keep theirs quiet.
        bool mirrorIncidentsToLog = true;
        // Statistics are recorded even under a test runner (tests of the records themselves).
        bool recordStatisticsUnderTestRunner = false;
    };

    // All three write into `stateDirectory`; the dispatch must outlive them.
    static Records create(Dispatch& dispatch, const std::string& stateDirectory, Options options);
    bool isComplete() const { return incidents && statistics && telemetry; }
};

}  // namespace tavix
