// The statistics window's text, built without a toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ui/StatisticsReport.h"

namespace tavix {
namespace {

std::string timeOf(double unixTime) {
    return "t" + std::to_string(static_cast<long>(unixTime));
}

ReplacementEvent replacement(double timestamp, int wordLength = 5) {
    ReplacementEvent event;
    event.timestamp = timestamp;
    event.wordLength = wordLength;
    event.sourceLayoutID = "us";
    event.targetLayoutID = "ua";
    event.durationMs = 12.4;
    event.success = true;
    return event;
}

WordAnalysisEvent analysis(double timestamp, std::string word) {
    WordAnalysisEvent event;
    event.timestamp = timestamp;
    event.word = std::move(word);
    event.decision = SwitchDecision::noSwitch;
    return event;
}

// The lines after `header` (and the blank line under it, where there is one) up to the next
// blank line.
std::vector<std::string> sectionLines(const std::string& report, const std::string& header,
                                      bool blankUnderHeader = true) {
    std::vector<std::string> lines;
    const auto start = report.find(header);
    if (start == std::string::npos) return lines;
    std::istringstream in(report.substr(start));
    std::string line;
    std::getline(in, line);  // the header
    if (blankUnderHeader) std::getline(in, line);
    while (std::getline(in, line) && !line.empty()) lines.push_back(line);
    return lines;
}

TEST(StatisticsReportTest, AWholeReport) {
    SessionSummary summary;
    summary.totalWordsAnalyzed = 12;
    summary.switchesPerformed = 3;
    summary.switchesByDecision = {{SwitchDecision::switched, 3}, {SwitchDecision::noSwitch, 9}};
    summary.undoCount = 2;
    summary.revertedSwitchCount = 1;

    ReplacementEvent failed = replacement(100, 6);
    failed.sourceLayoutID = "ua";
    failed.targetLayoutID = "us";
    failed.durationMs = 7.6;
    failed.success = false;

    WordAnalysisEvent switched = analysis(300, "ghbdsn");
    switched.decision = SwitchDecision::switched;
    switched.targetLayoutID = "xkb.ua";
    switched.scoringDetails = {{"en", "ghbdsn", 0.5, false}, {"uk", "привіт", 41.257, true}};

    const std::string report = statisticsReport(summary, {failed, replacement(200)},
                                                {analysis(250, "the"), switched}, timeOf);
    EXPECT_EQ(report,
              "═══ SESSION SUMMARY ═══\n"
              "\n"
              "Words analyzed:    12\n"
              "Switches:          3\n"
              "Reverted switches: 1  (Ctrl+Z within 5s of a correction)\n"
              "Other undos:       1  (ordinary editing — not counted below)\n"
              "False positive %:  33.3%\n"
              "\n"
              "Decision breakdown:\n"
              "  switched         3\n"
              "  noSwitch         9\n"
              "\n"
              "═══ RECENT REPLACEMENTS (last 2) ═══\n"
              "\n"
              "[t200] us→ua  5 chars  12ms  OK\n"
              "[t100] ua→us  6 chars  8ms  FAIL\n"
              "\n"
              "═══ RECENT WORD ANALYSES (last 2) ═══\n"
              "\n"
              "[t300] \"ghbdsn\" → switched → ua\n"
              "    en: 0.50  \"ghbdsn\"\n"
              "    uk: 41.26 [dict]  \"привіт\"\n"
              "[t250] \"the\" → noSwitch\n");
}

TEST(StatisticsReportTest, SummaryCounters) {
    struct Case {
        const char* name;
        int switches;
        int reverted;
        int undos;
        std::map<SwitchDecision, int> decisions;
        std::string expectedFalsePositives;
        std::string expectedOtherUndos;
        std::vector<std::string> expectedBreakdown;
    };
    const Case cases[] = {
        {"no switches", 0, 0, 0, {}, "False positive %:  0.0%", "Other undos:       0", {}},
        {"every switch reverted",
         2,
         2,
         2,
         {{SwitchDecision::switched, 2}},
         "False positive %:  100.0%",
         "Other undos:       0",
         {"  switched         2"}},
        {"more reverts than undos counted never goes negative",
         4,
         3,
         1,
         {},
         "False positive %:  75.0%",
         "Other undos:       0",
         {}},
        {"only non-zero decisions, in their fixed order",
         1,
         0,
         5,
         {{SwitchDecision::noProfiles, 2},
          {SwitchDecision::tooShort, 0},
          {SwitchDecision::ambiguous, 1},
          {SwitchDecision::codeDetected, 4},
          {SwitchDecision::switched, 0},
          {SwitchDecision::deferred, -1},
          {SwitchDecision::belowThreshold, 7}},
         "False positive %:  0.0%",
         "Other undos:       5",
         {"  ambiguous        1", "  belowThreshold   7", "  codeDetected     4",
          "  noProfiles       2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionSummary summary;
        summary.switchesPerformed = c.switches;
        summary.revertedSwitchCount = c.reverted;
        summary.undoCount = c.undos;
        summary.switchesByDecision = c.decisions;
        const std::string report = statisticsReport(summary, {}, {}, timeOf);
        EXPECT_NE(report.find(c.expectedFalsePositives + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find(c.expectedOtherUndos + "  (ordinary"), std::string::npos) << report;
        EXPECT_EQ(sectionLines(report, "Decision breakdown:", false), c.expectedBreakdown);
    }
}

TEST(StatisticsReportTest, OnlyTheNewestRecordsAreListedNewestFirst) {
    struct Case {
        const char* name;
        int replacements;
        int analyses;
        std::string replacementHeader;
        std::string analysisHeader;
    };
    const Case cases[] = {
        {"none", 0, 0, "RECENT REPLACEMENTS (last 0)", "RECENT WORD ANALYSES (last 0)"},
        {"fewer than listed", 3, 4, "RECENT REPLACEMENTS (last 3)",
         "RECENT WORD ANALYSES (last 4)"},
        {"more than listed", 25, 60, "RECENT REPLACEMENTS (last 20)",
         "RECENT WORD ANALYSES (last 50)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ReplacementEvent> replacements;
        for (int i = 1; i <= c.replacements; ++i) replacements.push_back(replacement(i));
        std::vector<WordAnalysisEvent> analyses;
        for (int i = 1; i <= c.analyses; ++i)
            analyses.push_back(analysis(i, "w" + std::to_string(i)));
        const std::string report = statisticsReport({}, replacements, analyses, timeOf);

        const auto listedReplacements = sectionLines(report, c.replacementHeader);
        const int shownReplacements = std::min(c.replacements, 20);
        ASSERT_EQ(listedReplacements.size(), static_cast<std::size_t>(shownReplacements));
        for (int i = 0; i < shownReplacements; ++i) {
            const std::string time = "[t" + std::to_string(c.replacements - i) + "]";
            EXPECT_EQ(listedReplacements[i].rfind(time, 0), 0u) << listedReplacements[i];
        }

        const auto listedAnalyses = sectionLines(report, c.analysisHeader);
        const int shownAnalyses = std::min(c.analyses, 50);
        ASSERT_EQ(listedAnalyses.size(), static_cast<std::size_t>(shownAnalyses));
        for (int i = 0; i < shownAnalyses; ++i) {
            const std::string word = "\"w" + std::to_string(c.analyses - i) + "\"";
            EXPECT_NE(listedAnalyses[i].find(word), std::string::npos) << listedAnalyses[i];
        }
    }
}

TEST(StatisticsReportTest, AnAnalysisNamesItsTargetByTheLastPartOfItsId) {
    struct Case {
        const char* name;
        std::optional<std::string> target;
        std::string expectedLine;
    };
    const Case cases[] = {
        {"no target", std::nullopt, "[t1] \"word\" → switched"},
        {"plain id", "ua", "[t1] \"word\" → switched → ua"},
        {"dotted id", "org.freedesktop.xkb.ua", "[t1] \"word\" → switched → ua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WordAnalysisEvent event = analysis(1, "word");
        event.decision = SwitchDecision::switched;
        event.targetLayoutID = c.target;
        const auto lines =
            sectionLines(statisticsReport({}, {}, {event}, timeOf), "RECENT WORD ANALYSES");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expectedLine);
    }
}

}  // namespace
}  // namespace tavix
