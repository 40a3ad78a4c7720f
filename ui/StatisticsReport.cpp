#include "ui/StatisticsReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace tavix {
namespace {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string result(length > 0 ? length : 0, '\0');
    if (length > 0) std::vsnprintf(result.data(), result.size() + 1, pattern, arguments);
    va_end(arguments);
    return result;
}

constexpr SwitchDecision kDecisionOrder[] = {
    SwitchDecision::switched,     SwitchDecision::noSwitch,       SwitchDecision::ambiguous,
    SwitchDecision::deferred,     SwitchDecision::belowThreshold, SwitchDecision::tooShort,
    SwitchDecision::codeDetected, SwitchDecision::noProfiles,
};

std::string padded(std::string_view text, std::size_t width) {
    std::string result(text);
    if (result.size() < width) result.append(width - result.size(), ' ');
    return result;
}

// "com.tavix.layout.ru" → "ru"; an id without dots is its own last component.
std::string_view lastComponent(std::string_view id) {
    const auto dot = id.rfind('.');
    return dot == std::string_view::npos ? id : id.substr(dot + 1);
}

}  // namespace

std::string statisticsReport(const SessionSummary& summary,
                             const std::vector<ReplacementEvent>& replacements,
                             const std::vector<WordAnalysisEvent>& analyses,
                             const std::function<std::string(double unixTime)>& formatTime) {
    std::string out = "═══ SESSION SUMMARY ═══\n\n";
    out += "Words analyzed:    " + std::to_string(summary.totalWordsAnalyzed) + "\n";
    out += "Switches:          " + std::to_string(summary.switchesPerformed) + "\n";
    out += "Reverted switches: " + std::to_string(summary.revertedSwitchCount) +
           "  (Ctrl+Z within 5s of a correction)\n";
    const int otherUndos = std::max(0, summary.undoCount - summary.revertedSwitchCount);
    out += "Other undos:       " + std::to_string(otherUndos) +
           "  (ordinary editing — not counted below)\n";
    const double falsePositives =
        summary.switchesPerformed > 0
            ? 100.0 * summary.revertedSwitchCount / summary.switchesPerformed
            : 0.0;
    out += format("False positive %%:  %.1f%%\n", falsePositives);

    out += "\nDecision breakdown:\n";
    for (SwitchDecision decision : kDecisionOrder) {
        const auto found = summary.switchesByDecision.find(decision);
        if (found == summary.switchesByDecision.end() || found->second <= 0) continue;
        out += "  " + padded(switchDecisionName(decision), 16) + " " +
               std::to_string(found->second) + "\n";
    }

    const std::size_t replacementCount = std::min(replacements.size(), kReportedReplacements);
    out += "\n═══ RECENT REPLACEMENTS (last " + std::to_string(replacementCount) + ") ═══\n\n";
    for (auto it = replacements.rbegin(); it != replacements.rbegin() + replacementCount; ++it) {
        out += "[" + formatTime(it->timestamp) + "] " + it->sourceLayoutID + "→" +
               it->targetLayoutID + "  " + std::to_string(it->wordLength) + " chars  " +
               format("%.0fms", it->durationMs) + "  " + (it->success ? "OK" : "FAIL") + "\n";
    }

    const std::size_t analysisCount = std::min(analyses.size(), kReportedWordAnalyses);
    out += "\n═══ RECENT WORD ANALYSES (last " + std::to_string(analysisCount) + ") ═══\n\n";
    for (auto it = analyses.rbegin(); it != analyses.rbegin() + analysisCount; ++it) {
        out += "[" + formatTime(it->timestamp) + "] \"" + it->word + "\" → " +
               std::string(switchDecisionName(it->decision));
        if (it->targetLayoutID) out += " → " + std::string(lastComponent(*it->targetLayoutID));
        out += "\n";
        for (const ScoringDetail& detail : it->scoringDetails) {
            out += "    " + detail.profileCode + ": " + format("%.2f", detail.score) +
                   (detail.isDictionaryMatch ? " [dict]" : "") + "  \"" + detail.word + "\"\n";
        }
    }
    return out;
}

}  // namespace tavix
