// The statistics window's text: the session's counters, then the latest replacements and word
// analyses, newest first. English only, like every statistics output.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "records/StatisticsRecords.h"
#include "records/SwitchStatistics.h"

namespace tavix {

// How many of the stored records the report lists.
inline constexpr std::size_t kReportedReplacements = 20;
inline constexpr std::size_t kReportedWordAnalyses = 50;

// `replacements` and `analyses` oldest first, as SwitchStatistics keeps them; `formatTime`
// turns a record's timestamp (seconds since 1970) into the time shown in its line.
std::string statisticsReport(const SessionSummary& summary,
                             const std::vector<ReplacementEvent>& replacements,
                             const std::vector<WordAnalysisEvent>& analyses,
                             const std::function<std::string(double unixTime)>& formatTime);

}  // namespace tavix
