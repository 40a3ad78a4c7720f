// What the correction pipeline decided and did: the last 200 word analyses and 50
// replacements in memory, counters since launch, the link from an undo to the switch it
// reverted, and every record handed to the statistics log. Recording is off while statistics
// are disabled and under a test runner; every record call returns at once.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "records/EventRingBuffer.h"
#include "records/StatisticsFileLogger.h"
#include "records/StatisticsRecords.h"
#include "support/dispatch/Dispatch.h"

namespace tavix {

// Counters since launch; in memory only.
struct SessionSummary {
    int totalWordsAnalyzed = 0;
    int switchesPerformed = 0;
    std::map<SwitchDecision, int> switchesByDecision;  // every decision, despite the name
    int undoCount = 0;
    int revertedSwitchCount = 0;
    bool operator==(const SessionSummary&) const = default;
};

class SwitchStatistics {
public:
    static constexpr std::size_t kWordAnalysisCapacity = 200;
    static constexpr std::size_t kReplacementCapacity = 50;
    // An undo this soon after a switch (seconds) reverts it.
    static constexpr double kUndoWindow = 5;

    struct Options {
        // Where the statistics log is written (the application's state directory).
        std::string logDir;
        // Our own tests record even when the process runs under a test runner.
        bool recordUnderTestRunner = false;
    };

    // The dispatch must outlive the statistics.
    SwitchStatistics(Dispatch& dispatch, Options options);
    SwitchStatistics(const SwitchStatistics&) = delete;
    SwitchStatistics& operator=(const SwitchStatistics&) = delete;

    // Mirrors the "statisticsEnabled" setting: the application calls it at launch and whenever
    // the setting changes. Off until then.
    void setStatisticsEnabled(bool enabled) { enabled_.store(enabled); }
    bool statisticsEnabled() const { return enabled_.load(); }
    // Recording is possible at all (not silenced by a test runner).
    bool recordingPossible() const { return !underTest_; }

    // Each stamps a missing id and timestamp (see StatisticsRecords.h).
    void recordWordAnalysis(WordAnalysisEvent event);
    void recordReplacement(ReplacementEvent event);
    void recordUndo(std::optional<std::string> word, std::optional<std::string> frontApp);
    void recordDeferredWindow(int windowSize, std::string windowOutcome, bool seededByRescue);

    SessionSummary summary() const;
    std::vector<WordAnalysisEvent> wordAnalyses() const { return wordAnalyses_.snapshot(); }
    std::vector<ReplacementEvent> replacements() const { return replacements_.snapshot(); }

    StatisticsFileLogger& fileLogger() { return fileLogger_; }

private:
    bool gate() const { return !underTest_ && enabled_.load(); }
    template <typename Event>
    void stamp(Event& event) const;

    Clock& clock_;
    const bool underTest_;
    std::atomic<bool> enabled_{false};
    EventRingBuffer<WordAnalysisEvent> wordAnalyses_{kWordAnalysisCapacity};
    EventRingBuffer<ReplacementEvent> replacements_{kReplacementCapacity};

    mutable std::mutex summaryLock_;  // guards the three members below
    SessionSummary summary_;
    std::optional<std::string> lastSwitchAnalysisID_;
    std::optional<double> lastSwitchTime_;  // Clock::now() of that switch

    StatisticsFileLogger fileLogger_;
};

}  // namespace tavix
