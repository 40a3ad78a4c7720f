#include "records/SwitchStatistics.h"

#include <utility>

#include "records/RecordSupport.h"
#include "support/TestRunner.h"

namespace tavix {
SwitchStatistics::SwitchStatistics(Dispatch& dispatch, Options options)
    : clock_(dispatch.clock()),
      underTest_(!options.recordUnderTestRunner && runningUnderTestRunner()),
      fileLogger_(dispatch, std::move(options.logDir)) {}

template <typename Event>
void SwitchStatistics::stamp(Event& event) const {
    if (event.id.empty()) event.id = records::randomUUID();
    if (event.timestamp == 0) event.timestamp = clock_.unixTime();
}

void SwitchStatistics::recordWordAnalysis(WordAnalysisEvent event) {
    if (!gate()) return;
    stamp(event);
    double now = clock_.now();
    std::string id = event.id;
    SwitchDecision decision = event.decision;
    wordAnalyses_.append(event);
    fileLogger_.write(std::move(event));

    std::lock_guard lock(summaryLock_);
    summary_.totalWordsAnalyzed += 1;
    summary_.switchesByDecision[decision] += 1;
    if (decision == SwitchDecision::switched) {
        summary_.switchesPerformed += 1;
        lastSwitchAnalysisID_ = std::move(id);
        lastSwitchTime_ = now;
    }
}

void SwitchStatistics::recordReplacement(ReplacementEvent event) {
    if (!gate()) return;
    stamp(event);
    replacements_.append(event);
    fileLogger_.write(std::move(event));
}

void SwitchStatistics::recordUndo(std::optional<std::string> word,
                                  std::optional<std::string> frontApp) {
    if (!gate()) return;
    double now = clock_.now();
    UndoEvent event;
    event.word = std::move(word);
    event.frontApp = std::move(frontApp);
    {
        std::lock_guard lock(summaryLock_);
        auto last = lastSwitchTime_;
        // A switch can be claimed by one undo only.
        if (last && now - *last < kUndoWindow && lastSwitchAnalysisID_) {
            event.relatedAnalysisID = std::exchange(lastSwitchAnalysisID_, std::nullopt);
        }
        summary_.undoCount += 1;
        if (event.relatedAnalysisID) summary_.revertedSwitchCount += 1;
        if (last) event.secondsSinceLastSwitch = records::roundedHalfAwayFromZero(now - *last, 1);
    }
    stamp(event);
    fileLogger_.write(std::move(event));
}

void SwitchStatistics::recordDeferredWindow(int windowSize, std::string windowOutcome,
                                            bool seededByRescue) {
    if (!gate()) return;
    DeferredWindowEvent event;
    event.windowSize = windowSize;
    event.windowOutcome = std::move(windowOutcome);
    event.seededByRescue = seededByRescue;
    stamp(event);
    fileLogger_.write(std::move(event));
}

SessionSummary SwitchStatistics::summary() const {
    std::lock_guard lock(summaryLock_);
    return summary_;
}

}  // namespace tavix
